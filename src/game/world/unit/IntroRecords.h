#pragma once

#include "formats/level/Intro.h"
#include "vrx/Drm.h"

#include <cstdint>
#include <optional>

namespace qz::game {

// The unit loader's view of an intro: the record fields under the names the
// game's rules use, and reads of the intro's own data record.

/// The intro's 16-bit id, by which other intros and markup data name it.
inline uint16_t introId(const formats::Intro& intro) { return intro.value82; }
/// The class id of the intro's script (0 none): the id of a script section.
inline int32_t scriptId(const formats::Intro& intro) { return int32_t(intro.value124); }
/// The placement flag byte (bits 0x02 and 0x80 hold the object back).
inline uint8_t placementFlags(const formats::Intro& intro) { return intro.flags[2]; }

/// The data of the intro's own record when it holds at least `bytes` bytes
/// in its section: the record is present, its section exists and is long
/// enough. Empty otherwise.
std::optional<vrx::ByteView> introRecord(const vrx::Drm& unit, const formats::Intro& intro, uint32_t bytes);

/// The reward id of the intro's record: the u32 at 48 when it is at most
/// 2047, else 0; 0 without a record of 52 bytes.
int16_t rewardIdOf(const vrx::Drm& unit, const formats::Intro& intro);

/// Index of the first script section (type 8) of `file` whose id is `id`.
std::optional<unsigned> scriptSection(const vrx::Drm& file, uint32_t id);

} // namespace qz::game
