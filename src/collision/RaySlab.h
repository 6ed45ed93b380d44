#pragma once

#include "collision/BihNode.h"

#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace qz::collision {

/// Components of a ray direction at or below this magnitude are replaced by
/// it (with their sign) before taking reciprocals.
constexpr float kTinyComponent = 1e-20f;

/// A ray of the hierarchy queries: origin, normalised direction and the
/// reciprocals of its direction components, tiny components replaced by
/// 1e-20 with their sign (so -0 becomes -1e-20).
struct SlabRay {
    glm::vec3 origin;
    glm::vec3 direction; ///< unit length (up to rounding)
    float length;        ///< glm::length(direction), for the triangle test's threshold
    glm::vec3 reciprocal;
    /// Per axis: the component was replaced, the ray runs within one plane
    /// of that axis.
    bool flat[3] = {false, false, false};
    bool anyFlat = false;

    SlabRay(glm::vec3 o, glm::vec3 unitDirection)
        : origin(o), direction(unitDirection), length(glm::length(unitDirection)) {
        for (int i = 0; i < 3; ++i) {
            float c = unitDirection[i];
            if (std::fabs(c) <= kTinyComponent) {
                c = std::copysign(kTinyComponent, c);
                flat[i] = true;
                anyFlat = true;
            }
            reciprocal[i] = 1.0f / c;
        }
    }
};

/// Entry and exit parameters of a ray through a box; entry raised to 0.
struct Span {
    float near;
    float far;
};

/// The slab test of a ray against a node's box.
///
/// On an axis whose component was replaced by 1e-20 the products stand for
/// plus or minus infinity, except where the origin lies exactly on the box's
/// face on that axis: there the product is 0 and would end (or, for -1e-20,
/// begin) the slab at the origin, losing the faces that lie in that plane.
/// Such an axis therefore counts as an unbounded slab when the origin lies
/// within [min, max] and as a miss otherwise.
inline Span slab(const SlabRay& ray, const BihNode& node) {
    const glm::vec3 t1 = (node.min - ray.origin) * ray.reciprocal;
    const glm::vec3 t2 = (node.max - ray.origin) * ray.reciprocal;
    float tNear = -std::numeric_limits<float>::infinity();
    float tFar = std::numeric_limits<float>::infinity();
    for (int i = 0; i < 3; ++i) {
        if (ray.anyFlat && ray.flat[i]) {
            if (ray.origin[i] >= node.min[i] && ray.origin[i] <= node.max[i]) continue;
            return {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
        }
        const float lo = t1[i] < t2[i] ? t1[i] : t2[i];
        const float hi = t1[i] < t2[i] ? t2[i] : t1[i];
        if (lo > tNear) tNear = lo;
        if (hi < tFar) tFar = hi;
    }
    if (tNear < 0.0f) tNear = 0.0f;
    return {tNear, tFar};
}

/// True when a box with this span is still worth entering against `best`.
inline bool spanPasses(const Span& s, float best) {
    return s.near <= s.far && s.near <= best && std::isfinite(s.near);
}

/// Ordering value of a child in the binary hierarchy walk: its entry, or
/// +infinity when the ray leaves the box (or passes best) before entering it.
inline float childEntry(const Span& s, float best) {
    return s.near > std::min(s.far, best) ? std::numeric_limits<float>::infinity() : s.near;
}

} // namespace qz::collision
