// The grapple point offered to the player: the six passes over measured
// candidates, and the world's filters (rope attached, switched off, too
// near, out of sight) over its loaded units.
#include "TickFixture.h"

#include "game/world/GrappleChoice.h"
#include "support/collision/CollisionMeshes.h"

#include <gtest/gtest.h>

#include <glm/trigonometric.hpp>

#include <memory>
#include <vector>

namespace qz::game {
namespace {

GrappleCandidate candidate(int uid, float distance, float facingDeg, float viewDeg, float elevationDeg, bool inRange) {
    GrappleCandidate c;
    c.point.uid = uid;
    c.distance = distance;
    c.facingAngle = glm::radians(facingDeg);
    c.viewAngle = glm::radians(viewDeg);
    c.elevation = glm::radians(elevationDeg);
    c.inRange = inRange;
    return c;
}

TEST(GrappleChoice, PassesPickTheFirstPassThatFindsOneAndItsSmallestViewAngle) {
    struct Case {
        const char* what;
        std::vector<GrappleCandidate> candidates;
        int chosen; ///< uid, 0 none
    };
    const Case cases[] = {
        {"40 degrees off the facing at 2000: pass 3", {candidate(1, 2000, 40, 60, 10, false)}, 1},
        {"4000 straight ahead in range: pass 2", {candidate(1, 4000, 10, 10, 10, true)}, 1},
        {"4000 straight ahead out of range: never", {candidate(1, 4000, 10, 10, 10, false)}, 0},
        {"5120 is the last distance of pass 2", {candidate(1, 5120, 14.9f, 89, 0, true)}, 1},
        {"behind the camera, 60 below: pass 4", {candidate(1, 2880, 89, 120, -59.9f, false)}, 1},
        {"behind the camera, 61 below: none", {candidate(1, 2880, 89, 120, -61, false)}, 0},
        {"far and in range, 5 up: pass 5", {candidate(1, 9000, 170, 80, 5.01f, true)}, 1},
        {"far, in range, behind the camera: pass 6", {candidate(1, 9000, 80, 170, 6, true)}, 1},
        {"far, in range, 4 up: none", {candidate(1, 9000, 80, 80, 4, true)}, 0},
        {"equal view angles: the earlier",
         {candidate(1, 1000, 10, 30, 0, false), candidate(2, 1000, 10, 30, 0, false)}, 1},
        {"the smaller view angle within a pass",
         {candidate(1, 1000, 10, 30, 0, false), candidate(2, 1000, 20, 20, 0, false)}, 2},
        {"an earlier pass beats a smaller view angle",
         {candidate(1, 2000, 40, 5, 0, false), candidate(2, 2000, 20, 60, 0, false)}, 2},
        {"nothing to choose from", {}, 0},
    };
    for (const Case& c : cases) {
        const int i = chooseGrappleCandidate(c.candidates);
        EXPECT_EQ(i < 0 ? 0 : c.candidates[size_t(i)].point.uid, c.chosen) << c.what;
    }
}

TEST(GrappleChoice, AnglesOfZeroLengthVectorsAreZero) {
    EXPECT_FLOAT_EQ(angleBetween({1, 0, 0}, {0, 0, 0}), 0.0f);
    EXPECT_FLOAT_EQ(angleBetween({1, 0, 0}, {0, 3, 0}), glm::radians(90.0f));
    EXPECT_FLOAT_EQ(angleBetween({1, 0, 0}, {-2, 0, 0}), glm::radians(180.0f));
}

/// A world with the player at the origin facing +x, the camera behind him
/// looking along +x, and one unit whose grapple points the cases place.
struct ChoiceWorld : test::TickWorld {
    ChoiceWorld() {
        world.cameras().cameraForTest().position = {-500, 0, 400};
        world.cameras().cameraForTest().target = {0, 0, 400};
    }
    void points(std::vector<UnitData::GrapplePoint> list, glm::vec3 offset = glm::vec3(0.0f)) {
        LoadedUnit unit;
        unit.offset = offset;
        unit.grapplePoints = std::move(list);
        world.units().loadedForTest() = {unit};
    }
    int offered() const {
        const std::optional<GrapplePoint> p = world.offeredGrappleTarget();
        return p ? p->uid : 0;
    }
};

TEST(GrappleChoice, TheWorldFiltersItsUnitsPoints) {
    ChoiceWorld w;
    w.points({{.uid = 7, .position = {1000, 0, 1000}}});
    ASSERT_EQ(w.offered(), 7);
    const std::optional<GrapplePoint> p = w.world.offeredGrappleTarget();
    EXPECT_EQ(p->position, glm::vec3(1000, 0, 1000));

    w.world.player().current.grappleTarget = 3; // the rope holds: nothing offered
    EXPECT_EQ(w.offered(), 0);
    w.world.player().current.grappleTarget = 0;

    w.world.script().grappleOff().insert(7);
    EXPECT_EQ(w.offered(), 0);
    w.world.script().grappleOff().clear();

    w.world.uber().statesForTest()[7].grappleOff = true;
    EXPECT_EQ(w.offered(), 0);
    w.world.uber().statesForTest().clear();

    // Within 1 of the eye (375 above the feet).
    w.points({{.uid = 7, .position = {0.5f, 0, 375}}});
    EXPECT_EQ(w.offered(), 0);

    // The unit's offset places the point in the world.
    w.points({{.uid = 8, .position = {0, 0, 0}}}, {1000, 0, 1000});
    ASSERT_EQ(w.offered(), 8);
    EXPECT_EQ(w.world.offeredGrappleTarget()->position, glm::vec3(1000, 0, 1000));
}

TEST(GrappleChoice, RangeAndRopeLimitAreTheUnitListsStoredFloats) {
    ChoiceWorld w;
    // 4000 straight ahead: only pass 2 can take it, and only in range.
    const glm::vec3 far(4000, 0, 375);
    w.points({{.uid = 1, .position = far}});
    EXPECT_EQ(w.offered(), 1); // range 0: the library's 4424.78 reaches it
    w.points({{.uid = 1, .position = far, .valueA = std::bit_cast<int32_t>(3000.0f)}});
    EXPECT_EQ(w.offered(), 0);
    w.points({{.uid = 1, .position = far, .valueA = std::bit_cast<int32_t>(4100.0f),
               .valueB = std::bit_cast<int32_t>(2500.0f), .model = 0}});
    ASSERT_EQ(w.offered(), 1);
    EXPECT_FLOAT_EQ(w.world.offeredGrappleTarget()->range, 4100.0f);
    EXPECT_FLOAT_EQ(w.world.offeredGrappleTarget()->ropeLimit, 2500.0f);
}

TEST(GrappleChoice, LevelGeometryHidesAPointAndItsOwnPieceDoesNot) {
    ChoiceWorld w;
    w.points({{.uid = 9, .position = {2000, 0, 375}}});
    // A wall across the sight line at x 1000.
    const collision::CollisionMesh wall =
        testkit::meshOf({{glm::vec3(1000, -500, 0), glm::vec3(1000, 500, 0), glm::vec3(1000, 500, 2000)},
                         {glm::vec3(1000, -500, 0), glm::vec3(1000, 500, 2000), glm::vec3(1000, -500, 2000)}});
    w.world.units().collision() = wall;
    EXPECT_EQ(w.offered(), 0);

    // The same wall as the point's own object piece: visible; as another's: hidden.
    w.world.units().collision() = collision::CollisionMesh{};
    w.world.units().collision().pieces.push_back({9, std::make_shared<const collision::CollisionMesh>(wall),
                                                  glm::mat4(1.0f)});
    EXPECT_EQ(w.offered(), 9);
    w.world.units().collision().pieces[0].id = 10;
    EXPECT_EQ(w.offered(), 0);
}

} // namespace
} // namespace qz::game
