#pragma once

// The checks both back ends make on a scene's records before they upload
// them, and the warning texts that report what a check refused. The texts
// go back to the caller of Renderer::uploadScene in scene order.

#include <string>
#include <string_view>
#include <vector>

namespace qz::scene {
struct Mesh;
struct SubMesh;
struct Texture;
} // namespace qz::scene

namespace qz::render {

/// Appends "mesh (" + mesh.name + "): " + text to `warnings`.
void meshWarning(std::vector<std::string>& warnings, const scene::Mesh& mesh, std::string_view text);

/// Appends "texture " + texture.id in decimal + " (" + texture.name + "): " +
/// text to `warnings`.
void textureWarning(std::vector<std::string>& warnings, const scene::Texture& texture, std::string_view text);

/// The submeshes of `mesh` a back end draws, into `out` (cleared first).
/// False, with the warning "empty" or "index out of range, skipped", when
/// the mesh has no vertices or no indices, or an index at or past its
/// vertex count: such a mesh is not uploaded. Otherwise true, with every
/// submesh whose index range [firstIndex, firstIndex + indexCount) lies in
/// the index list, in order (each other one warns "submesh range out of
/// bounds, skipped", and `out` may end empty); a mesh without submeshes
/// gets one over all its indices that casts shadows and uses the mesh's own
/// light slot (lightSet -1), the rest of its fields zero.
bool meshDrawRanges(const scene::Mesh& mesh, std::vector<scene::SubMesh>& out, std::vector<std::string>& warnings);

} // namespace qz::render
