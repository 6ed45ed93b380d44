// The camera's water state of each drawn frame: under or out of water,
// the surface blend, the water filters and fog shade, and the log line of
// a change.
#include "game/scene/EffectsView.h"

#include "game/scene/WaterRays.h"

#include "game/world/World.h"
#include "game/world/unit/WaterVolume.h"
#include "render/camera/Camera.h"
#include "transform/Transforms.h"

#include <glm/vector_relational.hpp>

#include <cmath>
#include <cstdio>

namespace qz::app {
namespace {

constexpr float kBlendHeight = 600.0f; ///< units above the surface over which the surface look fades
constexpr int kUnderWaterOwner = -3;   ///< the effects of going under water
constexpr int kOutOfWaterOwner = -4;   ///< the effects of coming out of it
constexpr int16_t kFilterCommand = 11;

// The environment's water-change effects (point-set ids in the unit's file)
// and the fade distances of the weighted water filters, under and out of
// water (0 or less: no weighting).
uint32_t underWaterEffectId(const scene::Environment& env) { return env.settingsWords[2]; }
uint32_t outOfWaterEffectId(const scene::Environment& env) { return env.settingsWords[3]; }
float underWaterFade(const scene::Environment& env) { return env.value144; }
float outOfWaterFade(const scene::Environment& env) { return env.value140; }

void addFilter(std::vector<fx::WeightedFilter>& out, const std::shared_ptr<const fx::FilterResource>& filter,
               float weight) {
    if (filter) out.push_back({filter.get(), weight});
}

/// The oriented box of a water volume (centre, half extents, direction)
/// holds the point, no margins.
bool volumeHolds(const formats::MarkupItem& v, glm::vec3 p) {
    if (v.points.size() < 5) return false;
    const glm::vec3 d = p - v.points[2], h = v.points[3];
    const float c = v.points[4].x, s = v.points[4].y;
    return std::fabs(d.x * c + d.y * s) <= h.x && std::fabs(-d.x * s + d.y * c) <= h.y && std::fabs(d.z) <= h.z;
}

/// The player's water volume, else the first holding him below its surface.
const formats::MarkupItem* cameraVolume(const game::World& world, double time) {
    const std::vector<formats::MarkupItem>& items = world.units().collision().markups;
    const int index = world.player().current.waterIndex;
    const glm::vec3 p = world.player().current.position;
    if (index >= 0 && size_t(index) < items.size()) {
        const formats::MarkupItem& v = items[size_t(index)];
        return game::WaterVolume::hasBox(v) ? &v : nullptr;
    }
    for (const formats::MarkupItem& v : items) {
        if (v.kind != game::WaterVolume::kKind || !game::WaterVolume::hasBox(v) || !volumeHolds(v, p)) continue;
        if (game::WaterVolume::top(v) + game::WaterVolume::waveHeight(v, glm::vec2(p), time) > p.z) return &v;
    }
    return nullptr;
}

} // namespace

void EffectsView::waterChangeEffects(const game::World& world, const game::LoadedUnit& unit, bool under,
                                     bool effectsOn) {
    const game::PlayerState& player = world.player().current;
    const bool changed = under != wasUnderWater_;
    if (changed && effectsOn && library_ && unit.drm) {
        const glm::mat4 at = transform::worldMatrix(player.position, player.yaw, player.bodyPitch, player.bodyRoll);
        const scene::Environment& env = unitLook(unit)->env;
        if (!under) runtime_.removeOwner(kUnderWaterOwner);
        const int owner = under ? kUnderWaterOwner : kOutOfWaterOwner;
        const uint32_t id = under ? underWaterEffectId(env) : outOfWaterEffectId(env);
        const fx::PointSetFx* set = library_->unitSectionFx(*unit.drm, unit.name, id, nullptr);
        if (set && set->fx && runtime_.enabled())
            for (const fx::Event& e : set->events) {
                if ((e.code & 7) != 1 || e.mark != 0 || ((e.code >> 4) & 0x3F) != 0) continue;
                if (e.command.type == kFilterCommand)
                    runtime_.startFilter(set->fx, size_t(e.command.index), at, owner, false);
                else
                    runtime_.runCommand(set->fx, e.command, at, owner, false, set->points);
            }
        return;
    }
    // Under water the under-water effects travel with the player.
    if (under) runtime_.moveOwner(kUnderWaterOwner, player.position - lastPlayerPosition_);
}

void EffectsView::drawRays(const game::World& world, const render::Camera& camera,
                           std::span<const render::WaterVolume> volumes, float aspect) {
    const glm::vec3 c = camera.position;
    for (const render::WaterVolume& v : volumes) {
        if (!glm::all(glm::greaterThanEqual(c, v.min)) || !glm::all(glm::lessThanEqual(c, v.max))) continue;
        if (rays_.follow) rays_.centre = glm::vec2(world.player().current.position);
        look.rayWeight = rays_.rasterize(camera, v.waves, look.rays, aspect) ? 1.0f : 0.0f;
        return;
    }
}

void EffectsView::waterLook(const game::World& world, const render::Camera& camera, render::FrameOptions& options,
                            float aspect, float dt, bool effectsOn, std::vector<std::string>&) {
    extraFilters_.clear();
    look = render::UnderwaterLook{};
    options.look = &look;
    if (world.units().loaded().empty()) return;
    options.followAnchor = world.units().entryPosition();
    options.followSky = true;
    const game::LoadedUnit& current = world.units().currentUnit();
    const UnitLook* unit = nullptr;
    try {
        unit = unitLook(current);
    } catch (const std::exception&) {
        unit = &unitLooks_[current.name]; // updateLook reported it
    }
    const scene::Environment& resolved = lookOverride.environment;
    const double time = double(world.ticks()) / 60.0;

    // Under water, or how close above the surface.
    bool under = false;
    float blend = 0.0f, h = 0.0f;
    const formats::MarkupItem* volume = cameraVolume(world, time);
    if (volume) {
        const glm::vec3 lo = volume->points[0], hi = volume->points[1], c = camera.position;
        h = c.z - (hi.z + game::WaterVolume::waveHeight(*volume, glm::vec2(c), time));
        const bool inside = c.x >= lo.x && c.x <= hi.x && c.y >= lo.y && c.y <= hi.y;
        if (inside && h < 0.0f) {
            under = c.z >= lo.z;
            blend = under ? 1.0f : 0.0f;
        } else if (inside && h < kBlendHeight) {
            blend = 1.0f - h / kBlendHeight;
        }
    }
    look.passWeight = blend;

    // The water state's filters: near the surface the surface filter fades
    // in over the unit's fade distance, the under-water or base filter out.
    const float fade = under ? underWaterFade(unit->env) : outOfWaterFade(unit->env);
    if (volume && fade > 0.0f) {
        const float u = 1.0f - std::min(fade, std::fabs(h)) / fade, e = 1.0f - u;
        addFilter(extraFilters_, unit->surfaceFilter, u);
        if (under)
            addFilter(extraFilters_, unit->underWaterFilter, e);
        else if (e > 0.0f)
            addFilter(extraFilters_, unit->baseFilter, e);
    } else {
        addFilter(extraFilters_, unit->baseFilter, 1.0f);
    }
    runtime_.setUnderwater(under);

    const std::array<float, 8>& pass = unit->env.waterPass;
    look.surfaceColour = glm::vec4(pass[0], pass[1], pass[2], pass[3]);
    look.deepColour = glm::vec3(pass[4], pass[5], pass[6]);
    look.fullFogDistance = pass[7];
    lookValid_ = resolved.present;
    if (under) {
        fogBase_ = {resolved.waterFogColor.r, resolved.waterFogColor.g, resolved.waterFogColor.b,
                    resolved.waterFogNear, resolved.waterFogFar};
        look.fogOverride = 1;
        look.fogColour = resolved.waterFogColor;
        look.fogStart = resolved.waterFogNear;
        look.fogEnd = resolved.waterFogFar;
    } else {
        fogBase_ = {resolved.fogColor.r, resolved.fogColor.g, resolved.fogColor.b, resolved.fogNear, resolved.fogFar};
    }
    lookFilters_ = fx::FilterAccumulator{};
    runningFilters_ = fx::FilterAccumulator{};
    for (const fx::WeightedFilter& f : extraFilters_)
        if (f.resource && f.weight > 0.0f && f.resource->shadeOn) lookFilters_.add(*f.resource, f.weight);
    if (lookValid_) {
        shade_ = lookFilters_.apply(fogBase_.data());
        options.shade = &shade_;
        if (under) {
            look.fogColour = shade_.colour;
            look.fogStart = shade_.fogStart;
            look.fogEnd = shade_.fogEnd;
        }
    }

    // The unit's light rays: set up on a change of unit, animated every
    // frame, drawn under water in the first frame volume holding the camera.
    if (current.name != raysUnit_) {
        setUpRays(rays_, unit->env, current.offset);
        raysUnit_ = current.name;
    }
    animateRays(rays_, dt);
    if (under) drawRays(world, camera, options.waterVolumes, aspect);

    waterChangeEffects(world, current, under, effectsOn);
    if (under != wasUnderWater_)
        std::fprintf(stderr, "qz-game: camera %s water (%s: pass %s, fog %.0f..%.0f)\n", under ? "under" : "out of",
                     current.name.c_str(), pass[7] > 0.0f ? "yes" : "no", double(look.fogStart),
                     double(look.fogEnd));
    wasUnderWater_ = under;
    lastPlayerPosition_ = world.player().current.position;
}

} // namespace qz::app
