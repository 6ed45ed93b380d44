#pragma once

#include "fx/MaterialInfo.h"
#include "render/RenderCommon.h"
#include "render/camera/BillboardBasis.h"

#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <vector>

namespace qz::fx {

/// One effect quad before sorting.
struct EffectSprite {
    float depth = 0.0f;          ///< sort depth, world units along the view
    glm::vec3 centre{0.0f};
    float halfWidth = 0.0f;
    float halfHeight = 0.0f;
    float rotation = 0.0f;       ///< radians
    uint32_t colour = 0;         ///< bytes R, G, B, A
    uint32_t texture = 0;        ///< texture id
    float uMin = 0.0f, vMin = 0.0f, uMax = 1.0f, vMax = 1.0f;
    uint8_t blend = 0;           ///< 0 alpha, 1 additive, 2 subtractive, 3 modulate
    float pull = 1.0f;           ///< corners move to eye + (corner - eye) x pull when not 1
    const MaterialInfo* material = nullptr; ///< whose shading values the batch takes, or null
    bool explicitCorners = false;
    std::array<glm::vec3, 4> corners{};
    std::array<uint32_t, 4> cornerColours{};
    bool flat = false;           ///< lies in the horizontal plane
};

/// Packs a colour, channel by channel rounded and clamped to 0..255.
uint32_t packColour(float r, float g, float b, float a);

/// Sorts the sprites far to near (stable) and writes six vertices a sprite
/// and one batch per run of equal texture, blend and shading values.
void packSprites(std::vector<EffectSprite>& sprites, const render::BillboardBasis& basis,
                 std::vector<render::ParticleVertex>& vertices, std::vector<render::ParticleBatch>& batches);

} // namespace qz::fx
