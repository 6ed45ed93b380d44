// The weather step of the effects view: rain and lightning as the scripts
// ask, drops spawned in front of the camera and stopped by the ground or
// the water, the flash animation and the splash events where drops land.
#include "game/scene/EffectsView.h"

#include "base/Angles.h"
#include "game/world/World.h"
#include "game/world/unit/WaterVolume.h"
#include "render/camera/Camera.h"

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <optional>

namespace qz::app {
namespace {

using Drop = PrecipitationState::Drop;

/// Lightning intensities in 1/4096; -1 ends a flash.
constexpr int16_t kFlashTable[26] = {1300, 800, 1400, 1500, 1400, 1300, 0,    2600, 1700, 1400, 1000, 2800, 4000,
                                     3100, 1400, 0,   1100, 1400, 1300, 1000, 600, 800,  500,  400,  0,    -1};
constexpr uint32_t kFarSpawnFlag = 1u << 17;
constexpr uint32_t kReportedFlag = 1u << 1;

/// The weather's generator: the new state.
uint32_t advance(uint32_t& rng) { return rng = rng * 214013u + 2531011u; }
/// One draw: (new state >> 16) & 0x7FFF.
int32_t draw(uint32_t& rng) { return int32_t((advance(rng) >> 16) & 0x7FFFu); }

/// trunc(v) as an int, 0 for values an int cannot hold.
int32_t whole(float v) { return std::isfinite(v) && std::fabs(v) < 2.0e9f ? int32_t(v) : 0; }

/// The oriented box of a water volume (centre, half extents, direction)
/// holds the point.
bool volumeHolds(const formats::MarkupItem& v, glm::vec3 p) {
    if (v.points.size() < 5) return false;
    const glm::vec3 d = p - v.points[2], h = v.points[3];
    const float c = v.points[4].x, s = v.points[4].y;
    return std::fabs(d.x * c + d.y * s) <= h.x && std::fabs(-d.x * s + d.y * c) <= h.y && std::fabs(d.z) <= h.z;
}

struct Queries {
    const game::World& world;

    /// The precipitation height of one unit at (x, y), world units.
    static std::optional<int32_t> unitHeight(const game::LoadedUnit& unit, glm::vec2 xy) {
        const std::optional<int32_t> h = unit.ceiling.heightAt(xy - glm::vec2(unit.offset));
        if (!h) return std::nullopt;
        return *h + whole(unit.ceiling.origin.z) + whole(unit.offset.z);
    }
    /// The current unit's height, raised by the first other loaded unit with one.
    std::optional<int32_t> ground(glm::vec3 p) const {
        const game::LoadedUnit& current = world.units().currentUnit();
        std::optional<int32_t> h = unitHeight(current, glm::vec2(p));
        for (const game::LoadedUnit& u : world.units().loaded()) {
            if (&u == &current) continue;
            if (const std::optional<int32_t> other = unitHeight(u, glm::vec2(p))) {
                if (h) h = std::max(*h, *other);
                break;
            }
        }
        return h;
    }
    /// The first water volume whose top lies near z and whose box holds the point just below it.
    std::optional<float> water(glm::vec3 p) const {
        for (const formats::MarkupItem& v : world.units().collision().markups) {
            if (v.kind != game::WaterVolume::kKind || !game::WaterVolume::hasBox(v)) continue;
            const float top = game::WaterVolume::top(v);
            if (top > p.z - 9481.5f && top < p.z + 3160.5f && volumeHolds(v, glm::vec3(p.x, p.y, top - 1.0f)))
                return top;
        }
        return std::nullopt;
    }
    glm::vec2 wind(glm::vec3 p) const { return world.water().windAt(world.units().currentUnit().name, p.x, p.y); }
    /// The ray from a to b: the hit point and the face's surface byte.
    std::optional<std::pair<glm::vec3, uint8_t>> probe(glm::vec3 a, glm::vec3 b) const {
        const float length = glm::length(b - a);
        if (!(length >= 1.0f)) return std::nullopt;
        const collision::CollisionHit hit = world.units().collision().raycastDefault(a, (b - a) / length, length);
        if (!hit.hit) return std::nullopt;
        const uint8_t surface =
            hit.piece < 0 && hit.face < world.units().collision().faces.size()
                ? world.units().collision().faces[hit.face].surface : 0;
        return std::pair{hit.point, surface};
    }
};

struct Frame {
    glm::vec3 c, f, r, d;
    float t;
};

void moveDrops(PrecipitationState& s) {
    if (s.liveCount == 0) return;
    for (Drop& d : s.drops) {
        if (d.life == 0) continue;
        if (d.life > 0) --d.life;
        d.z += d.vz;
        if (d.z <= d.floor || d.life <= 0) {
            d.life = 0;
            --s.liveCount;
        } else {
            d.x += d.vx;
            d.y += d.vy;
        }
    }
}

void startFlash(PrecipitationState& s, const fx::WeatherParams& p, const Frame& v) {
    s.flashStep = 0;
    s.flashPattern = draw(s.rng) % 6 + 1;
    s.flashOn = (p.flags & 2) != 0;
    if (s.flashOn && p.flashLight != 0) {
        const glm::vec2 fxy(v.f);
        const glm::vec2 u = glm::length(fxy) > 0.0001f ? glm::normalize(fxy) : glm::vec2(0, 1);
        s.flashPosition = glm::vec3(glm::vec2(v.c) + u * p.flashDistance, v.c.z + p.flashHeight);
        s.flashColour = glm::vec3(float(p.flashColour & 0xFF), float(p.flashColour >> 8 & 0xFF),
                                  float(p.flashColour >> 16 & 0xFF)) / 255.0f;
        s.flashIntensity = 0.0f;
        s.flashRadius = p.flashRadius;
        s.events.push_back({uint8_t('0'), s.flashPosition, 0});
    }
    const uint32_t first = advance(s.rng), second = advance(s.rng);
    const uint32_t r = ((first >> 1) & 0x3FFF8000u) | ((second >> 16) & 0x7FFFu);
    s.lightningCountdown = s.lightningMin + int32_t(r % uint32_t(std::max(1, s.lightningMax - s.lightningMin + 1)));
}

void animateFlash(PrecipitationState& s) {
    const int step = s.flashStep;
    int value = -1;
    switch (s.flashPattern) {
    case 1: value = step <= 25 ? kFlashTable[step] : -1; break;
    case 2:
    case 3:
    case 4: value = step <= 24 ? kFlashTable[step] : step - 25 <= 25 ? kFlashTable[step - 25] : -1; break;
    case 5: value = step > 23 ? -1 : kFlashTable[24 - step]; break;
    default: value = step > 5 ? -1 : kFlashTable[step]; break;
    }
    if (!s.flashOn || value == -1) {
        s.flashPattern = s.flashStep = 0;
        s.flashOn = false;
        return;
    }
    s.flashStep = step + 1;
    s.flashIntensity = float(value) / 4096.0f;
}

void spawn(PrecipitationState& s, const fx::WeatherParams& p, const Frame& v, const Queries& q, uint32_t flags,
           float aspect) {
    const int attempts = int(std::min<uint64_t>(32, PrecipitationState::kDrops - s.liveCount));
    const int h = whole(std::asin(std::clamp(v.f.z, -1.0f, 1.0f)) * 4096.0f);
    int s0 = 0;
    float o = 1.0f;
    if (h < -1500) {
        s0 = std::min(1200, (-256 - h) * 1200 / 3840);
        o = std::max(0.28f, float(h + 4100) / 2600.0f);
    } else if (h < -256) {
        s0 = (-256 - h) * 1200 / 3840;
    } else if (h > 1500) {
        o = std::max(0.6f, float(4100 - h) / 2600.0f);
    }
    const bool far = (flags & kFarSpawnFlag) != 0;
    const float limit = far ? 8192.0f : 4096.0f, k = 1.3333334f / aspect;
    const auto depth = [&] {
        const uint32_t state = advance(s.rng);
        return far ? int32_t((state >> 16) & 0x7FFFu) % 18000 : int32_t((state >> 16) & 0x1FFFu);
    };
    for (int n = 0; n < attempts; ++n) {
        const int lateral = draw(s.rng) % (s0 + 512) - s0 / 2;
        float a = float(depth()) * o;
        float w = v.t * a / 192.0f;
        glm::vec3 at = v.c + a * v.f + (float(lateral - 256) / k * w) * v.r + (-219.0f * w) * v.d;
        std::optional<int32_t> floor = q.ground(at);
        if (const std::optional<float> top = q.water(at); top && floor) floor = std::max(*floor, whole(*top));
        if (!floor || float(*floor) > at.z) {
            const int px = int((advance(s.rng) >> 16) & 0x1FFu);
            const int py = draw(s.rng) % 448;
            a = float(depth()) * o;
            w = v.t * a / 192.0f;
            at = v.c + a * v.f + (float(px - 256) / k * w) * v.r + (float(py - 224) * w) * v.d;
            floor = q.ground(at);
            if (!floor || float(*floor) > at.z) continue;
        }
        int32_t e = (-14 - int32_t((advance(s.rng) >> 16) & 3u)) * 8;
        if (a > limit) e = int32_t(int64_t(e) * whole(a) / int64_t(limit));
        const auto slot = std::find_if(s.drops.begin(), s.drops.end(), [](const Drop& d) { return d.life == 0; });
        if (slot == s.drops.end()) return;
        const glm::vec2 wind = q.wind(at) * p.windScale;
        Drop& d = *slot;
        d.vx = int16_t(std::clamp(whole(wind.x), -32768, 32767));
        d.vy = int16_t(std::clamp(whole(wind.y), -32768, 32767));
        d.x = whole(at.x), d.y = whole(at.y), d.z = whole(at.z);
        d.floor = *floor;
        d.vz = int16_t(std::clamp(e / 3, -32768, 32767));
        d.life = int16_t(std::clamp(30 - whole(a * -45.0f / 8000.0f), 1, 32767));
        d.variant = uint8_t((advance(s.rng) >> 16) & 3u);
        ++s.liveCount;
    }
}

void splashes(PrecipitationState& s, const Frame& v, const Queries& q, float aspect) {
    const int m = int((int64_t(s.intensity) * s.ramp * 10) >> 22);
    const float k = 1.3333334f / aspect;
    const struct {
        char mark;
        int count;
        float direction, nearSign, farSign;
    } passes[] = {{'.', m, 1.0f, 224.0f, -224.0f}, {'/', m / 2, -1.0f, -224.0f, 224.0f}};
    for (const auto& pass : passes) {
        for (int n = 0; n < pass.count; ++n) {
            const float a = float(int((advance(s.rng) >> 16) & 0xFFFu) + 512) * pass.direction;
            const int p = int((advance(s.rng) >> 16) & 0x1FFu);
            const float w = v.t * a / 192.0f, lateral = float(p - 256) / k * w;
            const glm::vec3 base = v.c + a * v.f + lateral * v.r;
            const glm::vec3 nearAt = base + (pass.nearSign * w) * v.d;
            const std::optional<int32_t> g = q.ground(nearAt);
            const std::optional<float> top = q.water(nearAt);
            if (top && g && *g < whole(*top)) {
                s.events.push_back({uint8_t(pass.mark), glm::vec3(glm::vec2(nearAt), *top), 0});
            } else if (g) {
                const glm::vec3 farAt = base + (pass.farSign * w) * v.d;
                if (float(*g) <= farAt.z)
                    if (const auto hit = q.probe(glm::vec3(glm::vec2(farAt), float(*g) + 128.0f),
                                                 glm::vec3(glm::vec2(farAt), float(*g) - 128.0f)))
                        s.events.push_back({uint8_t(pass.mark), hit->first, hit->second});
            }
        }
    }
}

} // namespace

const WeatherSources& EffectsView::unitWeather(const game::LoadedUnit& unit) {
    const auto found = unitWeather_.find(unit.name);
    if (found != unitWeather_.end()) return found->second;
    WeatherSources& out = unitWeather_[unit.name];
    if (!library_ || !unit.level) return out;
    out = weatherSources(objectNames_, *unit.level);
    for (WeatherSource& source : out.sources)
        if (const std::shared_ptr<const fx::ObjectFx> effects = loadObjectFx(source.name, nullptr))
            fillWeatherBox(*effects, source);
    return out;
}

std::optional<std::pair<int, float>> EffectsView::autoWeather(const game::LoadedUnit& unit, glm::vec3 camera) {
    const WeatherSources& w = unitWeather(unit);
    if (w.kind == 0) return std::nullopt;
    return std::pair<int, float>{w.kind, w.intensity * weatherFalloff(w, camera - unit.offset)};
}

uint16_t EffectsView::weatherTick(const game::World& world, const render::Camera& camera) {
    PrecipitationState& s = precipitation_;
    if (!library_ || world.units().loaded().empty()) return 0;
    const game::LoadedUnit& unit = world.units().currentUnit();
    const std::string name = unit.weatherObject.empty() ? "rainfx" : unit.weatherObject;
    if (name != s.effectName) {
        s.effectName = name;
        const fx::WeatherParams* params = library_->weatherParams(name, nullptr);
        s.params = params && params->valid ? params : nullptr;
        s.effect = loadObjectFx(name, nullptr);
    }
    const script::Weather& asked = world.script().gameState().weather;
    const float percent = std::isfinite(asked.first) ? std::clamp(asked.first, -1e6f, 1e6f) : 0.0f;
    const int32_t i = int32_t(int64_t(percent) * 1024 / 100);
    if (i == 0) {
        s.justStarted = false;
        if (s.intensity != 0) {
            s.intensity = 0;
            s.stateValue = 0;
            s.stateReport = 1;
        }
        s.ramp = 0;
    } else {
        s.justStarted = s.intensity == 0;
        if (s.justStarted) s.ticks = 0;
        s.intensity = i;
    }
    const int32_t lo = int32_t(std::clamp<int64_t>(int64_t(asked.a) * 30, INT32_MIN, INT32_MAX));
    const int32_t hi = int32_t(std::clamp<int64_t>(int64_t(asked.b) * 30, INT32_MIN, INT32_MAX));
    if (lo != s.lightningMin || hi != s.lightningMax) {
        if (asked.a != 0) s.flashStep = s.lightningCountdown = s.flashPattern = 0;
        s.lightningMin = lo;
        s.lightningMax = hi;
    }
    if (s.justStarted)
        for (const auto& [unitName, placed] : dotPlacements_)
            for (const PlacedFx& p : placed) runtime_.runMarkedEvents(p.fx, '.', p.world, p.uid, 0);
    const auto result = [&] { return uint16_t(s.stateValue | s.stateReport << 8); };
    if (!runtime_.enabled()) return result();

    Frame v;
    v.c = camera.position;
    v.f = camera.forward();
    v.r = glm::normalize(glm::cross(v.f, camera.up));
    v.d = glm::cross(v.f, v.r);
    v.t = std::tan(camera.fovDeg * kDegToRad * 0.5f);
    s.events.clear();
    const uint64_t n = ++s.ticks;
    s.cameraDelta = n == 1 ? glm::vec3(0.0f) : v.c - s.camera;
    s.camera = v.c;
    const uint32_t flags = unit.ceiling.flags;
    if (s.intensity != 0) {
        s.stateReport = 1;
        s.stateValue = (flags & kReportedFlag) ? 1 : 0;
    }
    const Queries q{world};
    if (s.params) {
        moveDrops(s);
        if (s.intensity != 0) {
            s.ramp = std::min(4096, s.ramp + 16);
            if (s.lightningCountdown > 0 || s.flashOn || s.lightningMin == 0) {
                if (n % 2 == 1) --s.lightningCountdown;
            } else {
                startFlash(s, *s.params, v);
            }
            if (s.liveCount < PrecipitationState::kDrops) spawn(s, *s.params, v, q, flags, aspect_);
        }
        if (s.flashPattern != 0 && n % 2 == 1) animateFlash(s);
    }
    if (s.intensity != 0) splashes(s, v, q, aspect_);
    for (const PrecipitationState::Event& e : s.events)
        runtime_.runMarkedEvents(s.effect, char(e.mark), glm::translate(glm::mat4(1.0f), e.position), -1, e.sub);
    flash.enabled = s.flashOn ? 1 : 0;
    flash.intensity = s.flashIntensity;
    flash.position = s.flashPosition;
    flash.colour = s.flashColour;
    flash.radius = s.flashRadius;
    return result();
}

} // namespace qz::app
