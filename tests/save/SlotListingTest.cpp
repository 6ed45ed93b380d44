// The slot listing: order, labels, chapter and level text ids, local times
// and the numbered-slot predicate.
#include "save/SlotListing.h"

#include "save/SaveStorage.h"

#include "SaveFixtures.h"
#include "support/archive/Archive.h"
#include "support/process/ScopedEnv.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <ctime>

namespace qz::save {
namespace {

namespace fs = std::filesystem;

std::string bodyIn(const std::string& unit, int chapter, bool treasureHunt = false) {
    return R"({"unit":")" + unit + R"(","chapter":)" + std::to_string(chapter) +
           R"(,"treasureHunt":)" + (treasureHunt ? "true" : "false") +
           R"(,"player":{"state":"idle","pos":[0,0,0],"yaw":0}})";
}

/// Sets the last-write time of `path` to a fixed instant plus `seconds`.
void setTime(const fs::path& path, int seconds) {
    const std::chrono::sys_seconds instant{std::chrono::seconds(1700000000 + seconds)}; // November 2023
    fs::last_write_time(path, std::chrono::file_clock::from_sys(instant));
}

/// Writes slot `name` of `dir` with its last-write time at `seconds`.
void writeSlot(const fs::path& dir, const std::string& name, const std::string& body, int seconds) {
    const fs::path path = dir / (name + ".qzsave");
    test::writeSave(path, body);
    setTime(path, seconds);
}

std::vector<std::string> namesOf(const std::vector<SlotInfo>& slots) {
    std::vector<std::string> names;
    for (const SlotInfo& slot : slots) names.push_back(slot.name);
    return names;
}

TEST(SlotListing, AbsentDirectoryIsAnEmptyList) {
    testkit::TempDir dir;
    EXPECT_TRUE(listSlots(dir / "none").empty());
    testkit::ScopedEnv xdg("XDG_DATA_HOME", (dir / "data").string());
    EXPECT_TRUE(listSlots().empty());
}

TEST(SlotListing, NewestFirstWithLabelsAndTexts) {
    testkit::TempDir dir;
    writeSlot(dir.path(), "savegame-2", bodyIn("l4_pool_a", 4), 0);
    writeSlot(dir.path(), "autosave", bodyIn("l1_seafloor", 1), 1);
    writeSlot(dir.path(), "quick", bodyIn("l7_thin_ice", 7, true), 2);
    const std::vector<SlotInfo> slots = listSlots(dir.path());
    ASSERT_EQ(namesOf(slots), (std::vector<std::string>{"quick", "autosave", "savegame-2"}));
    EXPECT_EQ(slots[0].label, "quick");
    EXPECT_EQ(slots[1].label, "");
    EXPECT_EQ(slots[2].label, "Savegame 2");
    EXPECT_FALSE(slots[0].autosave);
    EXPECT_TRUE(slots[1].autosave);
    // Chapter captions from the chapter table, level titles from the units.
    EXPECT_EQ(slots[0].chapterText, 58);
    EXPECT_EQ(slots[0].levelText, 49); // treasure hunt
    EXPECT_EQ(slots[1].chapterText, 52);
    EXPECT_EQ(slots[1].levelText, 388);
    EXPECT_EQ(slots[2].chapterText, 55);
    EXPECT_EQ(slots[2].levelText, 400);
}

TEST(SlotListing, EqualTimesPutTheGreaterNameFirst) {
    testkit::TempDir dir;
    for (const char* name : {"savegame-10", "savegame-3", "savegame-", "savegames"})
        writeSlot(dir.path(), name, bodyIn("l2_a", 2), 0);
    const std::vector<SlotInfo> slots = listSlots(dir.path());
    ASSERT_EQ(namesOf(slots), (std::vector<std::string>{"savegames", "savegame-3", "savegame-10", "savegame-"}));
    EXPECT_EQ(slots[0].label, "savegames");
    EXPECT_EQ(slots[3].label, "Savegame ");
}

TEST(SlotListing, UnreadableSlotsAreListedWithoutTexts) {
    testkit::TempDir dir;
    testkit::writeTextFile(dir / "broken.qzsave", "QZSAVE 3 00000000 0\n"); // an empty body
    setTime(dir / "broken.qzsave", 3);
    test::writeSave(dir / "broken.qzsave.bak", bodyIn("l5_valaskjalf", 5));
    testkit::writeTextFile(dir / "lost.qzsave", "nonsense");
    setTime(dir / "lost.qzsave", 2);
    writeSlot(dir.path(), "a.b", bodyIn("l2_a", 2), 1); // not a slot name: unreadable
    testkit::writeTextFile(dir / ".qzsave", "x");       // no extension: skipped
    testkit::writeTextFile(dir / "quick.qzsave.tmp", "x");
    const std::vector<SlotInfo> slots = listSlots(dir.path());
    ASSERT_EQ(namesOf(slots), (std::vector<std::string>{"broken", "lost", "a.b"}));
    EXPECT_EQ(slots[0].chapterText, 56); // from the backup
    EXPECT_EQ(slots[0].levelText, 403);
    for (const SlotInfo& slot : {slots[1], slots[2]}) {
        EXPECT_EQ(slot.chapterText, 0) << slot.name;
        EXPECT_EQ(slot.levelText, 0) << slot.name;
        EXPECT_FALSE(slot.time.empty()) << slot.name;
    }
}

TEST(SlotListing, LevelTitleTable) {
    const struct {
        const char* unit;
        int chapter;
        bool hunt;
        int expected;
    } cases[] = {
        {"l1_x", 3, true, 49},           {"l3_main_bedroom", 0, false, 386},
        {"l1_seafloor_a", 1, false, 388}, {"l1_kraken", 1, false, 389},
        {"l1_norse_baldrs", 1, false, 389}, // "norse" is tested before "baldrs"
        {"l1_baldrs_tomb", 1, false, 391}, {"l1_baldrs_sideroom", 1, false, 391},
        {"l1_baldrs_hall", 1, false, 390}, {"l1_ship_deck", 1, false, 392},
        {"l1_seatop", 1, false, 387},      {"l2_norsehall", 2, false, 396},
        {"l2_norsehub", 2, false, 395},    {"l2_cliffclimb", 2, false, 393},
        {"l2_junglehub", 2, false, 393},   {"l2_river", 2, false, 394},
        {"l3_caverns", 3, false, 397},     {"l4_mictlan_pool", 4, false, 401},
        {"l4_ragnarok", 4, false, 400},    {"l4_pool", 4, false, 400},
        {"l4_xibalba", 4, false, 399},     {"l4_staircase_upper", 4, false, 399},
        {"l4_ballcourt", 4, false, 399},   {"l4_traprooms", 4, false, 399},
        {"l4_trailstart", 4, false, 398},  {"l5_valaskjalf", 5, false, 403},
        {"l5_startsnow", 5, false, 402},   {"l6_ship", 6, false, 404},
        {"l7_yggdrasil", 7, false, 406},   {"l7_monastery", 7, false, 407},
        {"l7_thin_ice", 7, false, 405},    {"l7_himalaya_end", 8, false, 407},
        {"l7_pool", 12, false, 407},       // clamped to chapter 8
        {"l1_seafloor", -3, false, 386},   // clamped to chapter 0
        {"l2_Norsehall", 2, false, 394},   // substrings are case-sensitive
    };
    for (const auto& c : cases) {
        SaveRecord record;
        record.unit = c.unit;
        record.chapter = c.chapter;
        record.treasureHunt = c.hunt;
        EXPECT_EQ(levelTextOf(record), c.expected) << c.unit << " " << c.chapter;
    }
}

/// `date` under `tz` formatting the instant `when` as listSlots does.
std::string dateOf(const char* tz, const char* when) {
    const std::string command = std::string("TZ=") + tz + " date -d '" + when + "' '+%H:%M:%S %d-%m-%Y'";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return "date failed";
    char line[64] = {};
    const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    ::pclose(pipe);
    std::string text = read ? line : "date failed";
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

TEST(SlotListing, TimesAreTheLocalTimeOfTheLastWrite) {
    testkit::TempDir dir;
    const fs::path slot = dir / "quick.qzsave";
    test::writeSave(slot, bodyIn("l2_a", 2));
    const char* when = "2024-12-31 20:00:00.75 UTC";
    ASSERT_EQ(std::system(("touch -d '" + std::string(when) + "' '" + slot.string() + "'").c_str()), 0);
    const char* tz = "IST-5:30";
    const std::string expected = dateOf(tz, when);
    ASSERT_EQ(expected, "01:30:00 01-01-2025"); // the fraction is dropped, the day moves on
    std::vector<SlotInfo> slots;
    {
        testkit::ScopedEnv zone("TZ", tz);
        ::tzset();
        slots = listSlots(dir.path());
    }
    ::tzset();
    ASSERT_EQ(slots.size(), 1u);
    EXPECT_EQ(slots[0].time + " " + slots[0].date, expected);
}

TEST(SlotListing, NumberedSlotPredicate) {
    const app::isNumberedSlot seven{7};
    const auto named = [](const char* name) { return SlotInfo{.name = name}; };
    EXPECT_TRUE(seven(named("savegame-7")));
    for (const char* other : {"savegame-07", "Savegame-7", "savegame-7x", "savegame-", "savegame-+7"})
        EXPECT_FALSE(seven(named(other))) << other;
    EXPECT_TRUE(app::isNumberedSlot{-2}(named("savegame--2")));
}

} // namespace
} // namespace qz::save
