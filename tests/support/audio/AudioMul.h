#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qz::testkit {

/// The fields of a `.mul` file's 2048-byte header.
struct MulHeaderSpec {
    uint32_t sampleRate = 48000;
    int32_t loopStart = -1;
    uint32_t numSamples = 0;
    uint32_t channels = 1;
    uint32_t cinematic = 0;
    uint32_t subtitles = 0;
    uint32_t word44 = 0;
    float mediaLength = 0;
    std::array<float, 12> volL{1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0};
    std::array<float, 12> volR{0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1};
    /// Bytes written at the header's unread offsets 16, 20, 24 and 28.
    std::array<uint32_t, 4> unread{};
};

/// One packet: a 16-byte header (type, payload size, the third word, a zero
/// word) and the payload.
struct MulPacketSpec {
    uint32_t type = 0;            ///< 0 sound, 1 cinematic, others foreign
    uint32_t word8 = 0;           ///< a sound packet's start frame
    std::vector<uint8_t> payload{};
    std::optional<uint32_t> size{}; ///< claimed payload size; default payload.size()
};

/// The file: the header padded to 2048 bytes, then the packets.
std::vector<uint8_t> writeMul(const MulHeaderSpec& header, const std::vector<MulPacketSpec>& packets);

/// A sound packet starting at `startFrame`: audio byte count, 12 zero bytes,
/// then each channel's blocks (every channel holds the same number of
/// 36-byte blocks).
MulPacketSpec mulSoundPacket(uint32_t startFrame, const std::vector<std::vector<uint8_t>>& channelBlocks);

/// Sound packets of `blocksPerPacket` blocks per channel covering all blocks
/// of `channelBlocks` in order, with their start frames.
std::vector<MulPacketSpec> mulSoundPackets(const std::vector<std::vector<uint8_t>>& channelBlocks,
                                           size_t blocksPerPacket);

/// The subtitle text of one frame: language number, CR, text, CR per entry
/// (the last CR left out when `closeLast` is false).
std::string mulSubtitleText(const std::vector<std::pair<uint32_t, std::string>>& entries, bool closeLast = true);

/// A frame record: u32 size, u32 frame, u32 text length, the text.
std::vector<uint8_t> mulSubtitleFrame(uint32_t frame, const std::string& text);

/// The first cinematic packet: magic "ENIC", a zero word, the header size
/// (96), 92 bytes of header body (zero unless `sceneByte` puts a non-zero
/// byte at that payload offset, 12 to 103), then the frame records.
MulPacketSpec mulCinematicHeaderPacket(const std::vector<uint8_t>& frames, std::optional<size_t> sceneByte = {},
                                       uint32_t headerSize = 96);

/// A later cinematic packet holding frame records from its first byte.
MulPacketSpec mulCinematicPacket(const std::vector<uint8_t>& frames);

/// `bytes` split into packets of `type` at the byte offsets `cuts` (in
/// ascending order, each at most bytes.size(); equal cuts give packets of
/// length 0): the payloads joined in order are `bytes` again.
std::vector<MulPacketSpec> mulSplitPackets(uint32_t type, const std::vector<uint8_t>& bytes,
                                           const std::vector<size_t>& cuts);

} // namespace qz::testkit
