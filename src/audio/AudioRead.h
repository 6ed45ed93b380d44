#pragma once

#include <cstddef>
#include <cstdint>

namespace qz::audio {

/// The little-endian word at `offset` of a buffer of `size` bytes. Throws
/// FormatError "audio: truncated" unless offset + 4 <= size. Used by the wave
/// section, FSB4 and `.mul` readers.
uint32_t audioReadU32(const uint8_t* data, size_t size, uint64_t offset);

/// The same for `.mus` files: FormatError "mus: truncated" unless the word
/// lies wholly inside the buffer (a test that cannot overflow).
uint32_t musReadU32(const uint8_t* data, size_t size, uint64_t offset);

} // namespace qz::audio
