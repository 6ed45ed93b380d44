// Parts of jointed objects ("j") and the links between their joints, kept,
// rebuilt or destroyed by the body-set synchronisation rule.
#include "collision/CollisionMesh.h"
#include "physics/Layers.h"
#include "physics/Units.h"
#include "physics/scene/SceneImpl.h"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include <limits>
#include <set>

namespace qz::physics {
namespace {

constexpr uint64_t kConsumed = std::numeric_limits<uint64_t>::max();
constexpr float kPartSphere = 0.05f;

/// The fields that describe a part's body; equal floats keep the body.
bool sameBody(const MultibodyPartRequest& a, const MultibodyPartRequest& b) {
    return a.hinge == b.hinge && a.mass == b.mass && a.inertia == b.inertia && a.axis == b.axis &&
           a.lever == b.lever && a.pivot == b.pivot;
}

/// The rotation by `angle` about `axis`: (axis sin(angle/2), cos(angle/2)), normalised.
glm::quat turnAbout(const glm::vec3& axis, float angle) {
    const glm::vec3 v = axis * std::sin(angle / 2.0f);
    const glm::quat q(std::cos(angle / 2.0f), v.x, v.y, v.z);
    const float length = glm::length(q);
    return length > 0.0f ? q / length : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
}

} // namespace

ShapeRef Scene::Impl::multibodyShape(uint64_t key, const MultibodyPartRequest& r) const {
    if (r.hinge) return nullptr;
    const auto meshes = partMeshes_.find(key);
    if (meshes == partMeshes_.end()) return nullptr;
    const glm::vec3 origin = r.lever + r.pivot;
    std::vector<btVector3> vertices;
    std::vector<std::array<uint32_t, 3>> triangles;
    for (const collision::CollisionPiece& piece : meshes->second) {
        if (!piece.mesh) continue;
        const uint32_t base = uint32_t(vertices.size());
        for (const glm::vec3& v : piece.mesh->vertices)
            vertices.push_back(toBullet((glm::vec3(piece.transform * glm::vec4(v, 1.0f)) - origin) * kMetresPerUnit));
        for (const collision::CollisionFace& f : piece.mesh->faces) triangles.push_back({base + f.a, base + f.b, base + f.c});
    }
    if (triangles.empty()) return nullptr;
    ShapeRef mesh = makeTriangleMesh(std::move(vertices), triangles);
    if (!mesh) return nullptr;
    return makeOffsetCentreOfMass(mesh, -mesh->centreOfMass());
}

void Scene::Impl::buildMultibodyPart(MultibodyPart& part, const MultibodyPartRequest& r) {
    float m = r.mass;
    float inertia = 0.0f;
    if (m <= 0.0f) {
        m = 1.0f;
        inertia = kUnitsPerMetreSquared;
    } else {
        inertia = m * kUnitsPerMetreSquared;
    }
    if (r.hinge) {
        const glm::vec3 c = r.lever;
        const float along = glm::dot(c, r.axis);
        const float axial = r.inertia - r.mass * (glm::dot(c, c) - along * along);
        if (axial > 0.0f) inertia = axial;
    }
    ShapeRef mesh = multibodyShape(part.key, r);
    part.hasMesh = mesh != nullptr;

    BodySettings s;
    s.shape = mesh ? mesh : makeSphere(kPartSphere);
    s.position = toBullet(r.lever + r.pivot) * kMetresPerUnit;
    s.layer = mesh ? kLayerJointed : kLayerNone;
    s.allowSleeping = false;
    s.linearDamping = 0.0f;
    s.angularDamping = 0.0f;
    s.massMode = MassMode::Provided;
    s.mass = m;
    const float i = inertia / kUnitsPerMetreSquared;
    s.inertia = btMatrix3x3(i, 0, 0, 0, i, 0, 0, 0, i);
    part.body = createBody(s, stableName('j', part.key), true);
    if (r.mass <= 0.0f) bodies_.setGravityFactor(part.body, 0.0f);

    part.joint = std::make_unique<JointHandle>();
    JointHandle& joint = *part.joint;
    joint.isHinge = r.hinge;
    joint.pivot = r.pivot;
    joint.axis = glm::normalize(r.axis);
    joint.body = part.body;
    const BodyPose rest = bodies_.pose(part.body);
    joint.restPosition = rest.position;
    joint.restRotation = rest.rotation;
    if (const auto saved = savedJointOffsets_.find(stableName('j', part.key)); saved != savedJointOffsets_.end()) {
        joint.offset = saved->second;
        savedJointOffsets_.erase(saved);
    }
    createJointConstraint(joint, bodies_, *bullet_.world, *bullet_.fixed);
}

void Scene::Impl::placeMultibodyPart(MultibodyPart& part, float v, float s) {
    const MultibodyPartRequest& r = part.description;
    const float w = s * 30.0f;
    if (r.hinge) {
        const glm::quat q = turnAbout(r.axis, v);
        const glm::vec3 arm = q * r.lever;
        const glm::vec3 angular = r.axis * w;
        bodies_.setPoseAndVelocity(part.body, {toBullet(r.pivot + arm) * kMetresPerUnit, toBullet(q)},
                                   toBullet(glm::cross(angular, arm)) * kMetresPerUnit, toBullet(angular));
    } else {
        bodies_.setPoseAndVelocity(part.body, {toBullet(r.lever + r.pivot + v * r.axis) * kMetresPerUnit,
                                               btQuaternion::getIdentity()},
                                   toBullet(r.axis * w) * kMetresPerUnit, btVector3(0, 0, 0));
    }
}

void Scene::Impl::destroyMultibodyPart(MultibodyPart& part) {
    if (part.joint) removeConstraint(part.joint->constraint.get());
    if (part.body.valid()) destroyBody(part.body);
}

void Scene::syncMultibodies(const std::vector<std::pair<uint64_t, MultibodyPartRequest*>>& parts,
                            const std::vector<MultibodyLinkRequest>& links) {
    Impl& impl = *impl_;
    for (MultibodyLink& link : impl.links_) impl.removeConstraint(link.link.get());

    std::vector<MultibodyPart> next;
    next.reserve(parts.size());
    std::set<uint64_t> built;
    for (const auto& entry : parts) {
        const uint64_t key = entry.first;
        MultibodyPartRequest* request = entry.second;
        if (!request) continue;
        auto old = std::find_if(impl.multibodyParts_.begin(), impl.multibodyParts_.end(),
                                [&](const MultibodyPart& p) { return p.key == key; });
        if (old != impl.multibodyParts_.end() && sameBody(old->description, *request)) {
            MultibodyPart kept = std::move(*old);
            old->key = kConsumed;
            kept.request = request;
            if (request->amount != kept.appliedValue || request->velocity != kept.appliedSpeed) {
                impl.placeMultibodyPart(kept, request->amount, request->velocity);
                kept.appliedValue = request->amount;
                kept.appliedSpeed = request->velocity;
            }
            next.push_back(std::move(kept));
            continue;
        }
        if (old != impl.multibodyParts_.end()) {
            impl.destroyMultibodyPart(*old);
            old->key = kConsumed;
        }
        MultibodyPart part;
        part.key = key;
        part.description = *request;
        impl.buildMultibodyPart(part, *request);
        impl.placeMultibodyPart(part, request->amount, request->velocity);
        part.appliedValue = request->amount;
        part.appliedSpeed = request->velocity;
        part.request = request;
        built.insert(key);
        next.push_back(std::move(part));
    }
    for (MultibodyPart& old : impl.multibodyParts_)
        if (old.key != kConsumed) impl.destroyMultibodyPart(old);
    std::vector<MultibodyPart> previous = std::move(impl.multibodyParts_);
    impl.multibodyParts_ = std::move(next);

    std::vector<MultibodyLink> nextLinks;
    for (const MultibodyLinkRequest& request : links) {
        const auto find = [&](uint64_t key) -> MultibodyPart* {
            for (MultibodyPart& p : impl.multibodyParts_)
                if (p.key == key) return &p;
            return nullptr;
        };
        MultibodyPart* p1 = find(request.key1);
        MultibodyPart* p2 = find(request.key2);
        if (!p1 || !p2 || p1 == p2 || request.ratio == 0.0f) continue;
        MultibodyLink link{request.key1, request.key2, request.ratio, nullptr};
        const auto same = std::find_if(impl.links_.begin(), impl.links_.end(), [&](const MultibodyLink& l) {
            return l.link && l.key1 == request.key1 && l.key2 == request.key2 && l.ratio == request.ratio;
        });
        if (same != impl.links_.end() && !built.count(request.key1) && !built.count(request.key2)) {
            link.link = std::move(same->link);
        } else {
            Body* b1 = impl.bodies_.find(p1->body);
            Body* b2 = impl.bodies_.find(p2->body);
            if (!b1 || !b2) continue;
            float ratio = request.ratio;
            if (!p1->description.hinge) ratio *= kUnitsPerMetre;
            if (!p2->description.hinge) ratio *= kMetresPerUnit;
            link.link = std::make_unique<LinkConstraint>(*b1->rigid, *b2->rigid, p1->joint.get(), p1->description.hinge,
                                                         toBullet(p1->description.axis), p2->joint.get(),
                                                         p2->description.hinge, toBullet(p2->description.axis), ratio);
        }
        impl.bullet_.world->addConstraint(link.link.get());
        nextLinks.push_back(std::move(link));
    }
    impl.links_ = std::move(nextLinks);
}

} // namespace qz::physics
