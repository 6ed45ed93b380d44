// The cameras' part of a save or snapshot: the "camera" object of the
// runtime part (the pose, the orbit and spline cameras and the blend from
// the last spline camera), written, read and applied.

#include "game/camera/JsonValues.h"
#include "game/world/cameras/Cameras.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <tuple>

namespace qz::game {
namespace {

using nlohmann::json;

constexpr size_t kSpeedHistory = std::tuple_size_v<decltype(OrbitCamera::speedHistory)>;
constexpr size_t kFullOrbit = 18;

json channelJson(const BehaviourChannel& c) {
    return json::array({c.currentId, c.previousId, double(c.fromAngle), double(c.fromRate), double(c.previousSide),
                        double(c.currentSide), double(c.blendTime)});
}

json orbitJson(const OrbitCamera& o, const std::function<std::optional<MarkupRef>(int)>& markupRef) {
    json history = json::array();
    for (float v : o.speedHistory) history.push_back(double(v));
    json anchor = nullptr;
    if (o.anchorMarkup >= 0)
        if (const std::optional<MarkupRef> ref = markupRef(o.anchorMarkup))
            anchor = json::array({ref->unit, ref->index});
    return json::array({vec3ToJson(o.orbitPosition), double(o.orbitDistance), double(o.distanceSpeed), o.orbitValid,
                        double(o.lastYaw), double(o.lastPitch), o.fromProfile.toJson(), o.profile.toJson(),
                        o.profileId, double(o.profileTime), double(o.idleTime), std::move(history),
                        vec3ToJson(o.lastPlayerPosition), vec3ToJson(o.anchor), std::move(anchor),
                        channelJson(o.yawChannel), channelJson(o.pitchChannel), double(o.lastProgress)});
}

/// The index of the camera's current record in its records; empty when it
/// has none.
std::optional<uint64_t> recordIndex(const SplineCamera& c) {
    for (size_t i = 0; i < c.records.size(); ++i)
        if (&c.records[i] == c.record) return uint64_t(i);
    return std::nullopt;
}

json splineJson(const SplineCamera* c) {
    const std::optional<uint64_t> index = c ? recordIndex(*c) : std::nullopt;
    if (!index) return nullptr;
    json s = json::object();
    s["unit"] = c->unit;
    s["index"] = *index;
    s["value"] = uint32_t(c->mode);
    s["camera"] = c->path.toJson(c->unitOffset);
    s["target"] = c->hasTarget ? c->target.toJson(c->unitOffset) : json(nullptr);
    s["ended"] = c->ended;
    s["notified"] = c->notified;
    s["held"] = double(c->held);
    s["fov"] = json::array({c->fovMode, double(c->fov), double(c->fovTarget), double(c->fovFrom), double(c->fovTime),
                            double(c->fovDuration)});
    return s;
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

/// The orbit camera of a "camera" object, over the current record `o`
/// (which keeps what is not saved).
OrbitCamera orbitOf(OrbitCamera o, const json& camera, const std::function<int(const std::string&, int)>& findMarkup) {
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
        throw CameraStateRefused("camera speed history is not " + std::to_string(kSpeedHistory) + " numbers");
    for (size_t i = 0; i < kSpeedHistory; ++i) o.speedHistory[i] = jsonFloat(history[i]);
    o.lastPlayerPosition = jsonVec3(a.at(12));
    o.anchor = jsonVec3(a.at(13));
    const json& anchor = a.at(14);
    o.anchorMarkup = anchor.is_array() ? findMarkup(anchor.at(0).get<std::string>(), jsonInt32(anchor.at(1))) : -1;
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
std::shared_ptr<SplineCamera> splineOf(const SplineView& view, const json& s) {
    const auto& unitName = s.at("unit").get_ref<const json::string_t&>();
    const uint64_t index = jsonUint64(s.at("index"));
    const auto unit = std::find_if(view.units.begin(), view.units.end(),
                                   [&](const LoadedUnit& u) { return u.name == unitName; });
    if (unit == view.units.end() || index >= unit->cameraRecords.size() ||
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
    const glm::vec3 at = view.playerPosition;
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

void setPose(CameraPose& pose, const SavedCameras& s) {
    pose.position = s.position;
    pose.target = s.target;
    pose.yaw = s.yaw;
    pose.pitch = s.pitch;
}

} // namespace

json Cameras::save(const std::function<std::optional<MarkupRef>(int)>& markupRef) const {
    const CameraPose& p = camera_;
    json c = json::object();
    c["position"] = vec3ToJson(p.position);
    c["target"] = vec3ToJson(p.target);
    c["yaw"] = double(p.yaw);
    c["pitch"] = double(p.pitch);
    c["up"] = vec3ToJson(p.up);
    c["fov"] = double(p.fov);
    c["focus"] = orbit_.focusValid ? vec3ToJson(orbit_.focus) : json(nullptr);
    c["orbit"] = orbitJson(orbit_, markupRef);
    c["spline"] = splineJson(spline_.get());
    c["blendOut"] = double(blendOut_);
    const CameraPose& b = blendFrom_;
    c["blendFrom"] = json::array({vec3ToJson(b.position), vec3ToJson(b.target), vec3ToJson(b.up), double(b.fov)});
    return c;
}

SavedCameras Cameras::readSaved(const json& camera, const SplineView& view,
                                const std::function<int(const std::string&, int)>& findMarkup) const {
    SavedCameras s;
    s.orbit = orbitOf(orbit_, camera, findMarkup);
    s.position = jsonVec3(camera.at("position"));
    s.target = jsonVec3(camera.at("target"));
    s.yaw = jsonFloat(camera.at("yaw"));
    s.pitch = jsonFloat(camera.at("pitch"));
    if (const auto up = camera.find("up"); up != camera.end())
        s.upAndFov = SavedCameras::UpAndFov{jsonVec3(*up), jsonFloat(camera.at("fov"))};
    if (const auto from = camera.find("blendFrom"); from != camera.end() && from->is_array()) {
        CameraPose pose = blendFrom_;
        pose.position = jsonVec3(from->at(0));
        pose.target = jsonVec3(from->at(1));
        pose.up = jsonVec3(from->at(2));
        pose.fov = jsonFloat(from->at(3));
        s.blend = SavedCameras::Blend{pose, jsonFloat(camera.at("blendOut"))};
    }
    if (const auto spline = camera.find("spline"); spline != camera.end() && spline->is_object())
        s.spline = splineOf(view, *spline);
    return s;
}

void Cameras::restore(SavedCameras s) {
    orbit_ = s.orbit;
    setPose(camera_, s);
    setPose(previousCamera_, s);
    previousCamera_.up = camera_.up;
    previousCamera_.fov = camera_.fov;
    if (s.upAndFov) {
        camera_.up = previousCamera_.up = s.upAndFov->up;
        camera_.fov = previousCamera_.fov = s.upAndFov->fov;
    }
    if (s.blend) {
        blendFrom_ = s.blend->from;
        blendOut_ = s.blend->blendOut;
    }
    spline_ = std::move(s.spline);
}

} // namespace qz::game
