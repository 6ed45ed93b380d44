#include "game/scene/Precipitation.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace qz::app {
namespace {

constexpr glm::vec2 kCorners[4][4] = {
    {{0, 0}, {1, 0}, {1, 1}, {0, 1}},
    {{1, 0}, {0, 0}, {0, 1}, {1, 1}},
    {{0, 1}, {1, 1}, {1, 0}, {0, 0}},
    {{1, 1}, {0, 1}, {0, 0}, {1, 0}},
};
constexpr int kQuadOrder[6] = {0, 1, 2, 0, 2, 3};

/// (I - lo) / (hi - lo), the divisor 1 when not positive.
float fraction(float i, float lo, float hi) { return (i - lo) / (hi - lo > 0.0f ? hi - lo : 1.0f); }

/// The drop's colour with the depth colour's bytes scaled by k (each
/// clamped to 255, so that a drop beyond the fade distance does not carry
/// into the next byte) or-ed in, red and blue exchanged.
uint32_t depthShaded(uint32_t colour, uint32_t depth, float k) {
    colour |= depth & 0xFF000000u;
    for (int b = 0; b < 3; ++b) {
        const float v = float((depth >> (8 * b)) & 0xFFu) * k;
        const uint32_t scaled = v >= 255.0f ? 255u : v > 0.0f ? uint32_t(v) : 0u;
        colour |= scaled << (8 * b);
    }
    return (colour & 0xFF00FF00u) | (colour & 0xFFu) << 16 | (colour >> 16 & 0xFFu);
}

void appendBatch(const std::vector<render::ParticleVertex>& list, uint32_t texture,
                 std::vector<render::ParticleVertex>& vertices, std::vector<render::ParticleBatch>& batches) {
    if (list.empty()) return;
    render::ParticleBatch b;
    b.firstVertex = uint32_t(vertices.size());
    b.vertexCount = uint32_t(list.size());
    b.texture = texture;
    b.blend = 1;
    vertices.insert(vertices.end(), list.begin(), list.end());
    batches.push_back(b);
}

} // namespace

void buildPrecipitationQuads(const PrecipitationState& state, const fx::WeatherParams& params,
                             const render::BillboardBasis& basis, std::vector<render::ParticleVertex>& vertices,
                             std::vector<render::ParticleBatch>& batches) {
    if (state.liveCount == 0) return;
    const float i = float(state.intensity) / 1024.0f;
    const float* t = params.bandThresholds;
    uint32_t upper = 0, lower = 0;
    float f = 1.0f;
    if (i > t[3]) {
        upper = lower = params.bandTextures[0];
    } else if (i > t[2]) {
        upper = params.bandTextures[0], lower = params.bandTextures[1], f = fraction(i, t[2], t[3]);
    } else if (i > t[1]) {
        upper = params.bandTextures[1], lower = params.bandTextures[2], f = fraction(i, t[1], t[2]);
    } else if (i > t[0]) {
        upper = params.bandTextures[2], lower = 0, f = fraction(i, t[0], t[1]);
    } else {
        return;
    }
    const uint32_t alpha = params.baseColour >> 24, base = params.baseColour & 0xFFFFFFu;
    uint64_t split = 0;
    uint32_t lowerAlpha = alpha, upperAlpha = alpha;
    if (lower != 0 && !(params.flags & 1)) {
        split = uint64_t(std::max(0.0f, std::trunc(float(state.liveCount) * (1.0f - f))));
    } else {
        split = lower == 0 ? 0 : state.liveCount / 2;
        lowerAlpha = uint32_t(std::max(0.0f, std::trunc(float(alpha) * (1.0f - f))));
        upperAlpha = uint32_t(std::max(0.0f, std::trunc(float(alpha) * f)));
    }
    const uint32_t lowerColour = params.lowerColour | base | lowerAlpha << 24;
    const uint32_t upperColour = params.upperColour | base | upperAlpha << 24;
    const float sx = 1.3333334f / basis.aspect, sy = 1.1666666f;

    std::vector<render::ParticleVertex> lowerList, upperList;
    uint64_t seen = 0;
    for (size_t slot = 0; slot < PrecipitationState::kDrops && seen < state.liveCount; ++slot) {
        const PrecipitationState::Drop& d = state.drops[slot];
        if (d.life == 0) continue;
        ++seen;
        if (d.vz == 0) continue;
        const glm::vec3 at(float(d.x), float(d.y), float(d.z));
        const glm::vec3 h = at - basis.position;
        const glm::vec3 tail = at - glm::vec3(d.vx, d.vy, d.vz) * params.streak + state.cameraDelta - basis.position;
        const float tz = glm::dot(tail, basis.forward);
        if (!(tz > params.nearLimit) || !(params.fadeDistance > 0.0f)) continue;
        const bool useLower = slot < split || upper == 0;
        const uint32_t colour = depthShaded(useLower ? lowerColour : upperColour, params.depthColour,
                                            tz / params.fadeDistance);
        const float hx = glm::dot(h, basis.right) * sx, hy = glm::dot(h, basis.up) * sy, hz = glm::dot(h, basis.forward);
        const float tx = glm::dot(tail, basis.right) * sx, ty = glm::dot(tail, basis.up) * sy;
        const float w = hz <= 0.0f ? params.minWidth : std::max(params.minWidth, 512.0f * params.width / hz);
        const glm::vec3 delta(tx - hx, ty - hy, tz - hz);
        const float length = glm::length(delta);
        // A streak without length has no direction to widen across.
        if (!(length > 0.0f) || !std::isfinite(length)) continue;
        const float n = 1.0f / length;
        const float ox = delta.y * n * w, oy = -delta.x * n * w;
        const glm::vec3 corners[4] = {{hx - ox, hy - oy, hz}, {hx + ox, hy + oy, hz}, {tx + ox, ty + oy, tz},
                                      {tx - ox, ty - oy, tz}};
        std::vector<render::ParticleVertex>& list = useLower ? lowerList : upperList;
        for (const int c : kQuadOrder) {
            const glm::vec3 p = basis.position + basis.right * (corners[c].x / sx) + basis.up * (corners[c].y / sy) +
                                basis.forward * corners[c].z;
            list.push_back({p, kCorners[d.variant & 3][c], colour});
        }
    }
    appendBatch(lowerList, lower != 0 ? lower : upper, vertices, batches);
    appendBatch(upperList, upper, vertices, batches);
}

} // namespace qz::app
