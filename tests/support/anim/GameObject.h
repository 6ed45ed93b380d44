#pragma once

#include "support/archive/Bytes.h"
#include "support/archive/Drm.h"
#include "support/physics/PhysicsModel.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qz::testkit {

/// One record of an animation event section: the head word (bits 12-15 the
/// record's extra words, low two bits 2 for an event), the u16 frame at +2,
/// the i16 id at +8 and the i16 value at +10. The default head gives a
/// 12-byte event record that holds its own id and value.
struct GameEvent {
    uint16_t head = 0x1002;
    uint16_t frame = 0;
    int16_t id = 0;
    int16_t value = 0;
};

/// An event section (dtpdata, id `id`): 4 zero bytes, then each record
/// (8 + (head >> 12) x 4 bytes, filler 0xEE where the format reads nothing),
/// then the end word 0xFFFF and two zero bytes unless `terminated` is false.
/// The id and value of a record shorter than 12 bytes are not written.
DrmSection gameEventSection(uint32_t id, const std::vector<GameEvent>& events, bool terminated = true);

/// One 12-byte entry of an object's animation table: u16 animation index at
/// +0, u32 event section id at +4, a local pointer to the NUL-terminated name
/// at +8 (none: no pointer).
struct GameAnimationEntry {
    uint16_t index = 0;
    uint32_t eventSection = 0;
    std::optional<std::string> name;
};

/// An object's data record: its bytes in a dtpdata section of its own (id
/// `sectionId`), starting `offset` bytes into it (zeros before), with local
/// pointers and cross pointers given relative to the record's start.
struct GameRecord {
    Bytes bytes;
    std::vector<std::pair<uint32_t, uint32_t>> pointers{}; ///< (slot, target), both from the record's start
    std::vector<CrossPointer> crossPointers{};              ///< slot from the record's start, target as given
    uint32_t sectionId = 300;
    uint32_t offset = 0;
};

/// A game object's section file, built on the physics object writer: the
/// object section, the ObjectBase DTP (id 100), the model list and the model
/// DTPs come from `physics` (no data block there: byte 200 is the record
/// pointer); the animation table with its names follows the ObjectBase's
/// header inside that section (count at 84, local pointer at 88, names by
/// local pointers, as both the object readers and the animation list reader
/// read them); the record section follows the model DTPs, reached from the
/// ObjectBase's slot 200 by a cross-section pointer; `sections` come last.
struct GameObjectFile {
    PhysicsObjectRecord physics{};
    /// false: the object section's word 0 carries no id reference (type 7),
    /// so the id-reference rule finds no ObjectBase while the raw word does.
    bool baseReference = true;
    std::optional<uint32_t> objectWord{}; ///< written at 0 of the object section instead of 100
    std::vector<GameAnimationEntry> animations{};
    std::optional<uint32_t> animationCount{};
    bool animationPointer = true;
    std::optional<GameRecord> record{};
    std::vector<DrmSection> sections{};
};

/// Index of the ObjectBase DTP in gameObjectDrm's file.
inline constexpr unsigned kGameBaseSection = 1;

/// The object's file; `recordSection`, when given, receives the record
/// section's index.
DrmFile gameObjectDrm(const GameObjectFile& object, unsigned* recordSection = nullptr);

/// The same, written.
std::vector<uint8_t> gameObjectBytes(const GameObjectFile& object);

} // namespace qz::testkit
