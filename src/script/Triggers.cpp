// Trigger volumes and planes against the player and the tracked objects,
// player sensors, joint range watches and the trigger outlines of the debug
// view.
#include "script/Runtime.h"

#include "script/Transforms.h"
#include "transform/EulerMatrix.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

namespace qz::script {
namespace {

constexpr uint32_t kPlaneColour = 0xFFFF00FFu;
constexpr uint32_t kOccupiedColour = 0xFF00FF00u;
constexpr uint32_t kVolumeColour = 0xFF00C0FFu;
constexpr int kCircleSegments = 24;
constexpr int16_t kSensorHandler = 14;

glm::mat3 rotationOf(glm::vec3 angles) { return transform::eulerMatrix({angles.x, angles.y}, angles.z); }

/// The point of a tracked object: position + offset + R(angles) × the
/// translation of its motion.
glm::vec3 trackedPoint(const Object& o) { return o.position + o.offset + rotationOf(o.angles) * glm::vec3(o.motion[3]); }

bool isTrigger(const Object& o) { return o.kind == ObjectKind::TriggerVolume || o.kind == ObjectKind::TriggerPlane; }

} // namespace

void Runtime::playerTriggerTest(Object* o, glm::vec3 previous, glm::vec3 current) {
    const int uid = o->uid;
    if (o->kind == ObjectKind::TriggerPlane) {
        if (hasLastPlayerPosition_ && triggerCrossed(o->trigger, o->position, o->angles, previous, current))
            fireObjectEvent(4, *o, true);
        return;
    }
    const bool inside = triggerContains(o->trigger, o->position, o->angles, current);
    const vm::Value one = vm::Value::makeNumber(1);
    if (inside && !o->inside) {
        fireObjectEvent(0, *o, true);
        if ((o = findObject(uid)) && !o->firstIn) {
            o->firstIn = true;
            fireObjectEvent(1, *o, true);
        }
        if (!(o = findObject(uid))) return;
        o->inside = true;
        fireObjectEvent(2, *o, true);
        if ((o = findObject(uid)) && o->tracksPlayer) sendEvent(uid, "triggervolumebase", 10, std::span(&one, 1));
    } else if (!inside && o->inside) {
        o->inside = false;
        fireObjectEvent(3, *o, true);
        if ((o = findObject(uid)) && o->tracksPlayer) sendEvent(uid, "triggervolumebase", 11, std::span(&one, 1));
    }
}

void Runtime::updateObjectTriggers() {
    std::vector<int32_t> tracked;
    for (size_t i = 0; i < objects_.size(); ++i) {
        prefetchObject(i + kPrefetchAhead);
        if (objects_[i].modelFlag && !objects_[i].dead) tracked.push_back(objects_[i].uid);
    }

    for (size_t i = 0; i < objects_.size(); ++i) {
        prefetchObject(i + kPrefetchAhead);
        if (objects_[i].dead || !isTrigger(objects_[i])) continue;
        const int32_t triggerUid = objects_[i].uid;
        const bool plane = objects_[i].kind == ObjectKind::TriggerPlane;
        if (tracked.empty() && (plane || objects_[i].added.empty())) continue; // no candidates
        std::vector<int32_t> candidates;
        if (plane) {
            candidates = tracked;
        } else {
            candidates = objects_[i].added;
            for (const int32_t t : tracked)
                if (std::find(objects_[i].added.begin(), objects_[i].added.end(), t) == objects_[i].added.end())
                    candidates.push_back(t);
        }
        for (const int32_t d : candidates) {
            const Object* c = findObject(d);
            if (!c || c->dead) continue;
            const glm::vec3 p = trackedPoint(*c);
            const bool hasLast = c->hasLastAt;
            const glm::vec3 last = c->lastAt;
            Object* trigger = findObject(triggerUid);
            if (!trigger) continue;
            const vm::Value arg = vm::Value::makeObject(d);
            if (plane) {
                if (hasLast && triggerCrossed(trigger->trigger, trigger->position, trigger->angles, last, p))
                    sendEvent(triggerUid, "triggerplanebase", 7, std::span(&arg, 1));
                continue;
            }
            const bool inside = triggerContains(trigger->trigger, trigger->position, trigger->angles, p);
            const bool held = trigger->holds.contains(d);
            if (inside == held) continue;
            if (inside) trigger->holds.insert(d);
            else trigger->holds.erase(d);
            const bool listed = std::find(trigger->added.begin(), trigger->added.end(), d) != trigger->added.end();
            sendEvent(triggerUid, "triggervolumebase", inside ? 8 : 9, std::span(&arg, 1));
            if (listed) {
                const vm::Value args[2] = {vm::Value::makeNumber(1), arg};
                sendEvent(triggerUid, "triggervolumebase", inside ? 16 : 17, args);
            }
        }
    }
    for (const int32_t uid : tracked)
        if (Object* o = findObject(uid)) {
            o->lastAt = trackedPoint(*o);
            o->hasLastAt = true;
        }
}

void Runtime::updatePlayerSensors(glm::vec3 playerPosition) {
    if (!callables_.pointOf || watches_.empty()) return;
    struct Change {
        uint64_t key;
        bool inside;
    };
    std::vector<Change> changes;
    for (auto& [key, sensor] : watches_) {
        const int32_t uid = keyUid(key);
        if (sensor.state == 0 || sensor.target == 0) continue;
        const std::shared_ptr<vm::Instance>* entry = instanceEntry(uid);
        const vm::Instance* inst = entry ? entry->get() : nullptr;
        if (!inst || !inst->program) continue;
        const Member* def = inst->program->findField(inst->classId, int(keySlot(key)));
        if (!def || (def->hasValue && def->value != 0)) continue;
        const float radius = std::bit_cast<float>(def->words[1]);
        const bool hasExtra = def->hasExtra;
        const uint32_t extra = def->extra;
        const ObjectPoint at = callables_.pointOf(sensor.target, sensor.marker); // host code: def is not read after it
        if (!at.found) continue;
        const glm::vec3 d = playerPosition - at.point;
        const bool inside = radius * radius >= glm::dot(d, d);
        if (hasExtra && inside != sensor.inside) {
            if (((extra >> (inside ? 0 : 8)) & 0xFF) != 0) changes.push_back({key, inside});
            if (((extra >> 16) & 0xFF) != 0) sensor.state = 0;
        }
        sensor.inside = inside;
    }
    for (const Change& c : changes) {
        const vm::Value args[2] = {vm::Value::makeFieldRef(keyUid(c.key), keySlot(c.key)), vm::Value::makeNumber(c.inside ? 1 : 0)};
        startHandler(keyUid(c.key), kSensorHandler, args);
    }
}

void Runtime::updateRangeWatches(int uid, float value) {
    Object* o = findObject(uid);
    if (!o || !o->joint) return;
    o->joint->value = value;
    std::vector<std::pair<int32_t, bool>> changes;
    for (JointState::Limit& limit : o->joint->limits) {
        const bool inside = value >= limit.min && value <= limit.max;
        if (inside != limit.inside) changes.emplace_back(limit.id, inside);
        limit.inside = inside;
    }
    for (const auto& [id, inside] : changes) {
        const vm::Value args[3] = {vm::Value::makeNumber(0), vm::Value::makeNumber(0), vm::Value::makeNumber(id)};
        sendEvent(uid, "instance", inside ? 47 : 50, args);
    }
}

std::vector<Runtime::DebugLine> Runtime::triggerDebugLines() const {
    std::vector<DebugLine> lines;
    for (const Object& o : objects_) {
        if (!isTrigger(o)) continue;
        const uint32_t colour = o.kind == ObjectKind::TriggerPlane ? kPlaneColour : o.inside ? kOccupiedColour : kVolumeColour;
        const glm::mat3 r = rotationOf(o.angles);
        const auto world = [&](glm::vec3 q) { return o.position + r * q; };
        const auto line = [&](glm::vec3 a, glm::vec3 b) { lines.push_back({world(a), world(b), colour}); };
        const TriggerShape& s = o.trigger;
        if (s.shape == TriggerShape::Sphere) {
            for (int plane = 0; plane < 3; ++plane) {
                const auto point = [&](int step) {
                    const double a = double(step) * 2.0 * std::numbers::pi / kCircleSegments;
                    const float u = float(std::cos(a)) * s.radius, v = float(std::sin(a)) * s.radius;
                    return plane == 0 ? glm::vec3(u, v, 0.0f) : plane == 1 ? glm::vec3(u, 0.0f, v) : glm::vec3(0.0f, u, v);
                };
                for (int step = 0; step < kCircleSegments; ++step) line(point(step), point(step + 1));
            }
        } else if (s.shape == TriggerShape::Plane) {
            const float a = s.extents.x, b = s.extents.z;
            const glm::vec3 c[4] = {{-a, 0.0f, -b}, {a, 0.0f, -b}, {a, 0.0f, b}, {-a, 0.0f, b}};
            for (int k = 0; k < 4; ++k) line(c[k], c[(k + 1) % 4]);
            line(c[0], c[2]);
        } else {
            const auto corner = [&](int c) {
                return glm::vec3(c & 1 ? s.extents.x : -s.extents.x, c & 2 ? s.extents.y : -s.extents.y,
                                 c & 4 ? s.extents.z : -s.extents.z);
            };
            for (int c = 0; c < 8; ++c)
                for (const int bit : {1, 2, 4})
                    if (!(c & bit)) line(corner(c), corner(c | bit));
        }
    }
    return lines;
}

} // namespace qz::script
