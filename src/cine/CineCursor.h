#pragma once

// The bounded cursor every read of a cinematic stream goes through.

#include <cstddef>
#include <cstdint>

namespace qz::formats {

/// A read position over the bytes of a cinematic stream. A read or count
/// check of n bytes at offset p needs size - p >= n, else it throws
/// vrx::FormatError "cine: truncated at <p>"; a failed read moves nothing.
struct CineCursor {
    const char* data = nullptr; ///< the stream; outlives the cursor
    uint64_t size = 0;          ///< bytes of the stream
    uint64_t pos = 0;           ///< offset of the next read, at most size

    /// Throws unless `n` bytes follow `pos` (n may be any 64-bit count).
    void need(uint64_t n) const;
    /// The little-endian u32 at `pos`; advances by 4.
    uint32_t u32();
    /// The float whose bits are the u32 at `pos`; advances by 4.
    float f32();
    /// Steps over `n` bytes after checking them.
    void skip(uint64_t n);
};

} // namespace qz::formats
