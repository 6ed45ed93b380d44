#pragma once

#include "base/Angles.h"
#include "formats/ObjectBase.h"
#include "game/ai/EnemyType.h"
#include "vrx/Drm.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace qz::game::ai {

// The enemy data that hangs off an object's ObjectBase: the enemy data
// record, its chain of tuning blocks and the records they point to. Values
// are little-endian; every read is bounded by its section and fails with
// vrx::FormatError "enemy data: read past the section end".

/// The text of every failed enemy-data read.
inline constexpr const char* kEnemyReadError = "enemy data: read past the section end";

/// Bounded reads of one value at `offset` bytes into a section's data.
uint32_t readEnemyU32(const vrx::Drm::Section& section, uint64_t offset);
int32_t readEnemyI32(const vrx::Drm::Section& section, uint64_t offset);
uint8_t readEnemyU8(const vrx::Drm::Section& section, uint64_t offset);
int16_t readEnemyI16(const vrx::Drm::Section& section, uint64_t offset);
float readEnemyFloat(const vrx::Drm::Section& section, uint64_t offset);
uint16_t readEnemyU16(const vrx::Drm::Section& section, uint64_t offset);

/// Throws the read error unless `width` bytes from `offset` lie in the section.
void requireEnemyBytes(const vrx::Drm::Section& section, uint64_t offset, uint64_t width);

/// The pointer slots of a section file: each section's relocations are
/// read once, on first use. A slot without a relocation holds no pointer.
class PointerSlots {
public:
    explicit PointerSlots(const vrx::Drm& drm) : drm_(drm), maps_(drm.sections.size()) {}

    const vrx::Drm& drm() const { return drm_; }
    const vrx::Drm::Section& section(unsigned index) const { return drm_.sections.at(index); }
    /// The target of the slot at `slot` bytes into section `section`.
    std::optional<vrx::Pointer> find(unsigned section, uint64_t slot) const;

private:
    const vrx::Drm& drm_;
    mutable std::vector<std::optional<std::unordered_map<uint32_t, vrx::Pointer>>> maps_;
};

/// The relocation recorded for the slot `slotOffset` of `section`, else empty.
std::optional<vrx::Pointer> readPointerSlot(const PointerSlots& drm, unsigned section, uint64_t slotOffset);

/// A record's pointer slot: the slot `offset` bytes into the record at `at`.
std::optional<vrx::Pointer> readPointerSlot(const PointerSlots& drm, vrx::Pointer at, uint32_t offset);

/// The chain of tuning blocks that starts at the enemy data record's +32.
class TuningChain {
public:
    /// At most this many blocks are examined: the first and 15 parents.
    static constexpr int kMaxBlocks = 16;
    static constexpr uint32_t kParentSlot = 28;

    TuningChain(const PointerSlots& drm, std::optional<vrx::Pointer> first) : drm_(drm), first_(first) {}

    /// The pointer of `slot` in the first block that has one, following the
    /// parents; empty when no examined block has it.
    std::optional<vrx::Pointer> find(uint32_t slot) const;

private:
    const PointerSlots& drm_;
    std::optional<vrx::Pointer> first_;
};

/// What a clip reference is resolved against: the object's clip table and
/// animation list.
struct ClipContext {
    const PointerSlots& drm;
    unsigned baseSection = 0;                      ///< the ObjectBase DTP
    uint32_t clipTableCount = 0;                   ///< ObjectBase +92
    std::optional<vrx::Pointer> clipTable;         ///< ObjectBase +96
    const std::vector<formats::AnimRef>& animations; ///< the object's animation list
};

/// The animation a 4-byte clip reference {i16 kind; u16 index} at `offset`
/// of `section` names, or the empty name.
std::string resolveClipRef(const ClipContext& context, unsigned section, uint64_t offset);
std::string resolveClipRef(const ClipContext& context, vrx::Pointer at, uint32_t offset);

/// A vision record (at least 69 bytes) at `offset` of `section`.
VisionRecord readVision(const vrx::Drm::Section& section, uint64_t offset);

/// Seconds of the first event of type 2 and `kind` in the event sections of
/// the animation list entries named `clipName`, or -1.
float animEventTime(const ClipContext& context, const std::string& clipName, int kind);

/// Frames of 1/30 s to seconds.
inline float framesToSeconds(float frames) { return frames * 0.033333335f; }

/// Degrees of the enemy data to radians.
inline float enemyDegrees(float degrees) { return degrees * kPi / 180.0f; }

} // namespace qz::game::ai
