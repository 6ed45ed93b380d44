#pragma once

#include <array>
#include <optional>
#include <span>
#include <string_view>

namespace qz::app {

// The fixed word tables of the settings. A word's index is its position;
// the options menu offers the entries in this order.

inline constexpr std::array<std::string_view, 3> kRendererNames = {"auto", "vulkan", "opengl"};
inline constexpr std::array<std::string_view, 2> kPresetNames = {"enhanced", "original"};
inline constexpr std::array<int, 5> kMsaaValues = {0, 1, 2, 4, 8};
inline constexpr std::array<std::string_view, 4> kRtNames = {"auto", "off", "shadows", "full"};
inline constexpr std::array<std::string_view, 3> kRtQualityNames = {"low", "medium", "high"};
inline constexpr std::array<std::string_view, 3> kWaterNames = {"auto", "original", "enhanced"};
inline constexpr std::array<std::string_view, 3> kWaterDetailNames = {"auto", "standard", "high"};
inline constexpr std::array<std::string_view, 2> kOceanNames = {"fft", "procedural"};
inline constexpr std::array<std::string_view, 8> kWaterColorNames = {
    "auto", "original", "emerald", "coral_lagoon", "pelagic_cobalt", "mineral_jade", "subpolar_slate", "clear"};
inline constexpr std::array<std::string_view, 5> kAtmosphereNames = {"auto", "off", "low", "medium", "high"};
inline constexpr std::array<std::string_view, 4> kWeatherNames = {"auto", "off", "rain", "snow"};
inline constexpr std::array<std::string_view, 5> kFsrQualityNames = {"native", "quality", "balanced", "performance",
                                                                     "ultra_performance"};
inline constexpr std::array<std::string_view, 2> kTonemapNames = {"original", "agx"};

/// The language indices a user may choose, in menu order: "en", "fr", "it",
/// "de", "es", "ru", "pl", "cs", "hu", "nl".
inline constexpr std::array<int, 10> kMenuLanguages = {0, 1, 3, 2, 4, 9, 7, 10, 12, 11};

/// The position of `word` in `table` (exact, case-sensitive), or nothing.
inline std::optional<int> indexOfName(std::span<const std::string_view> table, std::string_view word) {
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i] == word) return int(i);
    return std::nullopt;
}

} // namespace qz::app
