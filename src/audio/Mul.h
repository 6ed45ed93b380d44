#pragma once

#include "audio/Pcm.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qz::audio {

/// One text of a subtitle frame.
struct MulSubtitleText {
    uint32_t language = 0;
    std::string text;
};

/// One subtitle frame of a cinematic stream without scene frames.
struct MulSubtitle {
    uint32_t frame = 0; ///< at 30 frames per second
    std::vector<MulSubtitleText> texts;
};

/// A parsed `.mul` stream file: the header, all of its audio decoded, and the
/// subtitles of its cinematic stream when it holds no scene frames.
struct Mul {
    static constexpr size_t kHeaderSize = 2048;
    static constexpr uint32_t kCinematicMagic = 0x43494E45;

    uint32_t sampleRate = 0;   ///< header offset 0, 1000 to 192000 Hz
    int32_t loopStart = -1;    ///< header offset 4; -1 = none
    uint32_t numSamples = 0;   ///< header offset 8, the length in frames
    uint32_t channels = 0;     ///< header offset 12, 1 to 12
    uint32_t cinematic = 0;    ///< header offset 32, kept
    uint32_t subtitles = 0;    ///< header offset 36, kept
    uint32_t word44 = 0;       ///< header offset 44, kept
    float mediaLength = 0;     ///< header offset 56, frames, kept
    std::array<float, 12> volL{}; ///< header offset 60: gain of source channel c into the left output
    std::array<float, 12> volR{}; ///< header offset 108: into the right output
    Pcm pcm;                   ///< the decoded audio
    std::vector<MulSubtitle> subtitleList; ///< subtitle frames in file order
    uint32_t cinePackets = 0;  ///< number of cinematic packets
    bool hasSceneFrames = false; ///< the cinematic stream has scene frames (not read)

    /// Parses a whole file held in memory. Throws FormatError "mul: ..." (or
    /// "audio: truncated") for malformed data, and std::out_of_range (the
    /// string-to-number conversion's) for a subtitle language number too
    /// large for 64 bits. The caller keeps the bytes.
    static Mul parse(const uint8_t* data, size_t size);
    /// Reads and checks the 2048-byte header only ("mul: truncated header",
    /// "mul: implausible header"); no audio, no packets.
    static Mul parseHeader(const uint8_t* data, size_t size);
};

} // namespace qz::audio
