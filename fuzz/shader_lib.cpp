// Fuzzes the shader library reader on the raw section data: every entry it
// returns must lie inside the input, in slot order.
#include "formats/ShaderLib.h"
#include "vrx/FormatError.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const qz::formats::ShaderLib lib = qz::formats::parseShaderLib(data, size);
        uint64_t previous = 0;
        bool first = true;
        for (const qz::formats::ShaderLibEntry& e : lib.entries) {
            if (e.index >= lib.slotCount || (!first && e.index <= previous)) __builtin_trap();
            if (e.code.data() < data + 20 || e.code.data() + e.code.size() > data + size) __builtin_trap();
            previous = e.index;
            first = false;
        }
    } catch (const qz::vrx::FormatError&) {
    }
    return 0;
}
