#pragma once

// The forward frame reader of a cinematic stream.

#include "cine/Cine.h"

#include <cstdint>
#include <vector>

namespace qz::formats {

/// Decodes the frames of a cinematic stream one at a time into the latest
/// value of every channel. It does not own the stream bytes, which must
/// outlive it, and it never rewinds: to start over, make a new reader.
///
/// A frame is: u32 size S (bytes after this field), i32 index (0, 1, ...;
/// -1 is the end marker), the run data of every channel in channel order,
/// u32 text length L, L text bytes, padding to the next multiple of 16 from
/// the stream's start; it spans exactly S + 4 bytes.
///
/// Run data: when a channel's run has ended (and at the first frame) a u32
/// header and a value: length = header & 0x0FFFFFFF frames counting this
/// one; upper bits all zero = the value holds for the whole run, any set =
/// each later frame of the run carries a new value. A length of 0 starts a
/// run that never ends.
class CineReader {
public:
    /// Bytes above which a frame's text is skipped and the frame has none.
    static constexpr uint64_t kMaxText = 4094;

    /// One channel's run state.
    struct Run {
        int32_t remaining = 0; ///< frames left in the run; negative = a run that never ends
        bool perFrame = false; ///< every frame of the run carries a value
    };

    /// A reader at the first frame of `cine`, every channel's run ended and
    /// value 0. `data` and `size` are the bytes `cine` was parsed from.
    CineReader(const char* data, uint64_t size, const Cine& cine);

    /// Decodes the next frame into `values`, `textLength` and `text`; true
    /// when a frame was decoded. False at the end marker (`endMarker` set)
    /// or at the end of the bytes (`endMarker` clear), and ever after; then
    /// `finished` is set. Throws vrx::FormatError "cine: frame <i> out of
    /// sequence", "cine: frame size mismatch at frame <i>" or "cine:
    /// truncated at <offset>"; after a throw the reader must not be used.
    /// Allocates nothing.
    bool next();

    const char* data = nullptr; ///< the stream
    uint64_t size = 0;          ///< bytes of the stream
    uint64_t pos = 0;           ///< offset of the next frame
    int32_t lastIndex = -1;     ///< index of the last decoded frame; -1 before the first
    bool endMarker = false;     ///< the end marker frame was met
    bool finished = false;      ///< next() returns false from now on
    std::vector<Run> runs;      ///< one per channel
    /// One per channel: the bits of the channel's float in the last decoded
    /// frame (0 before the first).
    std::vector<uint32_t> values;
    uint64_t textLength = 0;    ///< bytes at `text`; 0 without text
    const char* text = nullptr; ///< the frame's subtitle cues inside the stream; null without text
};

} // namespace qz::formats
