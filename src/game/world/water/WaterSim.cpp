// The water height field around the player: volume choice and placement,
// the ripples of the player, enemies, objects, shots and spray, and the
// damped two-level wave step.
#include "game/world/water/WaterSim.h"

#include "base/Angles.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace qz::game {
namespace {

constexpr int kN = int(WaterSim::kSide);
constexpr float kCell = WaterSim::kCellSize;
constexpr float kHalfField = 3276.8f;       ///< half the field's side, units
constexpr float kVolumeDepthLimit = 8000.0f;
constexpr float kWetProbe = 19.2f;          ///< the wet test's closest-point reach
constexpr uint8_t kWetMask = 0x77;
constexpr size_t kMaxDroplets = 256;
constexpr float kMaxAccumulator = 0.25f;
constexpr float kStep = 1.0f / 60.0f;
constexpr float kGravity = 5151.9873f;      ///< units/s^2 on the spray
constexpr float kFastSpeed = 512.0f;        ///< units/s: above, no bow wave
constexpr float kWadeSpeed = 192.0f;        ///< units/s: above, a bow wave
constexpr float kAbove = 12.8f;             ///< units above the surface a body still counts
constexpr int32_t kCoordinateLimit = 1 << 24; ///< world cells; farther positions count as no water

/// Strength 0.6 and 0.05 ripples (amplitude, radius) of the splash law.
constexpr float kMediumAmplitude = 31.331697f, kMediumRadius = 53.76f;
constexpr float kSmallAmplitude = 5.5024614f, kSmallRadius = 39.68f;

bool finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

/// floor(v / 25.6) as a cell coordinate, or nothing past the limit.
std::optional<int32_t> cellOf(float v) {
    const float c = std::floor(v / kCell);
    if (!(std::fabs(c) < float(kCoordinateLimit))) return std::nullopt;
    return int32_t(c);
}

float fraction(float v) { return v - std::floor(v); }

} // namespace

float WaterSim::nextRandom() {
    uint32_t x = rng_;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    rng_ = x;
    return float(x & 0xFFFFFFu) * (1.0f / 16777216.0f);
}

float WaterSim::surfaceAt(glm::vec2 xy) const {
    float best = -std::numeric_limits<float>::infinity();
    for (const formats::MarkupItem* v : volumes_) {
        const glm::vec3 lo = v->points[0], hi = v->points[1];
        if (xy.x < lo.x || xy.x > hi.x || xy.y < lo.y || xy.y > hi.y) continue;
        const float s = hi.z + WaterVolume::waveHeight(*v, xy, time_);
        if (s > best) best = s;
    }
    return best;
}

void WaterSim::choose(const WaterTickView& world, glm::vec3 player, int playerVolume,
                      const formats::MarkupItem*& chosen) {
    const std::vector<formats::MarkupItem>& items = world.collision.markups;
    float bestScore = std::numeric_limits<float>::infinity();
    bool fixed = false;
    for (size_t i = 0; i < items.size(); ++i) {
        const formats::MarkupItem& item = items[i];
        if (item.kind != WaterVolume::kKind || !WaterVolume::hasBox(item)) continue;
        volumes_.push_back(&item);
        if (fixed) continue;
        if (int(i) == playerVolume) {
            chosen = &item;
            fixed = true;
            continue;
        }
        const glm::vec3 lo = item.points[0], hi = item.points[1];
        const float dx = std::max({lo.x - player.x, player.x - hi.x, 0.0f});
        const float dy = std::max({lo.y - player.y, player.y - hi.y, 0.0f});
        const float dz = std::fabs(hi.z - player.z);
        if (!(dx <= kHalfField) || !(dy <= kHalfField) || !(dz <= kVolumeDepthLimit)) continue;
        const float score = dx + dy + 0.01f * dz;
        if (score < bestScore) {
            bestScore = score;
            chosen = &item;
        }
    }
}

bool WaterSim::wetAt(const WaterTickView& world, glm::vec2 xy) const {
    float top = -std::numeric_limits<float>::infinity();
    for (const formats::MarkupItem* v : volumes_) {
        const glm::vec3 lo = v->points[0], hi = v->points[1];
        if (xy.x >= lo.x && xy.x <= hi.x && xy.y >= lo.y && xy.y <= hi.y) top = std::max(top, hi.z);
    }
    if (!std::isfinite(top)) return false;
    const collision::CollisionHit hit = world.collision.closestPoint(kWetMask, glm::vec3(xy, top), kWetProbe);
    return !hit.hit || hit.piece >= 0;
}

void WaterSim::shiftGrid(std::vector<float>& grid, int dx, int dy, float fill) {
    for (int r = 0; r < kN; ++r)
        for (int c = 0; c < kN; ++c) {
            const int oc = c + dx, orow = r + dy;
            const bool inside = oc >= 0 && oc < kN && orow >= 0 && orow < kN;
            scratch_[size_t(r * kN + c)] = inside ? grid[size_t(orow * kN + oc)] : fill;
        }
    grid.swap(scratch_);
}

void WaterSim::place(const WaterTickView& world, glm::vec3 player) {
    const std::optional<int32_t> cx = cellOf(player.x), cy = cellOf(player.y);
    const int32_t ox = *cx - 128, oy = *cy - 128;
    if (active_ && ox == originX_ && oy == originY_) return;
    const int64_t dx = int64_t(ox) - originX_, dy = int64_t(oy) - originY_;
    if (active_ && std::llabs(dx) <= 255 && std::llabs(dy) <= 255) {
        shiftGrid(height_, int(dx), int(dy), 0.0f);
        shiftGrid(previous_, int(dx), int(dy), 0.0f);
        shiftGrid(wet_, int(dx), int(dy), -1.0f);
        for (std::vector<float>* g : {&height_, &previous_}) {
            std::fill_n(g->begin(), kN, 0.0f);
            std::fill_n(g->begin() + (kN - 1) * kN, kN, 0.0f);
        }
    } else {
        std::fill(height_.begin(), height_.end(), 0.0f);
        std::fill(previous_.begin(), previous_.end(), 0.0f);
        std::fill(wet_.begin(), wet_.end(), -1.0f);
    }
    originX_ = ox;
    originY_ = oy;
    active_ = true;
    for (int r = 0; r < kN; ++r)
        for (int c = 0; c < kN; ++c) {
            float& wet = wet_[size_t(r * kN + c)];
            if (wet >= 0.0f) continue;
            const glm::vec2 centre((float(originX_ + c) + 0.5f) * kCell, (float(originY_ + r) + 0.5f) * kCell);
            wet = wetAt(world, centre) ? 1.0f : 0.0f;
        }
}

void WaterSim::addImpulse(glm::vec2 position, float amplitude, float radius) {
    if (!active_) return;
    if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(amplitude) ||
        !(radius > 0.0f) || !std::isfinite(radius))
        return;
    if (idle_ > kSleepSeconds) {
        std::fill(height_.begin(), height_.end(), 0.0f);
        std::fill(previous_.begin(), previous_.end(), 0.0f);
    }
    idle_ = 0.0f;
    const float cx = position.x / kCell - float(originX_), cy = position.y / kCell - float(originY_);
    const float e = 4.0f * radius / kCell;
    const auto lowCell = [](float v) { return int(std::clamp(std::floor(v), 1.0f, 254.0f)); };
    const auto highCell = [](float v) { return int(std::clamp(std::ceil(v), 1.0f, 254.0f)); };
    if (cx + e < 1.0f || cx - e > 254.0f || cy + e < 1.0f || cy - e > 254.0f) return;
    const int c0 = lowCell(cx - e), c1 = highCell(cx + e), r0 = lowCell(cy - e), r1 = highCell(cy + e);
    const float scale = 655.36f / (2.0f * radius * radius);
    const auto weight = [&](int c, int r) {
        const float ddx = float(c) + 0.5f - cx, ddy = float(r) + 0.5f - cy;
        const float q = (ddx * ddx + ddy * ddy) * scale;
        if (q > 8.0f) return 0.0f;
        const float w = -amplitude * (1.0f - q) * std::exp(-q);
        if (w == 0.0f || wet_[size_t(r * kN + c)] == 0.0f) return 0.0f;
        for (const Obstacle& o : obstacles_) {
            const float ox = o.x / kCell - float(originX_), oy = o.y / kCell - float(originY_);
            const float px = float(c) + 0.5f - ox, py = float(r) + 0.5f - oy, orad = o.radius / kCell;
            if (px * px + py * py <= orad * orad) return 0.0f;
        }
        return w;
    };
    double sum = 0.0;
    int count = 0;
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) {
            const float w = weight(c, r);
            if (w == 0.0f) continue;
            sum += w;
            ++count;
        }
    if (count == 0) return;
    const float mean = float(sum / count);
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) {
            const float w = weight(c, r);
            if (w == 0.0f) continue;
            height_[size_t(r * kN + c)] += w - mean;
            previous_[size_t(r * kN + c)] += w - mean;
        }
}

void WaterSim::addWake(glm::vec2 position, glm::vec2 velocity, float dt) {
    const float speed = glm::length(velocity);
    if (!(speed < kFastSpeed)) return;
    obstacles_.push_back({position.x, position.y, 64.0f});
    if (speed < kWadeSpeed) return;
    const glm::vec2 h = velocity / speed * 102.4f;
    const float k = speed * 0.3f * dt;
    addImpulse(position + h, -k, 38.4f);
    addImpulse(position - h, k, 38.4f);
}

void WaterSim::splash(glm::vec2 position, float z, float strength) {
    if (!hasWater_) return;
    const float s = surfaceAt(position);
    if (!std::isfinite(s) || z > s + 100.0f) return;
    addImpulse(position, 44.8f * std::pow(strength, 0.7f), (4.0f * strength + 6.0f) * 6.4f);
    spawnSpray(int(6.0f * strength + 8.0f), position, s + 10.0f, 220.0f * strength, 550.0f * strength, 9.0f);
}

void WaterSim::spawnSpray(int count, glm::vec2 position, float z, float horizontalSpeed, float verticalSpeed,
                          float size) {
    for (int i = 0; i < count; ++i) {
        const float angle = nextRandom() * kTwoPi;
        const float speed = (0.35f + 0.65f * nextRandom()) * horizontalSpeed;
        Droplet d;
        d.position = position;
        d.z = z;
        d.velocity = glm::vec2(std::cos(angle), std::sin(angle)) * speed;
        d.vz = (0.55f + 0.45f * nextRandom()) * verticalSpeed;
        d.life = d.startLife = 0.35f + 0.4f * nextRandom();
        d.size = (0.7f + 0.6f * nextRandom()) * size;
        if (droplets_.size() < kMaxDroplets)
            droplets_.push_back(d);
        else
            droplets_[rng_ & 255u] = d;
    }
}

/// The three speed bands of a body in the water: the wake, then a fast
/// ripple every 0.4 s or a slow one every `slowInterval` seconds.
void WaterSim::bodyRipples(glm::vec2 xy, glm::vec2 previous, float dt, float slowInterval, float& lastRipple) {
    const glm::vec2 velocity = dt > 0.0f ? (xy - previous) / dt : glm::vec2(0.0f);
    const float speed = glm::length(velocity);
    addWake(xy, velocity, dt);
    if (speed >= kFastSpeed) {
        if (elapsed_ - lastRipple >= 0.4f) {
            addImpulse(xy, kMediumAmplitude, kMediumRadius);
            lastRipple = elapsed_;
        }
    } else if (speed > kWadeSpeed) {
        lastRipple = elapsed_;
    } else if (elapsed_ - lastRipple >= slowInterval) {
        addImpulse(xy, 25.6f, 89.6f);
        lastRipple = elapsed_;
    }
}

void WaterSim::playerRipples(const WaterTickView& world, float dt) {
    const PlayerState& now = world.player;
    const PlayerState& before = world.previousPlayer;
    const glm::vec2 xy(now.position);
    float s = surfaceAt(xy);
    if (std::isfinite(s) && s - 512.0f < now.position.z && now.position.z <= s + kAbove)
        bodyRipples(xy, glm::vec2(before.position), dt, 1.2f, lastRipple_);
    s = surfaceAt(xy);
    if (!std::isfinite(s)) return;
    if (now.state == player_state::kSwimSplash && before.state != player_state::kSwimSplash) {
        const float l = std::clamp(glm::length(before.velocity) / 1500.0f, 0.4f, 2.0f);
        addImpulse(xy, 44.8f * std::pow(l, 0.7f), (4.0f * l + 6.0f) * 6.4f);
        spawnSpray(int(8.0f * l + 10.0f), xy, s + 10.0f, 260.0f * l, 700.0f, 9.0f);
    } else if (now.state == player_state::kSwimClimbOut && before.state != player_state::kSwimClimbOut) {
        addImpulse(xy, kMediumAmplitude, kMediumRadius);
        spawnSpray(6, xy, s + 40.0f, 120.0f, 300.0f, 7.0f);
    } else if (now.state == player_state::kSwimSurface && dt > 0.0f &&
               glm::length(xy - glm::vec2(before.position)) / dt > 200.0f && world.ticks % 5 == 0) {
        spawnSpray(1, xy, s + 8.0f, 60.0f, 120.0f, 6.0f);
    }
}

void WaterSim::enemiesAndObjects(const WaterTickView& world, float dt) {
    std::map<int, Track> next;
    for (const std::unique_ptr<ai::Enemy>& enemy : world.enemies) {
        const glm::vec2 xy(enemy->state.pos);
        const float z = enemy->state.pos.z;
        Track track{xy, z, enemy->state.health > 0.0f, -1e9f};
        const auto old = tracks_.find(enemy->uid);
        if (old != tracks_.end() && !track.alive) {
            if (old->second.alive) splash(xy, z, 1.0f);
        } else if (old != tracks_.end()) {
            track.lastRipple = old->second.lastRipple;
            const float s = surfaceAt(xy);
            const float height = enemy->type->height;
            if (std::isfinite(s) && s - height < z && z <= s + kAbove)
                bodyRipples(xy, old->second.position, dt, 1.2f + 0.3f * fraction(float(enemy->uid) * 0.618f),
                            track.lastRipple);
        } else if (track.alive) {
            const float s = surfaceAt(xy);
            const float height = enemy->type->height;
            if (std::isfinite(s) && s - height < z && z <= s + kAbove)
                bodyRipples(xy, xy, dt, 1.2f + 0.3f * fraction(float(enemy->uid) * 0.618f), track.lastRipple);
        }
        next[enemy->uid] = track;
    }
    for (const script::Object& object : world.objects) {
        if (!finite(object.position)) continue;
        const glm::vec2 xy(object.position);
        const float z = object.position.z;
        Track track{xy, z, true, -1e9f};
        const auto old = tracks_.find(object.uid);
        if (old != tracks_.end()) {
            track.lastRipple = old->second.lastRipple;
            const float s = surfaceAt(xy);
            if (std::isfinite(s) && old->second.z > s && s >= z) {
                splash(xy, s, 0.8f);
            } else if (old->second.position != xy || old->second.z != z) {
                if (std::isfinite(s) && s - 512.0f < z && z <= s + kAbove)
                    bodyRipples(xy, old->second.position, dt, 1.2f + 0.3f * fraction(float(object.uid) * 0.618f),
                                track.lastRipple);
            }
        }
        next[object.uid] = track;
    }
    tracks_ = std::move(next);
}

void WaterSim::droplets(float dt) {
    for (Droplet& d : droplets_) {
        d.vz -= kGravity * dt;
        d.life -= dt;
        d.z += d.vz * dt;
        d.position += d.velocity * dt;
        if (d.vz < 0.0f && d.z < level_ - 4.0f) {
            if (d.life > 0.0f) addImpulse(d.position, kSmallAmplitude, kSmallRadius);
            d.life = 0.0f;
        }
    }
    std::erase_if(droplets_, [](const Droplet& d) { return !(d.life > 0.0f); });
}

void WaterSim::stepField(float dt) {
    if (idle_ <= kSleepSeconds && active_) {
        accumulator_ = std::min(kMaxAccumulator, accumulator_ + dt);
        if (accumulator_ >= kStep) {
            stepMask_ = wet_;
            for (int i = 0; i < kN; ++i) {
                stepMask_[size_t(i)] = stepMask_[size_t((kN - 1) * kN + i)] = 0.0f;
                stepMask_[size_t(i * kN)] = stepMask_[size_t(i * kN + kN - 1)] = 0.0f;
            }
            for (const Obstacle& o : obstacles_) {
                const float cx = o.x / kCell - float(originX_), cy = o.y / kCell - float(originY_);
                const float cr = o.radius / kCell;
                if (!(std::fabs(cx) < 1e6f) || !(std::fabs(cy) < 1e6f) || !(cr >= 0.0f && cr < 1e6f)) continue;
                const int r0 = std::clamp(int(cy - cr), 0, kN - 1), r1 = std::clamp(int(cy + cr), 0, kN - 1);
                const int c0 = std::clamp(int(cx - cr), 0, kN - 1), c1 = std::clamp(int(cx + cr), 0, kN - 1);
                for (int r = r0; r <= r1; ++r)
                    for (int c = c0; c <= c1; ++c) {
                        const float ddx = float(c) + 0.5f - cx, ddy = float(r) + 0.5f - cy;
                        if (ddx * ddx + ddy * ddy <= cr * cr) stepMask_[size_t(r * kN + c)] = 0.0f;
                    }
            }
            while (accumulator_ >= kStep) {
                step();
                accumulator_ -= kStep;
            }
        }
    }
    obstacles_.clear();
}

void WaterSim::step() {
    const float* h = height_.data();
    const float* p = previous_.data();
    const float* d = stepMask_.data();
    float* o = scratch_.data();
    std::fill_n(o, kN, 0.0f);
    std::fill_n(o + (kN - 1) * kN, kN, 0.0f);
    // Every neighbour index below stays inside the buffers: rows 1 to 254
    // read rows 0 to 255; the row's first and last cells read the
    // neighbouring rows' last and first cells, whose mask is 0 anyway.
    for (int i = kN; i < (kN - 1) * kN; ++i) {
        const float hi = h[i];
        const float v = hi - p[i];
        const int n0 = i - kN, n1 = i - 1, n2 = i + 1, n3 = i + kN;
        const float lap = d[n0] * (h[n0] - hi) + d[n1] * (h[n1] - hi) + d[n2] * (h[n2] - hi) + d[n3] * (h[n3] - hi);
        const float vlap = d[n0] * ((h[n0] - p[n0]) - v) + d[n1] * ((h[n1] - p[n1]) - v) +
                           d[n2] * ((h[n2] - p[n2]) - v) + d[n3] * ((h[n3] - p[n3]) - v);
        o[i] = (hi + 0.9583333f * v + 0.11111112f * lap + 0.005f * vlap - 0.0001f * hi) * d[i];
    }
    // previous <- old height, height <- output, scratch <- old previous.
    previous_.swap(height_);
    height_.swap(scratch_);
}

void WaterSim::calm() {
    active_ = false;
    idle_ = 9.0f;
    obstacles_.clear();
    droplets_.clear();
    tracks_.clear();
    hasWater_ = false;
}

void WaterSim::tick(const WaterTickView& world, float dt) {
    time_ = double(world.ticks) / 60.0;
    elapsed_ += dt;
    volumes_.clear();
    const glm::vec3 player = world.player.position;
    const formats::MarkupItem* chosen = nullptr;
    if (finite(player)) choose(world, player, world.player.waterIndex, chosen);
    if (!chosen || !cellOf(player.x) || !cellOf(player.y)) {
        calm();
        return;
    }
    hasWater_ = true;
    level_ = chosen->points[1].z;
    place(world, player);
    playerRipples(world, dt);
    for (const ShotRecord& shot : world.shots) {
        const float s = surfaceAt(glm::vec2(shot.to));
        if (std::isfinite(s) && shot.from.z > s && s >= shot.to.z) {
            const float t = (shot.from.z - s) / (shot.from.z - shot.to.z);
            const glm::vec3 at = shot.from + (shot.to - shot.from) * t;
            splash(glm::vec2(at), at.z, 1.0f);
        }
    }
    enemiesAndObjects(world, dt);
    droplets(dt);
    idle_ += dt;
    stepField(dt);
    ++steps_;
}

} // namespace qz::game
