#pragma once

// The physics model of an object by its name: what the parts that read
// objects' models (the objects' bodies, joints and hazards, the player's
// combat) are handed. The objects' model cache answers it.

#include "physics/model/ObjectPhysics.h"

#include <string>

namespace qz::game {

/// The physics models of the object names.
class ObjectPhysicsSource {
public:
    virtual ~ObjectPhysicsSource() = default;
    /// The physics model 0 of object `name`, read once (a malformed file is
    /// reported where the source keeps its messages); null when it has none.
    /// The pointer stays valid for the source's life.
    virtual const physics::ObjectPhysics* objectPhysics(const std::string& name) = 0;
};

} // namespace qz::game
