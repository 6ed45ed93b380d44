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

/// `a` × `b` (`product`) or `a` + `b` lane by lane where, should both
/// lanes be not a number, `a`'s comes out: the products below fix which
/// operand each instruction takes first, so that every caller's matrices
/// carry the same not-a-number payloads whatever registers its compiler
/// picked.
template <bool product>
inline __m128 firstWins(__m128 a, __m128 b) {
#if defined(__AVX__)
    __m128 r;
    if constexpr (product)
        asm("vmulps %2, %1, %0" : "=x"(r) : "x"(a), "x"(b));
    else
        asm("vaddps %2, %1, %0" : "=x"(r) : "x"(a), "x"(b));
    return r;
#else
    if constexpr (product)
        asm("mulps %1, %0" : "+x"(a) : "x"(b));
    else
        asm("addps %1, %0" : "+x"(a) : "x"(b));
    return a;
#endif
}

inline __m128 mulFirst(__m128 a, __m128 b) { return firstWins<true>(a, b); }
inline __m128 addFirst(__m128 a, __m128 b) { return firstWins<false>(a, b); }

/// One column of `parent` * `local`: ((a0 b0 + a1 b1) + a2 b2) + a3 b3,
/// `a` the parent's columns, `b` the local column.
inline __m128 placeColumn(const Columns& parent, __m128 b) {
    const __m128 b0 = _mm_shuffle_ps(b, b, _MM_SHUFFLE(0, 0, 0, 0)), b1 = _mm_shuffle_ps(b, b, _MM_SHUFFLE(1, 1, 1, 1));
    const __m128 b2 = _mm_shuffle_ps(b, b, _MM_SHUFFLE(2, 2, 2, 2)), b3 = _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 3, 3, 3));
    return addFirst(addFirst(addFirst(mulFirst(parent.c[0], b0), mulFirst(parent.c[1], b1)), mulFirst(parent.c[2], b2)),
                    mulFirst(parent.c[3], b3));
}

/// `parent` * `local` (see placeUnder below), in registers.
inline Columns placeUnder(const Columns& parent, const Columns& local) {
    return {{placeColumn(parent, local.c[0]), placeColumn(parent, local.c[1]), placeColumn(parent, local.c[2]),
             placeColumn(parent, local.c[3])}};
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
