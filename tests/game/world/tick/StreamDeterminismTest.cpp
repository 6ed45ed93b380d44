// The same start and actions give the same world tick for tick, whether the
// neighbouring units come from the unit streamer or are loaded on the spot
// (--sync-loads), and however long the streamer's loads take.

#include "game/world/World.h"

#include "game/anim/AnimLibrary.h"
#include "game/world/units/UnitStreamer.h"
#include "game/world/unit/LoadUnit.h"

#include "support/archive/Archive.h"
#include "support/game/WorldUnits.h"
#include "vrx/BigfileSet.h"
#include "support/game/PlayerStep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

namespace qz::game {
namespace {

/// A portal whose plane is x = `x` (unit space) over y in [-500, 500] and
/// z in [-100, 500], with its box corner on the plane.
testkit::WorldPortal portal(std::string to, uint16_t number, uint16_t partner, float x, float normal) {
    testkit::WorldPortal p;
    p.unit = std::move(to);
    p.number = number;
    p.partner = partner;
    p.boxLow = {x, -500, -100};
    p.boxHigh = glm::vec3(x, 500, 500);
    p.corner = {x, 0, 0};
    p.normal = {normal, 0, 0};
    return p;
}

/// Three units in a row: "l2_a" at the origin, "l2_b" placed at x = 1000 and
/// "l2_c" at x = 2000 by their portal pairs, each with its own floor.
struct RowInstall {
    testkit::TempDir dir;
    std::unique_ptr<vrx::BigfileSet> bigfiles;
    RowInstall() {
        testkit::WorldInstall install;
        testkit::addCinematicUnits(install);
        testkit::WorldUnitRecord a, b, c;
        a.portals = {portal("l2_b", 1, 2, 1000, 1)};
        b.portals = {portal("l2_a", 2, 1, 0, -1), portal("l2_c", 3, 4, 1000, 1)};
        c.portals = {portal("l2_b", 4, 3, 0, -1)};
        install.addUnit("l2_a", a);
        install.addUnit("l2_b", b);
        install.addUnit("l2_c", c);
        install.write(dir.path());
        bigfiles = std::make_unique<vrx::BigfileSet>(dir.path(), 1);
    }
};

std::string hex(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%a", double(v));
    return text;
}
std::string hex(glm::vec3 v) { return hex(v.x) + " " + hex(v.y) + " " + hex(v.z); }

/// What a tick leaves of the world, as text, in two parts: what must not
/// depend on when a streamed unit arrives, and the loaded set with its
/// merged collision.
struct TickState {
    std::string common;
    std::string units;
};

TickState stateOf(const World& w) {
    const PlayerState& p = w.player().current;
    std::string common =
        "tick " + std::to_string(w.ticks()) + " player " + hex(p.position) + " v " + hex(p.velocity) + " state " +
        std::to_string(p.state) + " yaw " + hex(p.yaw) + " previous " + hex(w.previousPlayer().position) + " in " +
        w.units().currentUnit().name + " playerUnit " + w.units().playerUnit() + " camera " +
        hex(w.cameras().camera().position) + " " +
        hex(w.cameras().camera().target) + " " + hex(w.cameras().camera().yaw) + " " + hex(w.cameras().camera().pitch) +
        " scales " + hex(w.combat().state().timeScale) + " " + hex(w.combat().state().worldScale) + " health " + hex(w.combat().health().health) +
        " objects " + std::to_string(w.script().objects().size());
    for (const auto& [unit, points] : w.progress().reveal()) {
        common += " reveal " + unit;
        for (const glm::vec3& q : points) common += " [" + hex(q) + "]";
    }
    for (const std::string& m : w.outbox().messages()) common += " message " + m;

    std::string units = "current " + std::to_string(w.units().current());
    for (const LoadedUnit& u : w.units().loaded())
        units += " | " + u.name + " " + hex(u.offset) + " markup " + std::to_string(u.markupBase);
    units += " | faces " + std::to_string(w.units().collision().faces.size());
    for (const glm::vec3& v : w.units().collision().vertices) units += " " + hex(v);
    for (const formats::MarkupItem& m : w.units().collision().markups) {
        units += " markup " + std::to_string(m.kind) + "/" + std::to_string(m.id);
        for (const glm::vec3& q : m.points) units += " " + hex(q);
    }
    return {common, units};
}

/// The names of the loaded units, in order, leaving out `skipped`.
std::vector<std::string> loadedNames(const World& w, const std::vector<std::string>& skipped = {}) {
    std::vector<std::string> names;
    for (const LoadedUnit& u : w.units().loaded())
        if (std::find(skipped.begin(), skipped.end(), u.name) == skipped.end()) names.push_back(u.name);
    return names;
}

/// One recorded run: the state after every tick, and for each tick the units
/// still waiting for their transition.
struct Recording {
    std::vector<TickState> states;
    std::vector<std::vector<std::string>> pending;
    std::vector<std::vector<std::string>> names;
};

/// The move sequence: forward into b (its neighbour c is asked for), stand
/// while c arrives, on into c (a is dropped), then back through b into a
/// before a's transition falls due, and stand.
Actions actionsAt(int k) {
    Actions a;
    if (k < 20 || (k >= 80 && k < 110)) a.forward = 1.0f;
    else if (k >= 110 && k < 160) a.forward = -1.0f;
    return a;
}

constexpr int kTicks = 170;

enum class Loads { Sync, Streamer, SlowStreamer };

Recording record(const RowInstall& install, Loads loads) {
    ObjectCaches caches;
    ObjectCaches streamCaches; // the streamer's loads run on its thread with caches of their own
    const AnimLibrary anims;
    const vrx::BigfileSet& bigfiles = *install.bigfiles;
    auto world = makeWorld([&](const std::string& n) { return loadUnit(caches, bigfiles, n); }, "l2_a", anims,
                           Spawn{{510, 0, 0}, 0.0f, true});
    if (loads != Loads::Sync) {
        const bool slow = loads == Loads::SlowStreamer;
        world->units().setStreamer(std::make_shared<UnitStreamer>([&, slow](const std::string& n) {
            if (slow) std::this_thread::sleep_for(std::chrono::milliseconds(30));
            return loadUnit(streamCaches, bigfiles, n);
        }));
    }
    World& w = *world;
    testkit::PlayerStepStandIn step;
    step.install(w.player(), [&w](const Actions& a, glm::vec2, float) { w.player().current.position.x += 40.0f * a.forward; });

    Recording r;
    for (int k = 0; k < kTicks; ++k) {
        w.tick(actionsAt(k), step.handler());
        r.states.push_back(stateOf(w));
        std::vector<std::string> waiting;
        for (const UnitTransition& t : w.units().transitions()) waiting.push_back(t.unit);
        r.pending.push_back(waiting);
        r.names.push_back(loadedNames(w));
    }
    return r;
}

TEST(StreamDeterminism, StreamerAndSynchronousLoadsGiveTheSameWorldTickForTick) {
    const RowInstall install;
    const Recording sync = record(install, Loads::Sync);
    const Recording streamed = record(install, Loads::Streamer);
    const Recording slow = record(install, Loads::SlowStreamer);

    // The walk went a -> b -> c -> b -> a, and the streamer had units
    // waiting: c while the player stood in b, a while he walked back.
    const auto unitAfter = [&](int tick) { return sync.states[size_t(tick)].common; };
    EXPECT_NE(unitAfter(30).find(" in l2_b "), std::string::npos);
    EXPECT_NE(unitAfter(105).find(" in l2_c "), std::string::npos);
    EXPECT_NE(unitAfter(kTicks - 1).find(" in l2_a "), std::string::npos);
    EXPECT_EQ(streamed.pending[30], (std::vector<std::string>{"l2_c"}));
    EXPECT_EQ(streamed.names[105], (std::vector<std::string>{"l2_b", "l2_c"}));
    EXPECT_EQ(streamed.pending[135], (std::vector<std::string>{"l2_a"}));
    EXPECT_TRUE(streamed.pending[kTicks - 1].empty());
    // c joined at its due tick while the player stood still; a was taken
    // early when the player crossed into it.
    int joined = -1;
    for (int k = 30; k < 80 && joined < 0; ++k)
        if (streamed.pending[size_t(k)].empty()) joined = k;
    EXPECT_EQ(joined, 72); // requested at tick 12

    for (int k = 0; k < kTicks; ++k) {
        const size_t i = size_t(k);
        // How long a load takes changes nothing.
        ASSERT_EQ(slow.states[i].common, streamed.states[i].common) << "tick " << k;
        ASSERT_EQ(slow.states[i].units, streamed.states[i].units) << "tick " << k;
        ASSERT_EQ(slow.pending[i], streamed.pending[i]) << "tick " << k;
        // Streaming or not, the world is the same tick for tick: without a
        // streamer a neighbour is loaded on the game thread when it falls
        // due, the tick the streamer's load joins.
        ASSERT_EQ(sync.states[i].common, streamed.states[i].common) << "tick " << k;
        ASSERT_EQ(sync.states[i].units, streamed.states[i].units) << "tick " << k;
        ASSERT_EQ(sync.pending[i], streamed.pending[i]) << "tick " << k;
        ASSERT_EQ(sync.names[i], streamed.names[i]) << "tick " << k;
    }
}

} // namespace
} // namespace qz::game
