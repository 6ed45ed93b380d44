#pragma once

#include "scene/DrmList.h"
#include "scene/model/Material.h"
#include "scene/model/SceneData.h"
#include "vrx/Drm.h"

#include <cstdint>

namespace qz::scene {

/// Reads one material section (type 10). The result's `id` is the section's
/// id; its constants, stages, alpha mode, alpha reference and flags come
/// from the data, while `vertexShader`, `pixelShader` and
/// `indexedVertexColor` stay 0 (resolveMaterials sets them).
///
/// Data shorter than 116 bytes gives a material holding only its id, and
/// `shaderLibIds` is not written. Otherwise, when `shaderLibIds` is not null
/// it must point at two words and receives the vertex shader library id
/// (`[0]`, word 52) and the pixel shader library id (`[1]`, word 48).
///
/// Throws vrx::FormatError "read past section end at <offset>" for a field
/// outside the data and "range past section end" for a constant or stage
/// array that does not fit; every array is checked before it is copied.
Material parseMaterial(const vrx::Drm::Section& section, uint32_t* shaderLibIds);

/// Adds one material for every distinct non-zero material id of the scene's
/// sub-meshes that some file of `files` holds (the first such section in list
/// order), in ascending id order, and the vertex and pixel programs they name
/// to `scene.programs` (each key once: keys already in the scene are not
/// added again). Ids no file holds get no material and no warning. A shader
/// library that does not parse adds the warning "shader lib <id>: <error>"
/// and leaves that program's key 0. A material section that does not parse
/// throws its vrx::FormatError. Materials already in the scene are not
/// looked at; call once per scene, after all meshes exist.
void resolveMaterials(SceneData& scene, const DrmList& files);

/// Decodes every texture the scene refers to and does not hold yet: the
/// texture ids of its sub-meshes, of its materials' stages, the sun texture
/// of its environment and the cookies of its lights. Each distinct id is
/// looked up once in `files` (first section in list order) and appended in
/// ascending id order, named "<path>#texture <id>". An id that no file holds
/// adds "texture <id> not found in loaded DRMs"; one that does not decode
/// adds "<path>#texture <id>: <error>". Never throws for a single texture.
/// Call after resolveMaterials.
void resolveTextures(SceneData& scene, const DrmList& files);

} // namespace qz::scene
