#pragma once

// GLSL declarations the tests of the water includes put ahead of them, as
// the water pass and the post pass declare them.

#include <string>

namespace qz::render::test {

/// The `Water` block's body and instance, without its layout qualifier.
inline constexpr const char* kWaterBlockMembers =
    "uniform Water {\n"
    "    mat4 viewProj; mat4 invViewProj; vec4 eye; vec4 screen; vec4 sunDir; vec4 sunColor;\n"
    "    vec4 fogColor; vec4 fogRange; vec4 ripple; vec4 rippleInfo; vec4 ambient; vec4 detail;\n"
    "    vec4 lamps[4]; vec4 lampColor[4]; vec4 haze; vec4 mist; vec4 weather; vec4 volumes[16];\n"
    "    vec4 filters[9]; uvec4 filterLut[640]; vec4 waterPass[3]; uvec4 rays[157]; mat4 seaWaves;\n"
    "    vec4 optics[3]; vec4 ocean[2];\n"
    "} w;\n";

/// The block and the wave samplers the waves and caustics includes read,
/// bound as the water pass binds them.
inline std::string waterPassDeclarations(bool vulkan) {
    if (vulkan)
        return std::string("layout(std140, set = 0, binding = 0) ") + kWaterBlockMembers +
               "layout(set = 0, binding = 3) uniform sampler2D uRipples;\n"
               "layout(set = 0, binding = 4) uniform sampler2DArray uOcean;\n";
    return std::string("layout(std140, binding = 4) ") + kWaterBlockMembers +
           "layout(binding = 7) uniform sampler2D uRipples;\n"
           "layout(binding = 12) uniform sampler2DArray uOcean;\n";
}

} // namespace qz::render::test
