#include "fx/frame/EffectSprite.h"

#include <algorithm>
#include <cmath>

namespace qz::fx {

namespace {

uint8_t channel(float v) { return uint8_t(std::clamp(std::lround(v), 0l, 255l)); }

std::array<glm::vec3, 4> cornersOf(const EffectSprite& s, const render::BillboardBasis& basis) {
    if (s.explicitCorners) return s.corners;
    const float c = std::cos(s.rotation);
    const float n = std::sin(s.rotation);
    glm::vec3 right, up;
    if (s.flat) {
        right = glm::vec3(c, n, 0.0f);
        up = glm::vec3(-n, c, 0.0f);
    } else {
        right = c * basis.right + n * basis.up;
        up = c * basis.up - n * basis.right;
    }
    const glm::vec3 a = right * s.halfWidth;
    const glm::vec3 b = up * s.halfHeight;
    return {s.centre - a - b, s.centre + a - b, s.centre + a + b, s.centre - a + b};
}

// The batch's shading values: (normal map, distortion, softness, soft offset).
// The effect data's materials carry no distortion or softness values.
std::array<float, 4> shadingOf(const EffectSprite&) { return {0.0f, 0.0f, 0.0f, 0.0f}; }

} // namespace

uint32_t packColour(float r, float g, float b, float a) {
    return uint32_t(channel(r)) | uint32_t(channel(g)) << 8 | uint32_t(channel(b)) << 16 | uint32_t(channel(a)) << 24;
}

void packSprites(std::vector<EffectSprite>& sprites, const render::BillboardBasis& basis,
                 std::vector<render::ParticleVertex>& vertices, std::vector<render::ParticleBatch>& batches) {
    std::stable_sort(sprites.begin(), sprites.end(),
                     [](const EffectSprite& a, const EffectSprite& b) { return a.depth > b.depth; });
    vertices.reserve(sprites.size() * 6);
    std::array<float, 4> lastShading{};
    for (const EffectSprite& s : sprites) {
        std::array<glm::vec3, 4> corners = cornersOf(s, basis);
        if (s.pull != 1.0f)
            for (glm::vec3& p : corners) p = basis.position + (p - basis.position) * s.pull;
        const std::array<float, 4> shading = shadingOf(s);
        if (batches.empty() || batches.back().texture != s.texture || batches.back().blend != s.blend ||
            shading != lastShading) {
            render::ParticleBatch batch;
            batch.firstVertex = uint32_t(vertices.size());
            batch.texture = s.texture;
            batch.blend = s.blend;
            batch.normalMap = uint32_t(shading[0]);
            batch.distortion = shading[1];
            batch.softScale = shading[2];
            batch.softBias = shading[3];
            batches.push_back(batch);
            lastShading = shading;
        }
        const std::array<glm::vec2, 4> uv = {glm::vec2(s.uMin, s.vMax), glm::vec2(s.uMax, s.vMax),
                                             glm::vec2(s.uMax, s.vMin), glm::vec2(s.uMin, s.vMin)};
        for (const int k : {0, 1, 2, 0, 2, 3}) {
            render::ParticleVertex v;
            v.position = corners[size_t(k)];
            v.uv = uv[size_t(k)];
            v.colour = s.explicitCorners ? s.cornerColours[size_t(k)] : s.colour;
            vertices.push_back(v);
        }
        batches.back().vertexCount += 6;
    }
}

} // namespace qz::fx
