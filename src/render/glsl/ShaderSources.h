#pragma once

#include <span>
#include <string_view>

namespace qz::render {

/// One GLSL source shared by both back ends, embedded at build time from
/// src/shaders.
struct ShaderSource {
    std::string_view name; ///< the name the sources include it by, e.g. "shaders/waves.glsl"
    std::string_view text; ///< the whole file
};

/// Every shared source, in this order: the includes
/// "shaders/water_block.glsl" (the water block), "sun.glsl",
/// "shaders/waves.glsl", "shaders/caustics.glsl", "underwater.glsl",
/// "atmosphere.glsl", "shaders/tonemap.glsl" and "shaders/filter.glsl" (the
/// post pass's tone curve and screen filters), then the stand-alone shaders
/// "water.vert", "water.frag", "splash.vert", "splash_splat.frag",
/// "splash_triangle.vert", "splash_blur.frag", "splash_composite.frag" and
/// "shaders/ocean.comp".
std::span<const ShaderSource> sharedShaderSources();

/// The text of the shared source called `name`; throws std::out_of_range
/// naming it when there is none.
std::string_view sharedShaderSource(std::string_view name);

} // namespace qz::render
