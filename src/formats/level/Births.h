#pragma once

#include "formats/level/Intro.h"
#include "vrx/BigfileSet.h"

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace qz::formats {

/// One object released by a breakable weight of a level unit, as a ready
/// placed object in unit space.
struct Birth {
    int32_t sourceUid = 0; ///< uid of the breakable intro that releases it
    /// The released object: the source's rotation, the birth point moved by
    /// the source's transform, scale 1, flags byte 2 = 0x80, uid = point
    /// index << 24 | source uid | 0x20000000; otherwise as a fresh intro.
    Intro intro;
};

/// Point indices and source uids of births must fit the uid's bit fields:
/// the source uid its low 24 bits, the point index bits 24 to 28.
inline constexpr uint32_t kBirthSourceUidLimit = 1u << 24;
inline constexpr uint32_t kBirthPointLimit = 32;

/// The births of the unit's placed objects `intros`, in intro order and for
/// each intro in point order. An intro qualifies when its object's name in
/// `objectNames` ends in "_pt_weightbreak_reward" and byte 2 of its flags has
/// neither 0x02 nor 0x80. Its points come from the kind-19 records of the
/// object's uber description ("pc-w\" + name + ".drm"), placed at the marker
/// each names on a bone of the object's model (offset 0 when it names none);
/// every object file is read and searched at most once a call.
///
/// A missing, malformed or description-less object file gives fewer or no
/// births and no message. A birth whose source uid is negative or not below
/// 2^24, or whose point index is 32 or more, would collide with other uids:
/// it is left out and one warning per intro is appended to `warnings`,
/// beginning with the object file's path. Throws only what reading the
/// archive throws.
std::vector<Birth> loadBirths(const vrx::BigfileSet& archives, std::span<const Intro> intros,
                              const std::map<uint16_t, std::string>& objectNames, std::vector<std::string>& warnings);

} // namespace qz::formats
