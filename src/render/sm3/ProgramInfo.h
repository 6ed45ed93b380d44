#pragma once

#include <array>
#include <cstdint>

namespace qz::render::sm3 {

/// What one translated program needs from the renderer.
struct ProgramInfo {
    uint16_t samplerMask = 0;                ///< bit s: sampler s is declared
    /// Per sampler the GLSL sampler kind: 2 2D, 3 cube, 4 volume, 5 2D array
    /// (light cookie), 6 2D shadow; 0 for an undeclared sampler.
    std::array<uint8_t, 16> samplerTypes{};
    /// Vertex programs: the attributes read (1 position, 2 normal, 4 first
    /// texture coordinate, 16 colour, 32 second texture coordinate,
    /// 64 tangent, 128 binormal).
    uint8_t attributeMask = 0;
    bool readsSunColor = false;   ///< the pixel program reads float constant 212
    bool readsC77 = false;        ///< the pixel program reads float constant 77
    bool readsIrradiance = false; ///< the pixel program reads float constants 70-76
};

} // namespace qz::render::sm3
