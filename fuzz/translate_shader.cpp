// Fuzzes the translation of shader byte code to GLSL: any input is either
// refused (a format error from the reader, or a reason the translator
// cannot handle the program) or becomes a GLSL text that starts with its
// version line; the sampler kinds it reports are the ones it knows.
#include "formats/sm3/Shader.h"
#include "render/sm3/Glsl.h"
#include "render/sm3/ProgramInfo.h"
#include "vrx/FormatError.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

void checkInfo(const qz::render::sm3::ProgramInfo& info) {
    for (int s = 0; s < 16; ++s) {
        const uint8_t type = info.samplerTypes[s];
        const bool declared = (info.samplerMask >> s) & 1;
        if (declared != (type != 0)) __builtin_trap();
        if (type != 0 && (type < 2 || type > 6)) __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qz::render::sm3::Shader shader;
    try {
        shader = qz::render::sm3::parseShader(data, size);
    } catch (const qz::vrx::FormatError&) {
        return 0;
    }
    for (const bool colorFromVertex : {false, true}) {
        qz::render::sm3::ProgramInfo info;
        try {
            const std::string glsl = qz::render::sm3::translateToGlsl(shader, colorFromVertex, info);
            if (glsl.rfind("#version ", 0) != 0) __builtin_trap();
            checkInfo(info);
        } catch (const qz::render::sm3::glsl::Fail&) {
        }
    }
    return 0;
}
