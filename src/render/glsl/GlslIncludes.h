#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace qz::render {

/// One known include line of the shared GLSL sources and the text that
/// replaces it.
struct GlslInclude {
    std::string_view line; ///< the exact include text, e.g. #include "sun.glsl"
    std::string_view body; ///< the embedded source it stands for
};

/// The include lines the OpenGL back end expands, in the order they are
/// expanded: the sun visibility, the caustics (which include the waves),
/// the waves, the water block.
inline constexpr std::array<std::string_view, 4> kGlslIncludeLines{
    "#include \"sun.glsl\"",
    "#include \"shaders/caustics.glsl\"",
    "#include \"shaders/waves.glsl\"",
    "#include \"shaders/water_block.glsl\"",
};

/// The lines that switch the ray-traced code of the sun visibility source
/// on in a translated pixel shader (no version line).
inline constexpr std::string_view kRayQueryPrelude =
    "#extension GL_EXT_ray_query : require\n"
    "#extension GL_EXT_buffer_reference : require\n"
    "#extension GL_EXT_nonuniform_qualifier : require\n"
    "#extension GL_EXT_shader_explicit_arithmetic_types_int64 : require\n"
    "#define QZ_RT 1\n"
    "#define QZ_RT_SET 3\n";

/// Replaces every occurrence of each include line by its body, one include
/// after the other in the given order: each is searched from the start of
/// the text until none is left, so includes brought in by an earlier body
/// are expanded by a later pair. The match is a plain substring; whatever
/// followed it on its line stays after the body. Other include lines stay,
/// and so does an include line inside its own body.
std::string expandGlslIncludes(std::string source, std::span<const GlslInclude> includes);

/// The same with the embedded shared sources: "sun.glsl", then
/// "shaders/caustics.glsl", then "shaders/waves.glsl", then
/// "shaders/water_block.glsl".
std::string expandGlslIncludes(std::string source);

} // namespace qz::render
