#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace qz::vrx {

/// A non-owning view of bytes, usually the data of one section of a section
/// file. A view never outlives the buffer it looks at; it is copied freely.
///
/// Its reads are little-endian, accept any alignment and throw FormatError
/// with "read past end at <offset>" when the value does not lie wholly inside
/// the view. The view and the buffer are unchanged by a failed read.
struct ByteView {
    const uint8_t* data = nullptr; ///< first byte; may be null when size is 0
    size_t size = 0;               ///< byte count

    uint32_t readU32(size_t offset) const;
    uint16_t readU16(size_t offset) const;
    uint8_t readU8(size_t offset) const;

    std::span<const uint8_t> span() const { return {data, size}; }
};

/// Free bounded reads on a pointer and a size. Little-endian, any alignment.
/// A value not wholly inside [0, size) throws FormatError with
/// "truncated read at offset <offset>".
uint32_t readU32(const uint8_t* data, size_t size, size_t offset);
uint16_t readU16(const uint8_t* data, size_t size, size_t offset);
uint8_t readU8(const uint8_t* data, size_t size, size_t offset);

/// True when `width` bytes from `offset` lie inside a buffer of `size` bytes.
/// Written so that it cannot overflow for any argument values.
constexpr bool fits(size_t size, size_t offset, size_t width) {
    return offset <= size && size - offset >= width;
}

/// Unchecked little-endian loads; callers have tested the bounds already.
inline uint32_t loadU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint16_t loadU16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}

} // namespace qz::vrx
