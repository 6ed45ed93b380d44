#pragma once

#include "formats/anim/Clip.h"
#include "formats/anim/Pose.h"
#include "scene/model/Skeleton.h"

#include <cstdint>
#include <vector>

namespace qz::anim {

/// The animation layers of one actor's skeleton: each entry fades in over the
/// pose of the entries before it, or is added on top of them as the
/// difference from its clip's last frame. Used by one thread at a time
/// (pose() may rebuild the mirror map, a cache).
struct BlendQueue {
    /// One layer of the queue.
    struct Entry {
        const Clip* clip = nullptr; ///< not owned; null samples the rest pose
        double time = 0.0;          ///< clip time, seconds
        float speed = 1.0f;         ///< seconds of clip time per second
        float fadeIn = 0.0f;        ///< fade-in duration, seconds; ≤ 0 = no fade
        float elapsed = 0.0f;       ///< seconds since the entry was pushed
        bool loop = false;
        bool additive = false;      ///< added to the pose below instead of faded over it
        const Clip* next = nullptr; ///< not owned; blended in at the same phase; may be null
        float nextWeight = 0.0f;    ///< weight of `next`, 0 to 1
        bool mirror = false;        ///< the entry's pose is mirrored left for right (x = 0 plane)

        /// 1 without a fade, else min(elapsed / fadeIn, 1).
        float fadeWeight() const;
    };

    /// The most entries the queue holds after a push.
    static constexpr size_t kMaxEntries = 4;

    const scene::Skeleton* skeleton = nullptr; ///< not owned; must outlive the queue
    std::vector<Entry> entries;                ///< oldest first; at most kMaxEntries after a push
    /// Bone-to-bone mirror table (each bone's mirror image, or itself), built
    /// from the rest positions on first use by a mirrored entry and rebuilt
    /// whenever its size differs from the skeleton's bone count.
    mutable std::vector<int32_t> mirrorMap;

    /// Appends a new entry (elapsed 0), first dropping the oldest when the
    /// queue already holds kMaxEntries or more.
    void push(const Clip* clip, bool loop, bool additive, const Clip* next, bool mirror,
              float fadeIn, float speed, double startTime, float nextWeight);

    /// Advances every entry's clock by `dt` seconds (non-looping entries with
    /// a clip stop at 0 and at the clip's duration), then drops the entries
    /// below the newest fully faded-in, non-additive entry (the oldest entry
    /// is never the one tested).
    void advance(double dt);

    /// The blended pose: the rest pose for an empty queue; else the oldest
    /// entry's pose with every newer entry blended over it by its fade weight,
    /// or, for an additive entry with a clip, its difference from its clip's
    /// last frame added by that weight (rotation and translation only).
    Pose pose() const;

    /// The pose of `entry` alone: its clip sampled at its time (the rest pose
    /// without a clip), with `next` blended in phase-matched and the result
    /// mirrored when asked.
    Pose sampleEntry(const Entry& entry) const;

private:
    void updateMirrorMap() const;
    void addEntry(Pose& base, const Entry& entry) const;
};

} // namespace qz::anim
