#pragma once

// The drawable model of a cinematic actor played by a level object.

#include "scene/model/SceneData.h"

#include <cstdint>
#include <string>

namespace qz::vrx {
class BigfileSet;
}

namespace qz::app {

/// The model of object `objectName` ("pc-w\<objectName>.drm", built by
/// scene::loadDrmScene) for an actor whose stream record animates
/// `boneCount` bones: empty of meshes when the object's base flags have bit
/// 30 set (the actor is not drawn), else cut down by keepActorModel to the
/// first non-zero model id of the object (0 when it has none or its bytes
/// cannot be read). Throws what scene::loadDrmScene, vrx::parseDrm,
/// formats::objectBaseFlags and formats::objectModelIds throw (the
/// first with "not in bigfile: <path>" for a missing file).
scene::SceneData loadCinematicActorScene(const vrx::BigfileSet& archives, const std::string& objectName,
                                         unsigned boneCount);

/// Keeps the meshes of one model of `scene`. The model is `modelId`, unless
/// the skeleton of the first mesh bound to a skeleton of that model has
/// fewer than `boneCount` bones: then it is the model of the first skeleton
/// with exactly `boneCount` bones that some mesh is bound to (else still
/// `modelId`). The meshes bound to a skeleton of the chosen model are kept;
/// when there are none, the meshes without a skeleton are. Kept meshes keep
/// their order; the other members of the scene are not touched.
void keepActorModel(scene::SceneData& scene, uint32_t modelId, unsigned boneCount);

} // namespace qz::app
