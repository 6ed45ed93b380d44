// The "runtime" part of the world snapshot and the save body: the camera
// state, the hair, the player's unit, air and submersion, the joint limits,
// the animation layers and bones, and the water state.

#include "game/anim/AnimLibrary.h"
#include "game/camera/JsonValues.h"
#include "game/world/World.h"
#include "game/world/snapshot/RuntimeState.h"

#include <algorithm>
#include <exception>

namespace qz::game {
namespace {

using nlohmann::json;

constexpr uint8_t kWaterVolume = 10;
constexpr size_t kWaterVolumeParameters = 16; ///< points of a volume before the ones a modifier moves

json channelJson(const BehaviourChannel& c) {
    return json::array({c.currentId, c.previousId, double(c.fromAngle), double(c.fromRate), double(c.previousSide),
                        double(c.currentSide), double(c.blendTime)});
}

json orbitJson(const World& world) {
    const OrbitCamera& o = world.orbitCamera;
    json history = json::array();
    for (float v : o.speedHistory) history.push_back(double(v));
    json anchor = nullptr;
    if (o.anchorMarkup >= 0)
        if (const std::optional<MarkupRef> ref = world.toMarkupRef(o.anchorMarkup))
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

json cameraJson(const World& world) {
    const CameraPose& p = world.camera;
    json c = json::object();
    c["position"] = vec3ToJson(p.position);
    c["target"] = vec3ToJson(p.target);
    c["yaw"] = double(p.yaw);
    c["pitch"] = double(p.pitch);
    c["up"] = vec3ToJson(p.up);
    c["fov"] = double(p.fov);
    c["focus"] = world.orbitCamera.focusValid ? vec3ToJson(world.orbitCamera.focus) : json(nullptr);
    c["orbit"] = orbitJson(world);
    c["spline"] = splineJson(world.splineCamera.get());
    c["blendOut"] = double(world.blendOut);
    const CameraPose& b = world.blendFrom;
    c["blendFrom"] = json::array({vec3ToJson(b.position), vec3ToJson(b.target), vec3ToJson(b.up), double(b.fov)});
    return c;
}

json limitsJson(const std::map<int, float>& limits) {
    json pairs = json::array();
    for (const auto& [id, limit] : limits) pairs.push_back(json::array({id, double(limit)}));
    return pairs;
}

json waterJson(const std::map<int, WaterModifier>& modifiers) {
    json list = json::array();
    for (const auto& [id, m] : modifiers)
        list.push_back(json::array({id, double(m.level), double(m.targetLevel), double(m.rate), m.fromGroup,
                                    m.toGroup, double(m.speed), vec3ToJson(m.from), vec3ToJson(m.to)}));
    return list;
}

} // namespace

json World::saveRuntime() const {
    json r = json::object();
    r["camera"] = cameraJson(*this);
    r["playerUnit"] = playerUnit;
    r["air"] = double(air);
    r["submerged"] = submerged;
    r["hingeLimits"] = json::array({limitsJson(hingeLower), limitsJson(hingeUpper)});
    r["limitsOff"] = limitsOff;
    pose_.save(r, anims);
    r["water"] = waterJson(waterModifiers);
    if (!waterDamage.empty()) {
        json zones = json::array();
        for (const auto& [id, z] : waterDamage) zones.push_back(json::array({id, double(z.amount), double(z.remaining)}));
        r["waterDamage"] = std::move(zones);
    }
    return r;
}

namespace {

/// Applies read joint limits and water state to the World; cannot fail but
/// for what applyWaterModifier throws.
void applyWaterAndHinges(World& w, WaterAndHingeState s) {
    w.waterModifiers = std::move(s.modifiers);
    for (const LoadedUnit& unit : w.units) {
        const size_t end = std::min(w.collision.markups.size(), unit.markupBase + unit.collision.markups.size());
        for (size_t i = unit.markupBase; i < end; ++i) {
            formats::MarkupItem& item = w.collision.markups[i];
            if (item.kind == kWaterVolume && item.points.size() > kWaterVolumeParameters &&
                w.waterModifiers.contains(int(item.id)))
                w.applyWaterModifier(item, glm::vec2(unit.offset), unit.offset.z);
        }
    }
    w.waterDamage = std::move(s.damage);
    w.hingeLower = std::move(s.lower);
    w.hingeUpper = std::move(s.upper);
    w.limitsOff = std::move(s.limitsOff);
    w.bodyObjectCount = -1; // the object bodies and joints are rebuilt next tick
}

void setPose(CameraPose& pose, const RuntimeState& s) {
    pose.position = s.position;
    pose.target = s.target;
    pose.yaw = s.yaw;
    pose.pitch = s.pitch;
}

} // namespace

void World::loadWaterAndHingeState(const json& runtime) { applyWaterAndHinges(*this, parseWaterAndHingeState(runtime)); }

std::optional<std::string> World::loadRuntime(const json& runtime) {
    if (!runtime.is_object()) return std::nullopt;
    RuntimeState s;
    try {
        s = parseRuntime(*this, runtime);
    } catch (const std::exception& e) {
        return std::string(e.what());
    }

    submerged = s.submerged;
    air = s.air;
    applyWaterAndHinges(*this, std::move(s.waterAndHinges));
    orbitCamera = s.orbit;
    setPose(camera, s);
    setPose(previousCamera, s);
    previousCamera.up = camera.up;
    previousCamera.fov = camera.fov;
    playerUnit = std::move(s.playerUnit);
    pose_.restore(std::move(s.pose));
    if (s.upAndFov) {
        camera.up = previousCamera.up = s.upAndFov->up;
        camera.fov = previousCamera.fov = s.upAndFov->fov;
    }
    if (s.blend) {
        blendFrom = s.blend->from;
        blendOut = s.blend->blendOut;
    }
    splineCamera = std::move(s.spline);
    return std::nullopt;
}

} // namespace qz::game
