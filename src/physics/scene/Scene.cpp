// The scene's construction and destruction, named bodies, and the public
// operations that forward to the implementation.
#include "physics/scene/SceneImpl.h"

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>

namespace qz::physics {

glm::quat rotationOf(const glm::mat4& m) {
    const glm::quat q = glm::quat_cast(glm::mat3(m));
    const float length = glm::length(q);
    if (!(length > 0.0f) || !std::isfinite(length)) return {1.0f, 0.0f, 0.0f, 0.0f};
    return q / length;
}

glm::mat4 partMatrix(const HingeBodyState& body) {
    return glm::translate(glm::mat4(1.0f), body.position) * glm::mat4_cast(body.rotation) *
           glm::translate(glm::mat4(1.0f), -body.centreOfMass);
}

Scene::Impl::Impl(std::vector<HingeBodyState>& hingeBodies, std::vector<HingeJointDesc>& hingeJoints)
    : bodies_(*bullet_.world), hingeBodies_(hingeBodies), hingeJoints_(hingeJoints) {
    bullet_.world->setHooks(this);
}

Scene::Impl::~Impl() {
    bullet_.world->setHooks(nullptr);
    btDiscreteDynamicsWorld& world = *bullet_.world;
    while (world.getNumConstraints() > 0) world.removeConstraint(world.getConstraint(world.getNumConstraints() - 1));
    for (Vehicle& v : vehicles_)
        if (v.constraint) world.removeAction(v.constraint.get());
}

BodyId Scene::Impl::createBody(const BodySettings& settings, const std::string& name, bool activate) {
    BodyId id;
    const auto inUse = [&](uint32_t index) { return index < usedIndices_.size() && usedIndices_[index]; };
    const auto freeIndex = [&] {
        uint32_t index = 0;
        while (inUse(index) || reservedIndices_.count(index)) ++index;
        return BodyId::make(index, 0);
    };
    if (const auto saved = savedIds_.find(name); saved != savedIds_.end()) {
        id = saved->second;
        reservedIndices_.erase(id.index());
        savedIds_.erase(saved);
        // A saved identifier another body holds (one made before the
        // restore): the body is still made, on a free index, and the saved
        // state no longer fits the scene.
        if (inUse(id.index())) {
            ++unplacedIds_;
            id = freeIndex();
        }
    } else {
        id = freeIndex();
    }
    if (id.index() >= kMaxBodies || (id.index() < usedIndices_.size() && usedIndices_[id.index()])) return BodyId{};
    if (!bodies_.create(settings, id, activate)) return BodyId{};
    if (usedIndices_.size() <= id.index()) usedIndices_.resize(id.index() + 1, false);
    usedIndices_[id.index()] = true;
    return id;
}

void Scene::Impl::destroyBody(BodyId& id) {
    if (bodies_.find(id)) {
        bodies_.destroy(id);
        if (id.index() < usedIndices_.size()) usedIndices_[id.index()] = false;
    }
    id = BodyId{};
}

void Scene::Impl::removeConstraint(btTypedConstraint* constraint) {
    if (constraint) bullet_.world->removeConstraint(constraint);
}

Scene::Scene() : impl_(std::make_unique<Impl>(hingeBodies_, hingeJoints_)) {}

Scene::~Scene() = default;

void Scene::step(float dt) {
    impl_->step(dt);
}

void Scene::setLoads(std::span<const PartMeshes> partMeshes, std::span<const Load> loads) {
    impl_->loads_.assign(loads.begin(), loads.end());
    impl_->partMeshes_.clear();
    for (const PartMeshes& list : partMeshes)
        impl_->partMeshes_[list.key].assign(list.pieces.begin(), list.pieces.end());
}

void Scene::setActor(const Actor* actor) {
    if (actor)
        impl_->actor_ = *actor;
    else
        impl_->actor_.reset();
}

void Scene::setWaterVolumes(std::span<const WaterVolume> volumes) {
    impl_->waterVolumes_.assign(volumes.begin(), volumes.end());
}

} // namespace qz::physics
