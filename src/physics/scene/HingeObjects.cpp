// Hinge-driven bodies ("h"): rebuilt as a whole by the objects code whenever
// its set of objects changes, each held to the world by one hinge.
#include "physics/Layers.h"
#include "physics/Units.h"
#include "physics/scene/SceneImpl.h"

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

namespace qz::physics {
namespace {

constexpr float kPartSphere = 0.05f; ///< m, the shape of a part that collides with nothing

btMatrix3x3 toBulletMatrix(const glm::mat3& m) {
    return btMatrix3x3(m[0][0], m[1][0], m[2][0], m[0][1], m[1][1], m[2][1], m[0][2], m[1][2], m[2][2]);
}

} // namespace

int Scene::addHingeBody(const MassProperties& mass, const glm::mat4& transform) {
    HingeBodyState state;
    if (mass.mass > 0.0f) {
        state.invMass = 1.0f / mass.mass;
        state.invInertia = glm::inverse(mass.inertia);
    }
    state.centreOfMass = mass.centreOfMass;
    state.rotation = rotationOf(transform);
    state.position = glm::vec3(transform * glm::vec4(mass.centreOfMass, 1.0f));

    BodySettings s;
    s.shape = makeSphere(kPartSphere);
    s.position = toBullet(state.position) * kMetresPerUnit;
    s.rotation = toBullet(state.rotation);
    s.layer = kLayerNone;
    s.allowSleeping = false;
    s.linearDamping = 0.0f;
    s.angularDamping = 0.5f;
    s.massMode = MassMode::Provided;
    if (mass.mass > 0.0f) {
        s.mass = mass.mass;
        s.inertia = toBulletMatrix(mass.inertia / kUnitsPerMetreSquared);
    } else {
        s.mass = 1.0f;
    }
    const BodyId id = impl_->createBody(s, stableName('h', hingeBodies_.size()), true);
    if (!(mass.mass > 0.0f)) impl_->bodies_.makeStatic(id);
    impl_->hingeBodyIds_.push_back(id);
    hingeBodies_.push_back(state);
    return int(hingeBodies_.size() - 1);
}

int Scene::addHingeJoint(int part, glm::vec3 pivot, glm::vec3 axis) {
    const HingeBodyState& body = hingeBodies_.at(size_t(part));
    const glm::vec3 a = glm::normalize(axis);
    const glm::mat4 m = partMatrix(body);
    const glm::vec3 worldPivot = glm::vec3(m * glm::vec4(pivot, 1.0f));
    const glm::vec3 worldAxis = glm::mat3(m) * a;
    const std::string name = stableName('h', hingeJoints_.size());

    auto joint = std::make_unique<JointHandle>();
    joint->isHinge = true;
    joint->pivot = worldPivot;
    joint->axis = glm::normalize(worldAxis);
    joint->body = impl_->hingeBodyIds_[size_t(part)];
    const BodyPose rest = impl_->bodies_.pose(joint->body);
    joint->restPosition = rest.position;
    joint->restRotation = rest.rotation;
    if (const auto saved = impl_->savedJointOffsets_.find(name); saved != impl_->savedJointOffsets_.end()) {
        joint->offset = saved->second;
        impl_->savedJointOffsets_.erase(saved);
    }
    createJointConstraint(*joint, impl_->bodies_, *impl_->bullet_.world, *impl_->bullet_.fixed);
    impl_->hingeJointHandles_.push_back(std::move(joint));

    HingeJointDesc desc;
    desc.part = part;
    desc.localPivot = pivot;
    desc.localAxis = a;
    desc.worldPivot = worldPivot;
    desc.worldAxis = worldAxis;
    hingeJoints_.push_back(desc);
    return int(hingeJoints_.size() - 1);
}

float Scene::jointValue(int joint) const {
    return impl_->hingeJointHandles_.at(size_t(joint))->value();
}

void Scene::setJointValue(int joint, float value) {
    const HingeJointDesc& desc = hingeJoints_.at(size_t(joint));
    HingeBodyState& body = hingeBodies_.at(size_t(desc.part));
    const JointHandle& handle = *impl_->hingeJointHandles_.at(size_t(joint));
    const float delta = value - handle.value();
    const glm::quat turn = glm::angleAxis(delta, desc.worldAxis);
    const glm::quat rotation = turn * body.rotation;
    const float length = glm::length(rotation);
    body.rotation = length > 0.0f ? rotation / length : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    body.position = desc.worldPivot - body.rotation * (desc.localPivot - body.centreOfMass);
    body.linearVelocity = glm::vec3(0.0f);
    body.angularVelocity = glm::vec3(0.0f);
    impl_->bodies_.setPoseAndVelocity(impl_->hingeBodyIds_.at(size_t(desc.part)),
                                      {toBullet(body.position) * kMetresPerUnit, toBullet(body.rotation)},
                                      btVector3(0, 0, 0), btVector3(0, 0, 0));
}

void Scene::clearObjects() {
    for (const auto& joint : impl_->hingeJointHandles_) impl_->removeConstraint(joint->constraint.get());
    for (BodyId& id : impl_->hingeBodyIds_)
        if (id.valid()) impl_->destroyBody(id);
    impl_->hingeJointHandles_.clear();
    impl_->hingeBodyIds_.clear();
    hingeBodies_.clear();
    hingeJoints_.clear();
}

} // namespace qz::physics
