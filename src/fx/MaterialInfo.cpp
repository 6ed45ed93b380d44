#include "fx/MaterialInfo.h"

#include "formats/SectionRefs.h"
#include "fx/FileReads.h"
#include "scene/Materials.h"

namespace qz::fx {
namespace {

constexpr uint8_t kAdditiveAlphaMode = 5;
constexpr uint32_t kSecondTextureKind = 3; ///< the stage's "texture kind" word
constexpr uint8_t kSecondLayerCode = 9;    ///< the stage's pass code byte

} // namespace

namespace detail {

MaterialInfo materialInfoAt(const vrx::Drm& drm, std::optional<unsigned> section, uint32_t id) {
    MaterialInfo info;
    info.id = id;
    if (!section) return info;
    const scene::Material material = scene::parseMaterial(drm.sections[*section], nullptr);
    info.additive = material.alphaMode == kAdditiveAlphaMode;
    for (const scene::TextureStage& stage : material.stages) {
        if (stage.group != 0 || stage.texture == 0) continue;
        uint32_t& slot = stage.param == kSecondTextureKind ? info.secondTexture : info.texture;
        if (slot == 0) slot = stage.texture;
    }
    if (info.secondTexture != 0)
        for (const scene::TextureStage& stage : material.stages)
            if (stage.group == 1 && stage.kind == kSecondLayerCode) info.secondLayer = true;
    return info;
}

} // namespace detail

MaterialInfo materialInfo(const vrx::Drm& drm, uint32_t materialId) {
    return detail::materialInfoAt(drm, formats::findSection(drm, vrx::section::kMaterial, materialId), materialId);
}

} // namespace qz::fx
