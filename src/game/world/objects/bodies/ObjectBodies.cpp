// The object bodies: every script object's collision pieces, their sources,
// the segment pieces weapon rays test, the slide axes of sliding objects and
// the hinge bodies of swinging ones, rebuilt from scratch; and the refreshes
// that keep the pieces on their objects.

#include "base/Angles.h"
#include "game/world/objects/bodies/BodySteps.h"
#include "game/world/objects/uber/UberMath.h"
#include "transform/Transforms.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>

#include <algorithm>
#include <optional>

namespace qz::game {
namespace {

constexpr int32_t kGrappleModelKind = 34;
constexpr uint32_t kSlideFrame = 2;
constexpr uint32_t kSliderGuideFrame = 11;
constexpr uint16_t kSegmentHitState = 0x800;
constexpr uint8_t kWeaponHitModel = 0x40;
constexpr float kHingeTorque = 1e11f;

/// The third column of Rx(a.x) Ry(a.y) Rz(a.z): the frame's local Z axis.
glm::vec3 frameZ(glm::vec3 angles) { return glm::vec3(transform::placementMatrix(glm::vec3(0.0f), angles)[2]); }
glm::vec3 frameX(glm::vec3 angles) { return glm::vec3(transform::placementMatrix(glm::vec3(0.0f), angles)[0]); }

bool isSwitchOrDoor(const script::Object& o) {
    return o.kind == script::ObjectKind::Switch || o.kind == script::ObjectKind::Door;
}

/// An animated object whose graph has a state with transitions.
bool graphActive(const script::Object& o) {
    if (!o.graph || !o.graph->set || !o.graph->set->graph) return false;
    const auto& states = o.graph->set->graph->states;
    return std::any_of(states.begin(), states.end(), [](const script::GraphSet::State& s) { return !s.transitions.empty(); });
}

bool graphFlagged(const script::Object& o, uint16_t flag) {
    if (!o.graph || !o.graph->set || !o.graph->set->graph) return false;
    const auto& states = o.graph->set->graph->states;
    return std::any_of(states.begin(), states.end(), [&](const script::GraphSet::State& s) { return (s.flags & flag) != 0; });
}

bool physicalJoint(const script::Object& o) { return o.joint && o.joint->active != 0; }

size_t countFrames(const physics::ObjectPhysics& m, uint32_t kind) {
    return size_t(std::count_if(m.jointFrames.begin(), m.jointFrames.end(),
                                [&](const physics::ObjectPhysics::JointFrame& f) { return f.kind == kind; }));
}

/// The root section: the first of static model 0, the section count when none.
size_t rootSection(const formats::UberObject& block) {
    for (size_t i = 0; i < block.sections.size(); ++i)
        if (block.sections[i].model == 0) return i;
    return block.sections.size();
}

} // namespace

void addObjectBodies(const BodyContext& c) {
    ObjectBodies& b = c.bodies;
    script::Runtime& script = c.script();
    const ObjectPlaces places = c.places();
    physics::Scene& physics = b.scene();
    // Hinge angles survive the rebuild by uid.
    std::map<int, float> angles;
    for (const PieceSource& s : b.pieceSources())
        if (s.joint >= 0 && size_t(s.joint) < physics.hingeJoints().size()) angles[s.uid] = physics.jointValue(s.joint);

    b.clear();
    c.collision.pieces.clear();
    c.joints.forgetSceneHinges();
    physics.clearObjects();

    const auto addPieces = [&](int uid, const physics::ObjectPhysics& model, const glm::mat4& placement,
                               const glm::mat4& motion, int joint, int section, int axis) {
        for (size_t k = 0; k < model.segments.size(); ++k) {
            std::shared_ptr<const collision::CollisionMesh> mesh = model.collisionMesh(int(k));
            if (!mesh) continue;
            const glm::mat4 rest = model.segments[k];
            c.collision.pieces.push_back({uint32_t(uid), std::move(mesh), placement * motion * rest});
            b.addPieceSource({uid, int32_t(k), joint, placement, rest, section, axis});
        }
    };

    std::set<int> receivers;
    for (const auto& [inserted, at] : c.portables.insertions()) receivers.insert(at.receiverUid);

    // Objects are addressed by uid: uberObject and the model loads may not
    // move the runtime's objects, but nothing here keeps a pointer across them.
    std::vector<int> uids;
    for (const script::Object& o : script.objects()) uids.push_back(o.uid);
    for (const int uid : uids) {
        const script::Object* o = script.findObject(uid);
        if (!o) continue;
        const formats::UberObject* us = c.uber.uberObject(*o, c.uberContext);
        o = script.findObject(uid);
        if (!o) continue;
        const bool active = graphActive(*o);

        bool parentMoving = false;
        if (const auto link = script.markers().find(uid); link != script.markers().end()) {
            const physics::ObjectPhysics* own = places.models().objectPhysics(o->name);
            const script::Object* parent = script.findObject(int(link->second.uid));
            if (own && parent) {
                const int parentUid = parent->uid;
                const bool moving = parent->path.has_value() || graphActive(*parent) || parent->graph.has_value() ||
                                    c.uber.uberObject(*parent, c.uberContext) != nullptr;
                if (moving && script.findObject(parentUid)) parentMoving = !own->spotSets.empty();
            }
            o = script.findObject(uid);
            if (!o) continue;
        }

        const auto state = c.uber.states().find(uid);
        const bool intangible = state != c.uber.states().end() && state->second.intangible;
        bool slider = false;
        glm::vec3 a0(0.0f), a1(0.0f);
        glm::mat4 placement = o->placementMatrix();
        if (us) {
            if (intangible) continue;
            const size_t root = rootSection(*us);
            for (size_t j = 0; j < us->sections.size(); ++j) {
                if (j == root) continue;
                if (const physics::ObjectPhysics* m = c.uber.uberModelPhysics(*o, us->sections[j].model, c.uberContext))
                    addPieces(uid, *m, placement, glm::mat4(1.0f), -1, int(j), 0);
                o = script.findObject(uid);
                if (!o) break;
            }
            if (!o) continue;
            const UberState* now = c.uber.findState(uid);
            if (now && root < now->sections.size() && now->sections[root].hidden) continue;
        } else {
            const physics::ObjectPhysics* pa = places.models().objectPhysics(o->name);
            if (pa && pa->dataKind == kGrappleModelKind && countFrames(*pa, kSlideFrame) == 2 &&
                countFrames(*pa, kSliderGuideFrame) == 1) {
                slider = true;
                int seen = 0;
                for (const auto& f : pa->jointFrames) {
                    if (f.kind != kSlideFrame) continue;
                    (seen++ == 0 ? a0 : a1) = frameZ(f.angles);
                }
            }
            const bool eligible = isSwitchOrDoor(*o) || o->path.has_value() || physicalJoint(*o) || o->loose || active ||
                                  parentMoving || slider;
            if (eligible) {
                if (o->kind == script::ObjectKind::Switch &&
                    !(o->instance && o->instance->program && o->instance->program->findStartHandler(o->instance->classId)))
                    continue;
                if (intangible) continue;
            } else {
                // Segment pieces only: objects weapon rays must hit.
                const bool flagged = graphFlagged(*o, kSegmentHitState);
                const bool handler = script.hasInstanceHandler(uid);
                o = script.findObject(uid);
                if (!o || (!flagged && !handler)) continue;
                const physics::ObjectPhysics* pb = places.models().objectPhysics(o->name);
                if (!pb || (!handler && !(pb->dataByte & kWeaponHitModel)) || pb->segments.empty()) continue;
                for (size_t k = 0; k < pb->segments.size(); ++k) {
                    std::shared_ptr<const collision::CollisionMesh> mesh = pb->collisionMesh(int(k));
                    if (!mesh) continue;
                    b.addSegmentPiece({uint32_t(uid), std::move(mesh), o->placementMatrix() * pb->segments[k]}, pb->segments[k]);
                }
                continue;
            }
        }

        // The object's own model, with its hinge.
        const physics::ObjectPhysics* pa = places.models().objectPhysics(o->name);
        if (!pa) continue;
        int joint = -1;
        const bool candidate = !c.portables.slides().contains(uid) && !script.flaggedGraphSet(o->name) &&
                               !receivers.contains(uid) && isSwitchOrDoor(*o) && !o->graph.has_value();
        o = script.findObject(uid);
        if (!o) continue;
        const bool hingeModel = pa->dataKind == kGrappleModelKind
                                    ? !pa->jointFrames.empty() && pa->jointFrames[0].kind != kSlideFrame
                                    : o->kind == script::ObjectKind::Switch && !pa->jointFrames.empty();
        if (candidate && hingeModel) {
            const physics::MassProperties mp = pa->massProperties();
            if (mp.mass > 0.0f) {
                const physics::ObjectPhysics::JointFrame& h = pa->jointFrames[0];
                const glm::vec3 axis = places.hasGrappleRing(uid) ? frameZ(h.angles) : frameX(h.angles);
                const int body = physics.addHingeBody(mp, placement);
                joint = physics.addHingeJoint(body, h.position, axis);
                physics::HingeJointDesc& desc = physics.hingeJoints()[size_t(joint)];
                if (const std::optional<float> lo = c.joints.lowerLimit(uid)) desc.limitMin = *lo;
                if (const std::optional<float> hi = c.joints.upperLimit(uid)) desc.limitMax = *hi;
                if (c.joints.limitsAreOff(uid)) {
                    desc.limitMin = -kPi;
                    desc.limitMax = kPi;
                }
                desc.motorMaxTorque = kHingeTorque;
                if (const auto saved = angles.find(uid); saved != angles.end()) physics.setJointValue(joint, saved->second);
                c.joints.addSceneHinge(uid, joint);
            }
        }
        o = script.findObject(uid);
        if (!o) continue;
        const float v = o->joint ? o->joint->value : 0.0f;
        const glm::mat4 x = slider ? glm::translate(glm::mat4(1.0f), v * a0) : glm::mat4(1.0f);
        addPieces(uid, *pa, placement, x, joint, -1, 0);
        if (slider) {
            b.setSlideAxes(uid, {a0, a1});
            if (const physics::ObjectPhysics* m1 = c.uber.objectModelPhysics(o->name, 1, script.archive()))
                addPieces(uid, *m1, placement, glm::translate(glm::mat4(1.0f), v * a1), -1, -1, 1);
        }
    }

    addBreakableCollision(c);

    b.recordRebuild(int64_t(script.objects().size()),
                    int64_t(std::count_if(script.objects().begin(), script.objects().end(),
                                          [](const script::Object& o) { return o.loose || physicalJoint(o); })),
                    int64_t(script.markers().size()));
    syncSegmentPieces(c);
    c.hazards.rebuildObjectPrimitives(script, b.pieceSources(), c.hazardModels, c.models);
    if (b.objectsRestored()) {
        c.uber.syncUberPosesToObjects(script);
        syncAttachedPieces(c);
    }
}

void syncSegmentPieces(const BodyContext& c) {
    ObjectBodies& b = c.bodies;
    script::Runtime& script = c.script();
    const ObjectPlaces places = c.places();
    for (size_t i = 0; i < b.segmentPieces().size() && i < b.segmentPieceLocals().size(); ++i) {
        const int uid = int(b.segmentPieces()[i].id);
        const script::Object* o = script.findObject(uid);
        if (!o) continue;
        glm::mat4 m = o->placementMatrix();
        if (script.hasInstanceHandler(uid)) {
            if ((o = script.findObject(uid))) m = places.attachedTransform(*o, 0);
        } else if (const auto link = script.markers().find(uid); link != script.markers().end()) {
            const script::Object* p = script.findObject(int(link->second.uid));
            const physics::ObjectPhysics* model = p ? places.models().objectPhysics(p->name) : nullptr;
            const physics::ObjectPhysics::Marker* marker = model ? findMarker(*model, int32_t(link->second.handle)) : nullptr;
            if (p && marker) {
                const int parentUid = p->uid;
                glm::mat4 bone = segmentRest(*model, marker->segment);
                if (const formats::UberObject* uber = c.uber.uberObject(*p, c.uberContext)) {
                    for (size_t s = 0; s < uber->sections.size(); ++s) {
                        if (uber->sections[s].model != 0) continue;
                        const std::vector<glm::mat4> bones = c.uber.uberSectionBones(parentUid, int(s));
                        if (marker->segment >= 0 && size_t(marker->segment) < bones.size()) bone = bones[size_t(marker->segment)];
                        break;
                    }
                }
                if ((p = script.findObject(parentUid)))
                    m = glm::translate(glm::mat4(1.0f), p->offset) * p->placementMatrix() * bone *
                        transform::placementMatrix(marker->position, marker->angles);
            }
        }
        if (i < b.segmentPieces().size()) b.setSegmentPieceTransform(i, m * b.segmentPieceLocals()[i]);
    }
}

void syncAttachedPieces(const BodyContext& c) {
    const ObjectBodies& b = c.bodies;
    script::Runtime& script = c.script();
    const ObjectPlaces places = c.places();
    const physics::Scene& physics = b.scene();
    const auto pick = [](const std::vector<glm::mat4>& list, int32_t segment) {
        return list[segment < 0 ? list.size() - 1 : std::min(size_t(segment), list.size() - 1)];
    };
    // An object's pieces follow one another: its uber records are looked up
    // once for them (nothing here changes those maps).
    std::optional<int> recordsOf;
    UberObjects::UberRecords u;
    for (size_t i = 0; i < b.pieceSources().size() && i < c.collision.pieces.size(); ++i) {
        const PieceSource r = b.pieceSources()[i];
        script::Object* o = script.findObject(r.uid);
        if (!o) continue;
        glm::mat4 x(1.0f);
        if (r.section >= 0) {
            if (recordsOf != r.uid) u = c.uber.uberRecords(r.uid);
            recordsOf = r.uid;
            bool hidden = false;
            x = c.uber.uberSectionTransform(o, r.uid, u, r.section, &hidden, c.uberContext.view())
                    .value_or(glm::mat4(1.0f));
            if (const UberPose* pose = c.uber.keptUberPose(r.uid, u, r.section); pose && !pose->skin.empty())
                x = x * pick(pose->skin, r.segment);
            if (hidden) {
                c.collision.pieces[i].transform = glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.0f,
                                                                                                   -1.0e7f));
                continue;
            }
        } else if (const auto axes = b.pieceAxes().find(r.uid); axes != b.pieceAxes().end()) {
            const float a = o->joint ? o->joint->value : 0.0f;
            const glm::vec3 axis = size_t(r.axis) < axes->second.size() ? axes->second[size_t(r.axis)] : glm::vec3(0.0f);
            x = glm::translate(glm::mat4(1.0f), a * axis);
            if (r.axis == 0) o->motion = x;
        } else if (r.joint >= 0 && size_t(r.joint) < physics.hingeJoints().size()) {
            const physics::HingeJointDesc& h = physics.hingeJoints()[size_t(r.joint)];
            if (h.part >= 0 && size_t(h.part) < physics.hingeBodies().size()) {
                x = glm::inverse(r.base) * physics::partMatrix(physics.hingeBodies()[size_t(h.part)]);
                o->motion = x;
            }
        } else if (const physics::ObjectPhysics* model = places.models().objectPhysics(o->name);
                   (o = script.findObject(r.uid)) && o->kind == script::ObjectKind::Door && model &&
                   model->dataKind == kGrappleModelKind && !o->path && !c.joints.objectJoints().contains(r.uid) &&
                   !model->jointFrames.empty() && model->jointFrames[0].kind == kSlideFrame) {
            float& v = c.joints.poleExtension(r.uid);
            if (!c.joints.limitsAreOff(r.uid)) {
                const float low = kRadToDeg * c.joints.lowerLimit(r.uid).value_or(0.0f);
                const float high = kRadToDeg * c.joints.upperLimit(r.uid).value_or(0.0f);
                v = std::min(high, std::max(low, v));
            }
            x = glm::translate(glm::mat4(1.0f), v * frameZ(model->jointFrames[0].angles));
            o->motion = x;
        } else if (!o) {
            continue;
        } else {
            const int j = c.uber.uberRootJoint(r.uid, c.uberContext.view());
            int k = -1;
            if (const UberObjects::UberRecords root = c.uber.uberRecords(r.uid); root.block) {
                const size_t at = rootSection(*root.block);
                if (at < root.block->sections.size()) k = c.uber.uberSectionBody(root, int(at));
            }
            if (j >= 0 || k >= 0) {
                const UberState& s = c.uber.states().at(r.uid);
                glm::mat4 jm(1.0f);
                if (k >= 0) jm = glm::translate(glm::mat4(1.0f), s.joints3.at(k).offset);
                if (j >= 0) jm = jm * uberJointMatrix(s.joints.at(j));
                x = glm::inverse(r.base) * jm * r.base;
                o->motion = x;
            } else if (const std::optional<glm::mat4> bone = script.objectBoneMatrix(*o, r.segment)) {
                x = *bone;
            }
        }
        c.collision.pieces[i].transform = r.base * x * r.local;
    }

    // Attached objects without segment pieces take their attached transform.
    if (!script.markers().empty()) {
        std::vector<int> children;
        for (const auto& [uid, link] : script.markers()) children.push_back(uid);
        for (const int uid : children) {
            const auto link = script.markers().find(uid);
            if (link == script.markers().end() || !script.findObject(int(link->second.uid))) continue;
            if (std::any_of(b.segmentPieces().begin(), b.segmentPieces().end(),
                            [&](const collision::CollisionPiece& p) { return int(p.id) == uid; }))
                continue;
            script::Object* child = script.findObject(uid);
            if (!child) continue;
            const glm::mat4 rest = glm::translate(glm::mat4(1.0f), child->offset) * child->placementMatrix();
            const glm::mat4 attached = places.attachedTransform(*child, 0);
            if ((child = script.findObject(uid))) child->motion = glm::inverse(rest) * attached;
        }
        for (size_t i = 0; i < b.pieceSources().size() && i < c.collision.pieces.size(); ++i) {
            const PieceSource& r = b.pieceSources()[i];
            if (r.section >= 0 || r.joint >= 0 || !script.markers().contains(r.uid)) continue;
            const script::Object* o = script.findObject(r.uid);
            if (!o) continue;
            if (const std::optional<glm::mat4> bone = script.objectBoneMatrix(*o, r.segment))
                c.collision.pieces[i].transform = r.base * *bone * r.local;
        }
    }
}

void addBreakableCollision(const BodyContext& c) {
    for (const auto& [uid, instance] : c.breakables.instances()) {
        if (c.breakables.states().at(uid).phase == BreakablePhase::Broken) continue;
        for (const BreakablePiece& piece : instance.data->pieces) {
            for (size_t g = 0; g < piece.physics.segments.size(); ++g) {
                std::shared_ptr<collision::CollisionMesh> mesh = piece.physics.collisionMesh(int(g));
                if (!mesh) continue;
                const glm::mat4& rest = piece.physics.segments[g];
                c.collision.pieces.push_back({uint32_t(uid), std::move(mesh), instance.transform * rest});
                c.bodies.addPieceSource({uid, int32_t(g), -1, instance.transform, rest, -1, 0});
            }
        }
    }
}

} // namespace qz::game
