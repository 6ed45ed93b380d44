#include "app/frame/FrameWater.h"

#include <cmath>

namespace qz::app {

namespace {

constexpr uint8_t kWaterVolumeKind = 10;
constexpr size_t kBoxlessBytes = 12;       ///< records of at most this many bytes have no box
constexpr double kWavePeriod = 628.3185307179587; ///< 200 pi: the sea waves' time wraps here
constexpr size_t kWaveFloat = 60 / 4;      ///< (direction x, direction y, speed) of wave k at 15 + 3k
constexpr size_t kAmplitudeFloat = 108 / 4; ///< amplitude of wave k at 27 + 3k

} // namespace

render::RippleField rippleField(const game::WaterSim& sim) {
    render::RippleField field;
    constexpr float kCell = game::WaterSim::kCellSize;
    field.origin = glm::vec2(float(sim.originX_) * kCell, float(sim.originY_) * kCell);
    field.cellSize = kCell;
    field.extra = sim.level_;
    field.size = int32_t(game::WaterSim::kSide);
    field.version = sim.steps_;
    if (sim.idle_ <= game::WaterSim::kSleepSeconds && sim.active_ && !sim.height_.empty()) {
        field.heights = sim.height_.data();
        field.count = sim.height_.size();
    }
    return field;
}

float volumeFloat(const formats::MarkupItem& volume, size_t index) {
    return volume.points[index / 3][int(index % 3)];
}

render::WaterVolume frameWaterVolume(const formats::MarkupItem& volume, float waveHeight, double time) {
    render::WaterVolume out;
    out.min = glm::vec3(volumeFloat(volume, 0), volumeFloat(volume, 1), volumeFloat(volume, 2));
    out.max = glm::vec3(volumeFloat(volume, 3), volumeFloat(volume, 4), volumeFloat(volume, 5) + waveHeight);
    if (game::WaterSim::volumeBytes(volume) <= game::WaterSim::kWavelessBytes) return out;
    const double t = std::fmod(time, kWavePeriod);
    for (size_t k = 0; k < 4; ++k) {
        const size_t wave = kWaveFloat + 3 * k;
        out.waves[k] = volumeFloat(volume, wave);
        out.waves[4 + k] = volumeFloat(volume, wave + 1);
        out.waves[8 + k] = float(double(volumeFloat(volume, wave + 2)) * t);
        out.waves[12 + k] = volumeFloat(volume, kAmplitudeFloat + 3 * k);
    }
    return out;
}

void frameWaterVolumes(std::span<const formats::MarkupItem> markups, const game::WaterSim& sim, glm::vec2 cameraXY,
                       double time, std::vector<render::WaterVolume>& out) {
    out.clear();
    for (const formats::MarkupItem& item : markups) {
        if (item.kind != kWaterVolumeKind || game::WaterSim::volumeBytes(item) <= kBoxlessBytes) continue;
        out.push_back(frameWaterVolume(item, sim.volumeWaveHeight(item, cameraXY, time), time));
    }
}

void frameSplashDroplets(std::span<const game::WaterSim::Droplet> droplets, std::vector<render::SplashDroplet>& out) {
    out.clear();
    out.reserve(droplets.size());
    for (const game::WaterSim::Droplet& d : droplets)
        out.push_back({glm::vec3(d.position, d.z), d.size, d.startLife > 0.0f ? d.life / d.startLife : 0.0f});
}

float lookFarPlane(float zFar, bool overrideSet, float drawDistance, bool originalPreset) {
    return overrideSet && drawDistance > 0.0f && originalPreset ? drawDistance : zFar;
}

} // namespace qz::app
