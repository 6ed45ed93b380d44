// Unit looks and look blending near unit borders.

#include "game/scene/EffectsView.h"

#include "fx/FilterResource.h"
#include "game/world/World.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace qz::app {

namespace {

constexpr size_t kMaxBlends = 16;

// The environment's filter ids: under-water, surface and base filter.
uint32_t underWaterFilterId(const scene::Environment& env) { return env.settingsWords[0]; }
uint32_t surfaceFilterId(const scene::Environment& env) { return env.settingsWords[1]; }
uint32_t baseFilterId(const scene::Environment& env) { return env.settingsTarget; }

struct Blend {
    const EffectsView::UnitLook* look = nullptr;
    float weight = 0.0f;
};

float segmentDistance(glm::vec3 p, glm::vec3 a, glm::vec3 b) {
    const glm::vec3 ab = b - a;
    const float len2 = glm::dot(ab, ab);
    const float t = len2 > 0.0f ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
    return glm::distance(p, a + ab * t);
}

// Whether q lies in triangle abc, in the coordinate plane (x, y) given.
bool inTriangle(glm::vec2 q, glm::vec2 a, glm::vec2 b, glm::vec2 c) {
    const auto side = [](glm::vec2 p, glm::vec2 u, glm::vec2 v) {
        return (v.x - u.x) * (p.y - u.y) - (v.y - u.y) * (p.x - u.x);
    };
    const float d1 = side(q, a, b), d2 = side(q, b, c), d3 = side(q, c, a);
    const bool negative = d1 < 0 || d2 < 0 || d3 < 0;
    const bool positive = d1 > 0 || d2 > 0 || d3 > 0;
    return !(negative && positive);
}

/// The distance from p to the quad: to its plane when the projection lies
/// inside it, else to its nearest edge, capped at `cap`.
float quadDistance(glm::vec3 p, const std::array<glm::vec3, 4>& corners, glm::vec3 normal, float cap) {
    const float plane = glm::dot(p - corners[0], normal);
    const glm::vec3 projected = p - normal * plane;
    const glm::vec3 n = glm::abs(normal);
    const int drop = n.x >= n.y && n.x >= n.z ? 0 : n.y >= n.z ? 1 : 2;
    const auto flat = [drop](glm::vec3 v) {
        return drop == 0 ? glm::vec2(v.y, v.z) : drop == 1 ? glm::vec2(v.x, v.z) : glm::vec2(v.x, v.y);
    };
    const glm::vec2 q = flat(projected);
    if (inTriangle(q, flat(corners[0]), flat(corners[1]), flat(corners[2])) ||
        inTriangle(q, flat(corners[0]), flat(corners[2]), flat(corners[3])))
        return std::fabs(plane);
    float best = cap;
    for (size_t i = 0; i < 4; ++i) best = std::min(best, segmentDistance(p, corners[i], corners[(i + 1) % 4]));
    return best;
}

// The blended fields of a look, scaled and summed.
void addBlended(scene::Environment& out, const scene::Environment& in, float w) {
    out.fogColor += in.fogColor * w;
    out.fogNear += in.fogNear * w;
    out.fogFar += in.fogFar * w;
    out.scaledColor += in.scaledColor * w;
    for (size_t i = 0; i < 4; ++i) out.splits[i] += in.splits[i] * w;
    out.value56 += in.value56 * w;
    out.waterFogColor += in.waterFogColor * w;
    out.waterFogNear += in.waterFogNear * w;
    out.waterFogFar += in.waterFogFar * w;
}

void copyBlended(scene::Environment& out, const scene::Environment& in) {
    out.present = in.present;
    out.fogColor = in.fogColor;
    out.fogNear = in.fogNear;
    out.fogFar = in.fogFar;
    out.scaledColor = in.scaledColor;
    out.splits = in.splits;
    out.value56 = in.value56;
    out.waterFogColor = in.waterFogColor;
    out.waterFogNear = in.waterFogNear;
    out.waterFogFar = in.waterFogFar;
}

void divideBlended(scene::Environment& out, float total) {
    out.fogColor /= total;
    out.fogNear /= total;
    out.fogFar /= total;
    out.scaledColor /= total;
    for (float& s : out.splits) s /= total;
    out.value56 /= total;
    out.waterFogColor /= total;
    out.waterFogNear /= total;
    out.waterFogFar /= total;
}

} // namespace

const EffectsView::UnitLook* EffectsView::unitLook(const game::LoadedUnit& unit) {
    const auto found = unitLooks_.find(unit.name);
    if (found != unitLooks_.end()) return &found->second;
    UnitLook& look = unitLooks_[unit.name];
    if (!unit.drm || !unit.level) return &look;
    look.env = unit.level->environment;
    look.underWaterFilter = fx::loadFilterResource(*unit.drm, underWaterFilterId(look.env));
    look.surfaceFilter = fx::loadFilterResource(*unit.drm, surfaceFilterId(look.env));
    if (const std::shared_ptr<const fx::FilterResource> base = fx::loadFilterResource(*unit.drm, baseFilterId(look.env))) {
        auto copy = std::make_shared<fx::FilterResource>(*base);
        copy->colourOn = 0;
        look.baseFilter = std::move(copy);
    }
    return &look;
}

void EffectsView::resolveLook(const game::World& world, const LookLookup& lookup, scene::Environment& out) {
    const game::LoadedUnit& current = world.units().loaded().at(world.units().current());
    const UnitLook* own = lookup(current.name);
    if (!own) {
        out.present = false;
        return;
    }
    const glm::vec3 p = world.player().current.position;
    std::vector<Blend> blends;
    // The unit's look volumes are its stream portals: the box, the quad
    // and the blend width of each.
    for (const formats::StreamPortal& volume : current.portals) {
        const float width = volume.value136;
        if (!(width > 0.0f)) continue;
        const glm::vec3 lo = volume.boxLow + current.offset - glm::vec3(width);
        const glm::vec3 hi = volume.boxHigh + current.offset + glm::vec3(width);
        if (!(glm::all(glm::greaterThan(p, lo)) && glm::all(glm::lessThan(p, hi)))) continue;
        std::array<glm::vec3, 4> corners = volume.corners;
        for (glm::vec3& c : corners) c += current.offset;
        const float distance = quadDistance(p, corners, volume.normal, width + 1.0f);
        if (!(distance < width)) continue;
        const bool loaded = std::any_of(world.units().loaded().begin(), world.units().loaded().end(),
                                        [&](const game::LoadedUnit& u) { return u.name == volume.unitName; });
        if (!loaded) continue;
        blends.push_back({lookup(volume.unitName), (width - distance) / width});
        if (blends.size() == kMaxBlends) break;
    }
    copyBlended(out, own->env);
    float total = 1.0f;
    for (const Blend& b : blends) {
        if (!b.look || !b.look->env.present || !(b.weight > 0.0f)) continue;
        addBlended(out, b.look->env, b.weight);
        total += b.weight;
    }
    divideBlended(out, total);
}

bool EffectsView::resolveWorldLook(const game::World& world, std::vector<std::string>& warnings) {
    if (world.units().loaded().empty()) return false;
    const LookLookup lookup = [&](const std::string& name) -> const UnitLook* {
        for (const game::LoadedUnit& u : world.units().loaded()) {
            if (u.name != name) continue;
            try {
                return unitLook(u);
            } catch (const std::exception& e) {
                warnings.push_back("look of " + name + ": " + e.what());
                return &unitLooks_[name]; // kept as far as it was read
            }
        }
        return nullptr;
    };
    resolveLook(world, lookup, lookOverride.environment);
    return lookOverride.environment.present;
}

void EffectsView::updateLook(const game::World& world, const render::Camera& camera, render::FrameOptions& options,
                             float aspect, float dt, bool effectsOn, std::vector<std::string>& warnings) {
    if (aspect > 0.0f && std::isfinite(aspect)) aspect_ = aspect;
    options.lookOverride = nullptr;
    if (resolveWorldLook(world, warnings)) options.lookOverride = &lookOverride.environment;
    waterLook(world, camera, options, aspect, dt, effectsOn, warnings);
}

} // namespace qz::app
