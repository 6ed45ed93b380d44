#pragma once

#include "render/translated/ShaderBlocks.h"

#include <glm/mat4x4.hpp>

#include <cstdint>
#include <span>

namespace qz::scene {
struct Material;
struct Mesh;
struct SubMesh;
} // namespace qz::scene

// Material texture stages: a stage of `group` 1 is a texture the renderer
// supplies, its `kind` 5 the planar reflection, 9 the scene colour copy and
// 10 the scene depth copy; a stage of `group` 2 samples the sub-mesh's
// texture slot `kind` (1 to 4, SubMesh::extraTextures). Stages above 15 are
// ignored.
namespace qz::render::original {

/// Fills the material block of one sub-mesh: the material's first 40
/// vertex and pixel constant registers and the fixed parameters.
void materialConstants(QzMaterial& out, const scene::Material& material,
                       const scene::SubMesh& subMesh);

/// The scene-copy mask of a sub-mesh drawn with `material`: bit j when
/// stage j samples the scene colour copy, bit 16 + j when it samples the
/// scene depth copy. `slots` are the sub-mesh's four texture slots (0 =
/// empty); `flag` is the translated program's flag byte, which lets empty
/// slots 2 and 3 stand for the colour and depth copies.
uint32_t samplerStageMask(const scene::Material& material, std::span<const uint32_t, 4> slots,
                          uint8_t flag);

/// The mean world height (z after `model`) of the vertices of the mesh's
/// sub-meshes whose material (found by id in `materials`) samples the
/// planar reflection; NaN when it has none.
float stageHeight(const scene::Mesh& mesh, const glm::mat4& model,
                  std::span<const scene::Material> materials);

} // namespace qz::render::original
