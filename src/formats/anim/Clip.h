#pragma once

#include "formats/anim/Pose.h"
#include "scene/model/Skeleton.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qz::anim {

/// The animation curves of one bone, expanded to one float per frame.
struct BoneTrack {
    /// Rotation x, y, z (rotation vector, radians), scale x, y, z, translation
    /// x, y, z (world units, relative to the parent). Each channel is either
    /// empty (not animated: the bone's rest value applies) or holds exactly
    /// the clip's frameCount values, frame 0 first.
    std::array<std::vector<float>, 9> channels;
};

/// One skeletal animation, decoded from an animation section.
struct Clip {
    int32_t headerWord = 0;  ///< the section's signed 16-bit header word, kept as read
    uint16_t frameCount = 0; ///< frames; never 0 in a decoded clip
    uint16_t frameTicks = 0; ///< length of a frame in ticks of 1/3000 s; never 0 in a decoded clip
    std::vector<BoneTrack> tracks; ///< track i drives skeleton bone i

    /// The pose at `seconds` of clip time, one entry per skeleton bone,
    /// starting from the skeleton's rest pose. Frame i is reached at time
    /// (i + 1) × frameTicks ticks and values move linearly between frames; a
    /// looping clip wraps the time into [0, length) and comes from its last
    /// frame at time 0, a non-looping one clamps it to [0, length], holding
    /// frame 0 during the first frame time and ending on the last frame.
    /// Rotation pairs more than half a turn apart are interpolated the short
    /// way. Bones beyond the tracks, and bones whose nine channels are all
    /// empty, keep the rest pose. A time that is not a number samples time 0;
    /// a clip without frames or frame length gives the rest pose, and a
    /// channel shorter than frameCount gives the rest value for the frames it
    /// lacks.
    Pose sample(const scene::Skeleton& skeleton, bool loop, double seconds) const;
    /// The same into `pose`, whose storage is reused (no allocation once it
    /// has held as many bones).
    void sampleInto(const scene::Skeleton& skeleton, bool loop, double seconds, Pose& pose) const;

    /// One vector of three channels at `seconds` of clip time: channels
    /// `track` % 9 to `track` % 9 + 2 of bone `track` / 9 (track 6 is the
    /// root's translation), with the frame timing of sample(). A channel the
    /// clip does not store reads 0. Looping, the time wraps at the clip's
    /// length and each whole cycle before it adds the track's drift (last
    /// frame minus first frame, times n / (n - 1) for n frames), so that the
    /// value runs on without a jump: at exactly the length it is the value at
    /// 0 plus one drift. Not looping, the time is clamped as in sample(). A
    /// track past the clip's bones, a track % 9 above 6, or a clip without
    /// frames or frame length gives (0, 0, 0).
    glm::vec3 sampleTrack(bool loop, int track, double seconds) const;

    /// The root's turn about the vertical (the z channel of bone 0's
    /// rotation, radians) at `seconds`, clamped to [0, length], with the
    /// frame timing of sample(); the curve is unwrapped first, so a turn
    /// through pi runs on instead of jumping by a whole turn. 0 for a clip
    /// without frame length or without that channel.
    float rootYawAt(double seconds) const;

    /// The clip's length in seconds: frameCount x frameTicks / 3000.
    double duration() const { return double(frameCount) * double(frameTicks) / 3000.0; }

    /// The root's translation (track 6, not looping) at `seconds` minus the
    /// same at time 0, model units: how far the clip has moved the body.
    glm::vec3 rootOffset(double seconds) const;
};

/// Decodes the data of one animation section (`size` bytes at `data`): every
/// stored curve, raw, constant or piece-wise linear, is expanded to one float
/// per frame. Throws vrx::FormatError on malformed data ("read past end at "
/// and the offset of the read, "section count <n> (only 1 supported)",
/// "empty clip", "channel mode <mode>", "empty piece-wise channel",
/// "negative piece-wise key count <count>", "zero-length piece-wise segment",
/// "piece-wise channel shorter than clip", "channel data does not end at the
/// 0x3C offset"); never returns a partial clip.
Clip decodeClip(const uint8_t* data, size_t size);

} // namespace qz::anim
