#include "formats/Light.h"

#include "formats/SectionReader.h"

#include <algorithm>
#include <cmath>

namespace qz::formats {

namespace {

constexpr size_t kKind = 0;
constexpr size_t kRadius = 4;
constexpr size_t kIntensity = 8;
constexpr size_t kParams = 12;
constexpr size_t kColour = 24;
constexpr size_t kRamp = 28;
constexpr size_t kRampSamples = 255;
constexpr size_t kRampEntries = 256;
constexpr size_t kCurvePresent = 1052;
constexpr size_t kRampScale = 1056;
constexpr size_t kCurve = 1060;
constexpr size_t kCurveValues = 256;
constexpr size_t kCookiePresent = 2084;
constexpr uint32_t kCookieSlot = 2088;
constexpr size_t kCookieParams = 2092;
constexpr size_t kShadow = 5196;

/// A ramp sample as a byte: clamped to 0..1 (NaN as 0), scaled by 255 and
/// rounded half away from zero.
uint8_t rampByte(float sample) {
    const float clamped = std::isnan(sample) ? 0.0f : std::clamp(sample, 0.0f, 1.0f);
    return static_cast<uint8_t>(std::lround(clamped * 255.0f));
}

void readRamp(const SectionReader& reader, scene::Light& light) {
    light.ramp.assign(kRampEntries, 0);
    for (size_t i = 0; i < kRampSamples; ++i) light.ramp[i] = rampByte(reader.readF32(kRamp + 4 * i));
}

void readCurve(const SectionReader& reader, scene::Light& light) {
    if (reader.readU8(kCurvePresent) == 0) return;
    const float scale = reader.readF32(kRampScale);
    if (!(scale > 0.0f)) return;
    light.rampScale = scale;
    light.curve.resize(kCurveValues);
    for (size_t i = 0; i < kCurveValues; ++i) light.curve[i] = reader.readF32(kCurve + 4 * i);
}

void readCookie(const SectionReader& reader, scene::Light& light) {
    if (light.kind != 1 || reader.readU8(kCookiePresent) == 0) return;
    const vrx::Drm::Section& section = reader.data();
    if (section.resourceRefType(kCookieSlot) == vrx::section::kTexture && section.data.size > kCookieSlot + 3)
        light.cookie = reader.readU32(kCookieSlot);
    for (size_t i = 0; i < light.cookieParams.size(); ++i) light.cookieParams[i] = reader.readF32(kCookieParams + 4 * i);
}

} // namespace

std::optional<scene::Light> parseLight(const vrx::Drm& drm, unsigned section) {
    const SectionReader reader = SectionReader::make(drm, section);
    const uint32_t kind = reader.readU32(kKind);
    if (kind > 1) return std::nullopt;

    scene::Light light;
    light.kind = static_cast<uint8_t>(kind);
    light.shadow = reader.readU8(kShadow) != 0 ? 1 : 0;
    const float intensity = reader.readF32(kIntensity);
    for (int c = 0; c < 3; ++c) light.colour[c] = float(reader.readU8(kColour + c)) * intensity / 255.0f;
    light.radius = reader.readF32(kRadius);
    for (size_t i = 0; i < light.params.size(); ++i) light.params[i] = reader.readF32(kParams + 4 * i);
    readRamp(reader, light);
    readCurve(reader, light);
    readCookie(reader, light);
    return light;
}

} // namespace qz::formats
