#include "render/glsl/ShaderSources.h"

#include <array>
#include <stdexcept>
#include <string>

namespace qz::render {
namespace {

constexpr ShaderSource kSources[] = {
#include "SharedShaders.inc"
};

} // namespace

std::span<const ShaderSource> sharedShaderSources() { return kSources; }

std::string_view sharedShaderSource(std::string_view name) {
    for (const ShaderSource& source : kSources)
        if (source.name == name) return source.text;
    throw std::out_of_range("no shared shader source \"" + std::string(name) + "\"");
}

} // namespace qz::render
