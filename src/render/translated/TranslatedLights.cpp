#include "render/translated/TranslatedLights.h"

#include "base/Angles.h"
#include "scene/model/Environment.h"
#include "scene/model/Mesh.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace qz::render::original {
namespace {

float fract(float v) { return v - std::floor(v); }

float luminance(const glm::vec3& c) { return 0.3f * c.r + 0.6f * c.g + 0.1f * c.b; }

/// The flicker factor of a light at `time`; 1 without a flicker curve.
float flicker(const scene::Light& light, float time) {
    if (!(light.rampScale > 0.0f) || light.curve.size() != 256) return 1.0f;
    const float t = fract(time / light.rampScale);
    const float scaled = 255.0f * (t >= 0.0f && t < 1.0f ? t : 0.0f);
    const int i = std::clamp(int(scaled), 0, 255);
    const int j = std::min(i + 1, 255);
    const float f = scaled - float(i);
    return light.curve[j] * f + light.curve[i] * (1.0f - f);
}

/// The index of `id` in the cookie list, or -1.
int cookieLayer(uint32_t id, std::span<const uint32_t> cookieIds) {
    if (id == 0) return -1;
    const auto it = std::find(cookieIds.begin(), cookieIds.end(), id);
    return it == cookieIds.end() ? -1 : int(it - cookieIds.begin());
}

/// The cookie's projection rows R5 and R6 from the light's R0 and R7.
void cookieRows(const scene::Light& light, float apex, float reach, float time, glm::vec4* rows) {
    const glm::vec3 dir = light.axisZ;
    const float s =
        0.5f / std::max(0.0001f, std::tan(0.5f * light.params[1]) * (apex + reach) *
                                     light.cookieParams[0]);
    glm::vec3 up = light.axisX, right = light.axisY;
    if (glm::dot(up, up) < 1e-6f) {
        const glm::vec3 a = std::abs(dir.z) < 0.9f ? glm::vec3(0, 0, 1) : glm::vec3(1, 0, 0);
        up = glm::normalize(glm::cross(a, dir));
        right = glm::cross(dir, up);
    }
    const float theta = time * light.cookieParams[1] * kDegToRad;
    const glm::vec3 tu = up * std::cos(theta) + right * std::sin(theta);
    const glm::vec3 tr = right * std::cos(theta) - up * std::sin(theta);
    const float su = fract(time * light.cookieParams[2]) + 0.5f;
    const float sv = fract(time * light.cookieParams[3]) + 0.5f;
    const glm::vec3 apexPos(rows[0]);
    rows[5] = su * rows[7] + s * glm::vec4(tu, -glm::dot(tu, apexPos));
    rows[6] = sv * rows[7] + s * glm::vec4(tr, -glm::dot(tr, apexPos));
}

/// The nine rows of one light.
void lightRows(const scene::Light& light, const glm::vec3& camera, float time, int32_t rampRow,
               int layer, glm::vec4* rows) {
    const float reach = std::max(1.0f, light.radius);
    const glm::vec3 dir = light.axisZ;
    const bool spot = light.kind == 1;
    float apex = 0.0f;
    if (spot) {
        const float cIn = std::cos(0.5f * light.params[0]);
        const float cOut = std::cos(0.5f * light.params[1]);
        const float den = std::max(0.0001f, cIn - cOut);
        apex = light.params[2] / std::max(0.0001f, std::tan(0.5f * light.params[1]));
        rows[3] = glm::vec4(1.0f / den, -cOut / den, apex, 0.0f);
    } else {
        rows[3] = glm::vec4(0.0f, 1.0f, -reach - 1.0f, 0.0f);
    }
    rows[0] = glm::vec4(light.position - apex * dir, 1.0f);
    rows[1] = glm::vec4(dir, 0.0f);
    rows[2] = glm::vec4(1.0f / reach, 0.0f, -apex / reach,
                        (float(std::max(0, rampRow)) + 0.5f) / 128.0f);
    const glm::vec3 colour = light.colour * (lightInfluence(light, camera) * flicker(light, time));
    rows[4] = glm::vec4(colour, luminance(colour));
    if (layer < 0) {
        rows[5] = rows[6] = glm::vec4(0.0f);
        rows[7] = glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
        rows[8] = glm::vec4(-1.0f, 0.0f, 0.0f, 0.0f);
        return;
    }
    rows[7] = glm::vec4(dir, -glm::dot(dir, glm::vec3(rows[0]))) / reach;
    rows[8] = glm::vec4(float(layer), 0.0f, 0.0f, 0.0f);
    cookieRows(light, apex, reach, time, rows);
}

bool isCookieSpot(const scene::Light& l) { return l.kind == 1 && l.cookie != 0; }

/// How a light was taken into a set.
enum class Taken : uint8_t { kCookie, kShadow, kOrdinary, kOverflow };

/// Chooses up to six lights and assigns their slots. `reaches(light)` is
/// the object's own reach test.
template <class Reaches>
uint64_t chooseLights(const scene::Environment& env, uint32_t groupMask,
                      const std::optional<glm::vec3>& camera, Reaches&& reaches) {
    struct Choice {
        size_t index;
        Taken how;
    };
    std::array<Choice, 6> chosen{};
    size_t count = 0;
    int cookies = 0, firstGroup = 0, ordinary = 0;
    const size_t n = std::min(env.lights.size(), kMaxLights);
    for (size_t i = 0; i < n && count < chosen.size(); ++i) {
        const scene::Light& l = env.lights[i];
        if ((l.groups & groupMask) == 0 || !reaches(l)) continue;
        if (camera && !(lightInfluence(l, *camera) > 0.0f)) continue;
        Taken how;
        if (isCookieSpot(l) && cookies < 2 && firstGroup < 3) {
            how = Taken::kCookie;
            ++cookies;
            ++firstGroup;
        } else if (l.shadow != 0 && firstGroup < 3) {
            how = Taken::kShadow;
            ++firstGroup;
        } else if (ordinary < 3) {
            how = Taken::kOrdinary;
            ++ordinary;
        } else if (firstGroup < 3) {
            how = Taken::kOverflow;
            ++firstGroup;
        } else {
            continue;
        }
        chosen[count++] = {i, how};
    }
    uint64_t set = kNoLights;
    int cookieCursor = 0, shadowCursor = cookies, ordinaryCursor = 3;
    for (size_t k = 0; k < count; ++k) {
        const Choice& c = chosen[k];
        int slot;
        if (isCookieSpot(env.lights[c.index])) slot = cookieCursor++;
        else if (c.how == Taken::kShadow || ordinaryCursor > 5) slot = shadowCursor++;
        else slot = ordinaryCursor++;
        if (slot > 5) continue;
        const unsigned shift = unsigned(slot) * 8;
        set = (set & ~(uint64_t(0xFF) << shift)) | (uint64_t(c.index) << shift);
    }
    return set;
}

float squaredDistance(const glm::vec3& p, const scene::Box& box) {
    const glm::vec3 d = glm::max(glm::max(box.min - p, p - box.max), glm::vec3(0.0f));
    return glm::dot(d, d);
}

bool sphereTouches(const scene::Light& l, const scene::Box& box) {
    return squaredDistance(l.position, box) < l.radius * l.radius;
}

} // namespace

void fillLights(QzFrame& out, const scene::Environment& environment, const glm::vec3& camera,
                float time, std::span<const int32_t> rampRows, std::span<const uint32_t> cookieIds) {
    out.lights.fill(glm::vec4(0.0f));
    const size_t n = std::min(environment.lights.size(), kMaxLights);
    for (size_t i = 0; i < n; ++i) {
        const scene::Light& light = environment.lights[i];
        const int32_t row = i < rampRows.size() ? rampRows[i] : -1;
        lightRows(light, camera, time, row, cookieLayer(light.cookie, cookieIds),
                  &out.lights[i * kLightRows]);
    }
}

uint64_t lightSet(const scene::Environment& environment, uint32_t groupMask,
                  const glm::vec3& centre, float radius, std::optional<glm::vec3> camera) {
    return chooseLights(environment, groupMask, camera, [&](const scene::Light& l) {
        return l.radius > glm::distance(l.position, centre) - radius;
    });
}

uint64_t lightSet(const scene::Environment& environment, std::span<const scene::Box> boxes,
                  const glm::mat4& model, uint32_t groupMask, std::optional<glm::vec3> camera) {
    thread_local std::vector<scene::Box> world;
    world.clear();
    scene::Box all{glm::vec3(1e30f), glm::vec3(-1e30f)};
    const glm::mat3 linear(model);
    const glm::mat3 extentOf(glm::abs(linear[0]), glm::abs(linear[1]), glm::abs(linear[2]));
    for (const scene::Box& b : boxes) {
        const glm::vec3 centre = glm::vec3(model * glm::vec4((b.min + b.max) * 0.5f, 1.0f));
        const glm::vec3 half = extentOf * ((b.max - b.min) * 0.5f);
        world.push_back({centre - half, centre + half});
        all.min = glm::min(all.min, centre - half);
        all.max = glm::max(all.max, centre + half);
    }
    return chooseLights(environment, groupMask, camera, [&](const scene::Light& l) {
        if (world.empty() || !sphereTouches(l, all)) return false;
        return std::any_of(world.begin(), world.end(),
                           [&](const scene::Box& b) { return sphereTouches(l, b); });
    });
}

} // namespace qz::render::original
