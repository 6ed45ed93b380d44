// The objects' physics step: every list of bodies, joints, pieces and
// loads handed to the scene in a fixed order, the step, and the results
// carried back into loose objects and uber joint watches.

#include "base/Angles.h"
#include "game/world/objects/bodies/PhysicsStep.h"
#include "game/world/objects/uber/UberMath.h"
#include "game/world/player/grapple/GrapplePoint.h"
#include "physics/model/ObjectPhysics.h"

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/rotate_vector.hpp>

#include <cmath>

namespace qz::game {
namespace {

constexpr float kOpen80 = 1.3962635f;
constexpr float kOpen40 = 0.69813174f;
constexpr float kUpperThreshold = 0.03508112f;
constexpr float kPlayerMass = 55.0f;
constexpr float kGrapplePull = 314.84366f;
constexpr float kGrappleLift = 400.0f;
constexpr float kWatchPush = 8.0f;
constexpr int32_t kObjectJointPart = -2;
constexpr uint8_t kLinkJoint = 11;

/// A jointed-body joint as one 64-bit value: uid high, part low.
uint64_t jointKey(int uid, int part) { return (uint64_t(uint32_t(uid)) << 32) | uint32_t(part); }
/// The key of section, breakable piece or chunk `index` of `uid`.
uint32_t pieceKey(int uid, int index) { return ~(uint32_t(uid) * 64u + uint32_t(index)); }

glm::mat3 rotationOf(const glm::mat4& m) { return glm::mat3(m); }

/// The hinge a detached section hangs from: its hinge parent's body when
/// that section is detached and shown.
void hingeFrom(physics::PieceRequest& r, int uid, const UberState& s, const UberSectionState& section) {
    const int p = section.hingeParent;
    if (p >= 0 && size_t(p) < s.sections.size() && s.sections[size_t(p)].detached && !s.sections[size_t(p)].hidden) {
        r.parentKey = pieceKey(uid, p);
        r.hingePivot = section.hingePivot;
        r.hingeAxis = section.hingeAxis;
        r.hingeMin = section.hingeLower;
        r.hingeMax = section.hingeUpper;
        r.hingeLimited = section.hingeLimited;
    } else {
        r.parentKey = 0;
        r.hingePivot = glm::vec3(0.0f);
        r.hingeAxis = glm::vec3(0.0f, 0.0f, 1.0f);
        r.hingeMin = r.hingeMax = 0.0f;
        r.hingeLimited = false;
    }
}

} // namespace

void stepPhysics(float dt, const PhysicsStepContext& c) {
    const BodyContext& bc = c.bodies;
    script::Runtime& script = bc.script();
    const ObjectPlaces places = bc.places();
    physics::Scene& physics = bc.bodies.scene();
    // 1. The hinge motors of hinged objects.
    auto hinges = physics.hingeJoints();
    for (const PieceSource& source : bc.bodies.pieceSources()) {
        if (source.joint < 0 || size_t(source.joint) >= hinges.size()) continue;
        physics::HingeJointDesc& h = hinges[size_t(source.joint)];
        const int uid = source.uid;
        const auto state = bc.uber.states().find(uid);
        const script::Object* o = script.findObject(uid);
        if (state != bc.uber.states().end() && state->second.commanded) {
            h.motorEnabled = true;
            h.motorTarget = kOpen80;
        } else if (const TouchRequest* drive = bc.joints.hingeDrive(uid)) {
            h.motorEnabled = true;
            h.motorTarget = drive->targetAngle;
            h.motorMaxSpeed = drive->speed;
        } else if (!o) {
            h.motorEnabled = true;
            h.motorTarget = 0.0f;
        } else if (places.hasGrappleRing(uid)) {
            if (h.motorEnabled) h.motorEnabled = false;
        } else if (o->kind == script::ObjectKind::Door) {
            h.motorTarget = o->state == 2 ? kOpen80 : h.limitMax > kUpperThreshold ? h.limitMax : 0.0f;
            h.motorEnabled = true;
        } else if (o->state == 2) {
            h.motorTarget = o->kind == script::ObjectKind::Switch ? kOpen40 : kOpen80;
            h.motorEnabled = true;
        } else {
            h.motorEnabled = true;
            h.motorTarget = 0.0f;
        }
        hinges = physics.hingeJoints();
    }

    // 2. Uber joints and the links between them.
    std::vector<std::pair<uint64_t, physics::MultibodyPartRequest*>> parts;
    std::vector<physics::MultibodyLinkRequest> links;
    for (auto& [uid, s] : bc.uber.editStates()) {
        for (auto& [k, joint] : s.joints) parts.push_back({jointKey(uid, k), &joint});
        const auto data = bc.uber.blocks().find(uid);
        if (data == bc.uber.blocks().end() || !data->second) continue;
        for (const int k : s.links) {
            if (k < 0 || size_t(k) >= data->second->joints.size()) continue;
            const formats::UberJoint& def = data->second->joints[size_t(k)];
            if (def.kind != kLinkJoint) continue;
            const auto a = s.joints.find(def.first), b = s.joints.find(def.second);
            if (a == s.joints.end() || b == s.joints.end()) continue;
            const float ratio = !a->second.hinge && b->second.hinge ? def.weight * kDegToRad : def.weight;
            links.push_back({jointKey(uid, def.first), jointKey(uid, def.second), ratio});
        }
    }

    // 3-4. Object joints, their piece sets, and the loads.
    std::vector<std::vector<collision::CollisionPiece>> pieceSets;
    bc.joints.syncObjectJoints(script, c.jointView, bc.models, pieceSets);
    std::vector<physics::PartMeshes> meshes;
    {
        size_t i = 0;
        for (const auto& [uid, joint] : bc.joints.objectJoints())
            meshes.push_back({jointKey(uid, kObjectJointPart), pieceSets[i++]});
    }
    std::vector<physics::Load> loads;
    {
        const physics::ObjectPhysics* vessra = places.models().objectPhysics("vessra");
        const float m = vessra ? vessra->massProperties().mass : 0.0f;
        loads.push_back({c.player.position, m > 0.0f ? m : kPlayerMass});
    }
    std::vector<std::pair<int32_t, Insertion>> inserted(bc.portables.insertions().begin(),
                                                        bc.portables.insertions().end());
    for (const auto& [uid, at] : inserted) {
        const script::Object* a = script.findObject(uid);
        const script::Object* receiver = script.findObject(at.receiverUid);
        if (!a || !receiver) continue;
        const physics::ObjectPhysics* model = places.models().objectPhysics(a->name);
        const float mass = model ? model->massProperties().mass : 0.0f;
        if (!(mass > 0.0f)) continue;
        if (!(receiver = script.findObject(at.receiverUid))) continue;
        const std::optional<glm::mat4> t = places.insertionPointTransform(*receiver, at.section);
        if (!t || !script.findObject(at.receiverUid)) continue;
        glm::vec3 position(*t * glm::vec4(0, 0, 0, 1));
        if (const auto j = bc.joints.objectJoints().find(at.receiverUid); j != bc.joints.objectJoints().end()) {
            const script::Object* r = script.findObject(at.receiverUid);
            const float s = std::min(std::max(j->second.lower, j->second.amount), 0.0f);
            position += j->second.axis * s - rotationOf(r->placementMatrix()) * glm::vec3(r->motion[3]);
        }
        loads.push_back({position, mass});
    }
    physics.setLoads(meshes, loads);

    // 5-6. The object joints join the list; the grapple pulls on uber joints.
    for (auto& [uid, joint] : bc.joints.editObjectJoints()) parts.push_back({jointKey(uid, kObjectJointPart), &joint});
    // A rope on an uber object pulls its joints; a mounted point is pulled
    // by the grapple pull of its own.
    if (const int g = c.player.grappleTarget; g != 0 && c.player.grappleKind != uint8_t(GrappleKind::Mounted)) {
        if (const auto s = bc.uber.editStates().find(g); s != bc.uber.editStates().end()) {
            const glm::vec3 origin = c.player.position + glm::vec3(0.0f, 0.0f, kGrappleLift);
            const glm::vec3 d = origin - c.player.grappleAnchor;
            if (glm::length(d) > 1.0f) {
                const glm::vec3 f = kGrapplePull * glm::normalize(d);
                for (auto& [k, j] : s->second.joints) {
                    if (j.hinge && j.inertia > 0.0f) {
                        const glm::vec3 r = glm::rotate(j.lever, j.amount, j.axis);
                        j.velocity += glm::dot(glm::cross(r, f), j.axis) / j.inertia * (dt * 30.0f);
                    } else if (!j.hinge && j.mass > 0.0f) {
                        j.velocity += glm::dot(f, j.axis) / j.mass * (dt * 30.0f);
                    }
                    j.velocity *= std::exp(-6.0f * dt);
                }
            }
        }
    }
    physics.syncMultibodies(parts, links);

    // 7. The bodies carrying uber sections.
    std::vector<std::pair<uint64_t, physics::DrivenBodyTarget*>> targets;
    std::set<int> jointed;
    for (auto& [uid, s] : bc.uber.editStates())
        for (auto& [k, j] : s.joints3) {
            targets.push_back({jointKey(uid, k), &j});
            jointed.insert(uid);
        }
    physics.syncJoints3Bodies(targets);

    // 8. Free bodies: loose objects, then detached uber sections.
    std::vector<physics::PieceRequest> free;
    std::set<int> freeUids;
    for (const script::Object& o : script.objects()) {
        if (!o.loose || o.uid == 0) continue;
        physics::PieceRequest r;
        r.key = uint32_t(o.uid);
        r.model = places.models().objectPhysics(o.name);
        if (const int j = bc.uber.uberRootJoint(o.uid, bc.uberContext.view()); j >= 0) {
            UberState& s = bc.uber.editStates().at(o.uid);
            r.transform = o.placementMatrix();
            r.partKey = jointKey(o.uid, j);
            const auto data = bc.uber.blocks().find(o.uid);
            const size_t ranges = data != bc.uber.blocks().end() && data->second ? data->second->parameters.size() : 0;
            for (const UberJointWatch& w : s.jointWatches) {
                // A watch naming no range record (a save of other data) is never evaluated: it pushes nothing.
                if (w.range < 0 || size_t(w.range) >= ranges) continue;
                const auto joint = s.joints.find(w.joint);
                if (w.inside && joint != s.joints.end() && !joint->second.hinge)
                    joint->second.push = joint->second.axis.z < 0.0f ? kWatchPush : -kWatchPush;
            }
        } else {
            r.transform = glm::translate(glm::mat4(1.0f), o.offset) * o.placementMatrix() * o.motion;
            const auto data = bc.uber.blocks().find(o.uid);
            const auto s = bc.uber.states().find(o.uid);
            hingeFrom(r, o.uid, UberState{}, UberSectionState{});
            if (data != bc.uber.blocks().end() && data->second && s != bc.uber.states().end())
                for (size_t i = 0; i < data->second->sections.size() && i < s->second.sections.size(); ++i)
                    if (data->second->sections[i].model == 0) hingeFrom(r, o.uid, s->second, s->second.sections[i]);
            if (const auto v = c.launches.find(o.uid); v != c.launches.end()) r.linearVelocity = v->second;
        }
        free.push_back(r);
        freeUids.insert(o.uid);
    }
    c.launches.clear();
    addEnemyChunks(c.ragdolls.enemies, free);
    for (auto& [uid, s] : bc.uber.states()) {
        for (size_t i = 0; i < s.sections.size(); ++i) {
            const UberSectionState& section = s.sections[i];
            if (!section.detached || section.hidden) continue;
            const script::Object* o = script.findObject(uid);
            if (!o) continue;
            const physics::ObjectPhysics* model = bc.uber.uberSectionPhysics(*o, int(i), bc.uberContext);
            if (!model) continue;
            physics::PieceRequest r;
            r.key = pieceKey(uid, int(i));
            r.model = model;
            r.transform = section.detachMatrix;
            r.linearVelocity = section.detachVelocity;
            hingeFrom(r, uid, s, section);
            free.push_back(r);
            freeUids.insert(uid);
        }
    }
    for (const auto& [uid, instance] : bc.breakables.instances()) {
        if (bc.breakables.states().at(uid).phase != BreakablePhase::Broken) continue;
        for (size_t i = 0; i < instance.data->pieces.size(); ++i) {
            physics::PieceRequest r;
            r.key = pieceKey(uid, int(i));
            r.model = &instance.data->pieces[i].physics;
            r.transform = instance.transform;
            free.push_back(r);
        }
    }
    physics.syncBreakablePieces(free);

    // 9-11. The ridden motorcycle; the player's capsule; the loaded units.
    const std::optional<physics::VehicleRequest> vehicle = c.host.vehicleRequest();
    physics.syncVehicles(vehicle ? std::span<const physics::VehicleRequest>(&*vehicle, 1)
                                 : std::span<const physics::VehicleRequest>());
    physics::Actor actor{c.player.position, c.tuning.capsuleRadius, c.tuning.bodyHeight, kPlayerMass};
    const bool noActor = vehicle.has_value() || c.player.state == player_state::kDead;
    physics.setActor(noActor ? nullptr : &actor);
    std::vector<physics::UnitMeshRequest> unitMeshes;
    for (const LoadedUnit& unit : c.units) unitMeshes.push_back({unit.name, &unit.collision, unit.offset});
    physics.setUnitMeshes(unitMeshes);

    // 12-13. The moving pieces without a body of their own; the water.
    std::vector<collision::CollisionPiece> pieces;
    for (const collision::CollisionPiece& p : bc.collision.pieces) {
        const int uid = int(p.id);
        if (freeUids.contains(uid) || bc.joints.objectJoints().contains(uid) || jointed.contains(uid)) continue;
        pieces.push_back(p);
    }
    physics.syncCollisionPieces(pieces);
    physics.setWaterVolumes(c.host.waterVolumes());

    // 14. The ragdolls around the step.
    syncRagdolls(physics, false, c.ragdolls);
    physics.step(dt);
    syncRagdolls(physics, true, c.ragdolls);

    // 15. Loose objects take their bodies' transforms.
    std::vector<int> loose;
    for (const script::Object& o : script.objects())
        if (o.loose) loose.push_back(o.uid);
    for (const int uid : loose) {
        script::Object* o = script.findObject(uid);
        const std::optional<glm::mat4> m = physics.bodyMatrix(uid);
        if (!o || !m) continue;
        o->offset = glm::vec3((*m)[3]) - o->position;
        const glm::mat3 body = glm::transpose(rotationOf(o->placementMatrix())) * rotationOf(*m);
        o->motion = glm::mat4(body);
    }

    // 16-17. The uber joint watches; the ridden bike takes its vehicle's result.
    bc.uber.updateJointWatches();
    c.host.pullVehicle(physics, dt);
}

} // namespace qz::game
