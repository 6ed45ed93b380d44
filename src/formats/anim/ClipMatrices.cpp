// A clip's bone matrices in one pass, four bones at a time: each bone's
// channels are read and interpolated, the four rotations turned into
// matrices side by side, and each local matrix placed under its parent. Every
// value is computed with the same operations in the same order as sampling a
// pose and building its bone matrices (Clip::sampleInto, localBoneMatrix,
// glm's matrix product), so the results are the same bits.
#include "formats/anim/ClipMatrices.h"

#include "base/Angles.h"
#include "formats/anim/BoneMatrices.h"
#include "formats/anim/BoneProduct.h"
#include "formats/anim/ClipFrames.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qz::anim {
namespace {

using detail::FramePair;

/// A bound on the squared difference of a rotation pair below which it lies
/// surely within half a turn (unwrapRotation compares the squared turns with
/// 0.25; the margin covers the rounding of its divisions many times over).
constexpr float kShortWayBound = 0.24f * kTwoPi * kTwoPi;

/// Track `track` at `pair` into `pose`, which holds the bone's rest values:
/// the same values as the pose sampler gives. A track of nine empty channels
/// leaves the rest pose.
void sampleChannels(const BoneTrack& track, const FramePair& pair, BonePose& pose) {
    const float rest[9] = {pose.rotation.x, pose.rotation.y, pose.rotation.z, pose.scale.x,      pose.scale.y,
                           pose.scale.z,    pose.translation.x, pose.translation.y, pose.translation.z};
    float a[9], b[9];
    bool stored = false;
#pragma GCC unroll 9
    for (int c = 0; c < 9; ++c) {
        const std::vector<float>& channel = track.channels[size_t(c)];
        const size_t n = channel.size();
        stored |= n != 0;
        a[c] = pair.first < n ? channel[pair.first] : rest[c];
        b[c] = pair.second < n ? channel[pair.second] : rest[c];
    }
    if (!stored) return;
    const float dx = b[0] - a[0], dy = b[1] - a[1], dz = b[2] - a[2];
    if (!((dx * dx + dy * dy) + dz * dz < kShortWayBound)) {
        const glm::vec3 from = detail::unwrapRotation({a[0], a[1], a[2]}, {b[0], b[1], b[2]});
        a[0] = from.x;
        a[1] = from.y;
        a[2] = from.z;
    }
    const float w = pair.weight, v = 1.0f - w;
    float out[9];
#pragma GCC unroll 9
    for (int c = 0; c < 9; ++c) out[c] = b[c] * w + a[c] * v;
    pose.rotation = {out[0], out[1], out[2]};
    pose.scale = {out[3], out[4], out[5]};
    pose.translation = {out[6], out[7], out[8]};
}

/// The local matrices of four bone poses (localBoneMatrix of each).
void localMatrices(const BonePose (&pose)[4], glm::mat4 (&local)[4]) {
#if defined(__SSE2__)
    // Rotation matrices side by side, one bone per lane (rotationMatrix).
    alignas(16) float x[4], y[4], z[4];
    for (int j = 0; j < 4; ++j) {
        x[j] = pose[j].rotation.x;
        y[j] = pose[j].rotation.y;
        z[j] = pose[j].rotation.z;
    }
    const __m128 vx = _mm_load_ps(x), vy = _mm_load_ps(y), vz = _mm_load_ps(z);
    const __m128 theta =
        _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(vy, vy), _mm_mul_ps(vx, vx)), _mm_mul_ps(vz, vz)));
    // Below the angle threshold a lane is the identity (a NaN angle is not).
    const __m128 still = _mm_cmplt_ps(theta, _mm_set1_ps(1e-6f));
    const __m128 nx = _mm_div_ps(vx, theta), ny = _mm_div_ps(vy, theta), nz = _mm_div_ps(vz, theta);
    alignas(16) float t[4], cs[4], sn[4];
    _mm_store_ps(t, theta);
    const int moving = _mm_movemask_ps(still) ^ 0xF;
    for (int j = 0; j < 4; ++j) {
        cs[j] = 1.0f;
        sn[j] = 0.0f;
        if (moving & (1 << j)) {
            cs[j] = std::cos(t[j]);
            sn[j] = std::sin(t[j]);
        }
    }
    const __m128 c = _mm_load_ps(cs), s = _mm_load_ps(sn), u = _mm_sub_ps(_mm_set1_ps(1.0f), c);
    const auto mul = [](__m128 p, __m128 q) { return _mm_mul_ps(p, q); };
    const __m128 ux = mul(u, nx), uy = mul(u, ny), uz = mul(u, nz);
    __m128 m[9] = {
        _mm_add_ps(mul(ux, nx), c),          _mm_add_ps(mul(ux, ny), mul(s, nz)), _mm_sub_ps(mul(ux, nz), mul(s, ny)),
        _mm_sub_ps(mul(ux, ny), mul(s, nz)), _mm_add_ps(mul(uy, ny), c),          _mm_add_ps(mul(uy, nz), mul(s, nx)),
        _mm_add_ps(mul(ux, nz), mul(s, ny)), _mm_sub_ps(mul(uy, nz), mul(s, nx)), _mm_add_ps(mul(uz, nz), c),
    };
    const __m128 one = _mm_and_ps(still, _mm_set1_ps(1.0f));
    for (int e = 0; e < 9; ++e) m[e] = _mm_or_ps(_mm_andnot_ps(still, m[e]), e % 4 == 0 ? one : _mm_setzero_ps());
    alignas(16) float r[9][4];
    for (int e = 0; e < 9; ++e) _mm_store_ps(r[e], m[e]);
    for (int j = 0; j < 4; ++j) {
        const BonePose& p = pose[j];
        local[j] = glm::mat4(glm::vec4(glm::vec3(r[0][j], r[1][j], r[2][j]) * p.scale.x, 0.0f),
                             glm::vec4(glm::vec3(r[3][j], r[4][j], r[5][j]) * p.scale.y, 0.0f),
                             glm::vec4(glm::vec3(r[6][j], r[7][j], r[8][j]) * p.scale.z, 0.0f),
                             glm::vec4(p.translation, 1.0f));
    }
#else
    for (int j = 0; j < 4; ++j) local[j] = localBoneMatrix(pose[j]);
#endif
}

} // namespace

void sampleBoneMatrices(const Clip& clip, const scene::Skeleton& skeleton, bool loop, double seconds,
                        std::vector<glm::mat4>& matrices) {
    const std::vector<scene::Bone>& list = skeleton.bones;
    const size_t n = list.size();
    matrices.resize(n);
    // Every bone is written in order; only a parent listed at or after its
    // child is read before it is written, as the identity.
    for (size_t i = 0; i < n; ++i)
        if (list[i].parent >= int(i)) {
            std::fill(matrices.begin(), matrices.end(), glm::mat4(1.0f));
            break;
        }
    const bool timed = clip.frameCount != 0 && clip.frameTicks != 0;
    const FramePair pair = timed ? detail::framePair(clip.frameCount, clip.frameTicks, loop, seconds) : FramePair{};
    const size_t tracked = timed ? std::min(n, clip.tracks.size()) : 0;
    for (size_t first = 0; first < n; first += 4) {
        const size_t count = std::min<size_t>(4, n - first);
        BonePose pose[4];
        for (size_t j = 0; j < count; ++j) {
            const size_t i = first + j;
            pose[j] = BonePose{glm::vec3(0.0f), glm::vec3(1.0f), list[i].offset};
            if (i < tracked) sampleChannels(clip.tracks[i], pair, pose[j]);
        }
        glm::mat4 local[4];
        localMatrices(pose, local);
        for (size_t j = 0; j < count; ++j) {
            const size_t i = first + j;
            const int parent = list[i].parent;
            if (parent >= 0 && size_t(parent) < n)
                placeUnder(matrices[size_t(parent)], local[j], matrices[i]);
            else
                matrices[i] = local[j];
        }
    }
}

} // namespace qz::anim
