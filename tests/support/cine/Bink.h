#pragma once

// Bink movie containers (version 1, "BIK" and a revision letter) with
// zero-filled video and audio payloads: a demuxer finds every field of the
// header, the frame index and the audio tracks; the decoders turn the
// payloads into one constant picture and silence.

#include <cstdint>
#include <optional>
#include <vector>

namespace qz::testkit {

/// One audio track of a Bink file.
struct BinkTrackSpec {
    uint16_t sampleRate = 22050;
    bool stereo = false;         ///< flag 0x2000
    bool dct = false;            ///< flag 0x1000 (else the RDFT coding)
    uint32_t id = 0;             ///< the track id the header lists
    uint32_t blocksPerFrame = 1; ///< silent audio blocks in each frame
    /// Audio bytes in each frame (after the size word) instead of whole
    /// silent blocks; 0 = no audio in the frames.
    std::optional<uint32_t> packetBytes{};
};

/// Bytes of one silent block of the track's coding: per coded channel (one
/// interleaved channel for RDFT, each channel for DCT) two 32-bit floats,
/// one 8-bit quantiser per band and, per 8 coefficients, a 1-bit run flag
/// and a 4-bit width of 0; the block padded to 32 bits.
uint32_t binkSilentBlockBytes(const BinkTrackSpec& track);

/// Sample frames (per channel) one block decodes to: the frame length less
/// its 1/16 overlap, over the channels for RDFT.
uint32_t binkBlockSamples(const BinkTrackSpec& track);

/// The file: header (signature, file size - 8, frame count, largest frame,
/// frame count, width, height, rate numerator and denominator, video
/// flags, track count), per track its maximum decoded size, its rate and
/// flags, its id; the frame index (frames + 1 offsets, bit 0 marking the
/// key frame, the last one the file size); then the frames, each holding
/// per track a u32 size and that many bytes (the decoded byte count first,
/// then zeros), then `videoBytes` zero bytes of video.
struct BinkSpec {
    char revision = 'i';
    uint32_t width = 64;
    uint32_t height = 48;
    uint32_t fpsNumerator = 30;
    uint32_t fpsDenominator = 1;
    uint32_t frames = 10;
    uint32_t videoFlags = 0;
    uint32_t videoBytes = 256;
    std::vector<BinkTrackSpec> tracks{};
};

std::vector<uint8_t> writeBink(const BinkSpec& spec);

} // namespace qz::testkit
