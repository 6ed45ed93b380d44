#pragma once

// GLSL declarations the tests of the water includes put ahead of them, as
// the water pass and the post pass declare them.

#include "render/glsl/GlslIncludes.h"

#include <string>

namespace qz::render::test {

/// The `Water` block `w` as the shared source declares it, expanded: OpenGL
/// binding 4, or for Vulkan binding 0 of descriptor set `set`.
inline std::string waterBlockDeclaration(int set = 0) {
    return expandGlslIncludes("#define QZ_WATER_SET " + std::to_string(set) +
                              "\n#include \"shaders/water_block.glsl\"\n");
}

/// The block and the wave samplers the waves and caustics includes read,
/// bound as the water pass binds them.
inline std::string waterPassDeclarations(bool vulkan) {
    if (vulkan)
        return waterBlockDeclaration(0) +
               "layout(set = 0, binding = 3) uniform sampler2D uRipples;\n"
               "layout(set = 0, binding = 4) uniform sampler2DArray uOcean;\n";
    return waterBlockDeclaration() +
           "layout(binding = 7) uniform sampler2D uRipples;\n"
           "layout(binding = 12) uniform sampler2DArray uOcean;\n";
}

} // namespace qz::render::test
