#pragma once

#include "scene/model/Environment.h"
#include "scene/model/Material.h"
#include "scene/model/Mesh.h"
#include "scene/model/ShaderProgram.h"
#include "scene/model/Skeleton.h"
#include "scene/model/Texture.h"

#include <string>
#include <vector>

namespace qz::scene {

/// The render scene: a plain value that builders fill and everything
/// downstream only reads, usually shared as std::shared_ptr<const SceneData>.
/// Records refer to one another by id and index, never by pointer.
struct SceneData {
    std::vector<Mesh> meshes;
    std::vector<Texture> textures;
    std::vector<Skeleton> skeletons;   ///< meshes refer to them by index
    std::vector<Material> materials;   ///< sub-meshes refer to them by id
    std::vector<ShaderProgram> programs; ///< materials name them by key
    Environment environment;
    bool flag = false;                 ///< left false by the scene builders
    std::vector<std::string> warnings; ///< decode warnings, in order
};

} // namespace qz::scene
