// Trigger volumes and planes against the player and the tracked objects,
// player sensors, joint range watches and the trigger outlines of the debug
// view.
#include "script/Runtime.h"

#include "base/Angles.h"
#include "script/Transforms.h"
#include "transform/EulerMatrix.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace qz::script {
namespace {

constexpr uint32_t kPlaneColour = 0xFFFF00FFu;
constexpr uint32_t kOccupiedColour = 0xFF00FF00u;
constexpr uint32_t kVolumeColour = 0xFF00C0FFu;
constexpr int kCircleSegments = 24;
constexpr int16_t kSensorHandler = 14;
/// How many sensors ahead the sensor pass asks for the owner's object.
constexpr size_t kSensorPrefetchAhead = 8;

glm::mat3 rotationOf(glm::vec3 angles) { return transform::eulerMatrix({angles.x, angles.y}, angles.z); }

/// The point of a tracked object: position + offset + R(angles) × the
/// translation of its motion.
glm::vec3 trackedPoint(const Object& o) { return o.position + o.offset + rotationOf(o.angles) * glm::vec3(o.motion[3]); }

bool isTrigger(const Object& o) { return o.kind == ObjectKind::TriggerVolume || o.kind == ObjectKind::TriggerPlane; }

} // namespace

void Runtime::playerTriggerTest(Object* o, glm::vec3 previous, glm::vec3 current) {
    const int uid = o->uid;
    if (o->kind == ObjectKind::TriggerPlane) {
        if (hasLastPlayerPosition_ && triggerCrossed(*o, previous, current))
            fireObjectEvent(4, *o, true);
        return;
    }
    const bool inside = triggerContains(*o, current);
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
    // Whether some live volume has objects added by the scripts: without
    // those and without tracked objects no trigger has a candidate, no code
    // runs and the second walk would only skip every object.
    bool anyAdded = false;
    // Objects of kind Other that are not tracked add nothing here.
    const std::vector<uint32_t>& special = specialPositions();
    for (size_t k = 0; k < special.size(); ++k) {
        if (k + kPrefetchAhead < special.size()) prefetchObject(special[k + kPrefetchAhead]);
        const Object& o = objects_[special[k]];
        if (o.dead) continue;
        if (o.modelFlag) tracked.push_back(o.uid);
        if (o.kind == ObjectKind::TriggerVolume && !o.added.empty()) anyAdded = true;
    }
    if (tracked.empty() && !anyAdded) return;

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
                if (hasLast && triggerCrossed(*trigger, last, p))
                    sendEvent(triggerUid, "triggerplanebase", 7, std::span(&arg, 1));
                continue;
            }
            const bool inside = triggerContains(*trigger, p);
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
    // The sensors' objects lie far apart: their heads and instances are
    // asked for a few sensors ahead (a hint: the index may be out of date),
    // the first few at the first sensor, then one more at each.
    indexObjects();
    for (size_t i = 0; i < watches_.size(); ++i) {
        for (size_t k = i ? i + kSensorPrefetchAhead : 0; k <= i + kSensorPrefetchAhead && k < watches_.size(); ++k) {
            const uint32_t at = objectIndex_.find(keyUid(watches_.begin()[ptrdiff_t(k)].first));
            if (at >= objects_.size()) continue;
            prefetchObject(at);
#if defined(__GNUC__)
            __builtin_prefetch(&objects_[at].instance);
#endif
        }
        auto it = watches_.begin() + ptrdiff_t(i);
        const uint64_t key = it->first;
        const Sensor& sensor = it->second;
        const int32_t uid = keyUid(key);
        if (sensor.state == 0 || sensor.target == 0) continue;
        const std::shared_ptr<vm::Instance>* entry = instanceEntry(uid);
        const vm::Instance* inst = entry ? entry->get() : nullptr;
        if (!inst || !inst->program) continue;
        const Member* def = sensorDefinition(it->second, *inst, keySlot(key));
        if (!def || (def->hasValue && def->value != 0)) continue;
        const float radius = std::bit_cast<float>(def->words[1]);
        const bool hasExtra = def->hasExtra;
        const uint32_t extra = def->extra;
        const uint64_t tableChanges = watches_.changes();
        const ObjectPoint at = callables_.pointOf(sensor.target, sensor.marker); // host code: def is not read after it
        // Host code that made or dropped sensors moved the table: go on
        // from this sensor's key, as an ordered walk would.
        if (watches_.changes() != tableChanges) {
            it = watches_.lowerBound(key);
            i = size_t(it - watches_.begin());
            if (it == watches_.end() || it->first != key) {
                --i; // gone: the loop steps on to the first key past it (size_t wraps to 0 at the front)
                continue;
            }
        }
        if (!at.found) continue;
        Sensor& s = it->second;
        const glm::vec3 d = playerPosition - at.point;
        const bool inside = radius * radius >= glm::dot(d, d);
        if (hasExtra && inside != s.inside) {
            if (((extra >> (inside ? 0 : 8)) & 0xFF) != 0) changes.push_back({key, inside});
            if (((extra >> 16) & 0xFF) != 0) s.state = 0;
        }
        s.inside = inside;
    }
    for (const Change& c : changes) {
        const vm::Value args[2] = {vm::Value::makeFieldRef(keyUid(c.key), keySlot(c.key)), vm::Value::makeNumber(c.inside ? 1 : 0)};
        startHandler(keyUid(c.key), kSensorHandler, args);
    }
}

const Member* Runtime::sensorDefinition(Sensor& sensor, const vm::Instance& inst, uint32_t slot) {
    Sensor::Definition& d = sensor.definition;
    const vm::Program* program = inst.program.get();
    if (d.programAddress != program || d.classId != inst.classId || d.program.expired()) {
        d.program = inst.program;
        d.programAddress = program;
        d.classId = inst.classId;
        d.member = program->findField(inst.classId, int(slot));
    }
    return d.member;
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
                    const double a = double(step) * 2.0 * kPiDouble / kCircleSegments;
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
