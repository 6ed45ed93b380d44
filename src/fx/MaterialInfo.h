#pragma once

#include "vrx/Drm.h"

#include <cstdint>

namespace qz::fx {

/// What an effect draws with from one material section.
struct MaterialInfo {
    uint32_t id = 0;            ///< the material section's id
    uint32_t texture = 0;       ///< first non-zero texture of the group-0 stages whose kind is not 3
    uint32_t secondTexture = 0; ///< first non-zero texture of the group-0 stages of kind 3
    bool additive = false;      ///< the material's alpha mode is 5
    bool secondLayer = false;   ///< a second texture and a group-1 stage of pass code 9
};

/// The MaterialInfo of the first material section (type 10) of id
/// `materialId`; only the id when there is none. Throws what
/// scene::parseMaterial throws for a material whose stages lie past its
/// section.
MaterialInfo materialInfo(const vrx::Drm& drm, uint32_t materialId);

} // namespace qz::fx
