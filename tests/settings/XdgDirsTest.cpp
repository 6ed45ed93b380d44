// The home and XDG directory rule: absolute XDG values as they are, else HOME
// as it is set or, when HOME is unset, the password database's home.
#include "settings/XdgDirs.h"

#include "support/process/ScopedEnv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <pwd.h>
#include <string>
#include <unistd.h>

namespace qz::app {
namespace {

using testkit::ScopedEnv;

std::filesystem::path databaseHome() { return ::getpwuid(::getuid())->pw_dir; }

TEST(XdgDirs, RuleTable) {
    struct Case {
        std::optional<std::string> xdg, home;
        std::filesystem::path expected;
    };
    const Case cases[] = {
        {"/x/config", "/home/u", "/x/config"},
        {"/x/../config/", "/home/u", "/x/../config/"},
        {"relative", "/home/u", "/home/u/.config"},
        {"", "/home/u", "/home/u/.config"},
        {std::nullopt, std::nullopt, databaseHome() / ".config"},
        {std::nullopt, "", ".config"},
        {std::nullopt, "rel/home", "rel/home/.config"},
        {"/x/config", std::nullopt, "/x/config"},
    };
    for (const Case& c : cases) {
        const ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
        const ScopedEnv home("HOME", c.home);
        EXPECT_EQ(xdgDir("XDG_CONFIG_HOME", ".config"), c.expected)
            << c.xdg.value_or("(unset)") << " " << c.home.value_or("(unset)");
    }
}

} // namespace
} // namespace qz::app
