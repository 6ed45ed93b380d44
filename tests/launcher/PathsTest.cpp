// The launcher's paths record: the XDG directories under the shared home
// rule, the AppImage, the release key text; AppImage file-name versions.
#include "LauncherKit.h"

#include "launcher/AppImageName.h"

#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qz::launcher::test {
namespace {

constexpr const char* kKey = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

fs::path passwordHome() {
    const passwd* entry = ::getpwuid(::getuid());
    return entry ? fs::path(entry->pw_dir) : fs::path();
}

TEST(LauncherPathsCase, EveryPathFollowsTheXdgDirectories) {
    Sandbox sandbox;
    sandbox.setEnv("XDG_STATE_HOME", (sandbox.root / "state").string());
    sandbox.setEnv("APPIMAGE", "/opt/Quillmoor-0.47.0-x86_64.AppImage");
    const LauncherPaths paths = pathsWith();
    EXPECT_EQ(paths.config, sandbox.config());
    EXPECT_EQ(paths.saves, sandbox.data() / "quillmoor/saves");
    EXPECT_EQ(paths.saveBackups, sandbox.data() / "quillmoor/save-backups");
    EXPECT_EQ(paths.logs, sandbox.root / "state/quillmoor/logs");
    EXPECT_EQ(paths.installRoot, sandbox.installRoot());
    EXPECT_EQ(paths.appImage, "/opt/Quillmoor-0.47.0-x86_64.AppImage");
    EXPECT_EQ(applicationsDirectory(), sandbox.data() / "applications");
    EXPECT_FALSE(fs::exists(sandbox.home / ".config")) << "building the record creates nothing";
}

TEST(LauncherPathsCase, HomeRuleTable) {
    // The game's rule for its saves directory, so that the Saves tab backs
    // up and restores the saves the game uses: HOME as it is set, even empty
    // or relative; unset, the password database's home (never the shared
    // temporary directory, where anyone could put the install root whose
    // programs the launcher runs).
    const fs::path fallback = passwordHome();
    ASSERT_TRUE(fallback.is_absolute()) << "the test needs a password-database home";
    struct Case {
        std::optional<std::string> home;
        std::optional<std::string> configHome;
        fs::path expectedHome; ///< what DATA, CONFIG and STATE are under
        fs::path expectedConfig;
    };
    Sandbox sandbox;
    const std::vector<Case> cases = {
        {std::nullopt, std::nullopt, fallback, fallback / ".config/quillmoor/config.json"},
        {"", std::nullopt, "", ".config/quillmoor/config.json"},
        {"relative/home", std::nullopt, "relative/home", "relative/home/.config/quillmoor/config.json"},
        {sandbox.home.string(), "relative/config", sandbox.home, sandbox.home / ".config/quillmoor/config.json"},
        {sandbox.home.string(), "", sandbox.home, sandbox.home / ".config/quillmoor/config.json"},
        {sandbox.home.string(), "/etc/xdg-test/", sandbox.home, fs::path("/etc/xdg-test/") / "quillmoor/config.json"},
    };
    for (const Case& c : cases) {
        sandbox.setEnv("HOME", c.home);
        sandbox.setEnv("XDG_CONFIG_HOME", c.configHome);
        const LauncherPaths paths = pathsWith();
        const std::string what = c.home.value_or("(unset)") + " " + c.configHome.value_or("(unset)");
        EXPECT_EQ(paths.config, c.expectedConfig) << what;
        EXPECT_EQ(paths.saves, c.expectedHome / ".local/share/quillmoor/saves") << what;
        EXPECT_EQ(paths.logs, c.expectedHome / ".local/state/quillmoor/logs") << what;
        EXPECT_EQ(paths.installRoot, c.expectedHome / ".local/share/quillmoor/install") << what;
    }
}

TEST(LauncherPathsCase, EmptyAppImageMeansNone) {
    Sandbox sandbox;
    sandbox.setEnv("APPIMAGE", "");
    EXPECT_TRUE(pathsWith().appImage.empty());
}

TEST(LauncherPathsCase, WithoutAnyHomeThereIsNoInstallRoot) {
    // A user the password database does not know, with HOME unset: nothing
    // of the install root may land in the working or temporary directory.
    if (::geteuid() != 0) GTEST_SKIP() << "only root can become a user without a password entry";
    uid_t stranger = 4000000;
    while (::getpwuid(stranger)) ++stranger;
    Sandbox sandbox;
    sandbox.setEnv("HOME", std::nullopt);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int failures = 0;
        if (::setgid(stranger) != 0 || ::setuid(stranger) != 0) ::_exit(100);
        const LauncherPaths paths = pathsWith();
        failures |= paths.installRoot.empty() ? 0 : 1;
        failures |= applicationsDirectory().empty() ? 0 : 2;
        failures |= paths.config == fs::path("quillmoor/config.json") ? 0 : 4;
        ::_exit(failures);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: an install root, 2: an applications directory, 4: another config path, "
                                         "100: setuid failed";
}

TEST(LauncherPathsCase, ReleaseKeyTextTable) {
    Sandbox sandbox;
    const std::string key = kKey;
    const std::vector<std::pair<std::string, bool>> cases = {
        {key, true},
        {key + "\n", true},
        {key + " \t\r\n", true},
        {" " + key, false},
        {key.substr(1), false},
        {key + "0", false},
        {"00112233445566778899AABBCCDDEEFF00112233445566778899aabbccddeeff", false},
        {"", false},
        {std::string(64, 'g'), false},
    };
    for (const auto& [text, accepted] : cases) {
        const LauncherPaths paths = pathsWith(text);
        EXPECT_EQ(paths.hasReleaseKey, accepted) << '"' << text << '"';
        if (accepted) {
            EXPECT_EQ(paths.releaseKey[0], 0x00);
            EXPECT_EQ(paths.releaseKey[1], 0x11);
            EXPECT_EQ(paths.releaseKey[31], 0xff);
        }
    }
}

TEST(AppImageNames, VersionTable) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Quillmoor-0.47.0-x86_64.AppImage", "0.47.0"},
        {"Quillmoor-1-x86_64.AppImage", "1"},
        {"Quillmoor--x86_64.AppImage", ""},
        {"Quillmoor-x86_64.AppImage", ""},
        {"quillmoor-0.47.0-x86_64.AppImage", ""},
        {"Quillmoor-0.47.0-x86_64.appimage", ""},
        {"Quillmoor-0.47.0-beta-x86_64.AppImage", ""},
        {"Quillmoor-1.2.3.4.5-x86_64.AppImage", ""},
        {"Quillmoor.AppImage", ""},
    };
    for (const auto& [name, version] : cases) EXPECT_EQ(appImageVersion(name), version) << name;
}

} // namespace
} // namespace qz::launcher::test
