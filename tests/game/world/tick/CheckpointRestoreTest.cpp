// The checkpoint snapshot and its restore on a sample World: what the
// snapshot holds, the respawn with and without a snapshot, the enemies
// after each, and a held snapshot that cannot be applied (one message, a
// respawn as without one).

#include "game/world/World.h"

#include "support/game/SampleGame.h"
#include "support/sample/SampleCourse.h"
#include "support/sample/SampleEnemies.h"
#include "support/sample/SampleUnit.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace qz::game {
namespace {

using testkit::SampleGame;

/// A course game past its checkpoint behind the spawn, with the treasure taken.
struct CheckpointGame : SampleGame {
    CheckpointGame() : SampleGame("sample_course") {
        teleport(testkit::sample::kCourseCheckpoint[0], testkit::sample::kCourseCheckpoint[1] - 100.0f, 0.0f, 90.0f);
        play(5);
        teleport(testkit::sample::kCourseTreasure[0], testkit::sample::kCourseTreasure[1] - 50.0f, 0.0f, 90.0f);
        Actions interact;
        interact.interact = true;
        play(1, interact);
        play(5);
    }
};

int checkpointMessages(const World& w) {
    int n = 0;
    for (const std::string& m : w.outbox().messages()) n += m.starts_with("checkpoint: ");
    return n;
}

TEST(CheckpointRestore, TheSnapshotHoldsTheTwelveKeysAndNoPlayer) {
    CheckpointGame g;
    const World& w = g.w();
    ASSERT_TRUE(w.progress().restart());
    EXPECT_EQ(w.progress().restart()->intro, testkit::sample::kCourseCheckpointUid);
    const nlohmann::json& held = w.progress().heldSnapshot();
    std::vector<std::string> keys;
    for (const auto& [key, value] : held.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"born", "collected", "combat", "enemies", "flashlight", "found", "grenades",
                                              "objects", "runtime", "script", "ticks", "vehicles"}));
    EXPECT_EQ(held["found"][1], 1); // taken after the treasure
    for (const char* key : {"camera", "hair", "air", "submerged", "anim", "aimTime", "bones"})
        EXPECT_FALSE(held["runtime"].contains(key)) << key;
    EXPECT_TRUE(held["runtime"].contains("playerUnit"));
    EXPECT_TRUE(held["runtime"].contains("hingeLimits"));
    EXPECT_EQ(w.snapshot()["ticks"], w.ticks());
}

TEST(CheckpointRestore, ADeathRespawnsAtTheCheckpointWithTheHandgunsAndTheSnapshotKept) {
    CheckpointGame g;
    World& w = g.w();
    const nlohmann::json held = w.progress().heldSnapshot();
    const std::uint64_t snapshotTicks = held["ticks"].get<std::uint64_t>();
    w.combat().state().weapon = w.combat().state().want = 1; // the uzis in hand when he dies
    w.progress().findsForTest().found[1] = 7;
    const int restores = w.progress().restoreCount();
    w.killPlayer();
    g.playUntil(400, [](const World& world) { return world.progress().restorePending(); });
    w.combat().state().healthPacksUsed = 3; // used by the moment the restore starts
    g.play(1);
    ASSERT_EQ(w.progress().restoreCount(), restores + 1);
    const glm::vec3 at = w.player().current.position - w.units().currentUnit().offset;
    EXPECT_NEAR(at.x, testkit::sample::kCourseCheckpoint[0], 1.0f);
    EXPECT_NEAR(at.y, testkit::sample::kCourseCheckpoint[1], 1.0f);
    EXPECT_EQ(w.progress().found()[1], 1);
    EXPECT_EQ(w.combat().state().weapon, 0); // the handguns
    EXPECT_EQ(w.combat().state().healthPacksUsed, 3);
    EXPECT_EQ(w.combat().health().health, w.combat().health().maxHealth);
    EXPECT_EQ(w.water().air(), 1.0f);
    EXPECT_EQ(w.progress().heldSnapshot(), held);
    EXPECT_LE(w.ticks(), snapshotTicks + 1); // the tick counter went back to the snapshot's
}

TEST(CheckpointRestore, WithoutASnapshotTheCombatStateIsResetKeepingTheAmmunition) {
    SampleGame g("sample_course");
    World& w = g.w();
    g.play(3);
    w.progress().holdSnapshot(nullptr);
    w.combat().state().secondary = 2;
    w.combat().state().weapon = 2;
    w.combat().state().reserve[1] = 55;
    w.combat().state().clip[1] = {3, 4};
    w.combat().state().drawn = true;
    w.restoreSnapshot();
    EXPECT_EQ(w.combat().state().secondary, 2);
    EXPECT_EQ(w.combat().state().weapon, 0);
    EXPECT_EQ(w.combat().state().reserve[1], 55);
    EXPECT_EQ(w.combat().state().clip[1], std::make_pair(3, 4));
    EXPECT_FALSE(w.combat().state().drawn);
    EXPECT_EQ(checkpointMessages(w), 0);
    EXPECT_EQ(w.units().currentUnit().name, "sample_course");
}

TEST(CheckpointRestore, ASnapshotThatCannotBeAppliedIsOneMessageAndARespawnAsWithoutOne) {
    struct Case {
        const char* name;
        nlohmann::json snapshot;
    };
    CheckpointGame g;
    World& w = g.w();
    const nlohmann::json good = w.progress().heldSnapshot();
    nlohmann::json badObjects = good;
    badObjects["objects"] = {{"physics", {{"version", 1}, {"state", "abc"}}}};
    nlohmann::json missing = good;
    missing.erase("born");
    nlohmann::json badScript = good;
    badScript["script"] = {{"player", 3}};
    const Case cases[] = {{"objects of the wrong shape", badObjects}, {"no born set", missing},
                          {"a script state whose player part is not an object", badScript}, {"not even the ticks", {{"ticks", "x"}}}};
    for (const Case& c : cases) {
        w.progress().holdSnapshot(c.snapshot);
        w.outbox().takeMessages();
        w.combat().state().reserve[1] = 21;
        const int restores = w.progress().restoreCount();
        EXPECT_NO_THROW(w.restoreSnapshot()) << c.name;
        EXPECT_EQ(checkpointMessages(w), 1) << c.name;
        EXPECT_EQ(w.progress().restoreCount(), restores + 1) << c.name;
        EXPECT_EQ(w.combat().state().reserve[1], 21) << c.name;
        EXPECT_EQ(w.combat().health().health, w.combat().health().maxHealth) << c.name;
        const glm::vec3 at = w.player().current.position - w.units().currentUnit().offset;
        EXPECT_NEAR(at.y, testkit::sample::kCourseCheckpoint[1], 1.0f) << c.name;
        EXPECT_EQ(w.progress().heldSnapshot(), c.snapshot) << c.name;
        g.play(3); // and play goes on
    }
}

const ai::Enemy* enemyOf(const World& w, int uid) {
    for (const std::unique_ptr<ai::Enemy>& e : w.enemies().enemies)
        if (e->uid == uid) return e.get();
    return nullptr;
}

// A snapshot brings the enemies back as it holds them: the grunt hurt as it
// was at the checkpoint, the generator's grunt spawned then still there.
// Without a snapshot they start over: the grunt at its creation health, the
// spawned one gone and its placement waiting again.
TEST(CheckpointRestore, TheEnemiesComeBackAsTheSnapshotHoldsThemElseTheyStartOver) {
    namespace s = testkit::sample;
    for (const bool held : {true, false}) {
        SCOPED_TRACE(held ? "a snapshot held" : "none held");
        SampleGame g("sample_arena");
        World& w = g.w();
        g.play(2);
        ai::Enemy* grunt = const_cast<ai::Enemy*>(enemyOf(w, s::kArenaGruntUid));
        ASSERT_NE(grunt, nullptr);
        const float created = grunt->checkpoint.health;
        grunt->state.health = created - 30.0f;
        for (ai::Placement& p : w.enemies().placements)
            if (p.uid == s::kArenaGeneratorUid) w.enemies().spawnPlacement(p);
        ASSERT_NE(enemyOf(w, s::kArenaGeneratorUid), nullptr);
        w.progress().setCheckpointForTest(Checkpoint{"sample_arena", s::kArenaPlayerUid});
        w.progress().requestSnapshot();
        g.play(1);
        ASSERT_FALSE(w.progress().snapshotWanted());
        if (!held) w.progress().holdSnapshot(nullptr);

        const_cast<ai::Enemy*>(enemyOf(w, s::kArenaGruntUid))->state.health = created - 60.0f; // hurt again since
        w.progress().requestRestore(); // as a death does, 3 s on
        g.play(1);
        ASSERT_EQ(w.progress().restoreCount(), 1);
        const ai::Enemy* back = enemyOf(w, s::kArenaGruntUid);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->state.health, held ? created - 30.0f : created);
        EXPECT_EQ(enemyOf(w, s::kArenaGeneratorUid) != nullptr, held);
        for (const ai::Placement& p : w.enemies().placements)
            if (p.uid == s::kArenaGeneratorUid) EXPECT_EQ(p.spawned, held);
    }
}

/// Drops the loaded unit `name` from the set, as streaming does once the
/// player has gone far enough.
void unload(World& w, const std::string& name) {
    std::vector<LoadedUnit>& loaded = w.units().loadedForTest();
    std::erase_if(loaded, [&](const LoadedUnit& u) { return u.name == name; });
}

// The restore enters the checkpoint's unit at the origin, so the objects'
// places must be written in that unit's frame, also when it has streamed out
// meanwhile; once a unit entry has moved the offsets, that frame is not
// known and no places are written at all.
TEST(CheckpointRestore, ObjectsAreKeptInTheFrameOfTheCheckpointsStreamedInUnit) {
    SampleGame g("sample_unit");
    World& w = g.w();
    const auto next = [&w] {
        return std::find_if(w.units().loaded().begin(), w.units().loaded().end(),
                            [](const LoadedUnit& u) { return u.name == testkit::sample::kUnitNeighbour; });
    };
    ASSERT_NE(next(), w.units().loaded().end());
    const glm::vec3 nextOffset = next()->offset;
    ASSERT_NE(nextOffset, w.units().currentUnit().offset) << "the fixture needs two frames";
    const glm::vec3 marker =
        glm::vec3(testkit::sample::kNextCheckpoint[0], testkit::sample::kNextCheckpoint[1], 0.0f) + nextOffset;
    w.progress().applyScriptPlayerEvents({}, CheckpointView{w.units().loaded(), w.script(), marker}, w.enemies());
    ASSERT_TRUE(w.progress().restart());
    ASSERT_EQ(w.progress().restart()->unit, testkit::sample::kUnitNeighbour);

    unload(w, testkit::sample::kUnitNeighbour);
    ASSERT_EQ(w.units().currentUnit().name, "sample_unit");
    EXPECT_EQ(snapshotFrame(w.progress(), w.units()), std::optional<glm::vec3>(nextOffset));
    const nlohmann::json kept = w.snapshot()["objects"];
    EXPECT_EQ(kept.dump(), w.saveObjects(nextOffset).dump());
    EXPECT_EQ(kept["physics"]["version"], 1);

    // A unit entry places the units anew: the checkpoint's old offset is gone.
    w.enterUnit("sample_unit", 0, std::nullopt);
    unload(w, testkit::sample::kUnitNeighbour);
    EXPECT_EQ(snapshotFrame(w.progress(), w.units()), std::nullopt);
    const nlohmann::json snap = w.snapshot();
    EXPECT_NE(snap["objects"]["physics"]["version"], 1);
    EXPECT_FALSE(snap["objects"].contains("hazards"));

    // Such a snapshot still restores: into the checkpoint's unit, at its marker.
    w.progress().holdSnapshot(snap);
    w.outbox().takeMessages();
    w.restoreSnapshot();
    EXPECT_EQ(checkpointMessages(w), 0);
    EXPECT_EQ(w.units().currentUnit().name, testkit::sample::kUnitNeighbour);
    const glm::vec3 at = w.player().current.position - w.units().currentUnit().offset;
    EXPECT_NEAR(at.x, testkit::sample::kNextCheckpoint[0], 1.0f);
    EXPECT_NEAR(at.y, testkit::sample::kNextCheckpoint[1], 1.0f);
    g.play(3);
}

} // namespace
} // namespace qz::game
