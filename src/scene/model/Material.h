#pragma once

#include <cstdint>
#include <vector>

namespace qz::scene {

/// One texture stage of a material.
struct TextureStage {
    uint8_t sampler = 0;  ///< sampler index; renderers use 0-15
    uint8_t group = 0;    ///< 0, 1 or 2: the stage group the record belongs to
    uint8_t kind = 0;     ///< stage kind, as stored
    uint16_t extra = 0;   ///< as stored
    uint32_t texture = 0; ///< texture section id; 0 = none
    uint32_t param = 0;   ///< as stored
};

/// The material record of SceneData::materials.
struct Material {
    uint32_t id = 0;            ///< the material section's id
    uint64_t vertexShader = 0;  ///< key into SceneData::programs; 0 = none
    uint64_t pixelShader = 0;   ///< key into SceneData::programs; 0 = none
    std::vector<uint32_t> vertexConstants; ///< four words per float4 register
    std::vector<uint32_t> pixelConstants;  ///< four words per float4 register
    std::vector<TextureStage> stages;      ///< file order
    uint8_t alphaMode = 0;
    uint8_t alphaRef = 0;       ///< 0-255
    uint32_t flags = 0;         ///< as stored
    uint8_t indexedVertexColor = 0; ///< 1 when the vertex program reads its colour from an indexed array
};

} // namespace qz::scene
