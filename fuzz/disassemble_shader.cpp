// Fuzzes the shader disassembler over the byte-code reader: every shader that
// parses gets a listing of whole lines: the version, one per constant-table
// entry and one per instruction.
#include "formats/sm3/Shader.h"
#include "tools/asset/Disassembler.h"
#include "vrx/FormatError.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qz::render::sm3::Shader shader;
    try {
        shader = qz::render::sm3::parseShader(data, size);
    } catch (const qz::vrx::FormatError&) {
        return 0;
    }
    const std::string listing = qz::tools::asset::disassembleShader(shader);
    const auto lineFeeds = [](const std::string& text) { return size_t(std::count(text.begin(), text.end(), '\n')); };
    // Constant names are printed as they stand, line feeds included.
    size_t expected = 1 + shader.constants.size() + shader.instructions.size();
    for (const qz::render::sm3::ConstantInfo& c : shader.constants) expected += lineFeeds(c.name);
    if (listing.empty() || listing.back() != '\n' || lineFeeds(listing) != expected) __builtin_trap();
    return 0;
}
