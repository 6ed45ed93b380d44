#include "render/GlslIncludes.h"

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

} // namespace qz::render
