#include "render/translated/FrameBlock.h"

#include "base/Angles.h"
#include "render/translated/LightTextures.h"
#include "render/translated/TranslatedLights.h"
#include "scene/model/Environment.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <optional>

namespace qz::render::original {
namespace {

struct Fog {
    glm::vec3 colour{0.0f};
    float start = 0.0f;
    float end = 0.0f;
};

/// The frame's fog: the environment's, replaced by the look's when it
/// overrides the fog, replaced by the screen filters' shade when given.
std::optional<Fog> frameFog(const scene::Environment* env, const UnderwaterLook* look,
                            const ShadeParams* shade) {
    std::optional<Fog> fog;
    if (env && env->present) fog = Fog{env->fogColor, env->fogNear, env->fogFar};
    if (look && look->fogOverride != 0) fog = Fog{look->fogColour, look->fogStart, look->fogEnd};
    if (shade) fog = Fog{shade->colour, shade->fogStart, shade->fogEnd};
    return fog;
}

float fract(float v) { return v - std::floor(v); }

/// The sun cookie's projection rows ps[176] and ps[177].
void sunCookieRows(QzFrame& out, const scene::Environment& env, float time) {
    const float s = 0.5f / std::max(0.001f, env.sunParams[0] * 1000.0f);
    const float angle = time * env.sunParams[1] * kDegToRad;
    const glm::vec3 a = env.sunAxisX, b = env.sunAxisY, o = env.sunOrigin;
    const glm::vec3 a2 = a * std::cos(angle) + b * std::sin(angle);
    const glm::vec3 b2 = b * std::cos(angle) - a * std::sin(angle);
    const float du = fract(time * env.sunParams[2]);
    const float dv = fract(time * env.sunParams[3]);
    out.ps[176] = glm::vec4(s * a2, -s * glm::dot(o, a2) + 0.5f + du);
    out.ps[177] = glm::vec4(s * b2, -s * glm::dot(o, b2) + 0.5f + dv);
}

void environmentRegisters(QzFrame& out, const scene::Environment& env, const Camera& camera,
                          float time, std::span<const uint32_t> cookieIds) {
    out.ps[15] = glm::vec4(env.scaledColor, 0.0f);
    out.irradiance[6] = glm::vec4(env.scaledColor, 0.0f);
    if (env.present && env.hasSun) {
        if (env.sunTextureId != 0) sunCookieRows(out, env, time);
        out.ps[209] = glm::vec4(env.sunAxisZ, 0.0f);
        const glm::vec3 c = env.sunColor;
        out.ps[212] = glm::vec4(c, 0.3f * c.r + 0.6f * c.g + 0.1f * c.b);
        out.bools.y = 64;
    }
    const std::vector<int32_t> rows = lightRampRows(env);
    fillLights(out, env, camera.position, time, rows, cookieIds);
}

} // namespace

void fillFrameBlock(QzFrame& out, const Camera& camera, Viewport viewport,
                    const scene::Environment* environment, bool openGl, const UnderwaterLook* look,
                    float time, std::span<const uint32_t> cookieIds, const ShadeParams* shade) {
    out = QzFrame{};
    const float w = float(viewport.width), h = float(viewport.height);
    const float rw = viewport.width > 0 ? 1.0f / w : 0.0f;
    const float rh = viewport.height > 0 ? 1.0f / h : 0.0f;
    const float aspect = viewport.height > 0 ? w / h : 1.0f;
    const glm::mat4 vp = camera.viewProjectionZeroOne(aspect);
    for (int c = 0; c < 4; ++c) out.vs[12 + c] = vp[c];
    out.vs[21] = glm::vec4(1.0f, 0.0f, 0.0f, 0.0f);
    if (const std::optional<Fog> fog = frameFog(environment, look, shade)) {
        const float range = std::max(1.0f, fog->end - fog->start);
        out.vs[22] = glm::vec4(-fog->start / range, 1.0f / range, 0.0f, fog->end);
        out.ps[0] = glm::vec4(fog->colour, 0.0f);
    }
    const glm::vec4 timeRow(std::fmod(time, 1000.0f), 1.0f / 30.0f, 0.0f, 0.0f);
    out.vs[23] = timeRow;
    out.vs[24] = glm::vec4(camera.position, 0.0f);
    out.vs[85] = glm::vec4(1.0f, 0.0f, 0.0f, 0.0f);
    out.vs[86] = glm::vec4(0.0f, 1.0f, 0.0f, 0.0f);
    out.vs[87] = glm::vec4(0.0f, 0.0f, 1.0f, 0.0f);
    out.vs[254] = glm::vec4(1.0f, 1.0f, 0.0f, 0.0f);
    out.ps[1] = glm::vec4(camera.position, 0.0f);
    out.ps[3] = glm::vec4(0.0f, 1.0f, 0.0f, 0.0f);
    out.ps[51] = openGl ? glm::vec4(0.5f * rw, 1.0f - 0.5f * rh, rw, -rh)
                        : glm::vec4(0.5f * rw, 0.5f * rh, rw, rh);
    out.ps[53] = timeRow;
    out.ps[54] = glm::vec4(0.0f, 0.0f, 0.75390625f, 0.0f);
    out.ps[77] = glm::vec4(-(camera.zFar - camera.zNear) / (camera.zFar * camera.zNear),
                           1.0f / camera.zNear, 0.0f, 0.0f);
    out.ps[97] = glm::vec4(camera.forward(), 0.0f);
    for (int r = 140; r <= 146; ++r) out.ps[r] = glm::vec4(0.0f, 0.0f, -1e9f, 1.0f);
    out.ps[148] = out.ps[149] = glm::vec4(1.0f);
    out.screen = glm::vec4(w, h, rw, rh);
    if (environment)
        environmentRegisters(out, *environment, camera, time, cookieIds);
}

} // namespace qz::render::original

namespace qz::render {

glm::vec3 towardSun(const scene::Environment& environment) {
    const glm::vec3 d = environment.sunAxisZ;
    if (environment.present && environment.hasSun && glm::dot(d, d) > 1e-12f)
        return -d / std::sqrt(glm::dot(d, d));
    return glm::normalize(glm::vec3(-0.4f, -0.5f, 0.75f));
}

} // namespace qz::render
