// The eight-wide slab tests, compiled for AVX2 whatever the build's target
// and taken only where the processor has it.
#include "collision/NodeSlabs.h"

#include <immintrin.h>

namespace qz::collision {
namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();

} // namespace

bool wideSlabsAvailable() {
    return __builtin_cpu_supports("avx2");
}

// slab4's operations on eight lanes: the same comparisons (ordered, so a
// not-a-number fails them as there) and min / max (the second operand
// where either is not a number, as there).
template <bool AnyFlat>
__attribute__((target("avx2"))) int slabsWide(const RayIndex::Node& node, const SlabRay& ray, float best,
                                              float (&near)[RayIndex::kWidth]) {
    __m256 tNear = _mm256_set1_ps(-kInfinity);
    __m256 tFar = _mm256_set1_ps(kInfinity);
    __m256 outside = _mm256_setzero_ps();
    for (int axis = 0; axis < 3; ++axis) {
        const __m256 lo = _mm256_load_ps(node.bounds[axis]);
        const __m256 hi = _mm256_load_ps(node.bounds[3 + axis]);
        const __m256 origin = _mm256_set1_ps(ray.origin[axis]);
        if (AnyFlat && ray.flat[axis]) {
            const __m256 inside =
                _mm256_and_ps(_mm256_cmp_ps(lo, origin, _CMP_LE_OS), _mm256_cmp_ps(origin, hi, _CMP_LE_OS));
            outside = _mm256_or_ps(outside, _mm256_cmp_ps(inside, _mm256_setzero_ps(), _CMP_EQ_OQ));
            continue;
        }
        const __m256 reciprocal = _mm256_set1_ps(ray.reciprocal[axis]);
        const __m256 t1 = _mm256_mul_ps(_mm256_sub_ps(lo, origin), reciprocal);
        const __m256 t2 = _mm256_mul_ps(_mm256_sub_ps(hi, origin), reciprocal);
        tNear = _mm256_max_ps(_mm256_min_ps(t1, t2), tNear);
        tFar = _mm256_min_ps(_mm256_max_ps(t2, t1), tFar);
    }
    tNear = _mm256_max_ps(tNear, _mm256_setzero_ps());
    __m256 pass = _mm256_and_ps(_mm256_cmp_ps(tNear, tFar, _CMP_LE_OS),
                                _mm256_cmp_ps(tNear, _mm256_set1_ps(best), _CMP_LE_OS));
    pass = _mm256_and_ps(pass, _mm256_cmp_ps(tNear, _mm256_set1_ps(kInfinity), _CMP_LT_OS));
    if (AnyFlat) pass = _mm256_andnot_ps(outside, pass);
    const __m256i unused = _mm256_cmpeq_epi32(_mm256_load_si256(reinterpret_cast<const __m256i*>(node.child)),
                                              _mm256_set1_epi32(-1));
    pass = _mm256_andnot_ps(_mm256_castsi256_ps(unused), pass);
    _mm256_storeu_ps(near, tNear);
    return _mm256_movemask_ps(pass);
}

template int slabsWide<false>(const RayIndex::Node&, const SlabRay&, float, float (&)[RayIndex::kWidth]);
template int slabsWide<true>(const RayIndex::Node&, const SlabRay&, float, float (&)[RayIndex::kWidth]);

} // namespace qz::collision
