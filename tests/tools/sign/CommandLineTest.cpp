// qz-sign's command line as a program: exit codes, the usage text, option
// values, and the release key text it accepts.
#include "SignTool.h"

#include "support/archive/Archive.h"
#include "update/ReleaseKey.h"

#include <gtest/gtest.h>

namespace qz::tools::sign {
namespace {

namespace fs = std::filesystem;
using test::qzSign;

const std::string kUsage =
    "usage:\n"
    "  qz-sign keygen   [--dir D]           create release.key (secret, 0600) + release.pub.hex\n"
    "  qz-sign pubkey   [--dir D]           print the public key (hex)\n"
    "  qz-sign manifest --version V --base-url https://... [--channel C] [--min-version V]\n"
    "                   [--changelog FILE] DIR > manifest.json\n"
    "  qz-sign sign     [--dir D] MANIFEST  write MANIFEST.sig (64 raw bytes), then verify it\n"
    "  qz-sign verify   [--pubkey HEX] MANIFEST [SIG]   default key: the one compiled in\n"
    "default D: $XDG_CONFIG_HOME/quillmoor-signing\n";

TEST(SignCommandLine, UsageErrorsTable) {
    const testkit::TempDir dir;
    const std::string d = (dir / "keys").string();
    const std::vector<std::vector<std::string>> usage = {
        {},
        {"launch"},
        {"keygen", "--force"},
        {"keygen", "--dir", d, "--"},
        {"manifest", "rel", "--base-url", "https://h.invalid/"},
        {"manifest", "rel", "--version", "", "--base-url", "https://h.invalid/"},
        {"manifest", "--version", "1", "--base-url", "https://h.invalid/"},
        {"manifest", "a", "b", "--version", "1", "--base-url", "https://h.invalid/"},
        {"sign", "--dir", d},
        {"sign", "a", "b"},
        {"verify"},
        {"verify", "a", "b", "c"},
    };
    for (const auto& args : usage) {
        const auto result = qzSign(args);
        EXPECT_EQ(result.exitCode, 2) << (args.empty() ? "(none)" : args[0]);
        EXPECT_EQ(result.err, kUsage);
        EXPECT_EQ(result.out, "");
    }
    EXPECT_FALSE(fs::exists(dir / "keys"));
    for (const std::string option : {"--dir", "--pubkey", "--version", "--channel", "--base-url", "--min-version", "--changelog"}) {
        const auto result = qzSign({"keygen", option});
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.err, "qz-sign: missing value for " + option + "\n");
    }
}

TEST(SignCommandLine, OptionValuesMayLookLikeOptionsAndTheLastOneWins) {
    const testkit::TempDir dir;
    // "--x" is the value of --dir, "-" a positional argument keygen ignores.
    const auto first = qzSign({"keygen", "-", "--dir", (dir / "ignored").string(), "--dir", (dir / "--x").string()});
    EXPECT_EQ(first.exitCode, 0) << first.err;
    EXPECT_TRUE(fs::exists(dir / "--x" / "release.key"));
    EXPECT_FALSE(fs::exists(dir / "ignored"));
    // Options before and after the positional argument read the same.
    test::writeText(dir / "m.json", "not a manifest");
    const auto before = qzSign({"sign", "--dir", (dir / "--x").string(), (dir / "m.json").string()});
    const auto after = qzSign({"sign", (dir / "m.json").string(), "--dir", (dir / "--x").string()});
    EXPECT_EQ(before.exitCode, 1);
    EXPECT_EQ(before.err, after.err);
}

TEST(SignCommandLine, HexKeyTable) {
    const std::string key = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
    const std::vector<std::pair<std::string, bool>> cases = {
        {key, true},
        {key + "\n", true},
        {key + " \t\r\n\v\f", true},
        {" " + key, false},
        {"00112233445566778899AABBCCDDEEFF00112233445566778899aabbccddeeff", false},
        {key.substr(2), false},
        {key + "00", false},
        {key.substr(1) + "g", false},
        {"", false},
    };
    for (const auto& [text, accepted] : cases) {
        const auto parsed = update::parseHexKey(text);
        EXPECT_EQ(parsed.has_value(), accepted) << "[" << text << "]";
        if (parsed) EXPECT_EQ(update::hexOf(*parsed), key);
    }
    EXPECT_EQ((*update::parseHexKey(key))[1], 0x11);
}

} // namespace
} // namespace qz::tools::sign
