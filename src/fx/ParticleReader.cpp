#include "fx/DefinitionReaders.h"

#include <algorithm>
#include <cmath>

namespace qz::fx::detail {
namespace {

constexpr int kMaterialRefType = vrx::section::kMaterial;

/// A size that counts: not negative and not a number.
bool setsSize(float size) { return size >= 0.0f; }

/// One colour key read from its fields; sizes are whole units.
ParticleKey key(uint32_t colour, float size, int16_t spread, float time, uint8_t blend, float factor) {
    return ParticleKey{colour, size, spread, time, blend, factor};
}

/// Key 1 or key 2 (fields at `at`: colour, size, size spread; time x 100 at
/// `timeAt`); empty when it has no colour and sets no size.
std::optional<ParticleKey> middleKey(const formats::ZeroFilled& r, uint64_t at, uint64_t timeAt, uint64_t blendAt,
                                     uint64_t factorAt) {
    const uint32_t colour = r.u32(at);
    const float size = r.f32(at + 4);
    if (colour == 0 && !setsSize(size)) return std::nullopt;
    const float time = std::clamp(float(int16_t(r.u16(timeAt))) / 100.0f, 0.0f, 1.0f);
    return key(colour, setsSize(size) ? std::trunc(size) : -1.0f, int16_t(r.u16(at + 8)), time, r.u8(blendAt),
               r.f32(factorAt));
}

/// The byte `shift` of `colour`.
double byteOf(uint32_t colour, unsigned shift) { return double((colour >> shift) & 0xFF); }

/// Fills each middle key without a colour from its neighbours: the key before
/// it and the next key with a colour (the last key when none has one).
void interpolateColours(std::vector<ParticleKey>& keys) {
    for (size_t i = 1; i + 1 < keys.size(); ++i) {
        if (keys[i].colour != 0) continue;
        const ParticleKey& p = keys[i - 1];
        size_t n = i + 1;
        while (n + 1 < keys.size() && keys[n].colour == 0) ++n;
        const ParticleKey& next = keys[n];
        const double span = double(next.time) - double(p.time);
        const double h = next.time > p.time ? (double(keys[i].time) - double(p.time)) / span : 0.0;
        uint32_t colour = 0;
        for (unsigned shift = 0; shift < 32; shift += 8) {
            const double v = std::round(byteOf(p.colour, shift) * (1.0 - h) + byteOf(next.colour, shift) * h);
            colour |= uint32_t(std::clamp(v, 0.0, 255.0)) << shift;
        }
        keys[i].colour = colour;
    }
}

std::vector<ParticleKey> colourKeys(const formats::ZeroFilled& r) {
    std::vector<ParticleKey> keys;
    keys.push_back(key(r.u32(56), std::trunc(r.f32(0)), int16_t(r.u16(134)), 0.0f, r.u8(284), r.f32(224)));
    if (auto k = middleKey(r, 184, 206, 285, 228)) keys.push_back(*k);
    if (auto k = middleKey(r, 196, 208, 286, 232)) keys.push_back(*k);
    const float lastSize = r.f32(128);
    const bool lastSets = setsSize(lastSize);
    keys.push_back(key(r.u32(60), lastSets ? std::trunc(lastSize) : -1.0f, int16_t(r.u16(lastSets ? 132 : 134)), 1.0f,
                       r.u8(287), r.f32(236)));
    for (size_t i = 1; i < keys.size(); ++i) keys[i].time = std::max(keys[i].time, keys[i - 1].time);
    interpolateColours(keys);
    return keys;
}

glm::vec3 vec3At(const formats::ZeroFilled& r, uint64_t at) { return r.vec3(at); }

std::vector<MaterialInfo> materials(FileReads& file, vrx::Pointer record, const formats::ZeroFilled& r) {
    const vrx::Drm::Section& section = file.drm().sections[record.section];
    if (section.idRefType(record.offset + 360) == kMaterialRefType) return {file.material(r.u32(360))};
    const std::vector<uint32_t> ids = file.idList(record.section, uint64_t(record.offset) + 364);
    std::vector<MaterialInfo> out;
    out.reserve(ids.size());
    for (uint32_t id : ids) out.push_back(file.material(id));
    return out;
}

} // namespace

ParticleDef readParticle(FileReads& file, vrx::Pointer record) {
    const formats::ZeroFilled r = fieldsAt(file.drm(), record);
    ParticleDef d;
    d.flags = r.u8(4);
    d.mode = r.u8(6);
    d.batchFlag = (r.u8(5) & 1) && d.mode != 2 && !(r.u8(332) & 2) ? 1 : 0;
    d.segment = int16_t(r.u16(10));
    d.segment2 = int16_t(r.u16(12));
    d.radiusMax = r.f32(16);
    d.radiusMin = r.f32(108);
    d.velocity = vec3At(r, 20);
    d.velocitySpread = vec3At(r, 32);
    d.acceleration = vec3At(r, 44);
    d.offset = vec3At(r, 76);
    d.emitterFrames = int16_t(r.u16(68));
    d.lifeFrames = std::max<uint16_t>(r.u16(70), 1);
    d.lifeSpread = r.u8(124);
    d.rate = r.f32(72);
    d.nearFadeEnd = r.u16(90);
    d.nearFadeStart = r.u16(92);
    d.screenSizeLimits[0] = r.f32(96);
    d.screenSizeLimits[1] = r.f32(100);
    d.shape = r.u8(104);
    d.medium = (r.u8(136) >> 5) & 3;
    d.farDistance = r.f32(116);
    d.nearDistance = r.f32(120);
    d.velocitySegment = int16_t(r.u16(150));
    d.shapeSegment = int16_t(r.u16(170));
    d.frameMode = r.u8(177);
    d.frameOffset = int8_t(r.u8(145));
    d.keys = colourKeys(r);
    d.angle = float(int16_t(r.u16(244)));
    d.angleSpread = float(int16_t(r.u16(246)));
    d.spin = r.f32(248);
    d.spinSpread = r.f32(252);
    d.texture = r.u32(272);
    d.distanceBias = int16_t(r.u16(350));
    d.lengthUnit = int16_t(r.u16(356));
    d.frames = file.idList(record.section, uint64_t(record.offset) + 276);
    d.atlasColumns = r.u8(372);
    d.atlasRows = r.u8(373);
    d.frameCount = r.u8(374);
    d.firstFrame = r.u8(375);
    d.materials = materials(file, record, r);
    return d;
}

} // namespace qz::fx::detail
