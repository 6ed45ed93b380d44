#include "render/camera/BillboardBasis.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qz::render {
namespace {

TEST(BillboardBasis, IsOrthonormalAroundTheCameraForward) {
    Camera camera;
    camera.position = {1.0f, 2.0f, 3.0f};
    camera.yaw = float(M_PI / 2);
    camera.pitch = 0.0f;
    camera.fovDeg = 90.0f;
    BillboardBasis b;
    billboardBasis(b, camera, 2.0f);
    EXPECT_EQ(b.position, camera.position);
    EXPECT_NEAR(b.forward.y, 1.0f, 1e-6f);
    EXPECT_NEAR(b.right.x, 1.0f, 1e-6f); // forward +Y, up +Z: right is +X
    EXPECT_NEAR(b.up.z, 1.0f, 1e-6f);
    EXPECT_NEAR(b.tanHalfFov, 1.0f, 1e-6f);
    EXPECT_EQ(b.aspect, 2.0f);
}

} // namespace
} // namespace qz::render
