#pragma once

#include "scene/RenderResource.h"
#include "scene/model/Mesh.h"
#include "vrx/Drm.h"

#include <vector>

namespace qz::scene {

/// Appends the meshes of one terrain render resource (resource type 24) to
/// `meshes`: one mesh per vertex buffer that ends up with indices, named
/// context.name + "#section <id> terrain vb <i>", whose sub-meshes are the
/// group-and-cell index ranges of that buffer. The ranges are grouped into
/// light sets, one per distinct set of `context.lights` whose reach touches
/// a cell's box; each sub-mesh names its mesh-local light set, whose cell
/// boxes Mesh::lightBoxes holds.
///
/// Every offset of the resource is taken from the terrain header. Throws
/// vrx::FormatError on the first structural fault; meshes appended before
/// the throw are the caller's to drop.
void buildTerrainMeshes(const RenderResourceContext& context, const vrx::Drm::Section& section,
                        std::vector<Mesh>& meshes);

} // namespace qz::scene
