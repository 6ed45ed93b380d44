// Moving things are drawn where the World has them, against the stand-in
// renderer of DrawnPlaces.h that keeps what both back ends keep (the real
// back ends draw the same in DrawnOnBackEndsTest.cpp).

#include "DrawnPlaces.h"

namespace qz::app::drawn {
namespace {

using DrawnPlacesTest = DrawnPlaces;
using DrawnPlacesOnTheTrackTest = DrawnPlacesOnTheTrack;

TEST_F(DrawnPlacesTest, TheRangesUrnStandsWholeOnceItsUnitLoads) {
    game.teleport(8600.0f, 0.0f, 0.0f, 0.0f);
    walk("go 9100 0 15\nface 0\nwait 1.5", 600);
    ASSERT_EQ(unit(), "sample_range");
    expectStanding(sample::kHxUrnUid, "the urn");
}

TEST_F(DrawnPlacesTest, TheDoorTheBlockAndThePlanksPiecesAreDrawnWhereTheWorldMovesThem) {
    playTheDoorTheBlockAndThePlank();
}

TEST_F(DrawnPlacesTest, AChasingGruntIsDrawnOnItsBonesWhereTheWorldHasIt) { playTheChasingGrunt(); }

TEST_F(DrawnPlacesTest, TheGrapplesHookIsDrawnAtTheGrapplePointOnlyWhileTheRopeHolds) { playTheGrapple(); }

TEST_F(DrawnPlacesOnTheTrackTest, ARiddenBikesFrameIsDrawnWhereTheWorldHasTheBike) { playTheRiddenBike(); }

} // namespace
} // namespace qz::app::drawn
