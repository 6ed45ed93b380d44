#pragma once

#include "collision/CollisionMesh.h"

#include <glm/vec3.hpp>

#include <embree3/rtcore.h>

#include <cstdint>

namespace qz::testkit {

/// Embree's closest hit of a ray: the independent reference of the mesh's
/// ray casts.
struct EmbreeHit {
    bool hit = false;
    float distance = 0.0f; ///< along the ray's direction, in its units
    uint32_t face = 0;     ///< index in the mesh's faces
};

/// An Embree scene of one triangle geometry over a collision mesh's
/// vertices and faces (every face, whatever its flags, categories or
/// group), whose primitive ids are the mesh's face indices.
class EmbreeScene {
public:
    explicit EmbreeScene(const collision::CollisionMesh& mesh);
    ~EmbreeScene();
    EmbreeScene(const EmbreeScene&) = delete;
    EmbreeScene& operator=(const EmbreeScene&) = delete;

    /// rtcIntersect1 of the ray from `origin` along `direction` over
    /// [0, reach].
    EmbreeHit intersect(glm::vec3 origin, glm::vec3 direction, float reach) const;

private:
    RTCDevice device_;
    RTCScene scene_;
};

} // namespace qz::testkit
