// The home and XDG directory rule: absolute XDG values as they are, the home
// directory from HOME or, when HOME cannot be trusted, the password database.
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
        HomeRule rule;
        std::filesystem::path expected;
    };
    const std::filesystem::path db = databaseHome() / ".config";
    const Case cases[] = {
        {"/x/config", "/home/u", HomeRule::absoluteOnly, "/x/config"},
        {"/x/../config/", "/home/u", HomeRule::absoluteOnly, "/x/../config/"},
        {"relative", "/home/u", HomeRule::absoluteOnly, "/home/u/.config"},
        {"", "/home/u", HomeRule::absoluteOnly, "/home/u/.config"},
        {std::nullopt, std::nullopt, HomeRule::absoluteOnly, db},
        {std::nullopt, "", HomeRule::absoluteOnly, db},
        {std::nullopt, "rel/home", HomeRule::absoluteOnly, db},
        {std::nullopt, std::nullopt, HomeRule::asSet, db},
        {std::nullopt, "", HomeRule::asSet, ".config"},
        {std::nullopt, "rel/home", HomeRule::asSet, "rel/home/.config"},
    };
    for (const Case& c : cases) {
        const ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
        const ScopedEnv home("HOME", c.home);
        EXPECT_EQ(xdgDir("XDG_CONFIG_HOME", ".config", c.rule), c.expected)
            << c.xdg.value_or("(unset)") << " " << c.home.value_or("(unset)");
    }
}

} // namespace
} // namespace qz::app
