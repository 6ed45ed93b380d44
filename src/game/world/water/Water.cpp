// The water part's steps besides the script members: bending, air and
// drowning, the physics step's water volumes and the resets.

#include "game/world/water/Water.h"

#include <algorithm>
#include <string_view>

namespace qz::game {
namespace {

constexpr double kFullAirSeconds = 133.33333;
constexpr float kDrownStep = 0.005f;
constexpr int kDrowningKind = 3;
constexpr float kSubmergedDepth = 150.0f; ///< units below the surface that count as under water
constexpr std::uint8_t kAllRegions = 127;

// A water volume's record as floats: the surface at byte 20, the box centre
// at 24, its half extents at 36 and its horizontal axis (cos, sin) at 48.
constexpr size_t kWaterSurfaceFloat = 5;
constexpr size_t kWaterCentreFloat = 6;
constexpr size_t kWaterExtentFloat = 9;
constexpr size_t kWaterAxisFloat = 12;

} // namespace

void Water::tickBend(std::span<const LoadedUnit> units, std::size_t generation, const PlayerState& player,
                     const PlayerState& previous) {
    if (generation != bendGeneration_) {
        std::vector<BendSource> sources;
        sources.reserve(units.size());
        for (const LoadedUnit& unit : units) sources.push_back({unit.name, unit.offset, &unit.bendObjects, &unit.zones});
        bend_.rebuild(sources.data(), sources.size());
        bendGeneration_ = generation;
    }
    bend_.tick(glm::vec2(player.position), player.position.z, glm::vec2(previous.position), previous.position.z);
}

void Water::tickAir(const WaterAirView& view, float dt, const WaterPlayerDamage& damagePlayer) {
    submerged_ = false;
    const PlayerState& p = view.player;
    const bool alive = view.health.health > 0.0f;
    const int volume = p.waterIndex;
    const bool exists = volume >= 0 && std::size_t(volume) < view.markups.size() &&
                        view.markups[std::size_t(volume)].points.size() >= 2;
    bool drowning = false;
    if (exists && alive) {
        const formats::MarkupItem& item = view.markups[std::size_t(volume)];
        const float level =
            item.points[1].z + WaterVolume::waveHeight(item, glm::vec2(p.position), double(view.ticks) / 60.0);
        const int s = p.state;
        if (s == player_state::kSwimSplash || s == player_state::kSwimDive || s == player_state::kSwimUnder ||
            s == player_state::kSurfacing || s == player_state::kSwimDodge)
            submerged_ = level > p.position.z + kSubmergedDepth;
        if (submerged_ && !view.wetsuit) {
            drowning = true;
            float rate = float(double(dt) / kFullAirSeconds);
            if (p.clip == "swim_submerged_sprint") rate *= 1.5f;
            air_ -= rate;
            if (air_ <= -kDrownStep) {
                air_ += kDrownStep;
                damagePlayer(kDrowningKind, 0.1f * view.health.maxHealth, p.position.x, p.position.y);
            }
        }
    }
    if (view.health.health <= 0.0f)
        air_ = 1.0f;
    else if (!drowning)
        air_ = std::min(std::max(air_, 0.0f) + 0.5f * dt, 1.0f);
    wetness_.inWater = volume >= 0 && view.fadeBelowOne ? kAllRegions : 0;
}

std::span<const physics::WaterVolume> Water::collectWaterVolumes(std::vector<formats::MarkupItem>& markups) {
    waterVolumes_.clear();
    for (formats::MarkupItem& item : markups) {
        if (item.kind != WaterVolume::kKind || WaterVolume::recordBytes(item) <= WaterVolume::kCurrentlessBytes) continue;
        const auto at = [&](size_t index) { return WaterVolume::recordFloat(item, index); };
        physics::WaterVolume v;
        v.surfaceHeight = at(kWaterSurfaceFloat);
        v.centre = {at(kWaterCentreFloat), at(kWaterCentreFloat + 1), at(kWaterCentreFloat + 2)};
        v.halfLength = at(kWaterExtentFloat);
        v.halfWidth = at(kWaterExtentFloat + 1);
        v.halfHeight = at(kWaterExtentFloat + 2);
        v.directionX = at(kWaterAxisFloat);
        v.directionY = at(kWaterAxisFloat + 1);
        v.flow = &WaterVolume::flow;
        v.user = &item;
        waterVolumes_.push_back(v);
    }
    return waterVolumes_;
}

void Water::enterUnit() {
    sim_.calm();
    air_ = 1.0f;
    submerged_ = false;
}

void Water::dryBody() {
    wetness_.regions.fill(0.0f);
    std::fill(wetness_.bones.begin(), wetness_.bones.end(), 0.0f);
    wetness_.inWater = 0;
}

void Water::refillAir() {
    air_ = 1.0f;
    submerged_ = false;
}

void Water::restoreBreath(float air, bool submerged) {
    air_ = air;
    submerged_ = submerged;
}

} // namespace qz::game
