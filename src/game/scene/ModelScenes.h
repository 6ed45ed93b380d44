#pragma once

#include "scene/model/SceneData.h"

#include <map>
#include <string>
#include <vector>

namespace qz::vrx {
class BigfileSet;
}

namespace qz::app {

/// The rigid model of object `name` ("pc-w\<name>.drm"): the file's first
/// mesh only, made rigid (no skeleton, no skin weights, identity
/// transform). A scene without meshes is returned as loaded, with the
/// warning "<path>: no mesh decoded". Load errors reach the caller.
scene::SceneData loadObjectScene(const vrx::BigfileSet& archives, const std::string& name,
                                 std::vector<std::string>& warnings);

/// The skinned model of object `name`, cached in `models` under `name`: the
/// meshes bound to the skeleton whose id is the object's first non-zero
/// model id. Never throws for a bad or missing file: the error becomes the
/// warning "<name>: <message>" and the (empty) scene is cached, so a
/// missing object is not tried again. The reference lives as long as the
/// cache entry.
const scene::SceneData& loadSkinnedModel(std::map<std::string, scene::SceneData>& models,
                                         const vrx::BigfileSet& archives, const std::string& name,
                                         std::vector<std::string>& warnings);

/// The meshes of model number `model` of object `name`, made rigid, cached
/// under "chunk:<name>:<model>"; errors as in loadSkinnedModel.
const scene::SceneData& loadSectionModel(std::map<std::string, scene::SceneData>& models,
                                         const vrx::BigfileSet& archives, const std::string& name, int model,
                                         std::vector<std::string>& warnings);

/// Whether `mesh` belongs to render model `resource` of its file: skinned
/// and bound to a skeleton of that id, or rigid and tagged
/// "#section <resource> ".
bool meshOfModel(const scene::SceneData& scene, const scene::Mesh& mesh, uint32_t resource);

/// Makes `mesh` rigid: no skeleton, no skin weights, identity transform.
void makeRigid(scene::Mesh& mesh);

} // namespace qz::app
