#pragma once

#include "scene/model/Mesh.h"
#include "scene/model/SceneData.h"
#include "scene/model/Texture.h"
#include "viewer/ViewerOptions.h"

#include <string>
#include <vector>

namespace qz::viewer {

/// The description of a scene shown without game data; `loadViewerScene`
/// descriptions that begin with it get the placeholder framing.
inline constexpr std::string_view kPlaceholderPrefix = "PLACEHOLDER SCENE";

/// The one scene the viewer shows and, in `description`, where it came
/// from. Never fails: no `drm` gives the placeholder scene; otherwise the
/// DRM is built from `gameDir` as a level unit (`level`) or as one model,
/// meshes of dormant objects and alternative models dropped
/// (isDormantOrModelPart); a result with textures but no mesh becomes a
/// gallery of those textures, and any failure (no `gameDir`, nothing
/// decoded, an exception while opening, reading or building) the
/// placeholder scene with the warning "loading <drm> failed: <reason>".
/// Warnings of a build without meshes or textures are printed to standard
/// error ("qz-viewer: warning: ..."), since that scene is discarded.
scene::SceneData loadViewerScene(const ViewerOptions& options, std::string& description);

/// True when the mesh's name holds " @dormant " or " @model " (with both
/// spaces): the level builder's meshes of dormant objects and of the
/// alternative models of an object's sections.
bool isDormantOrModelPart(const scene::Mesh& mesh);

/// One upright quad per texture, in texture order, on the plane y = 0
/// facing -y: ceil(sqrt(count)) columns 300 units apart, filled row by row
/// downwards from the top left (centre x = column x 300, z = -row x 300),
/// each 256 units on its longer side with the aspect of its first mip
/// level (256 x 256 without one), drawing its texture; named
/// "placeholder:texture-gallery-quad for " + the texture's name.
std::vector<scene::Mesh> textureGalleryMeshes(const std::vector<scene::Texture>& textures);

} // namespace qz::viewer
