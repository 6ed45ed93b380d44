#pragma once

// Cinematic streams (CINE) written from their header records and known
// per-frame channel values, and the `.mul` files that carry them.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qz::testkit {

/// A 24-byte light record of an actor.
struct CineLightSpec {
    uint32_t bone = 0;
    uint32_t kind = 0;
    std::array<uint32_t, 3> words{};
    uint32_t table = 0;
};

/// An actor record: four head words, the bone matrices (16 floats each, all
/// written), light count and first light channel, the lights, the extra
/// channel count and word; and the 28-byte tail written when the header
/// carries tails.
struct CineActorSpec {
    uint32_t introUid = 0;
    uint32_t word1 = 0;
    uint32_t channel = 0;
    std::vector<std::array<float, 16>> bones{};
    std::optional<uint32_t> boneCount{}; ///< written instead of bones.size()
    uint32_t lightChannel = 0;
    std::vector<CineLightSpec> lights{};
    std::optional<uint32_t> lightCount{}; ///< written instead of lights.size()
    uint32_t extraChannels = 0;
    int32_t extraWord = 0;
    std::array<float, 3> tailA{};
    std::array<float, 3> tailB{};
    uint32_t tailWord = 0;
};

struct CineMarkerSpec {
    uint32_t key = 0;
    uint32_t introUid = 0;
    uint32_t channel = 0;
};

/// The stream header. The header size field is the header's byte length
/// minus 8 unless `headerSize` is set.
struct CineHeaderSpec {
    uint32_t header4 = 0;
    std::string unit{};      ///< its bytes, NUL-padded to 64 (cut at 64, then without NUL)
    uint32_t header76 = 0;
    std::vector<CineMarkerSpec> markers{};
    std::vector<CineActorSpec> actors{};
    std::vector<uint32_t> cameras{};
    uint32_t afterCameras = 0;
    std::vector<std::pair<uint32_t, uint32_t>> singles{};
    uint32_t unreadWord = 0xDEADBEEF;
    bool tails = false;      ///< write the actors' 28-byte tails after the unread word
    std::optional<uint32_t> headerSize{};
    std::optional<uint32_t> magic{}; ///< written instead of 0x43494E45
};

/// The channel total of the header: 9 per marker, 3 + 14 x bones + 10 x
/// lights + extra per actor, 16 per camera, 1 per single.
uint32_t cineChannelCount(const CineHeaderSpec& header);

/// The header's bytes.
std::vector<uint8_t> writeCineHeader(const CineHeaderSpec& header);

/// A whole stream: the header, then one frame per entry of `values`
/// (index 0, 1, ...), each holding the run data of every channel, the
/// frame's text and zero padding to the next multiple of 16 from the
/// stream's start; then `endMarkers` end marker frames (size 12, index -1,
/// 8 zero bytes).
///
/// Run data: where a channel's run ends, the next header of
/// `runHeaders[channel]` is used when one is left, else a constant run as
/// long as the value stays the same. A constant run must see one value
/// throughout; frames past the last one must fit the runs (the writer
/// throws std::logic_error otherwise, catching a wrong fixture).
struct CineStreamSpec {
    CineHeaderSpec header{};
    /// values[frame][channel]: the channel's value in that frame, as float
    /// bits; every frame holds cineChannelCount(header) values.
    std::vector<std::vector<uint32_t>> values{};
    std::map<uint32_t, std::vector<uint32_t>> runHeaders{}; ///< per channel, in order
    std::map<size_t, std::string> texts{};      ///< per frame; others have none (length 0)
    std::map<size_t, int32_t> indexOverride{};  ///< frame index written instead of the frame number
    std::map<size_t, int32_t> sizeDelta{};      ///< added to the frame's size field
    unsigned endMarkers = 1;
};

std::vector<uint8_t> writeCineStream(const CineStreamSpec& spec);

/// Float bits of `values`, for CineStreamSpec::values.
std::vector<uint32_t> floatBits(const std::vector<float>& values);

/// The bone matrix floats of a column-major matrix's first three columns
/// (floats 3, 7, 11-15 hold `filler`).
std::array<float, 16> cineBoneFloats(const std::array<std::array<float, 3>, 3>& columns, float filler = 7.0f);

} // namespace qz::testkit
