#pragma once

#include "scene/model/SceneData.h"

#include <filesystem>
#include <ostream>
#include <string>

namespace qz::tools::asset {

/// The MTL file beside an OBJ file: `obj` with its extension replaced by
/// ".mtl" (appended when it has none).
std::filesystem::path mtlPathFor(const std::filesystem::path& obj);

/// Writes the baked meshes of `scene` as the Wavefront OBJ file `obj` (one
/// object "mesh<k>" per mesh, vertex, texture coordinate and normal lines,
/// faces per sub-mesh with material "tex_<texture id>"; numbers as %g) and
/// its MTL file (one material per scene texture, then "tex_0" without a
/// map). With `textureFiles`, each texture's level 0 also goes to
/// "tex_<id>.tga" in the OBJ file's directory. `drmPath` is named in the
/// OBJ header. Each file replaces its path whole, the textures first and the
/// OBJ file last, so that a new OBJ file always has its new MTL file and
/// textures beside it. Throws std::runtime_error "cannot write <path>" for
/// any file that cannot be created or written whole.
void writeObj(const scene::SceneData& scene, const std::string& drmPath, const std::filesystem::path& obj,
              bool textureFiles);

/// The `dump-mesh` command after the scene is loaded: writeObj, then each of
/// the scene's warnings on `err` as "warning: <text>" and the summary line
/// "<meshes> meshes, <textures> textures, <warnings> warnings" on `out`.
void dumpMeshes(const scene::SceneData& scene, const std::string& drmPath, const std::filesystem::path& obj,
                bool textureFiles, std::ostream& out, std::ostream& err);

} // namespace qz::tools::asset
