#include "scene/SceneReads.h"

#include "vrx/FormatError.h"

#include <string>

namespace qz::scene {
namespace {

const uint8_t* at(vrx::ByteView bytes, size_t offset, size_t width) {
    if (!vrx::fits(bytes.size, offset, width))
        throw vrx::FormatError("read past section end at " + std::to_string(offset));
    return bytes.data + offset;
}

} // namespace

uint8_t readU8(vrx::ByteView bytes, size_t offset) { return *at(bytes, offset, 1); }

uint16_t readU16(vrx::ByteView bytes, size_t offset) { return vrx::loadU16(at(bytes, offset, 2)); }

uint32_t readU32(vrx::ByteView bytes, size_t offset) { return vrx::loadU32(at(bytes, offset, 4)); }

void requireRange(vrx::ByteView bytes, uint64_t offset, uint64_t count, uint64_t width) {
    // count * width <= size - offset, tested by division so nothing wraps.
    const bool inside = offset <= bytes.size && (width == 0 || count <= (bytes.size - offset) / width);
    if (!inside) throw vrx::FormatError("range past section end");
}

} // namespace qz::scene
