#include "vrx/ByteView.h"

#include "vrx/FormatError.h"

#include <string>

namespace qz::vrx {
namespace {

[[noreturn]] void pastEnd(size_t offset) {
    throw FormatError("read past end at " + std::to_string(offset));
}

[[noreturn]] void truncated(size_t offset) {
    throw FormatError("truncated read at offset " + std::to_string(offset));
}

} // namespace

uint32_t ByteView::readU32(size_t offset) const {
    if (!fits(size, offset, 4)) pastEnd(offset);
    return loadU32(data + offset);
}

uint16_t ByteView::readU16(size_t offset) const {
    if (!fits(size, offset, 2)) pastEnd(offset);
    return loadU16(data + offset);
}

uint8_t ByteView::readU8(size_t offset) const {
    if (!fits(size, offset, 1)) pastEnd(offset);
    return data[offset];
}

uint32_t readU32(const uint8_t* data, size_t size, size_t offset) {
    if (!fits(size, offset, 4)) truncated(offset);
    return loadU32(data + offset);
}

uint16_t readU16(const uint8_t* data, size_t size, size_t offset) {
    if (!fits(size, offset, 2)) truncated(offset);
    return loadU16(data + offset);
}

uint8_t readU8(const uint8_t* data, size_t size, size_t offset) {
    if (!fits(size, offset, 1)) truncated(offset);
    return data[offset];
}

} // namespace qz::vrx
