// A clip's bone matrices in one pass, four bones at a time: the channels of
// four bones are interpolated side by side from the clip's channel table,
// their rotations turned into matrices side by side, and each local matrix
// placed under its parent. Every value is computed with the same operations
// in the same order as sampling a pose and building its bone matrices
// (Clip::sampleInto, localBoneMatrix, glm's matrix product), so the results
// are the same bits.
#include "formats/anim/ClipMatrices.h"

#include "formats/anim/BoneMatrices.h"
#include "formats/anim/BoneProduct.h"
#include "formats/anim/ClipFrames.h"
#include "formats/anim/Rotation.h"

#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <span>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qz::anim {
namespace {

using detail::FramePair;

const glm::mat4 kIdentity(1.0f);

/// Where one group of four bones is read from the table.
struct GroupSource {
    const ChannelTable::Frame* first = nullptr;  ///< the pair's first frame; null: every bone at rest
    const ChannelTable::Frame* second = nullptr; ///< its second frame
    const ChannelTable::From* from = nullptr;    ///< the first frame's rotations, moved the short way
    uint8_t rest = 0xF;                          ///< lanes that keep the rest pose
};

#if defined(__SSE2__)

/// Lanes whose bit is set in the low four bits of `bits`.
__m128 laneMask(uint32_t bits) {
    const __m128i lanes = _mm_set_epi32(8, 4, 2, 1);
    return _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(_mm_set1_epi32(int(bits & 0xF)), lanes), lanes));
}

/// `mask` lanes from `b`, the others from `a`.
__m128 select(__m128 mask, __m128 a, __m128 b) {
    return _mm_or_ps(_mm_andnot_ps(mask, a), _mm_and_ps(mask, b));
}

/// Channels `from` to `to` − 1 of four bones from `source` (rotations read
/// from its moved first frame), each b × w + a × (1 − w) as the pose
/// sampler does; lanes at rest take 0, 1 or their rest offset.
template <int from, int to>
void groupChannels(const GroupSource& source, float weight, const __m128 (&offset)[3], __m128 (&value)[9]) {
    const auto rest = [&](int c) { return c < 3 ? _mm_setzero_ps() : c < 6 ? _mm_set1_ps(1.0f) : offset[c - 6]; };
    if (!source.first) {
#pragma GCC unroll 9
        for (int c = from; c < to; ++c) value[c] = rest(c);
        return;
    }
    const __m128 w = _mm_set1_ps(weight), v = _mm_set1_ps(1.0f - weight);
    const auto lerp = [&](__m128 a, __m128 b) { return _mm_add_ps(_mm_mul_ps(b, w), _mm_mul_ps(a, v)); };
    const ChannelTable::Frame& first = *source.first;
    const ChannelTable::Frame& second = *source.second;
    const uint32_t restA = first.restLanes, restB = second.restLanes;
#pragma GCC unroll 9
    for (int c = from; c < to; ++c) {
        __m128 a = c < 3 ? _mm_load_ps(source.from->rotation[c]) : _mm_load_ps(first.values[c]);
        __m128 b = _mm_load_ps(second.values[c]);
        if (c >= 6 && (restA | restB)) {
            a = select(laneMask(restA >> (4 * (c - 6))), a, offset[c - 6]);
            b = select(laneMask(restB >> (4 * (c - 6))), b, offset[c - 6]);
        }
        value[c] = lerp(a, b);
    }
    if (source.rest) {
        const __m128 still = laneMask(source.rest);
#pragma GCC unroll 9
        for (int c = from; c < to; ++c) value[c] = select(still, value[c], rest(c));
    }
}

/// The rotations of four bones, a lane a bone: their rotation vectors and
/// angles (rotationMatrix's, summed as (y² + x²) + z²).
struct GroupTurn {
    __m128 v[3];  ///< rotation vector x, y, z, radians
    __m128 theta; ///< its length
};

/// The interpolated rotations of the four bones of `source`.
GroupTurn groupTurn(const GroupSource& source, float weight, const __m128 (&offset)[3]) {
    __m128 value[9];
    groupChannels<0, 3>(source, weight, offset, value);
    const __m128 vx = value[0], vy = value[1], vz = value[2];
    return {{vx, vy, vz}, _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(vy, vy), _mm_mul_ps(vx, vx)), _mm_mul_ps(vz, vz)))};
}

/// The local matrices of four bones (localBoneMatrix of the pose the pose
/// sampler gives each) from `source`, whose rotations are `turn` with the
/// cosines `c` and sines `s` of their angles (1 and 0 where a lane is
/// still); `offset` holds the bones' rest translations.
void groupLocals(const GroupSource& source, float weight, const __m128 (&offset)[3], const GroupTurn& turn, __m128 c,
                 __m128 s, Columns (&local)[4]) {
    __m128 value[9];
    const __m128 vx = turn.v[0], vy = turn.v[1], vz = turn.v[2], theta = turn.theta;
    // Below the angle threshold a lane is the identity (a NaN angle is not).
    const __m128 still = _mm_cmplt_ps(theta, _mm_set1_ps(1e-6f));
    groupChannels<3, 9>(source, weight, offset, value);
    const __m128 nx = _mm_div_ps(vx, theta), ny = _mm_div_ps(vy, theta), nz = _mm_div_ps(vz, theta);
    const __m128 u = _mm_sub_ps(_mm_set1_ps(1.0f), c);
    const auto mul = [](__m128 p, __m128 q) { return _mm_mul_ps(p, q); };
    const __m128 ux = mul(u, nx), uy = mul(u, ny), uz = mul(u, nz);
    __m128 m[9] = {
        _mm_add_ps(mul(ux, nx), c),          _mm_add_ps(mul(ux, ny), mul(s, nz)), _mm_sub_ps(mul(ux, nz), mul(s, ny)),
        _mm_sub_ps(mul(ux, ny), mul(s, nz)), _mm_add_ps(mul(uy, ny), c),          _mm_add_ps(mul(uy, nz), mul(s, nx)),
        _mm_add_ps(mul(ux, nz), mul(s, ny)), _mm_sub_ps(mul(uy, nz), mul(s, nx)), _mm_add_ps(mul(uz, nz), c),
    };
    const __m128 one = _mm_and_ps(still, _mm_set1_ps(1.0f));
    // Each rotation column, the identity where still, times its scale.
#pragma GCC unroll 9
    for (int e = 0; e < 9; ++e)
        m[e] = mul(_mm_or_ps(_mm_andnot_ps(still, m[e]), e % 4 == 0 ? one : _mm_setzero_ps()), value[3 + e / 3]);
    // Four columns a bone.
    __m128 zero0 = _mm_setzero_ps(), zero1 = _mm_setzero_ps(), zero2 = _mm_setzero_ps(), ones = _mm_set1_ps(1.0f);
    _MM_TRANSPOSE4_PS(m[0], m[1], m[2], zero0);
    _MM_TRANSPOSE4_PS(m[3], m[4], m[5], zero1);
    _MM_TRANSPOSE4_PS(m[6], m[7], m[8], zero2);
    _MM_TRANSPOSE4_PS(value[6], value[7], value[8], ones);
    local[0] = {{m[0], m[3], m[6], value[6]}};
    local[1] = {{m[1], m[4], m[7], value[7]}};
    local[2] = {{m[2], m[5], m[8], value[8]}};
    local[3] = {{zero0, zero1, zero2, ones}};
}

/// The skin matrix of bone matrix `b` at rest position `p` (skinMatrices):
/// `b` with its translation column ((−p.x b0 + −p.y b1) + −p.z b2) + b3.
void skinOf(const Columns& b, glm::vec3 p, glm::mat4& out) {
    const __m128 t = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(-p.x), b.c[0]), _mm_mul_ps(_mm_set1_ps(-p.y), b.c[1])),
                                           _mm_mul_ps(_mm_set1_ps(-p.z), b.c[2])),
                                b.c[3]);
    store({{b.c[0], b.c[1], b.c[2], t}}, out);
}

#else

void groupLocals(const GroupSource& source, float weight, const glm::vec3 (&offset)[4], size_t count,
                 glm::mat4 (&local)[4]) {
    const float w = weight, v = 1.0f - weight;
    for (size_t j = 0; j < count; ++j) {
        BonePose pose{glm::vec3(0.0f), glm::vec3(1.0f), offset[j]};
        if (source.first && !(source.rest & (1u << j))) {
            float out[9];
            for (int c = 0; c < 9; ++c) {
                const bool restA = c >= 6 && (source.first->restLanes >> (4 * (c - 6) + j) & 1u);
                const bool restB = c >= 6 && (source.second->restLanes >> (4 * (c - 6) + j) & 1u);
                const float a = c < 3 ? source.from->rotation[c][j] : restA ? offset[j][c - 6] : source.first->values[c][j];
                const float b = restB ? offset[j][c - 6] : source.second->values[c][j];
                out[c] = b * w + a * v;
            }
            pose = BonePose{{out[0], out[1], out[2]}, {out[3], out[4], out[5]}, {out[6], out[7], out[8]}};
        }
        local[j] = localBoneMatrix(pose);
    }
}

void skinOf(const glm::mat4& b, glm::vec3 p, glm::mat4& out) {
    out = b;
    out[3] = ((-p.x * b[0] + -p.y * b[1]) + -p.z * b[2]) + b[3];
}

#endif

} // namespace

namespace {

/// Where group `g` is read from (every bone at rest past the table's groups).
GroupSource groupSource(const ChannelTable& table, const FramePair& pair, size_t from, size_t groups, size_t g) {
    GroupSource source;
    if (g < groups) {
        source.first = &table.frame(pair.first, g);
        source.second = &table.frame(pair.second, g);
        source.from = &table.from(from, g);
        source.rest = table.restBones(g);
    }
    return source;
}

#if defined(__SSE2__)

/// Bones a block of sampleMatrices holds on the stack: their rotations are
/// interpolated and their cosines and sines taken first, in a loop of their
/// own (the calls keep no vector registers live), then their matrices made.
constexpr size_t kBlockBones = 64;

/// The rest offsets of bones `first` to `first` + `count` − 1 (at most 4), a
/// lane a bone: four bones read whole and turned.
void groupOffsets(const std::vector<scene::Bone>& list, size_t first, size_t count, __m128 (&offset)[3]) {
    static_assert(sizeof(scene::Bone) == 16 && offsetof(scene::Bone, offset) == 4);
    __m128 bone[4];
    for (size_t j = 0; j < 4; ++j)
        bone[j] = j < count ? _mm_loadu_ps(reinterpret_cast<const float*>(&list[first + j])) : _mm_setzero_ps();
    _MM_TRANSPOSE4_PS(bone[0], bone[1], bone[2], bone[3]);
    offset[0] = bone[1];
    offset[1] = bone[2];
    offset[2] = bone[3];
}

#endif

/// Both forms of sampleBoneMatrices; `skin` null: no skin matrices.
void sampleMatrices(const ChannelTable& table, const scene::Skeleton& skeleton, bool loop, double seconds,
                    std::vector<glm::mat4>& matrices, std::span<const glm::vec3> rest, std::vector<glm::mat4>* skin) {
    const std::vector<scene::Bone>& list = skeleton.bones;
    const size_t n = list.size();
    matrices.resize(n);
    if (skin) skin->resize(n);
    const bool timed = table.frameCount() != 0;
    const FramePair pair = timed ? detail::framePair(table.frameCount(), table.frameTicks(), loop, seconds) : FramePair{};
    const size_t from = timed ? table.pairIndex(pair.second, loop) : 0;
    const size_t groups = timed ? table.groups() : 0;
#if defined(__SSE2__)
    Columns last{}; // bone i − 1
    for (size_t block = 0; block < n; block += kBlockBones) {
        const size_t bones = std::min(kBlockBones, n - block);
        const size_t blockGroups = (bones + 3) / 4;
        GroupTurn turn[kBlockBones / 4];
        alignas(16) float angle[kBlockBones], cosine[kBlockBones], sine[kBlockBones];
        // The rotations do not read the rest offsets.
        const __m128 unused[3] = {_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()};
        for (size_t k = 0; k < blockGroups; ++k) {
            turn[k] = groupTurn(groupSource(table, pair, from, groups, block / 4 + k), pair.weight, unused);
            _mm_store_ps(angle + 4 * k, turn[k].theta);
        }
        // Each moving bone's cosine and sine; a still one (below the angle
        // threshold, a NaN angle is not) and a lane past the bones take 1, 0.
        for (size_t j = 0; j < 4 * blockGroups; ++j) {
            cosine[j] = 1.0f;
            sine[j] = 0.0f;
            if (j < bones && !(angle[j] < 1e-6f)) {
                cosine[j] = std::cos(angle[j]);
                sine[j] = std::sin(angle[j]);
            }
        }
        for (size_t k = 0; k < blockGroups; ++k) {
            const size_t first = block + 4 * k;
            const size_t count = std::min<size_t>(4, n - first);
            __m128 offset[3];
            groupOffsets(list, first, count, offset);
            Columns local[4];
            groupLocals(groupSource(table, pair, from, groups, first / 4), pair.weight, offset, turn[k],
                        _mm_load_ps(cosine + 4 * k), _mm_load_ps(sine + 4 * k), local);
            for (size_t j = 0; j < count; ++j) {
                const size_t i = first + j;
                const int parent = list[i].parent;
                // Every bone is written in order; a parent listed at or after
                // its child is read before it is written, as the identity.
                // The bone just placed (a chain's parent) is still in
                // registers.
                Columns m = local[j];
                if (parent >= 0 && size_t(parent) < n)
                    m = placeUnder(size_t(parent) + 1 == i ? last
                                   : size_t(parent) < i        ? columnsOf(matrices[size_t(parent)])
                                                               : columnsOf(kIdentity),
                                   local[j]);
                store(m, matrices[i]);
                last = m;
                if (skin && i < rest.size()) skinOf(m, rest[i], (*skin)[i]);
            }
        }
    }
#else
    for (size_t first = 0; first < n; first += 4) {
        const size_t count = std::min<size_t>(4, n - first);
        const GroupSource source = groupSource(table, pair, from, groups, first / 4);
        glm::vec3 offset[4] = {};
        for (size_t j = 0; j < count; ++j) offset[j] = list[first + j].offset;
        glm::mat4 local[4];
        groupLocals(source, pair.weight, offset, count, local);
        for (size_t j = 0; j < count; ++j) {
            const size_t i = first + j;
            const int parent = list[i].parent;
            // Every bone is written in order; a parent listed at or after
            // its child is read before it is written, as the identity.
            if (parent >= 0 && size_t(parent) < n)
                placeUnder(size_t(parent) < i ? matrices[size_t(parent)] : kIdentity, local[j], matrices[i]);
            else
                matrices[i] = local[j];
            if (skin && i < rest.size()) skinOf(matrices[i], rest[i], (*skin)[i]);
        }
    }
#endif
    // Past the rest positions the skin matrices are zero.
    if (skin && rest.size() < n) std::fill(skin->begin() + std::ptrdiff_t(rest.size()), skin->end(), glm::mat4(0.0f));
}

} // namespace

void sampleBoneMatrices(const ChannelTable& table, const scene::Skeleton& skeleton, bool loop, double seconds,
                        std::vector<glm::mat4>& matrices) {
    sampleMatrices(table, skeleton, loop, seconds, matrices, {}, nullptr);
}

void sampleBoneMatrices(const ChannelTable& table, const scene::Skeleton& skeleton, bool loop, double seconds,
                        std::span<const glm::vec3> rest, std::vector<glm::mat4>& matrices,
                        std::vector<glm::mat4>& skin) {
    sampleMatrices(table, skeleton, loop, seconds, matrices, rest, &skin);
}

} // namespace qz::anim
