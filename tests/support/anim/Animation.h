#pragma once

#include "support/archive/Drm.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace qz::testkit {

/// One stored channel (curve) of an animation section.
struct AnimChannel {
    int16_t mode = 0;           ///< 0 raw, 1 constant, 2 piece-wise; other values are written bare
    /// Raw: one value per frame. Constant: one value. Piece-wise: the first
    /// key value, then one delta per segment (R values for R keys).
    std::vector<float> values;
    std::vector<uint8_t> lengths; ///< piece-wise: the R − 1 segment lengths in frames
    uint8_t fill = 0;             ///< piece-wise: the value of the fill bytes before the floats
    std::optional<int16_t> keyCount; ///< piece-wise: written instead of values.size()

    /// Every frame stored.
    static AnimChannel raw(std::vector<float> frames);
    /// One value for every frame.
    static AnimChannel constant(float value);
    /// Keys from `first`: segment k runs `lengths[k]` frames and adds
    /// `deltas[k]` (one delta per length).
    static AnimChannel pieceWise(float first, std::vector<uint8_t> lengths, std::vector<float> deltas);
};

/// The channels one bone stores, in channel order: rotation x, y, z; scale
/// x, y, z; translation x, y, z. An empty slot is not stored (its mask bit
/// is clear).
struct AnimBone {
    std::array<std::optional<AnimChannel>, 9> channels;
};

/// A synthetic animation section (section type 2): header fields at 48-55,
/// channel data end at 60 (counted from 60), channel data start at 68
/// (counted from 68), kind flags at 72 and the channel mask bit stream from
/// there (least significant bit first; each present mask starts at the next
/// multiple of 8 bits), then the channel data, bone by bone.
struct AnimSection {
    int16_t headerWord = 0;
    uint16_t frameCount = 1;
    uint16_t frameTicks = 100;
    uint8_t sectionCount = 1;
    std::vector<AnimBone> bones;
    std::optional<uint8_t> boneCount; ///< written instead of bones.size()
    /// Written instead of the flags of the kinds that store any channel
    /// (bit 0 rotation, 1 scale, 2 translation); a set flag writes its mask.
    std::optional<uint8_t> kindFlags;
    /// Where the channel data starts, in section bytes; by default at the
    /// first multiple of 4 after the masks. A value before the end of the
    /// masks is written to the start field only; the data follows the masks.
    std::optional<uint32_t> dataAt;
    int32_t endAdjust = 0;  ///< added to the true end written at 60
    size_t trailing = 0;    ///< zero bytes after the channel data
};

/// The bytes of `section` (every byte the format does not read is zero).
std::vector<uint8_t> writeAnimation(const AnimSection& section);

/// `section` as an animation section of a section file, with id `id`.
DrmSection animationDrmSection(uint32_t id, const AnimSection& section);

} // namespace qz::testkit
