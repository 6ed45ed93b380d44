#pragma once

#include "support/archive/Drm.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qz::testkit {

/// The fields of a light DTP, at the offsets of the record's layout.
struct LightRecord {
    uint32_t kind = 0;                   ///< 0
    float radius = 0.0f;                 ///< 4
    float intensity = 0.0f;              ///< 8
    std::array<float, 3> params{};       ///< 12, 16, 20
    std::array<uint8_t, 3> colour{};     ///< 24..26, red, green, blue
    std::array<float, 255> ramp{};       ///< 28..1047
    uint8_t curvePresent = 0;            ///< 1052
    float rampScale = 0.0f;              ///< 1056
    std::array<float, 256> curve{};      ///< 1060..2083
    uint8_t cookiePresent = 0;           ///< 2084
    uint32_t cookieId = 0;               ///< 2088
    std::array<float, 4> cookieParams{}; ///< 2092..2107
    uint8_t shadow = 0;                  ///< 5196
    /// Data bytes written; the record is cut or zero-padded to this length.
    size_t size = 5200;
    /// When true the section marks the word at 2088 as an id reference to a
    /// texture section (type 5, fifth list).
    bool cookieReference = false;
};

/// The record's bytes (`record.size` of them, zero where no field lies).
std::vector<uint8_t> writeLightRecord(const LightRecord& record);

/// A dtpdata section (type 7) of id `id` holding the record.
DrmSection lightSection(const LightRecord& record, uint32_t id = 1);

} // namespace qz::testkit
