// The loose pieces of broken breakable objects ("l"), optionally hinged to
// the piece they hang from, and pieces that a jointed part carries as its
// shape.
#include "physics/Layers.h"
#include "physics/Units.h"
#include "physics/model/ObjectPhysics.h"
#include "physics/scene/ModelShape.h"
#include "physics/scene/SceneImpl.h"

#include <BulletDynamics/ConstraintSolver/btHingeConstraint.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <algorithm>

namespace qz::physics {
namespace {

constexpr uint32_t kConsumed = 0x80000000u;
constexpr float kDefaultMass = 666.0f;
constexpr float kDefaultInertia = 106560.0f; ///< mass times game units squared
const glm::vec3 kDefaultCentre(0.0f, 0.0f, 20.0f);

btMatrix3x3 toBulletMatrix(const glm::mat3& m) {
    return btMatrix3x3(m[0][0], m[1][0], m[2][0], m[0][1], m[1][1], m[2][1], m[0][2], m[1][2], m[2][2]);
}

bool nonZero(const glm::vec3& v) {
    return v.x != 0.0f || v.y != 0.0f || v.z != 0.0f;
}

} // namespace

std::string pieceName(uint32_t key) {
    return stableName('l', int32_t(key));
}

void Scene::Impl::buildLoosePiece(LoosePiece& piece, const PieceRequest& r) {
    MassProperties m = r.model->massProperties();
    if (!(m.mass > 0.0f)) {
        m.mass = kDefaultMass;
        m.centreOfMass = kDefaultCentre;
        m.inertia = glm::mat3(kDefaultInertia);
    }
    const glm::vec3 centre = glm::vec3(r.transform * glm::vec4(m.centreOfMass, 1.0f));
    BodySettings s;
    s.shape = makeModelShape(*r.model, m.centreOfMass);
    s.position = toBullet(centre) * kMetresPerUnit;
    s.rotation = toBullet(rotationOf(r.transform));
    s.layer = kLayerLoose;
    s.quality = MotionQuality::LinearCast;
    s.allowSleeping = true;
    s.linearDamping = 0.05f;
    s.angularDamping = 0.05f;
    s.massMode = MassMode::Provided;
    s.mass = m.mass;
    s.inertia = toBulletMatrix(m.inertia / kUnitsPerMetreSquared);
    piece.key = r.key;
    piece.body = createBody(s, pieceName(r.key), true);
    piece.centreOfMass = m.centreOfMass;
    piece.model = r.model;
    if (nonZero(r.linearVelocity) || nonZero(r.angularVelocity))
        bodies_.setVelocities(piece.body, toBullet(r.linearVelocity) * kMetresPerUnit, toBullet(r.angularVelocity));
}

void Scene::Impl::hingePiece(LoosePiece& piece, const LoosePiece& parent, const PieceRequest& r) {
    Body* child = bodies_.find(piece.body);
    Body* holder = bodies_.find(parent.body);
    if (!child || !holder) return;
    glm::vec3 axis = r.hingeAxis;
    const float length = glm::length(axis);
    axis = length > 0.0f ? axis / length : glm::vec3(0, 0, 1);
    JointHandle frameOf;
    frameOf.isHinge = true;
    frameOf.pivot = r.hingePivot;
    frameOf.axis = axis;
    const btTransform frame = jointFrame(frameOf);
    const btTransform inParent = holder->rigid->getCenterOfMassTransform().inverse() * frame;
    const btTransform inChild = child->rigid->getCenterOfMassTransform().inverse() * frame;
    piece.hinge = std::make_unique<btHingeConstraint>(*holder->rigid, *child->rigid, inParent, inChild, true);
    if (r.hingeLimited)
        piece.hinge->setLimit(std::min(r.hingeMin, 0.0f), std::max(r.hingeMax, 0.0f));
    else
        piece.hinge->setLimit(1.0f, -1.0f);
    piece.parentKey = r.parentKey;
    bullet_.world->addConstraint(piece.hinge.get());
}

void Scene::Impl::attachPieceToPart(const PieceRequest& r) {
    auto part = std::find_if(multibodyParts_.begin(), multibodyParts_.end(),
                             [&](const MultibodyPart& p) { return p.key == r.partKey; });
    if (part == multibodyParts_.end() || part->carriesPiece) return;
    const glm::vec3 centre = r.model->massProperties().centreOfMass;
    ShapeRef shape = makeRotatedTranslated(makeModelShape(*r.model, centre), toBullet(rotationOf(r.transform)),
                                           btVector3(0, 0, 0));
    bodies_.setShape(part->body, std::move(shape), true);
    bodies_.setLayer(part->body, kLayerLoose);
    bodies_.setQuality(part->body, MotionQuality::LinearCast);
    part->carriesPiece = true;
}

void Scene::syncBreakablePieces(std::span<const PieceRequest> requests) {
    Impl& impl = *impl_;
    std::vector<LoosePiece> next;
    std::vector<const PieceRequest*> toHinge;
    for (const PieceRequest& r : requests) {
        auto old = std::find_if(impl.pieces_.begin(), impl.pieces_.end(),
                                [&](const LoosePiece& p) { return p.key == r.key; });
        if (old != impl.pieces_.end()) {
            LoosePiece kept = std::move(*old);
            old->key = kConsumed;
            kept.model = r.model;
            next.push_back(std::move(kept));
            continue;
        }
        if (!r.model) continue;
        if (r.partKey != 0) {
            impl.attachPieceToPart(r);
            continue;
        }
        LoosePiece piece;
        impl.buildLoosePiece(piece, r);
        next.push_back(std::move(piece));
        if (r.parentKey != 0) toHinge.push_back(&r);
    }
    for (LoosePiece& old : impl.pieces_)
        if (old.key != kConsumed && old.hinge) impl.removeConstraint(old.hinge.get());
    const auto find = [&](uint32_t key) -> LoosePiece* {
        for (LoosePiece& p : next)
            if (p.key == key) return &p;
        return nullptr;
    };
    for (LoosePiece& piece : next) {
        if (piece.hinge && !find(piece.parentKey)) {
            impl.removeConstraint(piece.hinge.get());
            piece.hinge.reset();
            piece.parentKey = 0;
        }
    }
    for (const PieceRequest* r : toHinge) {
        LoosePiece* piece = find(r->key);
        const LoosePiece* parent = find(r->parentKey);
        if (piece && parent && !piece->hinge) impl.hingePiece(*piece, *parent, *r);
    }
    for (LoosePiece& old : impl.pieces_)
        if (old.key != kConsumed && old.body.valid()) impl.destroyBody(old.body);
    impl.pieces_ = std::move(next);
}

} // namespace qz::physics
