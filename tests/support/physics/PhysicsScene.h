#pragma once

#include "physics/Layers.h"
#include "physics/model/ObjectPhysics.h"
#include "physics/Scene.h"
#include "physics/Units.h"
#include "physics/scene/SceneImpl.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace qz::physics {

/// A body the tests add through the scene's own createBody: a sphere (or a
/// box when halfExtents is set), dynamic unless said otherwise.
struct ProbeBody {
    std::string name = "x";
    uint8_t layer = kLayerLoose;
    glm::vec3 position{0.0f};   ///< game units
    float radius = 10.0f;       ///< game units
    std::optional<glm::vec3> halfExtents = std::nullopt; ///< game units
    float mass = 1.0f;
    float linearDamping = 0.0f;
    float angularDamping = 0.0f;
    float gravityFactor = 1.0f;
    float friction = 0.2f;
    MotionType motion = MotionType::Dynamic;
    bool allowSleeping = true;
};

/// The tests' way into a scene's implementation.
struct SceneTestAccess {
    static Scene::Impl& impl(Scene& scene) { return *scene.impl_; }
    static const Scene::Impl& impl(const Scene& scene) { return *scene.impl_; }

    /// Creates the probe body under its name; the invalid id when it cannot.
    static BodyId addProbe(Scene& scene, const ProbeBody& probe);
    /// Every live body's identifier, layer, centre-of-mass transform,
    /// velocities and activation state, in index order, as bytes: two scenes
    /// with equal digests hold bit-identical bodies.
    static std::string digest(const Scene& scene);
    /// Number of contact points between the two bodies after the last step.
    static int contactPoints(const Scene& scene, BodyId a, BodyId b);
};

} // namespace qz::physics

namespace qz::testkit {

/// A one-segment model of one solid box of edge lengths `size` centred at
/// `centre`, weighing `mass` kg (0: a model without mass).
physics::ObjectPhysics boxModel(glm::vec3 size, uint16_t mass, glm::vec3 centre = glm::vec3(0.0f));
/// The same with one solid sphere.
physics::ObjectPhysics sphereModel(float radius, uint16_t mass, glm::vec3 centre = glm::vec3(0.0f));

} // namespace qz::testkit
