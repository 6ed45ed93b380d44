// Fuzzes the shader byte-code reader: a parsed shader never claims more
// tokens than the input holds, and every instruction fits in its length.
#include "formats/sm3/Opcode.h"
#include "formats/sm3/Shader.h"
#include "vrx/FormatError.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const qz::render::sm3::Shader s = qz::render::sm3::parseShader(data, size);
        if (s.tokenCount < 2 || s.tokenCount > size / 4) __builtin_trap();
        if (s.major < 2 || s.instructions.size() > s.tokenCount - 2) __builtin_trap();
        for (const qz::render::sm3::Instruction& ins : s.instructions) {
            if (ins.sources.size() > 15) __builtin_trap();
            if (ins.dest.writeMask > 15 || ins.dest.shift < -8 || ins.dest.shift > 7) __builtin_trap();
            if (std::strlen(qz::render::sm3::opcodeName(ins.opcode)) >= 16) __builtin_trap();
        }
        for (const qz::render::sm3::ConstantInfo& c : s.constants)
            if (c.name.size() > size) __builtin_trap();
        if (s.creator.size() > size) __builtin_trap();
    } catch (const qz::vrx::FormatError&) {
    }
    return 0;
}
