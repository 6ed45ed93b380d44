// The effect runtime's sprite lists: particles, glows and trail quads as
// textured quads, far to near.

#include "base/Angles.h"
#include "fx/Runtime.h"
#include "fx/frame/EffectSprite.h"
#include "render/camera/Camera.h"

#include <glm/geometric.hpp>
#include <glm/vec4.hpp>

#include <algorithm>
#include <cmath>
#include <optional>

namespace qz::fx {

namespace {

constexpr uint32_t kDefaultGlowTexture = 130;
constexpr uint32_t kDefaultTrailTexture = 131;

glm::vec4 bytesOf(uint32_t c) {
    return glm::vec4(float(c & 0xFF), float((c >> 8) & 0xFF), float((c >> 16) & 0xFF), float(c >> 24));
}

struct View {
    render::BillboardBasis basis;
    float k = 1.0f; ///< 1 / tan(half the vertical field of view)
    float depth(glm::vec3 p) const { return glm::dot(p - basis.position, basis.forward); }
};

/// The interpolated colour (0..255 channels) and stretch of a particle's keys at `life`.
std::pair<glm::vec4, float> keyColour(const std::vector<ParticleKey>& keys, float life) {
    const size_t n = keys.size();
    size_t i = 0;
    while (i + 2 < n && life > keys[i + 1].time) ++i;
    const size_t j = std::min(i + 1, n - 1);
    const float ti = keys[i].time;
    const float tj = keys[j].time;
    float w = (life - ti) / (tj - ti);
    if (tj <= ti || w < 0.0f) w = 0.0f;
    if (w > 1.0f) w = 1.0f;
    const glm::vec4 colour = bytesOf(keys[i].colour) * (1.0f - w) + bytesOf(keys[j].colour) * w;
    return {colour, keys[i].sizeFactor * (1.0f - w) + keys[j].sizeFactor * w};
}

/// The size of a particle at `life` from its key sizes; empty when no size counts.
std::optional<float> keySize(const Particle& p, float life) {
    const std::vector<ParticleKey>& keys = p.def->keys;
    std::optional<size_t> lo, hi;
    for (size_t m = 0; m < 4 && m < keys.size(); ++m) {
        if (p.keyValues[m] < 0.0f) continue;
        if (keys[m].time <= life) lo = m;
        if (keys[m].time >= life && !hi) hi = m;
    }
    if (!lo && !hi) return std::nullopt;
    if (!lo || !hi) return p.keyValues[lo ? *lo : *hi];
    const float tl = keys[*lo].time;
    const float th = keys[*hi].time;
    if (tl >= th) return p.keyValues[*lo];
    return p.keyValues[*lo] + (p.keyValues[*hi] - p.keyValues[*lo]) * (life - tl) / (th - tl);
}

uint8_t particleBlend(uint8_t keyBlend) {
    switch (keyBlend & 7) {
    case 1: return 0;
    case 2: return 1;
    case 3: return 0;
    case 4: return 2;
    case 5: return 3;
    default: return 1;
    }
}

/// A frame index over n entries by the definition's animation rate.
uint32_t frameIndex(const ParticleDef& d, const Particle& p, float life, uint32_t n) {
    if (n == 0) return 0;
    const uint32_t r = d.frameMode;
    if (r == 0) return p.frame % n;
    if (r == 255) return std::min(n - 1, uint32_t(std::floor(float(n) * life)));
    const uint32_t offset = d.frameOffset >= 0 ? uint32_t(d.frameOffset) : 0u;
    return (uint32_t(p.age) / (2 * r) + offset) % n;
}

void atlasRule(EffectSprite& s, const ParticleDef& d, const Particle& p, float life) {
    const uint32_t columns = d.atlasColumns;
    const uint32_t rows = d.atlasRows;
    if (columns == 0 || rows == 0) return;
    const uint32_t cells = columns * rows;
    const uint32_t used = d.frameCount != 0 ? std::min<uint32_t>(cells, d.frameCount) : cells;
    uint32_t cell = d.firstFrame != 0 ? std::min<uint32_t>(d.firstFrame - 1u, cells - 1u) : 0u;
    if (used != 1) cell += frameIndex(d, p, life, used);
    cell %= cells;
    s.uMin = float(cell % columns) / float(columns);
    s.vMin = float(cell / columns) / float(rows);
    s.uMax = s.uMin + 1.0f / float(columns);
    s.vMax = s.vMin + 1.0f / float(rows);
}

void particleTexture(EffectSprite& s, const ParticleDef& d, const Particle& p, float life, bool point) {
    const size_t materials = d.materials.size();
    if (materials >= 1) {
        const MaterialInfo& m = d.materials[materials > 1 ? frameIndex(d, p, life, uint32_t(materials)) : 0];
        s.texture = m.texture;
        s.material = &m;
        s.blend = m.additive ? 1 : 0;
        if (materials == 1) atlasRule(s, d, p, life);
    } else if (!d.frames.empty()) {
        s.texture = d.frames[d.frames.size() > 1 ? frameIndex(d, p, life, uint32_t(d.frames.size())) : 0];
    } else {
        s.texture = point ? 0 : d.texture;
        atlasRule(s, d, p, life);
    }
}

std::optional<EffectSprite> particleSprite(const Particle& p, const View& view, bool underwater) {
    const ParticleDef& d = *p.def;
    const float depth = view.depth(p.position);
    if (depth < 16.0f || d.keys.empty()) return std::nullopt;
    if ((d.medium == 1 && !underwater) || (d.medium == 2 && underwater)) return std::nullopt;
    const bool point = (d.flags & 0x80) != 0;
    if (!point && d.texture == 0 && d.frames.empty() && d.materials.empty()) return std::nullopt;

    const float life = p.life > 0 ? std::clamp(float(p.age) / float(p.life), 0.0f, 1.0f) : 1.0f;
    auto [colour, stretch] = keyColour(d.keys, life);
    float size = 1.5f;
    if (point) {
        colour.a = 255.0f;
    } else {
        const std::optional<float> keyed = keySize(p, life);
        if (!keyed || *keyed <= 0.0f) return std::nullopt;
        size = *keyed;
    }
    float alpha = colour.a;
    const float d0 = d.nearFadeStart;
    const float d1 = d.nearFadeEnd;
    if (d0 < d1) {
        if (depth < d0) return std::nullopt;
        if (depth < d1) alpha *= (depth - d0) / (d1 - d0);
    }
    const float a = 2.0f * d.screenSizeLimits[1];
    const float b = 2.0f * d.screenSizeLimits[0];
    if (a > b) {
        const float screen = view.k * size / depth;
        if (screen > a)
            alpha = 0.0f;
        else if (screen > b)
            alpha *= 1.0f - (screen - b) / (a - b);
    }
    if (alpha < 0.5f) return std::nullopt;

    EffectSprite s;
    s.centre = p.position;
    s.halfWidth = size;
    s.halfHeight = stretch > 0.0f ? size * stretch : size;
    s.rotation = p.angle;
    s.colour = packColour(colour.r, colour.g, colour.b, alpha);
    s.flat = d.batchFlag != 0;
    s.depth = std::max(16.0f, depth + float(d.distanceBias));
    s.pull = s.depth / depth;
    s.blend = point ? 0 : particleBlend(d.keys[0].blend);
    particleTexture(s, d, p, life, point);
    return s;
}

/// The glow's intensity from the owner's fade or its own fade counters;
/// empty when the owner has faded it out.
std::optional<float> glowIntensity(const Glow& g, const std::unordered_map<int, Fade>& fades) {
    const GlowDef& d = *g.def;
    if (!(d.flags & 0x04)) {
        const auto fade = fades.find(g.owner);
        if (fade != fades.end() && fade->second.current != 0.0f) {
            const float v = std::min(fade->second.current, 1.0f);
            if (1.0f - v < 1.0f / 1024.0f) return std::nullopt;
            return 1.0f - v;
        }
    }
    const int fadeOut = 2 * int(d.fadeOutFrames);
    if (g.stopCountdown < 0) {
        if (g.life < 0 || g.life >= fadeOut) return 1.0f;
        return float(g.life) / float(fadeOut);
    }
    return fadeOut != 0 ? float(g.stopCountdown) / float(fadeOut) : 1.0f;
}

std::optional<EffectSprite> glowSprite(const Glow& g, const View& view, const std::unordered_map<int, Fade>& fades) {
    const GlowDef& d = *g.def;
    const float depth = view.depth(g.position);
    if (depth < 20.0f) return std::nullopt;
    const std::optional<float> intensity = glowIntensity(g, fades);
    if (!intensity) return std::nullopt;
    glm::vec4 colour(128.0f); // the effect data gives glows no colour list
    uint8_t blend = 1;
    if ((d.flags >> 6) == 1) {
        colour.a *= *intensity;
        if (colour.a < 0.5f) return std::nullopt;
        blend = 0;
    } else {
        colour.r *= *intensity;
        colour.g *= *intensity;
        colour.b *= *intensity;
        if (colour.a < 0.5f || colour.r + colour.g + colour.b < 1.5f) return std::nullopt;
    }
    const float s = 2.6666667f / view.k;
    EffectSprite sprite;
    sprite.halfWidth = float(g.size) * g.scaleX * s;
    sprite.halfHeight = float(g.size) * g.scaleY * s;
    if (sprite.halfWidth <= 0.0f || sprite.halfHeight <= 0.0f) return std::nullopt;
    sprite.centre = g.position;
    sprite.rotation = g.angle + float(g.rotation) * (kTwoPi / 4096.0f);
    sprite.colour = packColour(colour.r, colour.g, colour.b, colour.a);
    sprite.blend = blend;
    sprite.texture = !d.frames.empty() ? d.frames[g.frame % d.frames.size()]
                     : d.texture != 0  ? d.texture
                                       : kDefaultGlowTexture;
    sprite.depth = std::max(20.0f, depth);
    sprite.pull = sprite.depth / depth;
    return sprite;
}

uint32_t trailEdgeColour(float v, bool fadeAlpha) {
    glm::vec4 c(128.0f); // the effect data gives trails no colours
    const float g = 1.0f - v;
    const float factor = g < 0.0f ? 0.0f : g > 1.0f ? 1.0f : g;
    if (fadeAlpha)
        c.a *= factor;
    else
        c = glm::vec4(glm::vec3(c) * factor, c.a);
    return packColour(c.r, c.g, c.b, c.a);
}

std::optional<EffectSprite> trailSprite(const TrailSegment& t, const View& view) {
    const glm::vec3 centroid = (t.previousA + t.previousB + t.currentB + t.currentA) * 0.25f;
    const float depth = view.depth(centroid);
    if (depth < 16.0f) return std::nullopt;
    const TrailDef& d = *t.def;
    EffectSprite s;
    bool fadeAlpha = false;
    if (d.hasMaterial) {
        s.material = &d.material;
        s.texture = d.material.texture;
        fadeAlpha = !d.material.additive;
    } else {
        s.texture = d.texture != 0 ? d.texture : kDefaultTrailTexture;
    }
    s.blend = fadeAlpha ? 0 : 1;
    const uint32_t start = trailEdgeColour(t.fadeOld, fadeAlpha);
    const uint32_t end = trailEdgeColour(t.fadeNew, fadeAlpha);
    s.explicitCorners = true;
    s.corners = {t.previousA, t.currentA, t.currentB, t.previousB};
    s.cornerColours = {start, end, end, start};
    s.depth = depth;
    return s;
}

} // namespace

void Runtime::buildSprites(const render::Camera& camera, std::vector<render::ParticleVertex>& vertices,
                           std::vector<render::ParticleBatch>& batches) const {
    vertices.clear();
    batches.clear();
    View view;
    render::billboardBasis(view.basis, camera, 1.0f);
    view.k = 1.0f / std::tan(kDegToRad * camera.fovDeg * 0.5f);

    std::vector<EffectSprite> sprites;
    sprites.reserve(particles_.size());
    for (const Particle& p : particles_)
        if (auto s = particleSprite(p, view, underwater_)) sprites.push_back(*s);
    for (const Glow& g : glows_)
        if (auto s = glowSprite(g, view, fades_)) sprites.push_back(*s);
    for (const TrailSegment& t : trailSegments_)
        if (auto s = trailSprite(t, view)) sprites.push_back(*s);
    packSprites(sprites, view.basis, vertices, batches);
}

} // namespace qz::fx
