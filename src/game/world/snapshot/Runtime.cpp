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

constexpr size_t kMatrixFloats = 16;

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

/// The library's name of `clip`; null for no clip or one it does not hold.
json clipName(const AnimLibrary* library, const anim::Clip* clip) {
    if (!clip || !library) return nullptr;
    for (const auto& [name, held] : library->clips)
        if (&held == clip) return name;
    return nullptr;
}

json layerJson(const AnimLibrary* library, const anim::BlendQueue::Entry& l) {
    return json::array({clipName(library, l.clip), l.time, double(l.speed), double(l.fadeIn), double(l.elapsed),
                        l.loop, l.additive, clipName(library, l.next), double(l.nextWeight), l.mirror});
}

json limitsJson(const std::map<int, float>& limits) {
    json pairs = json::array();
    for (const auto& [id, limit] : limits) pairs.push_back(json::array({id, double(limit)}));
    return pairs;
}

} // namespace

json World::saveRuntime() const {
    json r = json::object();
    r["camera"] = cameraJson(*this);
    json points = json::array();
    for (const std::vector<glm::vec3>* list : {&hair.positions, &hair.previousPositions, &hair.previousTargets})
        for (glm::vec3 p : *list) points.push_back(vec3ToJson(p));
    r["hair"] = std::move(points);
    r["playerUnit"] = playerUnit;
    r["hingeLimits"] = json::array({limitsJson(hingeLower), limitsJson(hingeUpper)});
    r["limitsOff"] = limitsOff;
    json layers = json::array();
    for (const anim::BlendQueue::Entry& l : playerAnim.entries) layers.push_back(layerJson(anims, l));
    r["anim"] = std::move(layers);
    r["aimTime"] = aimTime;
    json bones = json::array();
    for (const glm::mat4& m : playerBones)
        for (int c = 0; c < 4; ++c)
            for (int row = 0; row < 4; ++row) bones.push_back(double(m[c][row]));
    r["bones"] = std::move(bones);
    water_.save(r);
    return r;
}

namespace {

/// Applies read joint limits and water state to the World; cannot fail but
/// for what applying the water modifiers throws.
void applyWaterAndHinges(World& w, WaterAndHingeState s) {
    w.water().restoreLevels(std::move(s.water), w.waterUnits());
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

    water_.restoreBreath(s.air, s.submerged);
    applyWaterAndHinges(*this, std::move(s.waterAndHinges));
    orbitCamera = s.orbit;
    setPose(camera, s);
    setPose(previousCamera, s);
    previousCamera.up = camera.up;
    previousCamera.fov = camera.fov;
    playerUnit = std::move(s.playerUnit);
    if (s.hair.size() == 3 * hair.points()) {
        const auto third = std::ptrdiff_t(hair.points());
        hair.positions.assign(s.hair.begin(), s.hair.begin() + third);
        hair.previousPositions.assign(s.hair.begin() + third, s.hair.begin() + 2 * third);
        hair.previousTargets.assign(s.hair.begin() + 2 * third, s.hair.end());
    }
    if (!playerBones.empty() && s.bones.size() == kMatrixFloats * playerBones.size())
        for (size_t m = 0; m < playerBones.size(); ++m)
            for (int c = 0; c < 4; ++c)
                for (int row = 0; row < 4; ++row) playerBones[m][c][row] = s.bones[kMatrixFloats * m + 4 * c + row];
    previousPlayerBones = playerBones;
    playerAnim.entries = std::move(s.layers);
    aimTime = s.aimTime;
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
