// The player and uber objects: taking hold of an interaction spot, driving
// a joint or pushing a movable section with the stick, the tick's
// follow-up (carrying the player with a joint, following a pushed block,
// the block clips) and a grapple pull on an object's joints.

#include "base/Angles.h"
#include "game/anim/AnimLibrary.h"
#include "game/world/World.h"
#include "game/world/objects/bodies/ObjectTransforms.h"
#include "game/world/objects/uber/UberMath.h"
#include "game/world/tick/TickFrame.h"

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>

namespace qz::game {
namespace {

constexpr float kDriftHorizontal = 63.21113f;
constexpr float kDriftVertical = 15.802782f;
constexpr float kStickDeadZone = 0.5f;
constexpr float kAcross = 0.7071f;      ///< cos 45 degrees
constexpr float kHingeAcross = 0.2588f; ///< cos 75 degrees
constexpr float kMaxForce = 142.22504f;
constexpr float kForcePerMass = 0.7585335f;
constexpr int kMaxAncestors = 7;

glm::vec3 flat(glm::vec3 v) { return {v.x, v.y, 0.0f}; }

bool hasClip(const World& w, const char* clip) { return w.anims() && w.anims()->findClip(clip); }

/// The joint definition of engaged joint `key`; null past the list.
const formats::UberJoint* linkOf(const formats::UberObject& block, int key) {
    return key >= 0 && std::size_t(key) < block.joints.size() ? &block.joints[std::size_t(key)] : nullptr;
}

/// The joint key of a part: the first engaged joint whose definition's
/// child end is the part, else the same for its parents (fixed links, at
/// most seven); -1 when none.
int jointKey(const formats::UberObject* block, const UberState* state, int part) {
    if (!block || !state || block->joints.empty() || part < 0) return -1;
    int at = part;
    for (int depth = 0; depth <= kMaxAncestors && at >= 0; ++depth) {
        for (const auto& [key, joint] : state->joints)
            if (const formats::UberJoint* link = linkOf(*block, key); link && link->bodyB == at) return key;
        int parent = -1;
        for (const formats::UberJoint& link : block->joints)
            if (link.kind == 8 && link.bodyB == at) {
                parent = link.bodyA;
                break;
            }
        at = parent;
    }
    return -1;
}

/// The stick direction: the move code and the requested direction
/// relative to `push`; empty inside the dead zone.
std::optional<std::pair<int, glm::vec3>> stickRequest(const Actions& a, glm::vec3 push) {
    if (std::hypot(a.right, a.forward) <= kStickDeadZone) return std::nullopt;
    const float angle = std::fabs(std::atan2(a.right, a.forward)) * kRadToDeg;
    if (angle < 30.0f) return std::pair{1, push};
    if (angle > 165.0f) return std::pair{-1, -push};
    if (a.right < 0.0f) return std::pair{2, glm::vec3(-push.y, push.x, 0.0f)};
    return std::pair{-2, glm::vec3(push.y, -push.x, 0.0f)};
}

/// The distance of `point` from the line through `pivot` along `axis`, and
/// the turning sense axis . (v x dir).
std::pair<float, float> lever(glm::vec3 point, glm::vec3 pivot, glm::vec3 axis, glm::vec3 dir) {
    const glm::vec3 v = point - pivot;
    const float rho = glm::length(v - axis * glm::dot(axis, v));
    return {rho, glm::dot(axis, glm::cross(v, dir))};
}

void driveJoint(World& w, const Actions& a, UberJointState& j, int key, glm::vec3 r) {
    ObjectInteraction& hold = w.interaction();
    const Interaction& in = hold.held();
    const PlayerState& p = w.player().current;
    if (j.hinge && in.spotDirection != glm::vec3(0.0f)) {
        if (!in.angleRecorded) hold.recordStartAngle(j.amount);
        r = glm::vec3(glm::rotate(glm::mat4(1.0f), j.amount - in.startAngle, j.axis) * glm::vec4(r, 0.0f));
    }
    const glm::vec3 tangent = j.hinge ? flat(glm::cross(j.axis, p.position - j.pivot)) : flat(j.axis);
    const float lw = glm::length(tangent);
    if (lw < 0.001f) {
        hold.setPushDirection(r);
        return;
    }
    const glm::vec3 t = tangent / lw;
    const float m = glm::dot(r, t);
    if (in.aligned < 0)
        hold.decideAlignment(j.hinge ? in.spotDirection != glm::vec3(0.0f) && std::fabs(m) < kHingeAcross
                                     : std::fabs(m) < kAcross);
    hold.setPushDirection(in.aligned ? glm::normalize(flat(r - m * t)) : (m >= 0.0f ? t : -t));

    const std::optional<std::pair<int, glm::vec3>> request = stickRequest(a, hold.pushDirection());
    if (!request && j.hinge) return;
    float q = 0.0f, sign = -1.0f;
    if (request) {
        hold.setMoveCode(request->first);
        const float along = glm::dot(request->second, t);
        q = std::fabs(along);
        sign = along > 0.0f ? 1.0f : -1.0f;
    }
    const float strength = w.script().playerFloat();
    if (j.hinge) {
        if (q <= kAcross) return;
        // A joint's limit is its motor: a motor at speed 0 holds it with its force.
        if (j.motorOn && j.motorSpeed == 0.0f && j.motorForce > 0.0f && j.motorForce >= kMaxForce * strength * lw) return;
        j.push = sign * 120.0f / lw / 30.0f;
        hold.driveJoint(JointDrive{in.uid, key, j.amount});
        return;
    }
    const auto [speed, force] =
        grapplePullRate(std::max(1.0f, j.mass), strength, j.motorOn ? std::max(j.motorForce, 0.0f) : 0.0f);
    if (!(speed > 0.0f)) return;
    if (q > kAcross) {
        j.pushOn = true;
        j.push = speed * sign;
        j.pushForce = force;
    } else {
        if (j.motorOn) return;
        j.pushOn = true;
        j.push = 0.0f;
        j.pushForce = force;
        hold.setMoveCode(0);
    }
    hold.driveJoint(JointDrive{in.uid, key, j.amount});
}

void pushSection(World& w, const Actions& a, int section, glm::vec3 r) {
    ObjectInteraction& hold = w.interaction();
    const Interaction& in = hold.held();
    // A movable section is the three-axis body that carries it.
    UberJoint3State& s = w.uber().editStates().at(in.uid).joints3.at(section);
    const glm::vec3 p = glm::normalize(flat(r));
    hold.setPushDirection(p);
    if (!in.anchored) hold.anchor(w.player().current.position - s.offset);
    float u = 0.0f, v = 0.0f;
    const float length = std::hypot(a.right, a.forward);
    if (length > kStickDeadZone) {
        const float angle = std::atan2(a.right, a.forward);
        const float deg = std::fabs(angle) * kRadToDeg;
        float sn = 0.0f, cs = 1.0f;
        if (deg > 165.0f) {
            sn = -0.0f;
            cs = -1.0f;
        } else if (deg >= 30.0f) {
            const float turned = (deg - 30.0f) * 180.0f / 135.0f / kRadToDeg;
            sn = std::sin(turned);
            cs = std::cos(turned);
        }
        const float m = std::min(1.0f, length);
        v = cs * m;
        u = std::copysign(std::fabs(sn) * m, angle);
    }
    float resistance = 0.0f;
    if (s.motorOn[0] && s.motorSpeed.x == 0.0f) resistance = std::max(s.motorForce.x, 0.0f);
    if (s.motorOn[1] && s.motorSpeed.y == 0.0f && s.motorForce.y > resistance) resistance = s.motorForce.y;
    const float strength = w.script().playerFloat();
    const float h = std::max(1.0f, s.mass);
    const float most = std::min(kMaxForce, kForcePerMass * h) * strength;
    if (resistance >= most) return;
    const float g = 0.125f * h;
    const float k = std::min(2054.3616f * strength / g, 23.704172f * strength);
    if (!(k > 0.0f)) return;
    s.steering = true;
    s.steerGain = 0.027777778f;
    s.steerVelocity = {(p.x * v + p.y * u) * k, (p.y * v - p.x * u) * k};
    s.steerExtra = p.z * v * k;
    s.maxSteer = std::min(kMaxForce, kForcePerMass * g) * strength * h / (h + g) * (most - resistance) / most;
    hold.drivePush(PushTarget{in.uid, section, s.offset});
    if (u == 0.0f || std::fabs(v) >= std::fabs(u))
        hold.setMoveCode(v == 0.0f ? 0 : v > 0.0f ? 1 : -1);
    else
        hold.setMoveCode(u < 0.0f ? 2 : -2);
}

void release(World& w) {
    const Interaction in = w.interaction().held();
    w.uber().triggerUberSection(in.uid, in.part, 21, in.spotKind);
    const script::vm::Value args[2] = {script::vm::Value::makeNumber(-1), script::vm::Value::makeNumber(in.spotKind)};
    w.script().sendEvent(in.uid, "instance", 68, args);
    w.interaction().release();
}

void engage(World& w) {
    const PickupCandidate c = w.pickupCandidate();
    if (!c.spot || c.part < 0 || !std::as_const(w.script()).findObject(c.uid)) return;
    const InteractionSpot& spot = *c.spot;
    if (spot.kind == 8) {
        if (w.uber().triggerUberSection(c.uid, c.part, 20, 8)) w.useObject(c.uid);
        return;
    }
    if (spot.kind != 1) return;
    Interaction in;
    in.uid = c.uid;
    in.part = c.part;
    in.spotKind = 1;
    in.spotValue = spot.value;
    in.hammerSpot = !spot.items.empty();
    if (spot.directionMode == 2)
        if (const std::optional<glm::mat4> m = w.spotMarkerTransform(c.uid, c.part, spot.value)) {
            const glm::vec3 d = glm::mat3(*m) * glm::vec3(std::cos(spot.angle), std::sin(spot.angle), 0.0f);
            if (std::hypot(d.x, d.y) > 0.001f) in.spotDirection = -glm::normalize(flat(d));
        }
    w.interaction().engage(in);
    w.uber().triggerUberSection(c.uid, c.part, 20, 1);
    const script::vm::Value args[2] = {script::vm::Value::makeNumber(spot.value), script::vm::Value::makeNumber(1)};
    w.script().sendEvent(c.uid, "instance", 67, args);
}

} // namespace

void World::updateInteraction(const Actions& actions) {
    interaction_.setMoveCode(0);
    const Interaction& interaction = interaction_.held();
    const PlayerState& p = player_.current;
    bool drifted = false;
    if (interaction.anchored)
        if (const glm::vec3* root = uber_.uberRootOffset(interaction.uid)) {
            const glm::vec3 d = p.position - (*root + interaction.anchorOffset);
            drifted = std::hypot(d.x, d.y) > kDriftHorizontal || std::fabs(d.z) > kDriftVertical;
        }
    const bool holdable = p.state == player_state::kBlock || canStartInteraction(p.state, p.waterIndex);
    if (interaction.uid != 0 && !(actions.interact && portables_.held() == 0 && !drifted && holdable)) release(*this);
    if (interaction.uid == 0 && actions.interact && !controls_.interactWasDown() && portables_.held() == 0 &&
        script_.usedUid() == 0 && canStartInteraction(p.state, p.waterIndex))
        engage(*this);
    if (interaction.uid == 0) return;

    const int held = interaction.uid;
    UberState* state = uber_.editState(held);
    const auto data = uber_.blocks().find(held);
    const formats::UberObject* block = data == uber_.blocks().end() || !data->second ? nullptr : &*data->second;
    const int key = jointKey(block, state, interaction.part);
    const glm::vec3 r = interaction.spotDirection != glm::vec3(0.0f)
                            ? interaction.spotDirection
                            : glm::vec3(std::cos(p.yaw), std::sin(p.yaw), 0.0f);
    const int section = uber_.uberSectionForPart(held, interaction.part);
    if (section >= 0)
        pushSection(*this, actions, section, r);
    else if (key < 0)
        interaction_.setPushDirection(r);
    else
        driveJoint(*this, actions, state->joints.at(key), key, r);
}

bool World::grapplePullOnObject(bool pulling) {
    const PlayerState& p = player_.current;
    const int g = p.grappleTarget;
    if (!pulling || p.state != player_state::kGrapplePull || g == 0) return false;
    const glm::vec3 towards = p.position + glm::vec3(0, 0, 400) - p.grappleAnchor;
    if (glm::length(towards) < 1.0f) return false;
    const glm::vec3 dir = glm::normalize(towards);
    const script::Object* object = std::as_const(script_).findObject(g);
    if (!object || object->name.find("_grapple") != std::string::npos) return false;

    if (objectPlaces().hasGrappleRing(g)) {
        const std::optional<RingHinge> ring = bodies_.grappleRingHinge(g);
        if (!ring) return false;
        const auto [rho, sense] = lever(p.grappleAnchor, ring->pivot, ring->axis, dir);
        if (!(rho >= 1.0f) || std::fabs(sense) < 0.5f * rho) return false;
        joints_.requestHingeDrive(g, TouchRequest{sense > 0.0f ? ring->high : ring->low, std::min(240.0f / rho, 2.0f)});
        return true;
    }

    const auto data = uber_.blocks().find(g);
    const auto found = uber_.editStates().find(g);
    if (data == uber_.blocks().end() || !data->second || data->second->joints.empty() ||
        found == uber_.editStates().end())
        return false;
    const formats::UberObject& block = *data->second;
    UberState& state = found->second;
    const int part = grappleTargetPart(g);
    int pulled = -1;
    for (std::size_t index = 0; index < state.sections.size(); ++index)
        if (!state.sections[index].hidden && uber_.uberSectionParent(g, int(index)) == part) {
            pulled = int(index);
            break;
        }
    if (pulled < 0) return false;
    std::set<int> connected{pulled};
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& [key, joint] : state.joints)
            if (const formats::UberJoint* link = linkOf(block, key)) {
                const bool hasParent = connected.contains(link->bodyA), hasChild = connected.contains(link->bodyB);
                if (hasParent != hasChild) grew = connected.insert(hasParent ? link->bodyB : link->bodyA).second || grew;
            }
    }
    std::vector<int> driven;
    for (const auto& [key, joint] : state.joints)
        if (const formats::UberJoint* link = linkOf(block, key); link && connected.contains(link->bodyB))
            driven.push_back(key);
    for (const int key : driven) {
        UberJointState& j = state.joints.at(key);
        if (j.hinge) {
            const auto [rho, sense] = lever(p.grappleAnchor, j.pivot, j.axis, dir);
            if (rho >= 1.0f && std::fabs(sense) >= 0.5f * rho)
                j.push = std::min(240.0f / rho, 2.0f) * (sense > 0.0f ? 1.0f : -1.0f) / 30.0f;
        } else if (const float along = glm::dot(j.axis, dir); std::fabs(along) >= 0.5f) {
            j.push = along > 0.0f ? 8.0f : -8.0f;
        }
    }
    return !driven.empty();
}

void World::useObject(int uid) {
    const script::Object* o = std::as_const(script_).findObject(uid);
    if (!o) return;
    const PlayerState& p = player_.current;
    const std::string clip = "use:" + std::to_string(o->useAnimation);
    if (o->useAnimation == 0 || !anims_ || !anims_->findClip(clip)) {
        player_.startUseClip("use:2441", glm::vec2(p.position), p.position.z, p.yaw);
        return;
    }
    const float a = o->angles.z;
    const glm::vec2 d = glm::vec2(p.position) - glm::vec2(o->position);
    const glm::vec2 x(std::cos(a), std::sin(a)), y(-std::sin(a), std::cos(a));
    const float lx = glm::dot(d, x), ly = glm::dot(d, y);
    const bool sideY = std::fabs(lx) <= std::fabs(ly);
    glm::vec2 m = sideY ? y : x;
    if ((sideY ? ly : lx) < 0.0f) m = -m;
    const float r = o->useDistance > 20.0f && o->useDistance < 500.0f ? o->useDistance : 135.0f;
    player_.startUseClip(clip, glm::vec2(o->position) + r * m, p.position.z, std::atan2(-m.y, -m.x));
}

std::optional<glm::mat4> World::spotMarkerTransform(int uid, int part, int marker) {
    const script::Object* object = std::as_const(script_).findObject(uid);
    if (!object) return std::nullopt;
    const physics::ObjectPhysics* model = uber_.uberSectionPhysics(*object, part, uberContext());
    if (!model) return std::nullopt;
    object = std::as_const(script_).findObject(uid);
    if (!object) return std::nullopt;
    const std::optional<glm::mat4> section = objectPlaces().objectSectionTransform(*object, part);
    if (!section) return std::nullopt;
    return modelMarkerTransform(*model, *section, marker, nullptr);
}

int World::grappleTargetPart(int uid) const {
    int part = -1;
    for (const LoadedUnit& unit : units_.loaded())
        for (const UnitData::GrapplePoint& point : unit.grapplePoints)
            if (point.uid == uid) part = point.model;
    return part;
}

namespace tick {

void interactionFollowUp(World& w, const TickFrame& f) {
    PlayerState& p = w.player().current;
    const ObjectInteraction& hold = w.interaction();
    glm::vec3 carry(0.0f);
    if (hold.jointDrive().uid != 0)
        if (const UberJointState* j = w.uber().findUberJoint(hold.jointDrive().uid, hold.jointDrive().joint)) {
            const float delta = j->amount - hold.jointDrive().startValue;
            if (j->hinge) {
                const glm::vec3 turned =
                    j->pivot + glm::vec3(glm::rotate(glm::mat4(1.0f), delta, j->axis) * glm::vec4(p.position - j->pivot, 0.0f));
                carry = flat(turned - p.position);
            } else {
                carry = j->axis * delta;
            }
        }
    bool sectionMoved = false;
    if (hold.pushTarget().uid != 0)
        if (const auto uber = w.uber().editStates().find(hold.pushTarget().uid); uber != w.uber().editStates().end())
            if (const auto s = uber->second.joints3.find(hold.pushTarget().section); s != uber->second.joints3.end()) {
                const glm::vec3 d = flat(s->second.offset - hold.pushTarget().position);
                if (d != glm::vec3(0.0f) && p.state == player_state::kBlock) {
                    const glm::vec3 before = p.position;
                    w.player().moveGrounded(glm::vec2(d), f.dt);
                    const float length = glm::length(d);
                    const float followed = glm::dot(flat(p.position - before), d) / length;
                    if (followed < 0.75f * length) {
                        s->second.offset -= (1.0f - std::max(followed, 0.0f) / length) * d;
                        s->second.velocity.x = 0.0f;
                        s->second.velocity.y = 0.0f;
                    }
                    sectionMoved = true;
                }
            }
    const bool carried = carry != glm::vec3(0.0f);
    if (carried) p.position += carry;
    if (f.isRiding) return;

    const int code = carried || sectionMoved ? hold.moveCode() : 0;
    const bool hammer = hasClip(w, "thor_engage") && hasClip(w, "thor_idle") &&
                        (!hold.held().anchored || hold.held().hammerSpot);
    const char* grab = hammer ? "thor_engage" : "obj_block_grab";
    const glm::vec3 push = hold.pushDirection();
    if (p.state != player_state::kBlock) {
        if (push != glm::vec3(0.0f) && p.waterIndex < 0 && canStartInteraction(p.state, p.waterIndex) &&
            hasClip(w, grab)) {
            p.state = player_state::kBlock;
            p.velocity = glm::vec3(0.0f);
            p.yaw = std::atan2(push.y, push.x);
            p.clip.clear();
            w.player().playClip(grab, false, false, 1.0f);
        }
        return;
    }
    if (push == glm::vec3(0.0f)) {
        const bool hammerClip = p.clip.starts_with("thor_");
        p.state = player_state::kUse;
        p.clip.clear();
        w.player().playClip(hammerClip && hasClip(w, "thor_disengage") ? "thor_disengage" : "obj_block_release", false,
                          false, 1.0f);
        return;
    }
    p.yaw = std::atan2(push.y, push.x);
    if (p.clip == grab && !w.player().clipDone()) return;
    const char* clip = nullptr;
    if (hammer) {
        clip = code == 1 ? "thor_forward" : code == -1 ? "thor_backward" : code == 2 ? "thor_left"
               : code == -2 ? "thor_right" : "thor_idle";
    } else if (code == 1) {
        clip = "obj_block_front";
    } else if (code == -1) {
        clip = "obj_block_back";
    } else if (code == 0) {
        clip = "obj_block_idle";
    } else {
        clip = code == 2 ? "obj_block_left" : "obj_block_right";
        if (!hasClip(w, clip)) clip = "obj_block_front";
    }
    w.player().playClip(clip, true, false, 1.0f);
}

} // namespace tick
} // namespace qz::game
