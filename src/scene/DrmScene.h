#pragma once

#include "scene/DrmList.h"
#include "scene/model/SceneData.h"
#include "vrx/BigfileSet.h"

#include <string_view>

namespace qz::scene {

/// The complete render scene of one section file: its models' meshes
/// (terrain included), its chains as skeletons with the skinned meshes bound
/// to them, the materials, shader programs and textures the meshes use, and
/// the warnings of everything that failed to decode or was not used.
///
/// Only `drmPath` is loaded; its dependency lists are not followed, so what
/// lies in another file is reported missing. Throws vrx::FormatError "not in
/// bigfile: <path>" for a missing file, the parser's error for a malformed
/// one and the material reader's error for a material that does not parse.
SceneData loadDrmScene(const vrx::BigfileSet& archives, std::string_view drmPath);

/// loadDrmScene over files already loaded: every entry of `files`, in list
/// order, contributes its meshes and chains (each skinned mesh bound to its
/// own file's chains), then materials and textures are resolved against the
/// whole list. The asset tool loads a file with its dependency files so.
/// Throws the material reader's error for a material that does not parse.
SceneData buildDrmScene(const DrmList& files);

/// Appends one warning per section type of `entry` that scene loading does
/// not consume (every type but texture, shaderlib, material and
/// renderresource), in ascending type order:
/// "<path>: <count> <type name> section(s) not used by the scene loader".
void reportIgnoredSections(SceneData& scene, const DrmList::Entry& entry);

} // namespace qz::scene
