#pragma once

// The product that places a bone's local matrix under its parent's.

#include <glm/gtc/type_ptr.hpp>
#include <glm/mat4x4.hpp>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qz::anim {

/// `out` = `parent` * `local`: glm's product, each column summed as
/// ((a0 b0 + a1 b1) + a2 b2) + a3 b3, four lanes at a time. Every bone
/// matrix is placed under its parent by it, so that the paths that build
/// bone matrices agree bit for bit, not-a-number payloads included. `out`
/// may be `parent`.
inline void placeUnder(const glm::mat4& parent, const glm::mat4& local, glm::mat4& out) {
#if defined(__SSE2__)
    const float* a = glm::value_ptr(parent);
    const float* b = glm::value_ptr(local);
    const __m128 a0 = _mm_loadu_ps(a), a1 = _mm_loadu_ps(a + 4), a2 = _mm_loadu_ps(a + 8), a3 = _mm_loadu_ps(a + 12);
    float* o = glm::value_ptr(out);
    for (int i = 0; i < 4; ++i) {
        const float* col = b + 4 * i;
        const __m128 sum = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(a0, _mm_set1_ps(col[0])), _mm_mul_ps(a1, _mm_set1_ps(col[1]))),
                                                 _mm_mul_ps(a2, _mm_set1_ps(col[2]))),
                                      _mm_mul_ps(a3, _mm_set1_ps(col[3])));
        _mm_storeu_ps(o + 4 * i, sum);
    }
#else
    out = parent * local;
#endif
}

} // namespace qz::anim
