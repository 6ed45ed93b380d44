#include "app/frame/FrameCamera.h"

#include "app/tables/DummyTarget.h"
#include "game/feedback/ShakenView.h"
#include "game/world/World.h"
#include "render/options/GraphicsOptions.h"
#include "render/water/Water.h"

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace qz::app {

namespace {

glm::vec3 lerp3(glm::vec3 previous, glm::vec3 current, float t) { return current * t + previous * (1.0f - t); }

} // namespace

ViewValues interpolateView(const game::CameraPose& previous, const game::CameraPose& current, double alpha) {
    const float t = float(alpha);
    ViewValues v;
    v.eye = lerp3(previous.position, current.position, t);
    v.target = lerp3(previous.target, current.target, t);
    v.up = glm::normalize(lerp3(previous.up, current.up, t));
    v.fov = current.fov > 0.0f && previous.fov > 0.0f ? current.fov * t + previous.fov * (1.0f - t) : current.fov;
    return v;
}

ShakeValues currentShake(const game::World& world) { return {world.feedback().shaker().current()}; }

ShakeValues previousShake(const game::World& world) { return {world.feedback().shaker().previous()}; }

render::Camera buildCamera(const ViewValues& view, float worldFov, const std::optional<std::array<float, 11>>& override,
                           const ShakeValues& previous, const ShakeValues& current, double alpha) {
    render::Camera camera;
    camera.position = view.eye;
    camera.fovDeg = view.fov;
    camera.zNear = 1.0f;
    camera.zFar = 100000.0f;
    if (!(view.fov > 0.0f)) camera.fovDeg = worldFov;
    camera.zNear = 5.0f;
    camera.zFar = 200000.0f;
    camera.lookAt(view.target);
    camera.up = view.up;
    if (override) {
        const std::array<float, 11>& c = *override;
        camera.position = {c[0], c[1], c[2]};
        camera.lookAt({c[3], c[4], c[5]});
        camera.up = {c[6], c[7], c[8]};
        if (c[9] > 0.0f) camera.fovDeg = c[9];
        if (c[10] > 0.0f) camera.zNear = c[10];
        return camera;
    }
    const game::ShakeValues blended = game::blendShakes(previous.values, current.values, float(alpha));
    if (std::all_of(blended.begin(), blended.end(), [](float v) { return v == 0.0f; })) return camera;
    const game::ShakenView shaken =
        game::applyCameraShake(blended, game::ShakenView{view.eye, view.target, view.up, camera.fovDeg});
    camera.position = shaken.eye;
    camera.lookAt(shaken.target);
    camera.up = shaken.up;
    camera.fovDeg = shaken.fov;
    return camera;
}

int chooseWaterColor(int setting, int chapter) {
    if (setting >= 1 && setting <= 7) return setting - 1;
    static constexpr int kByChapter[9] = {6, 3, 2, 6, 4, 5, 3, 5, 5};
    if (setting == 0 && chapter >= 0 && chapter <= 8) return kByChapter[chapter];
    return 0;
}

const char* waterPresetName(int preset) {
    static constexpr const char* kNames[7] = {"original",     "emerald",        "coral_lagoon", "pelagic_cobalt",
                                              "mineral_jade", "subpolar_slate", "clear"};
    return preset >= 0 && preset < 7 ? kNames[preset] : "original";
}

const char* waterSettingName(int setting) {
    return setting == 0 ? "auto" : setting >= 1 && setting <= 7 ? waterPresetName(setting - 1) : "auto";
}

std::string waterColourLine(WaterColourMemory& memory, bool waterOn, int preset, int setting, int chapter) {
    if (!waterOn) return {};
    std::string line;
    if (!memory.printed || preset != memory.previous) {
        const glm::vec4 e = render::waterOptics(uint8_t(preset)).extinction * 290.0f;
        char text[256];
        std::snprintf(text, sizeof text, "qz-game: water colour %s (setting %s, chapter %d): extinction/m %.3f %.3f %.3f\n",
                      waterPresetName(preset), waterSettingName(setting), chapter, double(e.x), double(e.y),
                      double(e.z));
        line = text;
    }
    memory.printed = true;
    memory.previous = preset;
    return line;
}

void targetLines(const game::DummyTarget& target, std::vector<render::LineSegment>& out) {
    const uint32_t colour = target.health() > 0.0f ? 0xff3030ffu : 0xff808080u;
    const glm::vec3 p = target.position();
    const float r = target.radius();
    const float h = target.height();
    auto at = [&](float a, float z) { return glm::vec3(p.x + r * std::cos(a), p.y + r * std::sin(a), p.z + z); };
    for (int i = 0; i < 12; ++i) {
        const float a0 = (float(i) / 12.0f) * 6.2832f;
        const float a1 = (float(i + 1) / 12.0f) * 6.2832f;
        for (float k : {r, h / 2.0f, h - r}) out.push_back({at(a0, k), at(a1, k), colour});
        if (i % 3 == 0) out.push_back({at(a0, r), at(a0, h - r), colour});
    }
    out.push_back({p, p + glm::vec3(0.0f, 0.0f, h), colour});
}

void buildDebugLines(std::vector<render::LineSegment>& out, std::vector<RecentShot>& shots, uint64_t worldTick,
                     const DebugLineInputs& in) {
    out.assign(in.collision.begin(), in.collision.end());
    out.insert(out.end(), in.triggers.begin(), in.triggers.end());
    out.insert(out.end(), in.enemies.begin(), in.enemies.end());
    std::erase_if(shots, [&](const RecentShot& s) { return s.tick + 12 < worldTick; });
    for (const RecentShot& s : shots) out.push_back({s.from, s.to, s.hitPlayer ? 0xff00ffffu : 0xffffffffu});
    for (const game::DummyTarget* target : in.targets)
        if (target) targetLines(*target, out);
    if (in.grapple) {
        const std::vector<glm::vec3> points = grappleLinePoints(in.playerPosition, in.ropePoints, in.anchor);
        for (size_t i = 0; i + 1 < points.size(); ++i) out.push_back({points[i], points[i + 1], 0xff60a0c0u});
    }
}

std::vector<glm::vec3> grappleLinePoints(glm::vec3 playerPosition, std::span<const glm::vec3> ropePoints,
                                         glm::vec3 anchor) {
    std::vector<glm::vec3> points{playerPosition + glm::vec3(0.0f, 0.0f, 400.0f)};
    points.insert(points.end(), ropePoints.rbegin(), ropePoints.rend());
    points.push_back(anchor);
    return points;
}

void applyGraphics(render::FrameOptions& o, const ResolvedGraphics& g) {
    render::applySceneGraphics(o, g);
    o.antiLag = g.antiLag;
}

float frameTime(uint64_t ticksRun, double alpha) { return float((double(ticksRun) + alpha) / 60.0); }

std::vector<scene::Light> frameLights(std::span<const scene::Light> base, const FlashInputs& in) {
    constexpr size_t kSpot = 0, kOmni = 1, kFlash = 2;
    std::vector<scene::Light> lights(base.begin(), base.end());
    const auto place = [&](size_t i, glm::vec3 position, glm::vec3 direction) {
        if (i >= lights.size()) return;
        lights[i].position = position;
        lights[i].axisZ = direction;
    };
    if (in.flashlight) {
        place(kOmni, in.flashlight->first, in.flashlight->second);
        if (in.spot) place(kSpot, in.flashlight->first, in.flashlight->second);
    }
    if (in.explosion && lights.size() > kFlash) {
        const double f = 1.0 - in.explosionAge / 18.0;
        if (f > 0.0) {
            lights[kFlash].position = *in.explosion;
            lights[kFlash].colour = base[kFlash].colour * float(f);
        }
    }
    return lights;
}

} // namespace qz::app
