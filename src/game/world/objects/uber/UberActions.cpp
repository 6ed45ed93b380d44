// The entry actions of uber section states (model and clip switches, joints
// engaged, released and tuned, blasts, joint watches, intangibility, the
// grapple switch, hiding, spot lists, commands), and the joint states they
// engage.

#include "base/Angles.h"
#include "formats/ObjectBase.h"
#include "game/world/objects/bodies/ObjectTransforms.h"
#include "game/world/objects/uber/UberObjects.h"
#include "game/world/unit/ObjectFile.h"
#include "vrx/FormatError.h"

#include <glm/ext/matrix_transform.hpp>
#include <glm/geometric.hpp>

#include <algorithm>

namespace qz::game {
namespace {

constexpr uint8_t kHinge = 0;
constexpr uint8_t kSlider = 2;
constexpr uint8_t kThreeAxis = 7;
constexpr uint8_t kFixedLink = 8;
constexpr uint8_t kLink = 11;
constexpr int16_t kBlastMarker = 10101;

/// Rx(a.x) * Ry(a.y) * Rz(a.z).
glm::mat3 anglesMatrix(glm::vec3 a) {
    const glm::mat4 r = glm::rotate(glm::rotate(glm::rotate(glm::mat4(1.0f), a.x, {1, 0, 0}), a.y, {0, 1, 0}), a.z, {0, 0, 1});
    return glm::mat3(r);
}

const formats::UberJoint* jointDefinition(const formats::UberObject& block, int k) {
    return k >= 0 && size_t(k) < block.joints.size() ? &block.joints[size_t(k)] : nullptr;
}

/// The blast definition of an exploding object's file: six values of the
/// record the ObjectBase's pointer at 200 leads to; empty without one.
std::optional<BlastDefinition> readBlast(const vrx::Drm& drm) {
    const std::optional<unsigned> base = formats::objectBaseSection(drm);
    if (!base) return std::nullopt;
    const vrx::Drm::Section& dtp = drm.sections[*base];
    const std::optional<uint32_t> at = dtp.localPointer(200);
    if (!at || dtp.data.size < size_t(*at) + 132) return std::nullopt;
    const auto i16 = [&](uint32_t o) { return int16_t(dtp.data.readU16(*at + o)); };
    const auto u16 = [&](uint32_t o) { return dtp.data.readU16(*at + o); };
    if (i16(112) != kBlastMarker || i16(116) < 1 || i16(124) < 1) return std::nullopt;
    return BlastDefinition{float(i16(116)), float(u16(118)), float(i16(124)),
                           float(i16(126)), float(i16(128)), float(u16(130))};
}

} // namespace

std::optional<UberJointState> UberObjects::uberJointState(int uid, int k, const UberContext& c) {
    const auto data = uberData_.find(uid);
    const script::Object* object = c.script.findObject(uid);
    if (data == uberData_.end() || !data->second || !object) return std::nullopt;
    const formats::UberJoint* def = jointDefinition(*data->second, k);
    const auto drm = uberDrms_.find(object->name);
    if (!def || drm == uberDrms_.end() || !drm->second || (def->kind != kHinge && def->kind != kSlider) || def->bodyB < 0)
        return std::nullopt;
    if (size_t(def->bodyB) >= data->second->sections.size()) return std::nullopt;
    const physics::ObjectPhysics* mh = uberModelPhysics(*object, def->byte12, c);
    const physics::ObjectPhysics* mb = uberModelPhysics(*object, data->second->sections[size_t(def->bodyB)].model, c);
    if (!mh || !mb || def->byte13 >= mh->jointFrames.size()) return std::nullopt;

    const physics::ObjectPhysics::JointFrame& h = mh->jointFrames[def->byte13];
    const glm::vec3 a = anglesMatrix(h.angles) * glm::vec3(0.0f, 0.0f, 1.0f);
    const physics::MassProperties mass = mb->massProperties();
    const glm::vec3 d = mass.centreOfMass - h.position;
    const glm::mat4 p = object->placementMatrix();
    const glm::mat3 p3(p);
    const float s = def->kind == kHinge ? kDegToRad : 1.0f;
    UberJointState j;
    j.hinge = def->kind == kHinge;
    j.mass = mass.mass;
    j.inertia = glm::dot(a, mass.inertia * a) + mass.mass * (glm::dot(d, d) - glm::dot(d, a) * glm::dot(d, a));
    j.axis = glm::normalize(p3 * a);
    j.lever = p3 * d;
    j.pivot = glm::vec3(p * glm::vec4(h.position, 1.0f));
    j.lower = def->values[0] * s;
    j.upper = def->values[1] * s;
    j.limited = (def->byte60 & 1) != 0;
    j.motorSpeed = def->values[2] * s / 30.0f;
    j.motorForce = def->values[3];
    j.motorOn = (def->byte60 & 2) != 0;
    return j;
}

std::optional<UberJoint3State> UberObjects::uberJoint3State(int uid, int k, const UberContext& c) {
    const auto data = uberData_.find(uid);
    const script::Object* object = c.script.findObject(uid);
    if (data == uberData_.end() || !data->second || !object) return std::nullopt;
    const formats::UberObject& block = *data->second;
    const formats::UberJoint* def = jointDefinition(block, k);
    if (!def || def->kind != kThreeAxis || def->bodyB < 0 || def->bodyA >= 0) return std::nullopt;

    std::vector<int> carried{def->bodyB};
    for (const formats::UberJoint& j : block.joints)
        if ((j.kind == kHinge || j.kind == kFixedLink) && j.bodyA == def->bodyB && j.bodyB >= 0) carried.push_back(j.bodyB);
    float mass = 0.0f;
    const physics::ObjectPhysics* body = nullptr;
    const physics::ObjectPhysics* first = nullptr;
    for (const int section : carried) {
        const physics::ObjectPhysics* m = uberSectionPhysics(*object, section, c);
        if (!m) continue;
        mass += m->massProperties().mass;
        if (!first) first = m;
        if (!body && std::any_of(m->primitives.begin(), m->primitives.end(),
                                 [](const physics::ObjectPhysics::Primitive& p) { return (p.attributes[1] & 1) != 0; }))
            body = m;
    }
    if (!first) return std::nullopt;
    UberJoint3State j;
    j.mass = mass;
    j.model = body ? body : first;
    j.placement = object->placementMatrix();
    j.lower = def->ranges[0];
    j.upper = def->ranges[1];
    j.limited = {(def->byte92 & 1) != 0, (def->byte92 & 2) != 0, (def->byte92 & 4) != 0};
    j.motorSpeed = def->ranges[2] / 30.0f;
    j.motorForce = def->ranges[3];
    j.motorOn = {(def->byte92 & 8) != 0, (def->byte92 & 16) != 0, (def->byte92 & 32) != 0};
    j.extra = def->pair24[0];
    return j;
}

namespace {

/// Engages joint `k` (action 9).
void engage(UberObjects& w, int uid, UberState& s, const formats::UberObject& block, int k, const UberContext& c) {
    if (k < 0 || s.joints.contains(k) || s.links.contains(k) || s.joints3.contains(k)) return;
    const formats::UberJoint* def = jointDefinition(block, k);
    if (!def) return; // an index past the joint list engages nothing
    if (def->kind == kLink) {
        if (s.joints.contains(def->first) && s.joints.contains(def->second)) s.links.insert(k);
        return;
    }
    if (def->kind == kThreeAxis) {
        std::optional<UberJoint3State> j = w.uberJoint3State(uid, k, c);
        if (!j) return;
        w.editState(uid)->joints3[k] = *j;
    } else {
        std::optional<UberJointState> j = w.uberJointState(uid, k, c);
        if (!j) return;
        w.editState(uid)->joints[k] = *j;
    }
    UberState& now = *w.editState(uid);
    if (def->bodyB >= 0 && size_t(def->bodyB) < now.sections.size()) {
        now.sections[size_t(def->bodyB)].jointed = true;
        now.sections[size_t(def->bodyB)].detached = false;
    }
}

/// Releases joint `k` (action 10); a released hinge or slider leaves its
/// section detached where it was.
void release(UberObjects& w, int uid, const formats::UberObject& block, int k, const UberContext& c) {
    UberState& s = *w.editState(uid);
    int section = -1;
    std::optional<glm::mat4> local;
    glm::vec3 velocity(0.0f);
    if (const auto j = s.joints.find(k); j != s.joints.end() && k >= 0) {
        const formats::UberJoint* def = jointDefinition(block, k);
        section = def ? def->bodyB : -1;
        if (section >= 0) {
            local = w.uberSectionTransform(uid, section, nullptr, c.view());
            if (!j->second.hinge) velocity = j->second.axis * (30.0f * j->second.velocity);
        }
    }
    UberState& again = *w.editState(uid);
    again.joints.erase(k);
    again.links.erase(k);
    again.joints3.erase(k);
    if (local) w.detachUberSection(uid, section, *local, velocity, c);
}

/// Limits (action 12) or motor (action 13) of joint `k` from range record `r`.
void tune(UberState& s, const formats::UberObject& block, int k, int r, bool motor) {
    if (r < 0 || size_t(r) >= block.parameters.size()) return; // a range past the list tunes nothing
    const formats::UberParameter& range = block.parameters[size_t(r)];
    if (const auto j3 = s.joints3.find(k); j3 != s.joints3.end() && range.kind == kThreeAxis) {
        const auto& v = range.values;
        const glm::vec3 first(v[0], v[2], v[4]), second(v[1], v[3], v[5]);
        const std::array<bool, 3> flags{(range.byte28 & 1) != 0, (range.byte28 & 2) != 0, (range.byte28 & 4) != 0};
        if (motor) {
            j3->second.motorSpeed = first / 30.0f;
            j3->second.motorForce = second;
            j3->second.motorOn = flags;
        } else {
            j3->second.lower = first;
            j3->second.upper = second;
            j3->second.limited = flags;
        }
        return;
    }
    const auto j = s.joints.find(k);
    if (j == s.joints.end()) return;
    const float scale = j->second.hinge ? kDegToRad : 1.0f;
    if (motor) {
        j->second.motorSpeed = range.a * scale / 30.0f;
        j->second.motorForce = range.b;
        j->second.motorOn = range.set;
    } else {
        j->second.lower = range.a * scale;
        j->second.upper = range.b * scale;
        j->second.limited = range.set;
    }
}

} // namespace

void UberObjects::runUberAction(int uid, int section, const formats::UberStateEntry& action, const UberContext& c) {
    uberStates_[uid];
    const std::optional<formats::UberObject>& data = uberData_.at(uid);
    if (!data) return;
    const formats::UberObject& block = *data;
    const int a = action.joint, b = action.parameter;
    const auto sectionState = [&]() -> UberSectionState& { return uberStates_[uid].sections.at(size_t(section)); };
    switch (action.kind) {
    case 1: sectionState().modelOverride = int(action.value & 0xFF); break;
    case 2: startUberSectionClip(uid, section, int(action.value & 0xFFFF), action.value >> 16, false); break;
    case 3: startUberSectionClip(uid, section, int(action.value & 0xFFFF), action.value >> 16, true); break;
    case 5:
        uberStates_[uid].intangible = true;
        c.host.rebuildBodies();
        break;
    case 9: engage(*this, uid, uberStates_[uid], block, a, c); break;
    case 10: release(*this, uid, block, a, c); break;
    case 11: runUberCommand(uid, int(action.value), c); break;
    case 12: tune(uberStates_[uid], block, a, b, false); break;
    case 13: tune(uberStates_[uid], block, a, b, true); break;
    case 19: queueUberBlast(uid, section, action.idValue, c); break;
    case 20: {
        UberState& s = uberStates_[uid];
        const int kind = int(action.value);
        if (a < 0 || b < 0) break;
        const bool known = std::any_of(s.jointWatches.begin(), s.jointWatches.end(), [&](const UberJointWatch& w) {
            return w.section == section && w.joint == a && w.range == b && w.kind == kind;
        });
        if (!known) s.jointWatches.push_back({section, a, b, kind, true});
        break;
    }
    case 21: {
        UberState& s = uberStates_[uid];
        const int kind = int(action.value);
        std::erase_if(s.jointWatches, [&](const UberJointWatch& w) {
            return w.section == section && w.joint == a && w.range == b && w.kind == kind;
        });
        break;
    }
    case 25: uberStates_[uid].grappleOff = false; break;
    case 26: uberStates_[uid].grappleOff = true; break;
    case 28:
        sectionState().hidden = true;
        c.host.rebuildBodies();
        break;
    case 29: {
        UberSectionState& state = sectionState();
        const bool changed = state.slotList != action.offset;
        state.slotList = action.offset;
        if (changed) c.host.spotListChanged(uid, section);
        break;
    }
    default: break;
    }
}

void UberObjects::queueUberBlast(int uid, int section, int point, const UberContext& c) {
    if (point < 0) return;
    c.host.spendBlastPoint(int((uint32_t(point) << 24) | uint32_t(uid) | 0x20000000u));
    const script::Object* object = c.script.findObject(uid);
    const std::optional<formats::UberObject>& data = uberData_.at(uid);
    if (!object || !data || size_t(point) >= data->idValues.size()) return;
    const formats::UberIdValue& blast = data->idValues[size_t(point)];

    glm::mat4 m =
        object->placementMatrix() * uberSectionTransform(uid, section, nullptr, c.view()).value_or(glm::mat4(1.0f));
    m[3] += glm::vec4(object->offset, 0.0f);
    glm::vec3 at(m[3]);
    if (blast.value >= 0)
        if (const physics::ObjectPhysics* model = uberSectionPhysics(*object, section, c))
            if (const physics::ObjectPhysics::Marker* marker = findMarker(*model, int32_t(uint16_t(blast.value))))
                at = glm::vec3(m * segmentRest(*model, marker->segment) * glm::vec4(marker->position, 1.0f));

    const auto name = c.script.objectNames().find(blast.id);
    if (name == c.script.objectNames().end()) return;
    auto cached = blastInfos_.find(name->second);
    if (cached == blastInfos_.end()) {
        std::optional<BlastDefinition> info;
        try {
            if (const vrx::BigfileSet* archive = c.script.archive())
                if (const std::shared_ptr<const vrx::Drm> drm = readObjectFile(*archive, name->second)) info = readBlast(*drm);
        } catch (const vrx::FormatError& e) {
            c.host.warn(name->second + ": " + e.what());
        }
        cached = blastInfos_.emplace(name->second, info).first;
    }
    if (!cached->second) return;
    PendingBlast queued;
    queued.blast = *cached->second;
    queued.countdown = 1;
    queued.cause = int(~(uint32_t(uid) * 64u + uint32_t(section)));
    queued.at = at;
    c.host.queueBlast(queued);
}

} // namespace qz::game
