// The sample install's units joined by their stream portals into one
// course: each unit streamed from the one before it lands at the route's
// offset, with ground on both sides of every portal.
#include "game/world/World.h"
#include "game/anim/AnimLibrary.h"
#include "game/world/unit/LoadUnit.h"

#include "support/archive/Archive.h"
#include "support/sample/SampleInstall.h"
#include "support/sample/SampleTour.h"
#include "vrx/BigfileSet.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace qz::game {
namespace {

namespace s = testkit::sample;

glm::vec3 vec(const float (&v)[3]) { return {v[0], v[1], v[2]}; }

std::optional<glm::vec3> offsetOf(const World& world, const std::string& name) {
    for (const LoadedUnit& u : world.units().loaded())
        if (u.name == name) return u.offset;
    return std::nullopt;
}

std::optional<std::size_t> indexOf(const World& world, const std::string& name) {
    for (std::size_t i = 0; i < world.units().loaded().size(); ++i)
        if (world.units().loaded()[i].name == name) return i;
    return std::nullopt;
}

/// The height of the merged world's ground under (x, y), or NaN where none is.
float groundAt(const World& world, float x, float y) {
    const collision::CollisionHit hit = world.units().collision().raycastDefault({x, y, 300}, {0, 0, -1}, 600);
    return hit.hit ? hit.point.z : std::numeric_limits<float>::quiet_NaN();
}

TEST(TourCourse, EachUnitStreamsInAtItsOffsetWithGroundAcrossEveryPortal) {
    testkit::TempDir dir;
    testkit::writeInstall(dir.path(), testkit::makeSampleInstall());
    const vrx::BigfileSet bigfiles(dir.path(), 1);
    ObjectCaches caches;
    static const AnimLibrary library;
    const auto world = makeWorld([&](const std::string& n) { return loadUnit(caches, bigfiles, n); }, "sample_course",
                                 library, Spawn{});
    ASSERT_EQ(offsetOf(*world, "sample_course"), glm::vec3(0.0f));

    // Each leg: the unit streamed in from the focus before it, its offset,
    // where the portal's plane crosses the route (world space) and the
    // direction walked through it.
    struct Leg {
        const char* from;
        const char* to;
        glm::vec3 offset;
        glm::vec3 entry; ///< the walker's stand just past the portal, in the new unit
        glm::vec2 step;  ///< from the entry back across the portal
    };
    const Leg legs[] = {
        {"sample_course", "sample_range", vec(s::kTourRangeOffset), vec(s::kTourRangeEntry), {-200, 0}},
        {"sample_range", "sample_objects", vec(s::kTourObjectsOffset), vec(s::kTourObjectsEntry), {0, -200}},
        {"sample_objects", "sample_arena", vec(s::kTourArenaOffset), vec(s::kTourArenaEntry), {-200, 0}},
        {"sample_arena", "sample_track", vec(s::kTourTrackOffset), vec(s::kTourTrackEntry), {-200, 0}},
    };
    for (const Leg& leg : legs) {
        SCOPED_TRACE(leg.to);
        const std::optional<std::size_t> focus = indexOf(*world, leg.from);
        ASSERT_TRUE(focus);
        world->streamUnits(*focus, false);
        world->applyUnitTransitions(true);
        EXPECT_TRUE(world->outbox().messages().empty()) << world->outbox().messages().front();
        EXPECT_EQ(world->units().currentUnit().name, leg.from);
        const std::optional<glm::vec3> offset = offsetOf(*world, leg.to);
        ASSERT_TRUE(offset);
        EXPECT_EQ(*offset, leg.offset);
        // Ground at the entry and on the far side of the portal, both at
        // the floor's height: no gap and no step where the units meet.
        const glm::vec3 entry = leg.entry + *offset;
        EXPECT_NEAR(groundAt(*world, entry.x, entry.y), 0.0f, 0.01f);
        EXPECT_NEAR(groundAt(*world, entry.x + leg.step.x, entry.y + leg.step.y), 0.0f, 0.01f);
    }
    // From the track, the arena is its only neighbour: the objects unit and
    // everything before it are dropped.
    world->streamUnits(*indexOf(*world, "sample_track"), false);
    std::vector<std::string> loaded;
    for (const LoadedUnit& u : world->units().loaded()) loaded.push_back(u.name);
    EXPECT_EQ(loaded, (std::vector<std::string>{"sample_arena", "sample_track"}));
}

} // namespace
} // namespace qz::game
