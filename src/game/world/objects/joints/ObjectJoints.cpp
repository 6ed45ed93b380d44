// The script objects' own joints (value, limits, body matrix and range
// watches), their physical joint states for the physics step, and the joint
// sound list game sound reads every tick.

#include "game/world/objects/joints/ObjectJoints.h"

#include "base/Angles.h"

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>

namespace qz::game {
namespace {

constexpr float kNoLimit = 1.0e30f;
constexpr float kTicksPerUnit = 30.0f;  ///< joint speeds count per 1/30 s
constexpr uint16_t kSlideMarker = 2;
constexpr float kIdleQuiet = 0.5f;      ///< seconds a still joint keeps sounding
constexpr float kObjectJointMass = 50.0f;
constexpr float kObjectJointSpeed = 4.0f;
constexpr float kObjectJointForce = 5.72443f;

/// The slide marker of a model: its only marker of kind 2; null when it has
/// none or several.
const physics::ObjectPhysics::Marker* slideMarker(const physics::ObjectPhysics* model) {
    if (!model) return nullptr;
    const physics::ObjectPhysics::Marker* found = nullptr;
    for (const physics::ObjectPhysics::Marker& m : model->markers) {
        if (m.extra != kSlideMarker) continue;
        if (found) return nullptr;
        found = &m;
    }
    return found;
}

/// Which script objects move by a scene hinge: uid -> joint index, the
/// first piece source of a uid wins.
std::map<int, int> physicalJoints(const std::vector<PieceSource>& sources) {
    std::map<int, int> out;
    for (const PieceSource& s : sources)
        if (s.joint >= 0) out.try_emplace(s.uid, s.joint);
    return out;
}

/// The end-stop test: arms the stop once the value left both stop zones,
/// and reports the first tick of a valid state that finds it at one.
void stopLogic(JointSoundState& s, float lo, float hi, float x, float t, JointSound& record) {
    record.impact = false;
    record.impactSpeed = 0.0f;
    if (lo + t < x && x < hi - t) {
        s.endStop = 0;
        return;
    }
    if (s.endStop != 0) return;
    s.endStop = x >= hi - t ? 2 : 1;
    if (s.valid) {
        record.impact = true;
        record.impactSpeed = s.speed;
    }
}

/// The idle bookkeeping after the stop test; false when the joint has been
/// still for half a second (no record).
bool stillSounding(JointSoundState& s, bool moving, float dt) {
    if (moving) {
        s.idleTime = 0.0f;
        return true;
    }
    s.idleTime += dt;
    return s.idleTime < kIdleQuiet;
}

} // namespace

std::optional<float> ObjectJoints::lowerLimit(int uid) const {
    const auto lo = hingeLower_.find(uid);
    return lo == hingeLower_.end() ? std::nullopt : std::optional<float>(lo->second);
}

std::optional<float> ObjectJoints::upperLimit(int uid) const {
    const auto hi = hingeUpper_.find(uid);
    return hi == hingeUpper_.end() ? std::nullopt : std::optional<float>(hi->second);
}

const TouchRequest* ObjectJoints::hingeDrive(int uid) const {
    const auto drive = grappleHingeDrives_.find(uid);
    return drive == grappleHingeDrives_.end() ? nullptr : &drive->second;
}

std::optional<float> ObjectJoints::savedJointAngle(int uid) const {
    const auto saved = savedJointAngles_.find(uid);
    return saved == savedJointAngles_.end() ? std::nullopt : std::optional<float>(saved->second);
}

void ObjectJoints::switchLimits(int uid, bool on) {
    if (on)
        limitsOff_.erase(uid);
    else
        limitsOff_.insert(uid);
}

std::pair<float, float> ObjectJoints::jointLimits(const script::Object& object, ObjectPhysicsSource& models) const {
    std::pair<float, float> limits{-kNoLimit, kNoLimit};
    if (const physics::ObjectPhysics* p = models.objectPhysics(object.name); p && p->range)
        limits = {p->range->x, p->range->y};
    if (const auto lo = hingeLower_.find(object.uid); lo != hingeLower_.end()) limits.first = kRadToDeg * lo->second;
    if (const auto hi = hingeUpper_.find(object.uid); hi != hingeUpper_.end()) limits.second = kRadToDeg * hi->second;
    if (limitsOff_.contains(object.uid)) limits = {-kNoLimit, kNoLimit};
    return limits;
}

void ObjectJoints::syncObjectJoints(const script::Runtime& script, const JointView& view, ObjectPhysicsSource& models,
                                    std::vector<std::vector<collision::CollisionPiece>>& pieceSets) {
    std::map<int, UberJointState> next;
    for (const script::Object& o : script.objects()) {
        if (!o.joint || o.joint->active == 0 || o.joint->limits.empty()) continue;
        std::vector<collision::CollisionPiece> pieces;
        for (size_t i = 0; i < view.pieceSources.size() && i < view.collision.pieces.size(); ++i) {
            const PieceSource& s = view.pieceSources[i];
            if (s.uid == o.uid) pieces.push_back({uint32_t(o.uid), view.collision.pieces[i].mesh, s.base * s.local});
        }
        if (pieces.empty()) continue;
        const physics::ObjectPhysics* model = models.objectPhysics(o.name);
        physics::MassProperties mp{};
        mp.mass = 0.0f;
        if (model) mp = model->massProperties();
        const float mass = mp.mass > 0.0f ? mp.mass : kObjectJointMass;
        const glm::mat4 p = o.placementMatrix();
        UberJointState j;
        j.hinge = false;
        j.axis = glm::normalize(glm::vec3(p[2]));
        j.pivot = glm::vec3(p[3]);
        j.lever = glm::mat3(p) * (model ? mp.centreOfMass : glm::vec3(0.0f));
        float lower = 0.0f;
        for (const script::JointState::Limit& l : o.joint->limits) lower = std::min(lower, l.min);
        j.lower = lower;
        j.upper = 0.0f;
        j.motorSpeed = kObjectJointSpeed;
        j.motorForce = (mass + 20.0f) * kObjectJointForce * 0.5f;
        // The model's joint data counts only with both its flags 0 and 3 set.
        if (model && model->dataFlag3 && model->dataFlag0 && model->range && model->range->y > model->range->x) {
            j.lower = model->range->x;
            j.upper = model->range->y;
            j.motorSpeed = model->rangeParams[0] / 30.0f;
            j.motorForce = model->rangeParams[1];
        }
        if (const auto old = objectJoints_.find(o.uid); old != objectJoints_.end()) {
            j.amount = old->second.amount;
            j.velocity = old->second.velocity;
        } else {
            j.amount = o.joint->value;
        }
        j.mass = mass;
        j.limited = true;
        j.motorOn = true;
        next[o.uid] = j;
        pieceSets.push_back(std::move(pieces));
    }
    objectJoints_ = std::move(next);
}

void ObjectJoints::tickObjectJoints(float dt, script::Runtime& script, const JointView& view, ObjectPhysicsSource& models) {
    struct Record {
        int uid;
        float value;
        std::optional<glm::mat4> matrix;
    };
    const std::map<int, int> jointOf = physicalJoints(view.pieceSources);
    std::vector<Record> records;
    for (size_t k = 0; k < script.objects().size(); ++k) {
        const script::Object& o = script.objects()[k];
        if (!o.joint) continue;
        const int uid = o.uid;
        const float current = o.joint->value;
        float v = current;
        if (const auto physical = objectJoints_.find(uid); physical != objectJoints_.end()) {
            v = std::max(physical->second.amount, physical->second.lower);
            if (v > 0.0f) v = 0.0f;
            records.push_back({uid, v, glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.0f, v))});
            continue;
        }
        if (const auto j = jointOf.find(uid); j != jointOf.end()) {
            v = kRadToDeg * view.physics.jointValue(j->second);
        } else if (o.joint->second != 0.0f) {
            const float speed = o.joint->second;
            const std::string name = o.name;
            const auto [lo, hi] = jointLimits(o, models);
            const physics::ObjectPhysics::Marker* slide = slideMarker(models.objectPhysics(name));
            const script::Object& again = script.objects()[k];
            v = again.joint->value + kTicksPerUnit * speed * dt;
            const float top = std::max(lo, hi);
            if (!(v >= lo)) v = lo;
            else if (v > top) v = top;
            if (slide) {
                const glm::vec3 a = slide->angles;
                const glm::mat4 r = glm::rotate(glm::mat4(1.0f), a.x, glm::vec3(1, 0, 0)) *
                                    glm::rotate(glm::mat4(1.0f), a.y, glm::vec3(0, 1, 0)) *
                                    glm::rotate(glm::mat4(1.0f), a.z, glm::vec3(0, 0, 1));
                records.push_back({uid, v, glm::translate(glm::mat4(1.0f), glm::vec3(r[2]) * v)});
                continue;
            }
        }
        const script::Object& now = script.objects()[k];
        bool unchanged = v == now.joint->value;
        for (const script::JointState::Limit& l : now.joint->limits)
            unchanged = unchanged && l.inside == (l.min <= v && v <= l.max);
        if (!unchanged) records.push_back({uid, v, std::nullopt});
    }
    for (const Record& r : records) {
        if (r.matrix)
            if (script::Object* o = script.findObject(r.uid)) o->motion = *r.matrix;
        script.updateRangeWatches(r.uid, r.value);
    }
}

void ObjectJoints::updateJointSounds(float dt, const script::Runtime& script, const JointView& view,
                                     ObjectPhysicsSource& models) {
    jointSoundEvents_.clear();
    std::set<std::pair<int32_t, int32_t>> seen;
    for (const auto& [uid, state] : view.uber.states()) {
        const auto data = view.uber.blocks().find(uid);
        const script::Object* o = script.findObject(uid);
        if (data == view.uber.blocks().end() || !data->second || !o) continue;
        for (const auto& [j, joint] : state.joints) {
            if (j < 0 || size_t(j) >= data->second->joints.size()) continue;
            const formats::UberJoint& def = data->second->joints[size_t(j)];
            if (!def.soundFlag()) continue;
            const float a = joint.amount;
            float f = kTicksPerUnit * joint.velocity;
            float threshold = 0.5f;
            glm::vec3 position = joint.pivot;
            if (joint.hinge) {
                f *= kRadToDeg;
                threshold = 0.0044f;
            } else {
                const float g = def.soundMode() == 1 ? a : def.soundMode() == 2 ? a / 2.0f : 0.0f;
                position = joint.pivot + joint.axis * g;
            }
            JointSoundState& s = jointSoundStates_[{uid, j}];
            seen.insert({uid, j});
            JointSound record{uid, j, o->name, def.sounds(), position};
            if (joint.limited) stopLogic(s, joint.lower, joint.upper, a, threshold, record);
            const bool sounding = stillSounding(s, std::fabs(f) > 1.0f, dt);
            s.valid = true;
            s.value = a;
            s.speed = f;
            if (!sounding) continue;
            (joint.hinge ? record.angularSpeed : record.linearSpeed) = f;
            jointSoundEvents_.push_back(std::move(record));
        }
    }

    const std::map<int, int> jointOf = physicalJoints(view.pieceSources);
    for (size_t k = 0; k < script.objects().size(); ++k) {
        const script::Object& o0 = script.objects()[k];
        if (!o0.joint) continue;
        const physics::ObjectPhysics* model = models.objectPhysics(o0.name);
        const script::Object& o = script.objects()[k];
        if (!model || !model->linkedData) continue;
        const int uid = o.uid;
        JointSoundState& s = jointSoundStates_[{uid, -1}];
        const float value = o.joint->value;
        float speed = 0.0f;
        bool moving = false;
        if (s.valid) {
            // A still world (dt 0) has no speed to measure.
            speed = dt > 0.0f ? (value - s.value) / dt : 0.0f;
            moving = !(value == s.value);
        }
        const auto physical = objectJoints_.find(uid);
        const bool hasPhysical = physical != objectJoints_.end();
        bool turning;
        std::pair<float, float> limits;
        if (jointOf.contains(uid)) {
            turning = true;
            limits = hasPhysical ? std::pair{physical->second.lower, 0.0f} : jointLimits(o, models);
        } else if (hasPhysical) {
            turning = false;
            limits = {physical->second.lower, 0.0f};
        } else {
            turning = slideMarker(model) == nullptr;
            limits = jointLimits(o, models);
        }
        const script::Object& now = script.objects()[k];
        const glm::mat4 w = glm::translate(glm::mat4(1.0f), now.offset) * now.placementMatrix();
        const glm::vec3 p1 = glm::vec3(w * glm::vec4(glm::vec3(now.motion[3]), 1.0f));
        const glm::vec3 p0 = glm::vec3(w[3]);
        const glm::vec3 position = model->soundMode == 1 ? p1 : model->soundMode == 2 ? (p1 + p0) / 2.0f : p0;
        const float threshold = turning ? 0.25f : 0.5f;
        const std::array<int32_t, 2> sound{int32_t(model->linkedData->section), int32_t(model->linkedData->offset)};
        JointSound record{uid, -1, now.name, sound, position};
        seen.insert({uid, -1});
        if (model->endStops || hasPhysical) stopLogic(s, limits.first, limits.second, value, threshold, record);
        const bool sounding = stillSounding(s, moving, dt);
        s.valid = true;
        s.value = value;
        s.speed = speed;
        if (!sounding) continue;
        (turning ? record.angularSpeed : record.linearSpeed) = speed;
        jointSoundEvents_.push_back(std::move(record));
    }
    std::erase_if(jointSoundStates_, [&](const auto& entry) { return !seen.contains(entry.first); });
}

} // namespace qz::game
