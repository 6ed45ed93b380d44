// The cameras as a part on their own: stepped with views alone (no World),
// their saved part read back into fresh cameras gives the same bytes, and a
// refused save is refused before anything is read into the cameras.

#include "game/world/cameras/Cameras.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace qz::game {
namespace {

using nlohmann::json;

constexpr float kDt = 1.0f / 60.0f;

/// The player and the empty world the cameras read.
struct Scene {
    PlayerState player;
    collision::CollisionMesh collision;
    std::vector<LoadedUnit> units;

    CameraViews views() { return {{player, {}, collision, std::nullopt, false}, {units, player.position, {}}}; }
};

std::optional<MarkupRef> noReference(int) { return std::nullopt; }
int noMarkup(const std::string&, int) { return -1; }

TEST(Cameras, StepOnViewsAloneAndSaveTheirPartByteForByte) {
    Scene s;
    s.player.position = {100.0f, -50.0f, 0.0f};
    s.player.yaw = 0.5f;
    Cameras cameras;
    cameras.placeCamera(0.5f, -0.0225f, s.views());
    EXPECT_EQ(cameras.previousCamera(), cameras.camera());
    Actions look;
    look.lookX = 1.0f;
    for (int i = 0; i < 30; ++i) {
        cameras.keepPreviousCamera();
        s.player.position.x += 5.0f;
        cameras.tick(look, kDt, s.views());
    }
    EXPECT_NE(cameras.previousCamera(), cameras.camera());
    EXPECT_TRUE(cameras.orbitCamera().focusValid);
    cameras.setBlendForTest(cameras.camera(), 0.25f);

    const json saved = cameras.save(noReference);
    Cameras fresh;
    fresh.restore(fresh.readSaved(saved, s.views().spline, noMarkup));
    EXPECT_EQ(fresh.save(noReference).dump(), saved.dump());
    EXPECT_EQ(fresh.camera(), cameras.camera());
    EXPECT_EQ(fresh.previousCamera(), fresh.camera());
    EXPECT_EQ(fresh.orbitCamera(), cameras.orbitCamera());
    EXPECT_EQ(fresh.blendOut(), 0.25f);

    json shortHistory = saved;
    shortHistory["orbit"][11] = json::array({1.0, 2.0});
    EXPECT_THROW((void)fresh.readSaved(shortHistory, s.views().spline, noMarkup), CameraStateRefused);
    json noFocus = saved;
    noFocus.erase("focus");
    EXPECT_THROW((void)fresh.readSaved(noFocus, s.views().spline, noMarkup), json::exception);
    EXPECT_EQ(fresh.save(noReference).dump(), saved.dump());
}

TEST(Cameras, TheCameraCommandOnAnEmptyUnitSet) {
    Scene s;
    Cameras cameras;
    const SplineView view = s.views().spline;
    EXPECT_FALSE(cameras.cameraCommand(0, "room", 0, 0, view)); // no such unit
    EXPECT_EQ(cameras.splineCamera(), nullptr);
    EXPECT_FALSE(cameras.cameraCut());
    EXPECT_TRUE(cameras.cameraCommand(2, "", 1, 0, view));
    EXPECT_FALSE(cameras.cameraCommand(2, "", 8, 0, view));
    EXPECT_TRUE(cameras.cameraCommand(3, "", 42, 0, view));
    EXPECT_EQ(cameras.cameraCommandValue(), 42);
    EXPECT_TRUE(cameras.cameraCommand(5, "", 0, 0, view)); // nothing to end
}

} // namespace
} // namespace qz::game
