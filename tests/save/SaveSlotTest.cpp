// Saving the World into a slot and loading it back: the refusals and their
// lines, the header, the backup, a save in the air, the chapter and health
// defaults, the reference errors, a failed load putting the World back, and
// a writer killed at each step of a save over a slot.

#include "save/SaveSlot.h"

#include "app/digest/StateDigest.h"
#include "game/anim/ObjectTuning.h"
#include "save/Capture.h"
#include "save/SaveBody.h"
#include "save/SaveFile.h"
#include "save/SaveStorage.h"
#include "support/archive/Archive.h"
#include "support/sample/SampleCourse.h"
#include "support/sample/SampleEnemies.h"
#include "support/sample/SampleSave.h"

#include "support/game/SampleGame.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace qz::save {
namespace {

namespace fs = std::filesystem;
using testkit::SampleGame;
using testing::HasSubstr;
using testing::StartsWith;

std::string contentOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

/// What `f` printed on the standard error stream, and its result.
std::pair<bool, std::string> stderrOf(const std::function<bool()>& f) {
    testing::internal::CaptureStderr();
    const bool ok = f();
    return {ok, testing::internal::GetCapturedStderr()};
}

std::string bytesOf(const game::World& w) { return saveFileBytes(bodyText(bodyJson(capture(w)))); }

/// The file for a record changed by `edit` before it is written.
std::string editedFile(const game::World& w, const std::function<void(nlohmann::json&)>& edit) {
    nlohmann::json body = bodyJson(capture(w));
    edit(body);
    return saveFileBytes(bodyText(body));
}

/// A course game a second in, running.
struct CourseGame : SampleGame {
    CourseGame() : SampleGame("sample_course") {
        play(30);
        game::Actions run;
        run.forward = 1.0f;
        play(30, run);
    }
};

TEST(SaveSlot, SavingWritesAHeaderOfItsBodyAndKeepsTheLastFileAsBackup) {
    CourseGame g;
    testkit::TempDir dir;
    const auto [ok, log] = stderrOf([&] { return saveToSlot(g.w(), "quick", dir.path()); });
    ASSERT_TRUE(ok) << log;
    const fs::path slot = dir / "quick.qzsave";
    EXPECT_THAT(log, StartsWith("qz-game: saved " + slot.string() + ": unit sample_course state run pos "));
    EXPECT_THAT(log, HasSubstr(" (unit frame) yaw "));
    EXPECT_THAT(log, HasSubstr(" clip ng_run t "));
    EXPECT_THAT(log, testing::EndsWith(" checkpoint 0\n"));

    const std::string first = contentOf(slot);
    const std::size_t eol = first.find('\n');
    const std::string body = first.substr(eol + 1);
    char header[64];
    std::snprintf(header, sizeof header, "QZSAVE 3 %08lx %zu",
                  ::crc32(0L, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size())), body.size());
    EXPECT_EQ(first.substr(0, eol), header);
    EXPECT_EQ(body.back(), '}');
    EXPECT_EQ(nlohmann::json::parse(body)["checkpoint"], nullptr);

    g.play(10);
    ASSERT_TRUE(stderrOf([&] { return saveToSlot(g.w(), "quick", dir.path()); }).first);
    EXPECT_EQ(contentOf(dir / "quick.qzsave.bak"), first);
    EXPECT_NE(contentOf(slot), first);
    EXPECT_NO_THROW(parseSaveFile(slot));
}

TEST(SaveSlot, ADeadPlayerAndABadSlotNameAreRefusedAndTouchNoFile) {
    CourseGame g;
    testkit::TempDir dir;
    ASSERT_TRUE(stderrOf([&] { return saveToSlot(g.w(), "quick", dir.path()); }).first);
    const std::string kept = contentOf(dir / "quick.qzsave");

    g.w().combat().health().health = 0.0f;
    EXPECT_EQ(stderrOf([&] { return saveToSlot(g.w(), "quick", dir.path()); }),
              std::pair(false, std::string("qz-game: save refused: Vessra is dead\n")));
    EXPECT_EQ(contentOf(dir / "quick.qzsave"), kept);
    EXPECT_FALSE(fs::exists(dir / "quick.qzsave.bak"));

    g.w().combat().health().health = 100.0f;
    EXPECT_EQ(stderrOf([&] { return saveToSlot(g.w(), "../x", dir.path()); }),
              std::pair(false, std::string("qz-game: save failed: bad save slot name '../x'\n")));
    EXPECT_FALSE(fs::exists(dir.path().parent_path() / "x.qzsave"));
}

TEST(SaveSlot, LoadingPutsThePlayerBackAndFallsBackOnTheBackup) {
    CourseGame g;
    testkit::TempDir dir;
    ASSERT_TRUE(stderrOf([&] { return saveToSlot(g.w(), "one", dir.path()); }).first);
    const std::string saved = bytesOf(g.w());
    // A second save makes the first the backup; then the file is damaged.
    g.play(20);
    ASSERT_TRUE(stderrOf([&] { return saveToSlot(g.w(), "one", dir.path()); }).first);
    std::string damaged = contentOf(dir / "one.qzsave");
    damaged[damaged.size() / 2] ^= 0x20;
    writeFile(dir / "one.qzsave", damaged);

    SampleGame fresh("sample_unit");
    const auto [ok, log] = stderrOf([&] { return loadFromSlot(fresh.w(), "one", dir.path()); });
    ASSERT_TRUE(ok) << log;
    EXPECT_THAT(log, StartsWith("qz-game: loaded " + (dir / "one.qzsave").string() +
                                " (from .bak): unit sample_course state run pos "));
    EXPECT_EQ(bytesOf(fresh.w()), saved);
}

TEST(SaveSlot, ASaveInTheAirResumesAtTheCheckpointWithoutItsController) {
    CourseGame g;
    g.teleport(0, 0, 2000, 0); // high above the floor: falling
    g.play(5);
    ASSERT_EQ(g.w().player().current.state, game::player_state::kFall);
    for (const bool checkpoint : {false, true}) {
        if (checkpoint)
            g.w().progress().setCheckpointForTest(game::Checkpoint{"sample_course", testkit::sample::kCourseCheckpointUid});
        const std::string file = editedFile(g.w(), [](nlohmann::json& b) {
            b["player"]["controller"]["mix"] = 0.5; // would show if the controller were read
        });
        SampleGame fresh("sample_unit");
        applyRecord(fresh.w(), parseSaveBytes(file));
        const game::PlayerState& p = fresh.w().player().current;
        EXPECT_EQ(fresh.w().units().currentUnit().name, "sample_course");
        EXPECT_NE(p.state, game::player_state::kFall) << checkpoint;
        EXPECT_EQ(p.blendWeight, 0.0f) << checkpoint;
        const glm::vec3 at = p.position - fresh.w().units().currentUnit().offset;
        if (checkpoint) {
            EXPECT_NEAR(at.x, testkit::sample::kCourseCheckpoint[0], 1.0f);
            EXPECT_NEAR(at.y, testkit::sample::kCourseCheckpoint[1], 1.0f);
            EXPECT_EQ(fresh.w().progress().restart()->intro, testkit::sample::kCourseCheckpointUid);
        } else {
            EXPECT_LT(at.z, 1000.0f); // at the unit's spawn, not in the air
            EXPECT_NEAR(at.x, 0.0f, 1.0f);
        }
    }
}

TEST(SaveSlot, ChapterHealthAndLoadoutDefaultsOfASparseSave) {
    CourseGame g;
    struct Case {
        int chapter;
        std::set<std::string> objects;
    };
    for (const Case& c : {Case{3, {}}, Case{5, {"g_belt", "g_gauntletleft", "g_gauntletright"}},
                          Case{6, {"g_belt", "g_gauntletleft", "g_gauntletright", "wp_vuzovozivu"}}}) {
        const std::string file = editedFile(g.w(), [&](nlohmann::json& b) {
            b["chapter"] = c.chapter;
            b["script"] = nlohmann::json::object(); // no "player" entry
            b["health"] = nullptr;
            b["combat"] = nullptr;
        });
        SampleGame fresh("sample_unit");
        fresh.w().combat().health().health = 10.0f;
        applyRecord(fresh.w(), parseSaveBytes(file));
        EXPECT_EQ(fresh.w().script().gameState().playerFlags, c.objects) << c.chapter;
        EXPECT_EQ(fresh.w().combat().health().health, fresh.w().combat().health().maxHealth) << c.chapter;
        EXPECT_EQ(fresh.w().combat().state().secondary, game::kChapterWeapons[std::size_t(c.chapter)]) << c.chapter;
        EXPECT_EQ(fresh.w().progress().chapter(), c.chapter);
    }
}

/// A load that fails part way leaves the World as it was before: the same
/// digest and the same save; a valid load afterwards succeeds.
TEST(SaveSlot, AFailedLoadPutsTheWorldBack) {
    CourseGame g;
    testkit::TempDir dir;
    ASSERT_TRUE(stderrOf([&] { return saveToSlot(g.w(), "good", dir.path()); }).first);
    const std::string good = contentOf(dir / "good.qzsave");

    SampleGame target("sample_objects");
    target.teleport(0, 0, 0, 0);
    target.play(20);
    const std::uint64_t digest = testkit::savedStateDigest(target.w());
    const std::string before = bytesOf(target.w());
    struct Case {
        const char* name;
        std::function<void(nlohmann::json&)> edit;
        std::string error;
    };
    const Case cases[] = {
        {"a ledge in a unit not loaded",
         [](nlohmann::json& b) { b["player"]["ledge"] = {{"unit", "elsewhere"}, {"index", 3}, {"seg", 0}, {"t", 0}, {"side", 1}}; },
         "ledge 3 of elsewhere is not loaded"},
        {"a ledge past the unit's markup",
         [](nlohmann::json& b) { b["player"]["ledge"] = {{"unit", "sample_course"}, {"index", 99999}, {"seg", 0}, {"t", 0}, {"side", 1}}; },
         "ledge 99999 of sample_course is not loaded"},
        {"a controller ref past the unit's markup",
         [](nlohmann::json& b) { b["player"]["controller"]["climb"][0] = {"sample_course", 99999}; },
         "player controller: markup [\"sample_course\",99999] is not loaded"},
        {"a bad controller", [](nlohmann::json& b) { b["player"]["controller"]["hurdle"][0] = 9; }, "player controller: bad hurdle"},
        {"a ridden bike that is not there", [](nlohmann::json& b) { b["vehicles"]["riding"] = 999; }, "vehicles: "},
        {"a unit that does not exist", [](nlohmann::json& b) { b["unit"] = "sample_nowhere"; }, ""},
    };
    for (const Case& c : cases) {
        writeFile(dir / "bad.qzsave", editedFile(g.w(), [&](nlohmann::json& b) { c.edit(b); }));
        const auto [ok, log] = stderrOf([&] { return loadFromSlot(target.w(), "bad", dir.path()); });
        EXPECT_FALSE(ok) << c.name;
        EXPECT_THAT(log, StartsWith("qz-game: load failed: " + c.error)) << c.name;
        EXPECT_EQ(testkit::savedStateDigest(target.w()), digest) << c.name;
        EXPECT_EQ(bytesOf(target.w()), before) << c.name;
    }
    const auto [ok, log] = stderrOf([&] { return loadFromSlot(target.w(), "good", dir.path()); });
    EXPECT_TRUE(ok) << log;
    EXPECT_EQ(bytesOf(target.w()), good);
}

/// A runtime part that cannot be read is left out silently: the rest of the
/// save loads. Its hinge limit shows whether it was read.
TEST(SaveSlot, AMalformedRuntimePartIsLeftOutAndTheRestLoads) {
    CourseGame g;
    testkit::TempDir dir;
    for (const bool malformed : {false, true}) {
        SCOPED_TRACE(malformed ? "nine speeds" : "ten speeds");
        writeFile(dir / "one.qzsave", editedFile(g.w(), [&](nlohmann::json& b) {
            b["runtime"]["hingeLimits"][0] = {{5, 0.25}};
            if (malformed) b["runtime"]["camera"]["orbit"][11].erase(0);
            b["grenades"] = 4;
        }));
        SampleGame fresh("sample_unit");
        const auto [ok, log] = stderrOf([&] { return loadFromSlot(fresh.w(), "one", dir.path()); });
        ASSERT_TRUE(ok) << log;
        EXPECT_THAT(log, StartsWith("qz-game: loaded ")) << "and no other line";
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);
        EXPECT_EQ(fresh.w().units().currentUnit().name, "sample_course");
        EXPECT_EQ(fresh.w().combat().grenades(), 4);
        EXPECT_EQ(fresh.w().joints().lowerLimit(5).has_value(), !malformed);
    }
}

/// A save cut short, or with a byte changed under a fresh checksum, either
/// loads or fails with one "load failed" line and leaves the World's digest
/// as it was.
TEST(SaveSlot, ACutOrChangedSaveLeavesTheWorldAlone) {
    CourseGame g;
    const std::string file = bytesOf(g.w());
    const std::string body = file.substr(file.find('\n') + 1);
    SampleGame target("sample_objects");
    target.play(5);
    testkit::TempDir dir;
    std::uint64_t digest = testkit::savedStateDigest(target.w());
    // The digest is taken again after every load that changed the World,
    // and checked after every refusal. Cuts into the header are made at every
    // byte; a cut into the body fails on the header's length like any other,
    // so the body is cut at every 64th byte and at its last.
    const auto attempt = [&](const std::string& bytes, const std::string& what, bool check) {
        writeFile(dir / "cut.qzsave", bytes);
        const auto [ok, log] = stderrOf([&] { return loadFromSlot(target.w(), "cut", dir.path()); });
        if (ok) { // a change the save's readers accept: a different game was loaded
            digest = testkit::savedStateDigest(target.w());
            return;
        }
        EXPECT_THAT(log, StartsWith("qz-game: load failed: ")) << what;
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << what << ": " << log;
        if (check) ASSERT_EQ(testkit::savedStateDigest(target.w()), digest) << what << ": " << log;
    };
    const std::size_t headerEnd = file.size() - body.size();
    for (std::size_t n = 0; n < file.size(); ++n)
        if (n <= headerEnd || n % 64 == 0 || n + 1 == file.size())
            attempt(file.substr(0, n), "cut at " + std::to_string(n), true);
    for (std::size_t at = 0; at < body.size(); at += 127) {
        for (const char to : {'x', '9', '"', '-'}) {
            std::string changed = body;
            if (changed[at] == to) continue;
            changed[at] = to;
            attempt(saveFileBytes(changed), "byte " + std::to_string(at) + " to " + std::string(1, to), true);
        }
    }
}

/// Runs saveToSlot in a child that is killed right after `step`; true when
/// the child got there.
bool killedSave(const game::World& w, const fs::path& dir, AtomicWriteStep step) {
    const pid_t child = ::fork();
    if (child == 0) {
        std::freopen("/dev/null", "w", stderr);
        saveToSlot(w, "quick", dir, [step](AtomicWriteStep done) {
            if (done == step) ::raise(SIGKILL);
        });
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

TEST(SaveSlot, ASaveKilledAtAnyStepLeavesTheOldOrTheNewGame) {
    CourseGame g;
    testkit::TempDir dir;
    ASSERT_TRUE(stderrOf([&] { return saveToSlot(g.w(), "quick", dir.path()); }).first);
    const std::string oldGame = bytesOf(g.w());
    g.play(30);
    const std::string newGame = bytesOf(g.w());
    ASSERT_NE(oldGame, newGame);
    for (const AtomicWriteStep step : {AtomicWriteStep::tmpWritten, AtomicWriteStep::tmpSynced, AtomicWriteStep::linked,
                                       AtomicWriteStep::backedUp, AtomicWriteStep::replaced, AtomicWriteStep::dirSynced}) {
        const int n = int(step);
        writeFile(dir / "quick.qzsave", oldGame);
        fs::remove(dir / "quick.qzsave.bak");
        ASSERT_TRUE(killedSave(g.w(), dir.path(), step)) << n;
        SampleGame fresh("sample_unit");
        const auto [ok, log] = stderrOf([&] { return loadFromSlot(fresh.w(), "quick", dir.path()); });
        ASSERT_TRUE(ok) << n << ": " << log;
        const std::string loaded = bytesOf(fresh.w());
        EXPECT_EQ(loaded, step < AtomicWriteStep::replaced ? oldGame : newGame) << n;
    }
}

} // namespace
} // namespace qz::save

namespace qz::save {
namespace {

/// Loads the test kit's sample slot `slot` (as qz-make-sample writes it) into `g`.
void loadSampleSlot(SampleGame& g, const char* slot) {
    testkit::TempDir dir;
    testkit::writeSampleSave(dir.path());
    const auto [ok, log] = stderrOf([&] { return loadFromSlot(g.w(), slot, dir.path()); });
    ASSERT_TRUE(ok) << log;
}

TEST(SaveSlot, TheSampleSaveLoadsWithTheDoorHalfOpenAndTheUzisDrawn) {
    SampleGame g("sample_unit");
    ASSERT_NO_FATAL_FAILURE(loadSampleSlot(g, testkit::sample::kSaveSlot));
    const game::World& w = g.w();
    EXPECT_EQ(w.units().currentUnit().name, "sample_objects");
    EXPECT_EQ(w.player().current.position - w.units().currentUnit().offset,
              glm::vec3(testkit::sample::kSavePlayer[0], testkit::sample::kSavePlayer[1], testkit::sample::kSavePlayer[2]));
    EXPECT_EQ(w.progress().found()[1], testkit::sample::kSaveTreasures);
    EXPECT_EQ(w.combat().state().weapon, 1); // the uzis
    EXPECT_TRUE(w.combat().state().drawn);
    const auto door = w.uber().states().find(101);
    ASSERT_NE(door, w.uber().states().end());
    ASSERT_GT(door->second.sections.size(), 1u);
    EXPECT_EQ(door->second.sections[1].state, -1);
    EXPECT_EQ(door->second.sections[1].timer, 0.5f);
    g.play(40); // the opening goes on from half way and ends
    EXPECT_EQ(w.uber().states().at(101).sections[1].state, 2); // open
}

TEST(SaveSlot, TheGrenadeSaveLoadsInTheArenaWithItsGrenadesAndTheGunnerWithinAThrow) {
    SampleGame g("sample_unit");
    ASSERT_NO_FATAL_FAILURE(loadSampleSlot(g, testkit::sample::kGrenadeSlot));
    game::World& w = g.w();
    EXPECT_EQ(w.units().currentUnit().name, "sample_arena");
    EXPECT_EQ(w.combat().grenades(), testkit::sample::kGrenadeCount);
    EXPECT_LE(w.combat().grenades(), game::GrenadeTuning{}.maxCarried[1]); // the default ammunition level's cap
    g.play(1); // the arena's enemies are placed
    const game::ai::Enemy* gunner = w.enemies().findEnemy(testkit::sample::kArenaGunnerUid);
    ASSERT_NE(gunner, nullptr);
    // Within the throw's reach (200..1000 units) and straight ahead.
    const glm::vec2 to = glm::vec2(gunner->position() - w.player().current.position);
    EXPECT_GT(glm::length(to), 200.0f);
    EXPECT_LT(glm::length(to), 1000.0f);
    EXPECT_NEAR(std::atan2(to.y, to.x), w.player().current.yaw, 0.01f);
}

} // namespace
} // namespace qz::save
