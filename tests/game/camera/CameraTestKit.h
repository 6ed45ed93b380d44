#pragma once

// Small helpers the camera tests share: a vector comparison and a spline
// key made of the fields the spline cameras read.

#include "formats/level/CameraSpline.h"

#include <gtest/gtest.h>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace qz::game::camtest {

/// Each component of `a` within `tolerance` of `b`'s.
inline void expectVec(glm::vec3 a, glm::vec3 b, float tolerance) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

/// A spline key: position `start`, tangent `end`, time `value`, `rotation`.
inline formats::CameraSplineSegment key(glm::vec3 position, glm::vec3 tangent, float time,
                                        glm::vec4 rotation = {0, 0, 0, 1}) {
    formats::CameraSplineSegment k;
    k.start = position;
    k.end = tangent;
    k.value = time;
    k.rotation = rotation;
    return k;
}

} // namespace qz::game::camtest
