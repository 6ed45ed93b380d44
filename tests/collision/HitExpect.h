#pragma once

#include "collision/CollisionHit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <iomanip>
#include <limits>
#include <sstream>

namespace qz::collision {

/// The value (ray distance, point distance or sweep time) that one face
/// alone gives for the query under test, or nothing when it gives none.
using FaceValue = std::function<std::optional<float>(uint32_t face)>;

/// The rule by which a hierarchy query must agree with the brute-force
/// reference over every face. Both run the same single-precision primitive
/// on the same inputs, so the hit flag must be the same and the value the
/// same within `tolerance` (relative, at least 1 unit): 0 for closest points
/// and sweeps, which prune by box tests that err only on the safe side. Rays
/// get a few units in the last place: their slab test and triangle test
/// round independently, so where a hit lies exactly on a box's face (a
/// shared edge at the top of a leaf's box) that box can be passed over by a
/// value one unit in the last place beyond the triangle's, and a face of the
/// same edge in another leaf is reported instead. The face may differ only
/// in such a tie: the face the hierarchy reports must on its own give the
/// reported value (the hierarchy keeps the last of equal faces in its
/// visiting order, the reference the lowest face index). With the same face,
/// point and normal must be identical too.
inline ::testing::AssertionResult sameAnswer(const CollisionHit& got, const CollisionHit& want,
                                             const FaceValue& faceValue, float tolerance = 0.0f) {
    std::ostringstream why;
    why << std::setprecision(std::numeric_limits<float>::max_digits10);
    if (got.hit != want.hit) {
        why << "hit " << got.hit << " (face " << got.face << ", " << got.distance << ") but reference " << want.hit
            << " (face " << want.face << ", " << want.distance << ")";
        return ::testing::AssertionFailure() << why.str();
    }
    if (!got.hit) return ::testing::AssertionSuccess();
    const float slack = tolerance * std::max(1.0f, std::fabs(want.distance));
    if (!(std::fabs(got.distance - want.distance) <= slack)) {
        why << "value " << got.distance << " (face " << got.face << ") but reference " << want.distance << " (face "
            << want.face << ")";
        return ::testing::AssertionFailure() << why.str();
    }
    if (got.piece != want.piece) return ::testing::AssertionFailure() << "piece " << got.piece << " vs " << want.piece;
    if (got.face != want.face) {
        const std::optional<float> own = faceValue(got.face);
        if (!own || *own != got.distance)
            return ::testing::AssertionFailure() << "face " << got.face << " is no tie of reference face " << want.face;
        return ::testing::AssertionSuccess();
    }
    if (got.point != want.point || got.normal != want.normal)
        return ::testing::AssertionFailure() << "same face " << got.face << " with another point or normal";
    return ::testing::AssertionSuccess();
}

} // namespace qz::collision
