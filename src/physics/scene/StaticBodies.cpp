// The bodies the scene builds by itself: the static triangles of the units
// ("t"), the kinematic collision pieces ("p") and the player's capsule
// ("a"), and the synchronisation of the unit and collision piece lists.
#include "physics/Layers.h"
#include "physics/Units.h"
#include "physics/scene/ModelShape.h"
#include "physics/scene/SceneImpl.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>

namespace qz::physics {
namespace {

/// The capsule's radius and cylinder half height, game units.
struct CapsuleSize {
    float radius;
    float halfHeight;
};

CapsuleSize capsuleOf(const Actor& actor) {
    const float r = std::max(1.0f, actor.radius);
    return {r, std::max(1.0f, 0.5f * actor.height - r)};
}

/// A quarter turn about X: a capsule's Y axis stands along Z.
btQuaternion standing() {
    return btQuaternion(btVector3(1, 0, 0), SIMD_HALF_PI);
}

/// Where the capsule's centre should be: above the feet by its half height
/// and radius, game units.
btVector3 actorTarget(const Actor& actor) {
    const CapsuleSize size = capsuleOf(actor);
    return toBullet(actor.position + glm::vec3(0, 0, size.halfHeight + size.radius));
}

} // namespace

void Scene::Impl::buildStaticBodies() {
    const bool worldNeeded =
        bodies_.countOnLayer(kLayerLoose) + bodies_.countOnLayer(kLayerVehicle) + bodies_.countOnLayer(kLayerDriven) > 0;
    if (worldNeeded) {
        for (UnitBody& unit : units_) {
            if (!unit.shapeBuilt) {
                unit.shape = makeMeshShape(*unit.mesh, glm::translate(glm::mat4(1.0f), unit.offset));
                unit.shapeBuilt = true;
            }
            if (!unit.shape || unit.body.valid()) continue;
            BodySettings s;
            s.shape = unit.shape;
            s.layer = kLayerWorld;
            s.motion = MotionType::Static;
            unit.body = createBody(s, "t" + unit.name, false);
        }
        for (size_t i = 0; i < collisionPieces_.size(); ++i) {
            CollisionPieceBody& piece = collisionPieces_[i];
            if (piece.body.valid()) continue;
            ShapeRef shape = makeMeshShape(*piece.mesh, glm::mat4(1.0f));
            if (!shape) continue;
            BodySettings s;
            s.shape = std::move(shape);
            s.position = toBullet(glm::vec3(piece.transform[3]) * kMetresPerUnit);
            s.rotation = toBullet(rotationOf(piece.transform));
            s.layer = kLayerWorld;
            s.motion = MotionType::Kinematic;
            s.massMode = MassMode::Provided;
            s.mass = 1.0f;
            piece.body = createBody(s, stableName('p', i), true);
        }
    } else {
        for (UnitBody& unit : units_)
            if (unit.body.valid()) destroyBody(unit.body);
        for (CollisionPieceBody& piece : collisionPieces_)
            if (piece.body.valid()) destroyBody(piece.body);
    }

    const bool actorNeeded = actor_ && bodies_.countOnLayer(kLayerLoose) > 0;
    if (actorNeeded && !actorBody_.valid()) {
        const CapsuleSize size = capsuleOf(*actor_);
        BodySettings s;
        s.shape = makeCapsule(size.halfHeight * kMetresPerUnit, size.radius * kMetresPerUnit);
        s.position = actorTarget(*actor_) * kMetresPerUnit;
        s.rotation = standing();
        s.layer = kLayerActor;
        s.translationOnly = true;
        s.massMode = MassMode::CalculateInertia;
        s.mass = std::max(1.0f, actor_->mass);
        s.gravityFactor = 0.0f;
        s.linearDamping = 0.0f;
        s.allowSleeping = false;
        actorBody_ = createBody(s, "a", true);
    } else if (!actorNeeded && actorBody_.valid()) {
        destroyBody(actorBody_);
    }
}

void Scene::Impl::moveActor(float dt) {
    if (!actorBody_.valid() || !actor_) return;
    const btVector3 target = actorTarget(*actor_);
    const btVector3 position = bodies_.centreOfMass(actorBody_) * kUnitsPerMetre;
    if (target.distance(position) > 60.0f) {
        bodies_.setPoseAndVelocity(actorBody_, {target * kMetresPerUnit, standing()}, btVector3(0, 0, 0),
                                   btVector3(0, 0, 0));
        return;
    }
    btVector3 velocity = (target - position) / dt;
    if (velocity.length() > 1000.0f) velocity *= 1000.0f / velocity.length();
    bodies_.setLinearVelocity(actorBody_, velocity * kMetresPerUnit);
}

void Scene::Impl::moveCollisionPieces(float dt) {
    for (const CollisionPieceBody& piece : collisionPieces_) {
        if (!piece.body.valid()) continue;
        const BodyPose target{toBullet(glm::vec3(piece.transform[3]) * kMetresPerUnit), toBullet(rotationOf(piece.transform))};
        bodies_.moveKinematic(piece.body, target, dt);
    }
}

void Scene::setUnitMeshes(std::span<const UnitMeshRequest> units) {
    std::vector<UnitBody> next;
    next.reserve(units.size());
    for (const UnitMeshRequest& request : units) {
        const auto same = std::find_if(impl_->units_.begin(), impl_->units_.end(), [&](const UnitBody& u) {
            return u.mesh && u.mesh == request.mesh && u.name == request.name && u.offset == request.offset;
        });
        if (same != impl_->units_.end()) {
            next.push_back(std::move(*same));
            same->mesh = nullptr;
            same->body = BodyId{};
        } else {
            next.push_back(UnitBody{request.name, request.mesh, request.offset, nullptr, BodyId{}, false});
        }
    }
    for (UnitBody& old : impl_->units_)
        if (old.body.valid()) impl_->destroyBody(old.body);
    impl_->units_ = std::move(next);
}

void Scene::syncCollisionPieces(std::span<const collision::CollisionPiece> pieces) {
    std::vector<CollisionPieceBody> next;
    next.reserve(pieces.size());
    // The bodies before `live` have all been taken (their meshes reset), so
    // the search for a piece's body starts there: pieces that come in the
    // order of last time each find theirs at once.
    std::vector<CollisionPieceBody>& last = impl_->collisionPieces_;
    size_t live = 0;
    for (const collision::CollisionPiece& piece : pieces) {
        if (!piece.mesh) continue;
        while (live < last.size() && !last[live].mesh) ++live;
        const auto same = std::find_if(last.begin() + std::ptrdiff_t(live), last.end(),
                                       [&](const CollisionPieceBody& p) { return p.mesh == piece.mesh; });
        if (same != last.end()) {
            next.push_back({std::move(same->mesh), piece.transform, same->body});
            same->mesh.reset();
            same->body = BodyId{};
        } else {
            next.push_back({piece.mesh, piece.transform, BodyId{}});
        }
    }
    for (CollisionPieceBody& old : impl_->collisionPieces_)
        if (old.body.valid()) impl_->destroyBody(old.body);
    impl_->collisionPieces_ = std::move(next);
}

} // namespace qz::physics
