#include "render/glsl/GlslIncludes.h"

#include "render/glsl/ShaderSources.h"

namespace qz::render {

std::string expandGlslIncludes(std::string source, std::span<const GlslInclude> includes) {
    for (const GlslInclude& include : includes) {
        if (include.line.empty()) continue;
        // The search goes on after each inserted body, so a body naming its
        // own include line leaves that line in place instead of expanding
        // without end; every other text expands as a search from the start.
        for (size_t at = source.find(include.line); at != std::string::npos;
             at = source.find(include.line, at + include.body.size())) {
            source.replace(at, include.line.size(), include.body);
        }
    }
    return source;
}

std::string expandGlslIncludes(std::string source) {
    const std::array<GlslInclude, kGlslIncludeLines.size()> includes{{
        {kGlslIncludeLines[0], sharedShaderSource("sun.glsl")},
        {kGlslIncludeLines[1], sharedShaderSource("shaders/caustics.glsl")},
        {kGlslIncludeLines[2], sharedShaderSource("shaders/waves.glsl")},
        {kGlslIncludeLines[3], sharedShaderSource("shaders/water_block.glsl")},
    }};
    return expandGlslIncludes(std::move(source), includes);
}

} // namespace qz::render
