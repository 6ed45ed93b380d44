#pragma once

#include "support/anim/Animation.h"
#include "support/anim/Chain.h"
#include "support/archive/Drm.h"
#include "support/scene/Material.h"
#include "support/scene/Pcd9.h"
#include "support/scene/RenderResource.h"
#include "support/scene/ShaderLib.h"
#include "support/scene/Terrain.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qz::testkit {

/// A material as a model file holds it: the full material section, the
/// shadow word the draw flags read (u32 at 68, filler in materialSection),
/// and, when `stageReferences` is set, one kind-5 texture reference (third
/// relocation list) per stage record whose texture is not 0, naming the
/// record itself: its texture at 0, param at 8 and sampler at 13 are the
/// fields a texture reference reads.
struct ModelMaterial {
    MaterialSection section{};
    uint32_t shadowWord = 0x40000000; ///< casts shadow for alpha modes 0-3
    bool stageReferences = true;
};

/// A shader library section: kind word and its slot table.
struct ModelShaderLib {
    uint32_t id = 0;
    uint32_t kind = 0;
    std::vector<std::optional<ShaderLibRecord>> slots{};
};

/// A texture section.
struct ModelTexture {
    uint32_t id = 0;
    Pcd9Texture texture{};
};

/// A render model section (resource type 26).
struct ModelResource {
    uint32_t id = 0;
    RenderModel model{};
};

/// A terrain render resource (resource type 24).
struct TerrainResource {
    uint32_t id = 0;
    Terrain terrain{};
};

/// An animation section.
struct ModelAnimation {
    uint32_t id = 0;
    AnimSection clip{};
};

/// A whole model section file, assembled from the test kit's writers.
struct ModelFile {
    std::vector<std::string> dependencies{};
    std::vector<ModelTexture> textures{};
    std::vector<ModelShaderLib> shaderLibs{};
    std::vector<ModelMaterial> materials{};
    std::vector<ModelDtp> chains{};          ///< model DTPs (dtpdata sections)
    std::vector<ModelResource> models{};
    std::vector<TerrainResource> terrains{};
    std::vector<ModelAnimation> animations{};
    std::vector<DrmSection> others{};        ///< written last, unchanged
};

/// The material section of `material` with its shadow word and references.
DrmSection modelMaterialSection(const ModelMaterial& material);

/// The sections of `model` in this order: textures, shader libraries,
/// materials, chains, render models, terrains, animations, others; each
/// group in its own order.
DrmFile composeModelFile(const ModelFile& model);

/// The bytes of composeModelFile(model).
std::vector<uint8_t> writeModelFile(const ModelFile& model);

} // namespace qz::testkit
