#pragma once

#include "vrx/ByteView.h"

#include <bit>
#include <cstddef>
#include <cstdint>

namespace qz::scene {

/// Bounded little-endian reads of the scene-side section parsers, at any
/// alignment. A value not wholly inside `bytes` throws vrx::FormatError
/// "read past section end at <offset>"; the bounds test cannot overflow.
uint8_t readU8(vrx::ByteView bytes, size_t offset);
uint16_t readU16(vrx::ByteView bytes, size_t offset);
uint32_t readU32(vrx::ByteView bytes, size_t offset);

/// The float whose bits readU32 reads at `offset` (same bounds and message).
inline float readF32(vrx::ByteView bytes, size_t offset) { return std::bit_cast<float>(readU32(bytes, offset)); }
/// The signed 32-bit value at `offset` (same bounds and message).
inline int32_t readI32(vrx::ByteView bytes, size_t offset) { return static_cast<int32_t>(readU32(bytes, offset)); }

/// Throws vrx::FormatError "range past section end" unless `count` items of
/// `width` bytes each, starting at `offset`, lie inside `bytes`; tested
/// without any product, so no argument values can wrap it.
void requireRange(vrx::ByteView bytes, uint64_t offset, uint64_t count, uint64_t width);

} // namespace qz::scene
