#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace qz::scene {
struct Environment;
struct Texture;
} // namespace qz::scene

namespace qz::render {

/// The light-ramp image: 256 x 128 RGBA8 texels, rows top first.
inline constexpr int kRampImageWidth = 256;
inline constexpr int kRampImageHeight = 128;
/// Ramp rows of light ramps; row 96 is the rising ramp.
inline constexpr int kRampRows = 96;
/// The cookie array: 16 layers of 256 x 256 RGBA8 texels.
inline constexpr int kCookieSize = 256;
inline constexpr size_t kCookieLayers = 16;

/// The ramp-image row of every scene light, in light order: distinct ramps
/// are numbered in order of appearance, numbers above 95 become 0, and a
/// light whose ramp is not 256 bytes gets -1.
std::vector<int32_t> lightRampRows(const scene::Environment& environment);

/// The light-ramp image: rows 0-95 the lights' ramps (an unused row the
/// falling ramp), row 96 the rising ramp, rows 97-127 black.
std::vector<uint8_t> lightRampImage(const scene::Environment& environment);

/// The distinct non-zero cookie ids of the lights in order, at most 16.
std::vector<uint32_t> lightCookieIds(const scene::Environment& environment);

/// The cookie array: layer i holds the first level of the (first) scene
/// texture with the i-th id, decoded to RGBA8 and resampled to 256 x 256 by
/// nearest texel; layers without a decodable 2D texture stay opaque white.
std::vector<uint8_t> cookieArray(std::span<const uint32_t> ids,
                                 std::span<const scene::Texture> textures);

} // namespace qz::render
