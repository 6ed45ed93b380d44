// Reading the "runtime" part of a save or snapshot into plain records.

#include "base/JsonMember.h"
#include "game/anim/AnimLibrary.h"
#include "game/camera/JsonValues.h"
#include "game/world/World.h"
#include "game/world/snapshot/RuntimeState.h"

#include <algorithm>
#include <array>
#include <tuple>

namespace qz::game {
namespace {

using nlohmann::json;

constexpr size_t kSpeedHistory = std::tuple_size_v<decltype(OrbitCamera::speedHistory)>;
constexpr size_t kFullOrbit = 18;

/// The elements of an array; the library's type error for another value.
const json::array_t& arrayOf(const json& value) { return value.get_ref<const json::array_t&>(); }

/// The elements of an optional array member; empty when the key is missing.
const json::array_t& optionalArray(const json& object, const char* key) {
    static const json::array_t kNone;
    const json* member = findMember(object, key);
    return member ? arrayOf(*member) : kNone;
}

std::map<int, float> limitMap(const json& pairs) {
    std::map<int, float> limits;
    for (const json& pair : arrayOf(pairs)) limits[jsonInt32(pair.at(0))] = jsonFloat(pair.at(1));
    return limits;
}

BehaviourChannel channelOf(const json& v) {
    BehaviourChannel c;
    c.currentId = jsonInt32(v.at(0));
    c.previousId = jsonInt32(v.at(1));
    c.fromAngle = jsonFloat(v.at(2));
    c.fromRate = jsonFloat(v.at(3));
    c.previousSide = jsonFloat(v.at(4));
    c.currentSide = jsonFloat(v.at(5));
    c.blendTime = jsonFloat(v.at(6));
    return c;
}

/// The orbit camera of a "camera" object, over the World's current record
/// (which keeps what is not saved).
OrbitCamera orbitOf(const World& world, const json& camera) {
    OrbitCamera o = world.orbitCamera;
    const json& a = camera.at("orbit");
    o.orbitPosition = jsonVec3(a.at(0));
    o.orbitDistance = jsonFloat(a.at(1));
    o.distanceSpeed = jsonFloat(a.at(2));
    o.orbitValid = jsonBool(a.at(3));
    o.lastYaw = jsonFloat(a.at(4));
    o.lastPitch = jsonFloat(a.at(5));
    o.fromProfile = CameraProfile::fromJson(a.at(6));
    o.profile = CameraProfile::fromJson(a.at(7));
    o.profileId = jsonInt32(a.at(8));
    o.profileTime = jsonFloat(a.at(9));
    o.idleTime = jsonFloat(a.at(10));
    const json& history = a.at(11);
    if (!history.is_array() || history.size() != kSpeedHistory)
        throw RuntimeRefused("camera speed history is not " + std::to_string(kSpeedHistory) + " numbers");
    for (size_t i = 0; i < kSpeedHistory; ++i) o.speedHistory[i] = jsonFloat(history[i]);
    o.lastPlayerPosition = jsonVec3(a.at(12));
    o.anchor = jsonVec3(a.at(13));
    const json& anchor = a.at(14);
    o.anchorMarkup = anchor.is_array() ? world.findMarkup(anchor.at(0).get<std::string>(), jsonInt32(anchor.at(1))) : -1;
    if (a.size() >= kFullOrbit) {
        o.yawChannel = channelOf(a.at(15));
        o.pitchChannel = channelOf(a.at(16));
        o.lastProgress = jsonFloat(a.at(17));
    } else {
        o.yawChannel = BehaviourChannel{};
        o.pitchChannel = BehaviourChannel{};
        o.lastProgress = -1.0f;
        o.profileId = -1;
    }
    const json& focus = camera.at("focus");
    o.focusValid = !focus.is_null();
    if (o.focusValid) o.focus = jsonVec3(focus);
    return o;
}

const anim::Clip* clipOf(const AnimLibrary* library, const json& name) {
    if (name.is_null()) return nullptr;
    const auto& text = name.get_ref<const json::string_t&>();
    return library ? library->findClip(text) : nullptr;
}

anim::BlendQueue::Entry layerOf(const AnimLibrary* library, const json& v) {
    anim::BlendQueue::Entry l;
    l.clip = clipOf(library, v.at(0));
    l.time = jsonDouble(v.at(1));
    l.speed = jsonFloat(v.at(2));
    l.fadeIn = jsonFloat(v.at(3));
    l.elapsed = jsonFloat(v.at(4));
    l.loop = jsonBool(v.at(5));
    l.additive = jsonBool(v.at(6));
    l.next = clipOf(library, v.at(7));
    l.nextWeight = jsonFloat(v.at(8));
    l.mirror = v.size() >= 10 && jsonBool(v.at(9));
    return l;
}

/// The start of a record's target follower: what starting the camera gives it.
float targetStretch(const formats::CameraSpline& record, const SplinePathState& path) {
    if (!record.flag93) return 0.0f;
    const auto& keys = record.mainSegments.segments;
    if (record.mainSegments.mode == 2) return path.duration;
    return keys.empty() ? 0.0f : keys.back().value;
}

/// The spline camera of a "spline" object; null when its unit is not
/// loaded, its index is past the unit's records or that record's path has
/// no keys.
std::shared_ptr<SplineCamera> splineOf(const World& world, const json& s) {
    const auto& unitName = s.at("unit").get_ref<const json::string_t&>();
    const uint64_t index = jsonUint64(s.at("index"));
    const auto unit = std::find_if(world.units.begin(), world.units.end(),
                                   [&](const LoadedUnit& u) { return u.name == unitName; });
    if (unit == world.units.end() || index >= unit->cameraRecords.size() ||
        unit->cameraRecords[size_t(index)].mainSegments.segments.empty())
        return nullptr;

    auto c = std::make_shared<SplineCamera>();
    c->unit = unitName;
    c->records = unit->cameraRecords;
    c->unitOffset = unit->offset;
    c->record = &c->records[size_t(index)];
    const formats::CameraSpline& record = *c->record;
    c->mode = jsonInt32(s.at("value"));
    const glm::vec3 origin = c->unitOffset + record.position;
    const glm::vec3 at = world.player.current.position;
    c->path.fromJson(record.mainSegments, origin, 0.0f, at, c->unitOffset, s.at("camera"));
    const auto target = s.find("target");
    c->hasTarget = record.secondSegments && !record.secondSegments->segments.empty() && target != s.end() &&
                   target->is_array();
    if (c->hasTarget)
        c->target.fromJson(*record.secondSegments, origin, targetStretch(record, c->path), at, c->unitOffset,
                           *target);
    c->ended = jsonBool(s.at("ended"));
    c->notified = jsonBool(s.at("notified"));
    c->held = jsonFloat(s.at("held"));
    const json& fov = s.at("fov");
    c->fovMode = jsonInt32(fov.at(0));
    c->fov = jsonFloat(fov.at(1));
    c->fovTarget = jsonFloat(fov.at(2));
    c->fovFrom = jsonFloat(fov.at(3));
    c->fovTime = jsonFloat(fov.at(4));
    c->fovDuration = jsonFloat(fov.at(5));
    return c;
}

} // namespace

WaterAndHingeState parseWaterAndHingeState(const json& runtime) {
    WaterAndHingeState s;
    const json& limits = runtime.at("hingeLimits");
    s.lower = limitMap(limits.at(0));
    s.upper = limitMap(limits.at(1));
    for (const json& e : optionalArray(runtime, "water")) {
        WaterModifier m;
        m.level = jsonFloat(e.at(1));
        m.targetLevel = jsonFloat(e.at(2));
        m.rate = jsonFloat(e.at(3));
        m.fromGroup = int16_t(jsonInt32(e.at(4)));
        m.toGroup = int16_t(jsonInt32(e.at(5)));
        m.speed = jsonFloat(e.at(6));
        m.from = jsonVec3(e.at(7));
        m.to = jsonVec3(e.at(8));
        s.modifiers[jsonInt32(e.at(0))] = m;
    }
    for (const json& e : optionalArray(runtime, "waterDamage"))
        s.damage[jsonInt32(e.at(0))] = WaterDamageZone{jsonFloat(e.at(1)), jsonFloat(e.at(2))};
    for (const json& id : optionalArray(runtime, "limitsOff")) s.limitsOff.insert(jsonInt32(id));
    return s;
}

RuntimeState parseRuntime(const World& world, const json& runtime) {
    RuntimeState s;
    const json& camera = runtime.at("camera");
    s.orbit = orbitOf(world, camera);
    s.position = jsonVec3(camera.at("position"));
    s.target = jsonVec3(camera.at("target"));
    s.yaw = jsonFloat(camera.at("yaw"));
    s.pitch = jsonFloat(camera.at("pitch"));
    for (const json& v : arrayOf(runtime.at("hair"))) s.pose.hair.push_back(jsonVec3(v));
    s.playerUnit = runtime.at("playerUnit").get<std::string>();
    s.air = jsonFloat(runtime.at("air"));
    s.submerged = jsonBool(runtime.at("submerged"));
    s.waterAndHinges = parseWaterAndHingeState(runtime);
    for (const json& v : arrayOf(runtime.at("anim"))) s.pose.layers.push_back(layerOf(world.anims, v));
    s.pose.aimTime = jsonDouble(runtime.at("aimTime"));
    const json::array_t& bones = arrayOf(runtime.at("bones"));
    s.pose.bones.reserve(bones.size());
    for (const json& v : bones) s.pose.bones.push_back(jsonFloat(v));

    if (const auto up = camera.find("up"); up != camera.end())
        s.upAndFov = RuntimeState::UpAndFov{jsonVec3(*up), jsonFloat(camera.at("fov"))};
    if (const auto from = camera.find("blendFrom"); from != camera.end() && from->is_array()) {
        CameraPose pose = world.blendFrom;
        pose.position = jsonVec3(from->at(0));
        pose.target = jsonVec3(from->at(1));
        pose.up = jsonVec3(from->at(2));
        pose.fov = jsonFloat(from->at(3));
        s.blend = RuntimeState::Blend{pose, jsonFloat(camera.at("blendOut"))};
    }
    if (const auto spline = camera.find("spline"); spline != camera.end() && spline->is_object())
        s.spline = splineOf(world, *spline);
    return s;
}

} // namespace qz::game
