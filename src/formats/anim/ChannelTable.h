#pragma once

// A clip's channels laid out for its bone matrices: frame by frame, four
// bones side by side, with the rotations each pair of frames starts from
// already moved the short way. Built once from a decoded clip and never
// changed, so that sampling reads two frames and interpolates.

#include "formats/anim/Clip.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qz::anim {

class ChannelTable {
public:
    /// The nine channels of four bones at one stored frame.
    struct Frame {
        /// values[c][lane]: channel c (rotation x, y, z in radians, scale x,
        /// y, z, translation x, y, z in world units) of bone 4 × group +
        /// lane. Where the channel does not hold the frame: 0 for a rotation,
        /// 1 for a scale, and for a translation the skeleton's rest offset,
        /// which this table does not know (see restLanes).
        alignas(16) float values[9][4];
        /// Bit 4 × (c − 6) + lane: translation channel c of that lane does
        /// not hold the frame and takes the bone's rest offset.
        uint32_t restLanes = 0;
    };

    /// The rotations of four bones at the first frame of a pair, moved by
    /// whole turns so that they lie within half a turn of the second's.
    struct From {
        alignas(16) float rotation[3][4]; ///< [axis][lane], radians
    };

    /// An empty table: sampling gives the rest pose.
    ChannelTable() = default;
    /// The table of `clip`; a clip without frames or frame length gives an
    /// empty table.
    explicit ChannelTable(const Clip& clip);

    /// Whether the table of `clip` takes at most 16 times the memory of the
    /// values the clip stores, plus 1 MiB: a clip that stores few of its
    /// channels (in a long clip of many bones) is better sampled itself.
    static bool fits(const Clip& clip);

    uint16_t frameCount() const { return frameCount_; } ///< as the clip's; 0 when empty
    uint16_t frameTicks() const { return frameTicks_; } ///< as the clip's; 0 when empty
    /// Groups of four bones the table holds (the clip's tracks, rounded up).
    size_t groups() const { return groups_; }

    /// Group `group` (< groups()) at stored frame `frame` (< frameCount()).
    const Frame& frame(size_t frame, size_t group) const { return frames_[frame * groups_ + group]; }
    /// Group `group` at the start of pair `pair` (pairIndex).
    const From& from(size_t pair, size_t group) const { return from_[pair * groups_ + group]; }
    /// Bit `lane`: that bone keeps its rest pose whatever the time (its
    /// nine channels are empty, or it lies past the clip's tracks).
    uint8_t restBones(size_t group) const { return restBones_[group]; }

    /// The pair of stored frames (`first`, `second`) a time falls between,
    /// as an index of from(): `second` for the pairs that end on a frame of
    /// their own and for the looping (last, 0), frameCount() for the
    /// non-looping (0, 0).
    size_t pairIndex(size_t second, bool loop) const { return second == 0 && !loop ? frameCount_ : second; }

private:
    uint16_t frameCount_ = 0;
    uint16_t frameTicks_ = 0;
    size_t groups_ = 0;
    std::vector<Frame> frames_;        ///< frameCount × groups, frame-major
    std::vector<From> from_;           ///< (frameCount + 1) × groups, pair-major
    std::vector<uint8_t> restBones_;   ///< per group
};

} // namespace qz::anim
