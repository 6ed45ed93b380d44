// The submerged part of shapes below a water surface, against counts of
// the voxels of the same solids that lie below it.
#include "physics/engine/Buoyancy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace qz::physics {
namespace {

/// Volume and centroid of {inside(p), p.z < surface} by counting the
/// centres of n³ cells of the cube [-half, half]³ (double precision).
Submerged voxels(const std::function<bool(const btVector3&)>& inside, float half, float surface, int n = 120) {
    const double cell = 2.0 * half / n;
    double count = 0, x = 0, y = 0, z = 0;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            for (int k = 0; k < n; ++k) {
                const btVector3 p(float(-half + (i + 0.5) * cell), float(-half + (j + 0.5) * cell),
                                  float(-half + (k + 0.5) * cell));
                if (p.z() >= surface || !inside(p)) continue;
                ++count;
                x += p.x();
                y += p.y();
                z += p.z();
            }
    Submerged out;
    out.volume = float(count * cell * cell * cell);
    if (count > 0) out.centre = btVector3(float(x / count), float(y / count), float(z / count));
    return out;
}

/// Volumes within 2 % (and a few cells), centres within `centreTolerance` metres.
void expectClose(const Submerged& got, const Submerged& want, float cellVolume, float centreTolerance,
                 const std::string& what) {
    const float volumeTolerance = 0.02f * want.volume + 20.0f * cellVolume;
    EXPECT_NEAR(got.volume, want.volume, volumeTolerance) << what;
    if (want.volume > volumeTolerance) {
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(got.centre[k], want.centre[k], centreTolerance) << what << " axis " << k;
    }
}

TEST(Buoyancy, TiltedBoxAgainstVoxels) {
    const btVector3 half(0.3f, 0.2f, 0.1f);
    const ShapeRef box = makeBox(half, 0.02f);
    const btTransform t(btQuaternion(btVector3(1, 2, 0.5f).normalized(), 0.7f), btVector3(0.05f, -0.02f, 0.01f));
    const btTransform inverse = t.inverse();
    const auto inside = [&](const btVector3& p) {
        const btVector3 q = inverse * p;
        return std::fabs(q.x()) <= half.x() && std::fabs(q.y()) <= half.y() && std::fabs(q.z()) <= half.z();
    };
    for (const float surface : {-0.4f, -0.15f, 0.0f, 0.08f, 0.4f}) {
        const Submerged got = submergedPart(*box, t, surface);
        expectClose(got, voxels(inside, 0.45f, surface), std::pow(0.9f / 120, 3.0f), 4e-3f, "box at " + std::to_string(surface));
    }
    EXPECT_NEAR(submergedPart(*box, t, 1.0f).volume, 8 * 0.3f * 0.2f * 0.1f, 1e-6f);
    EXPECT_EQ(submergedPart(*box, t, -1.0f).volume, 0.0f);
}

TEST(Buoyancy, SphereCapsAndCapsules) {
    const ShapeRef sphere = makeSphere(0.25f);
    const btTransform at(btQuaternion::getIdentity(), btVector3(0.02f, 0.01f, -0.03f));
    const auto inSphere = [&](const btVector3& p) { return (p - at.getOrigin()).length() <= 0.25f; };
    for (const float surface : {-0.3f, -0.2f, 0.0f, 0.15f, 0.3f})
        expectClose(submergedPart(*sphere, at, surface), voxels(inSphere, 0.3f, surface), std::pow(0.6f / 120, 3.0f), 3e-3f,
                    "sphere at " + std::to_string(surface));

    // A capsule turned off the vertical about a slanted axis.
    const ShapeRef capsule = makeCapsule(0.15f, 0.1f);
    const btTransform tilted(btQuaternion(btVector3(1, 0, 1).normalized(), 0.9f), btVector3(0, 0, 0));
    const btVector3 axis = tilted.getBasis() * btVector3(0, 1, 0);
    const auto inCapsule = [&](const btVector3& p) {
        const float along = std::clamp(p.dot(axis), -0.15f, 0.15f);
        return (p - axis * along).length() <= 0.1f;
    };
    for (const float surface : {-0.15f, -0.05f, 0.0f, 0.07f, 0.2f})
        expectClose(submergedPart(*capsule, tilted, surface), voxels(inCapsule, 0.3f, surface), std::pow(0.6f / 120, 3.0f), 4e-3f,
                    "capsule at " + std::to_string(surface));
}

TEST(Buoyancy, CompoundsAddTheirChildrenAndMeshesHoldNothing) {
    const ShapeRef a = makeSphere(0.1f), b = makeBox(btVector3(0.1f, 0.1f, 0.1f), 0.01f);
    const ShapeRef compound = makeCompound({{a, btTransform(btQuaternion::getIdentity(), btVector3(-0.3f, 0, 0))},
                                            {b, btTransform(btQuaternion::getIdentity(), btVector3(0.3f, 0, 0.05f))}});
    const ShapeRef shifted = makeOffsetCentreOfMass(compound, btVector3(0, 0, 1));
    const btTransform t(btQuaternion::getIdentity(), btVector3(1, 2, 3));
    const float surface = 3.0f;
    const Submerged sa = submergedPart(*a, btTransform(btQuaternion::getIdentity(), btVector3(0.7f, 2, 3)), surface);
    const Submerged sb = submergedPart(*b, btTransform(btQuaternion::getIdentity(), btVector3(1.3f, 2, 3.05f)), surface);
    for (const ShapeRef& s : {compound, shifted}) {
        const Submerged got = submergedPart(*s, t, surface);
        EXPECT_NEAR(got.volume, sa.volume + sb.volume, 1e-7f);
        EXPECT_NEAR(got.centre.x(), (sa.centre.x() * sa.volume + sb.centre.x() * sb.volume) / (sa.volume + sb.volume), 1e-5f);
    }
    const ShapeRef mesh = makeTriangleMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    EXPECT_EQ(submergedPart(*mesh, btTransform::getIdentity(), 10.0f).volume, 0.0f);
}

} // namespace
} // namespace qz::physics
