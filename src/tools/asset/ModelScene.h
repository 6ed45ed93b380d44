#pragma once

#include "scene/model/SceneData.h"
#include "vrx/BigfileSet.h"

#include <string>
#include <vector>

namespace qz::tools::asset {

/// The model scene that `stats`, `dump-mesh` and `render` read: the scene of
/// the DRM named by `positional[2]`, with every mesh's transform baked into
/// its vertices (bakeTransforms).
///
/// With `level` the DRM is a level unit and the scene is the whole level
/// (scene::buildUnitScene: its own sections, stream groups, IMF placements
/// and object intros); `deps` is then ignored. Otherwise, with `deps` the
/// named DRM is loaded first and then, in list order, each
/// dependency as "pc-w\<name>.drm" into the same set of loaded files, and
/// every loaded file contributes to the scene. A dependency that is not in
/// the archives adds the warning "dependency not in bigfile: <path>", one
/// that fails to parse "<path>: <message>"; neither stops the load, and
/// these warnings come first in the scene's list.
///
/// Throws qz::vrx::FormatError "not in bigfile: <path>" when the named DRM is
/// not in the archives, and whatever scene assembly throws.
scene::SceneData loadModelScene(bool level, const vrx::BigfileSet& archives,
                                const std::vector<std::string>& positional, bool deps);

/// Moves every vertex of every mesh into world space: the position becomes
/// the mesh transform applied to (x, y, z, 1); the normal becomes the upper
/// 3x3 of the transform applied to it (no inverse-transpose), divided by its
/// length when that is greater than 0. Other vertex fields and the mesh
/// transforms themselves are left as they are.
void bakeTransforms(scene::SceneData& scene);

} // namespace qz::tools::asset
