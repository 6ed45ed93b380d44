#pragma once

#include "scene/model/Mesh.h"
#include "scene/model/SceneData.h"
#include "scene/model/Texture.h"

#include <glm/vec3.hpp>

#include <array>
#include <cstdint>

namespace qz::viewer {

/// Appends one quad to `mesh`: four vertices at `corners`, in order, each
/// with `normal`, colour white and the texture coordinates (0, 0), (s, 0),
/// (s, s), (0, s) for s = `uvScale`; then the indices (b, b+1, b+2, b, b+2,
/// b+3), or (b, b+2, b+1, b, b+3, b+2) when `reversed`, b being the vertex
/// count before the call. Sub-meshes are left to the caller.
void appendQuad(scene::Mesh& mesh, const std::array<glm::vec3, 4>& corners, glm::vec3 normal, bool reversed,
                float uvScale);

/// A square checkerboard texture with a full mip chain: level n is
/// (size >> n) texels a side with cells of (cell >> n) texels, down to one
/// texel. The cell at the origin has `colourA`, its neighbours `colourB`; a
/// level whose cell size is 0 is filled with the average of the two colours.
/// Colours are packed red in bits 0-7, green 8-15, blue 16-23.
///
/// `format` is texture_format::kRgba8, kBgra8 (the same texels, red and blue
/// bytes swapped) or kDxt1: one BC1 block per 4 x 4 texels, every block a
/// single colour (its first endpoint in RGB565, the second 0, every index
/// 0): the colour of the block's top-left texel, or the average when the
/// level's cells are under 4 texels. Any other format gives RGBA8 texels.
scene::Texture makeCheckerTexture(uint32_t id, uint8_t format, uint32_t size, uint32_t cell, uint32_t colourA,
                                  uint32_t colourB);

/// The scene shown without game data: a 4000-unit checkered ground quad at
/// z = 0 and a 5 x 5 field of coloured cubes, 100 units wide, with centres
/// 300 units apart around the origin at heights 50, 110 and 170, textured
/// with three checkerboards (ids 1 RGBA8, 2 BGRA8, 3 BC1). 26 meshes, no
/// skeletons, no warnings; the placeholder flag (`SceneData::flag`) is set.
scene::SceneData buildPlaceholderScene();

} // namespace qz::viewer
