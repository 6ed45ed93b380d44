#pragma once

#include "collision/RayIndex.h"
#include "collision/RaySlab.h"

#include <emmintrin.h>

#include <cstddef>
#include <limits>

namespace qz::collision {

/// The ray in every lane of a four-wide vector, splatted once per cast.
struct RayLanes {
    __m128 origin[3];
    __m128 reciprocal[3];
    __m128 direction[3];
    __m128 parallel; ///< 1e-5 |direction|: the triangle test's threshold per unit of cross-product length
    bool flat[3];

    explicit RayLanes(const SlabRay& ray) : parallel(_mm_set1_ps(1e-5f * ray.length)) {
        for (int axis = 0; axis < 3; ++axis) {
            origin[axis] = _mm_set1_ps(ray.origin[axis]);
            reciprocal[axis] = _mm_set1_ps(ray.reciprocal[axis]);
            direction[axis] = _mm_set1_ps(ray.direction[axis]);
            flat[axis] = ray.flat[axis];
        }
    }
};

/// Slab tests of the ray against four boxes of a node from child `first`,
/// the same arithmetic as slab() lane by lane; bit i of the result is set
/// when child first + i passes against `best`, and near[i] holds its
/// entry. AnyFlat: whether the ray has an axis of flat slabs (most rays
/// have none, and their walk checks no axis for it).
template <bool AnyFlat>
int slab4(const RayIndex::Node& node, size_t first, const RayLanes& ray, __m128 best, float* near) {
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    __m128 tNear = _mm_set1_ps(-kInfinity);
    __m128 tFar = _mm_set1_ps(kInfinity);
    __m128 outside = _mm_setzero_ps();
    for (int axis = 0; axis < 3; ++axis) {
        const __m128 lo = _mm_load_ps(node.bounds[axis] + first);
        const __m128 hi = _mm_load_ps(node.bounds[3 + axis] + first);
        if (AnyFlat && ray.flat[axis]) {
            const __m128 inside =
                _mm_and_ps(_mm_cmple_ps(lo, ray.origin[axis]), _mm_cmple_ps(ray.origin[axis], hi));
            outside = _mm_or_ps(outside, _mm_cmpeq_ps(inside, _mm_setzero_ps()));
            continue;
        }
        const __m128 t1 = _mm_mul_ps(_mm_sub_ps(lo, ray.origin[axis]), ray.reciprocal[axis]);
        const __m128 t2 = _mm_mul_ps(_mm_sub_ps(hi, ray.origin[axis]), ray.reciprocal[axis]);
        // min(t1, t2) picks t1 when t1 < t2, max(t2, t1) picks t2 when t2 > t1:
        // the scalar test's choices, not-a-number included.
        tNear = _mm_max_ps(_mm_min_ps(t1, t2), tNear);
        tFar = _mm_min_ps(_mm_max_ps(t2, t1), tFar);
    }
    tNear = _mm_max_ps(tNear, _mm_setzero_ps());
    __m128 pass = _mm_and_ps(_mm_cmple_ps(tNear, tFar), _mm_cmple_ps(tNear, best));
    pass = _mm_and_ps(pass, _mm_cmplt_ps(tNear, _mm_set1_ps(kInfinity)));
    if (AnyFlat) pass = _mm_andnot_ps(outside, pass);
    const __m128i unused =
        _mm_cmpeq_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(node.child + first)), _mm_set1_epi32(-1));
    pass = _mm_andnot_ps(_mm_castsi128_ps(unused), pass);
    _mm_storeu_ps(near, tNear);
    return _mm_movemask_ps(pass);
}

/// slab4 over all children of a node.
template <bool AnyFlat>
int slabAll(const RayIndex::Node& node, const RayLanes& ray, float best, float (&near)[RayIndex::kWidth]) {
    const __m128 bestLanes = _mm_set1_ps(best);
    int pass = 0;
    for (size_t first = 0; first < RayIndex::kWidth; first += 4)
        pass |= slab4<AnyFlat>(node, first, ray, bestLanes, near + first) << first;
    return pass;
}

/// Whether this processor runs slabsWide (AVX2).
bool wideSlabsAvailable();

/// slabAll over the eight children at once, in eight-wide lanes: the same
/// bits and entries, value for value (AnyFlat as there; true serves every
/// ray). Call only where wideSlabsAvailable(). Defined for both values of
/// AnyFlat.
template <bool AnyFlat>
__attribute__((target("avx2"))) int slabsWide(const RayIndex::Node& node, const SlabRay& ray, float best,
                                              float (&near)[RayIndex::kWidth]);

} // namespace qz::collision
