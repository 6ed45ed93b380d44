#pragma once

// The product that places a bone's local matrix under its parent's.

#include <glm/gtc/type_ptr.hpp>
#include <glm/mat4x4.hpp>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qz::anim {

#if defined(__SSE2__)

/// A matrix's four columns, one a register.
struct Columns {
    __m128 c[4];
};

/// The columns of `m`.
inline Columns columnsOf(const glm::mat4& m) {
    const float* a = glm::value_ptr(m);
    return {{_mm_loadu_ps(a), _mm_loadu_ps(a + 4), _mm_loadu_ps(a + 8), _mm_loadu_ps(a + 12)}};
}

/// `m` written into `out`.
inline void store(const Columns& m, glm::mat4& out) {
    float* o = glm::value_ptr(out);
    for (int i = 0; i < 4; ++i) _mm_storeu_ps(o + 4 * i, m.c[i]);
}

/// `parent` * `local` (see placeUnder below).
inline Columns placeUnder(const Columns& parent, const Columns& local) {
    const __m128 a0 = parent.c[0], a1 = parent.c[1], a2 = parent.c[2], a3 = parent.c[3];
    Columns out;
    for (int i = 0; i < 4; ++i) {
        const __m128 b = local.c[i];
        const __m128 b0 = _mm_shuffle_ps(b, b, _MM_SHUFFLE(0, 0, 0, 0)), b1 = _mm_shuffle_ps(b, b, _MM_SHUFFLE(1, 1, 1, 1));
        const __m128 b2 = _mm_shuffle_ps(b, b, _MM_SHUFFLE(2, 2, 2, 2)), b3 = _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 3, 3, 3));
        out.c[i] = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(a0, b0), _mm_mul_ps(a1, b1)), _mm_mul_ps(a2, b2)),
                              _mm_mul_ps(a3, b3));
    }
    return out;
}

#endif

/// `out` = `parent` * `local`: glm's product, each column summed as
/// ((a0 b0 + a1 b1) + a2 b2) + a3 b3, four lanes at a time. Every bone
/// matrix is placed under its parent by it, so that the paths that build
/// bone matrices agree bit for bit, not-a-number payloads included. `out`
/// may be `parent`.
inline void placeUnder(const glm::mat4& parent, const glm::mat4& local, glm::mat4& out) {
#if defined(__SSE2__)
    store(placeUnder(columnsOf(parent), columnsOf(local)), out);
#else
    out = parent * local;
#endif
}

} // namespace qz::anim
