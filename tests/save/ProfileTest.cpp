// The player profile: its compact file, the reading rules with their
// defaults, and an unreadable file kept aside instead of being lost.
#include "save/Profile.h"

#include "support/archive/Archive.h"
#include "support/settings/SettingsFiles.h"

#include <gtest/gtest.h>

#include <vector>

namespace qz::save {
namespace {

namespace fs = std::filesystem;

/// readProfile of a directory whose profile.json holds `text`, with the
/// lines it logs.
struct ReadResult {
    Profile profile;
    std::vector<std::string> log;
};

ReadResult readText(const testkit::TempDir& dir, const std::string& text) {
    testkit::writeTextFile(dir / "profile.json", text);
    ReadResult result;
    result.profile = readProfile(dir.path(), [&](const std::string& line) { result.log.push_back(line); });
    return result;
}

TEST(Profile, MissingFileIsTheDefaultAndWritesNothing) {
    testkit::TempDir dir;
    std::vector<std::string> log;
    EXPECT_EQ(readProfile(dir.path(), [&](const std::string& line) { log.push_back(line); }), Profile{});
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(Profile, FileIsOneCompactLineThatReadsBackByteForByte) {
    testkit::TempDir dir;
    const Profile profile{.chapters = -1, .finished = true, .treasures = false, .relics = true, .outfit = "vessra_wet"};
    profile.save(dir / "saves");
    const std::string text = testkit::readTextFile(dir / "saves/profile.json");
    EXPECT_EQ(text, R"({"chapters":4294967295,"finished":true,"outfit":"vessra_wet","relics":true,"treasures":false})");
    EXPECT_EQ(readProfile(dir / "saves"), profile);
    readProfile(dir / "saves").save(dir / "again");
    EXPECT_EQ(testkit::readTextFile(dir / "again/profile.json"), text);

    // The atomic writer keeps the previous file as the backup.
    Profile changed = profile;
    changed.chapters = 3;
    changed.save(dir / "saves");
    EXPECT_EQ(testkit::readTextFile(dir / "saves/profile.json.bak"), text);
}

TEST(Profile, ReadingRules) {
    const struct {
        const char* text;
        Profile expected;
    } cases[] = {
        {R"({"finished":true})", {.finished = true}},
        {R"({"chapters":4294967297,"relics":true})", {.chapters = 1, .relics = true}}, // the low 32 bits
        {R"({"chapters":3.9})", {.chapters = 3}},
        {R"({"chapters":true})", {.chapters = 1}},
        {R"({"treasures":true,"other":[1]})", {.treasures = true}},
        {R"({"outfit":"abcdefghijklmnopqrstuvwxyz0123456789_abcdefghijklmnopqrstuvwxyz0"})",
         {.outfit = "abcdefghijklmnopqrstuvwxyz0123456789_abcdefghijklmnopqrstuvwxyz0"}},
        // An outfit breaking the rule falls back alone.
        {R"({"chapters":6,"outfit":"abcdefghijklmnopqrstuvwxyz0123456789_abcdefghijklmnopqrstuvwxyz01"})",
         {.chapters = 6}},
        {R"({"finished":true,"outfit":"Vessra"})", {.finished = true}},
        {R"({"relics":true,"outfit":"vessra-wet"})", {.relics = true}},
    };
    for (const auto& c : cases) {
        testkit::TempDir dir;
        const ReadResult read = readText(dir, c.text);
        EXPECT_EQ(read.profile, c.expected) << c.text;
        EXPECT_TRUE(read.log.empty()) << c.text;
    }
}

TEST(Profile, UnreadableFileIsKeptAsideAndNamed) {
    const struct {
        const char* text;
        const char* reason; // a part of the logged line
    } cases[] = {
        {R"({"finished":1})", "type must be boolean"},
        {R"({"chapters":5} x)", "parse error"},
        {R"([{"chapters":5}])", "cannot use value() with array"},
        {R"({"outfit":7})", "type must be string"},
        {"", "parse error"},
    };
    for (const auto& c : cases) {
        testkit::TempDir dir;
        const ReadResult read = readText(dir, c.text);
        EXPECT_EQ(read.profile, Profile{}) << c.text;
        ASSERT_EQ(read.log.size(), 1u) << c.text;
        EXPECT_EQ(read.log[0].rfind("qz-game: profile: " + (dir / "profile.json").string() + " is unreadable (", 0), 0u)
            << read.log[0];
        EXPECT_NE(read.log[0].find(c.reason), std::string::npos) << read.log[0];
        EXPECT_NE(read.log[0].find("kept as " + (dir / "profile.json.bad").string()), std::string::npos) << read.log[0];
        // Two changes later the unreadable file is still there.
        Profile{.chapters = 1}.save(dir.path());
        Profile{.chapters = 2}.save(dir.path());
        EXPECT_EQ(testkit::readTextFile(dir / "profile.json.bad"), c.text);
        EXPECT_EQ(readProfile(dir.path()).chapters, 2);
    }
}

TEST(Profile, DeepNestingIsUnreadableNotACrash) {
    testkit::TempDir dir;
    const ReadResult read = readText(dir, R"({"x":)" + std::string(100000, '[') + std::string(100000, ']') + "}");
    EXPECT_EQ(read.profile, Profile{});
    ASSERT_EQ(read.log.size(), 1u);
    EXPECT_NE(read.log[0].find("nested deeper than 256 levels"), std::string::npos) << read.log[0];
}

} // namespace
} // namespace qz::save
