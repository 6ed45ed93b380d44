#pragma once

#include "support/archive/Drm.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qz::testkit {

/// The text of an object list: a header line holding the entry count, then
/// one "<id>,<name>" line per entry, each ended by `lineEnd`.
std::string writeObjectList(const std::vector<std::pair<unsigned, std::string>>& entries,
                            std::string_view lineEnd = "\r\n");

/// One 12-byte animation record of an ObjectBase DTP.
struct ObjectAnimation {
    int16_t id = 0;
    /// Written after the records, NUL-terminated, and pointed at by a local
    /// pointer in the record's slot at +8; none: the slot has no pointer.
    std::optional<std::string> name;
};

/// One model of an object: its entry in the model list and its model DTP.
struct ObjectModel {
    uint32_t dtpId = 0;            ///< the model DTP's section id, written in the list
    uint32_t renderResourceId = 0; ///< the model DTP's u32 at 100
    bool withDtp = true;           ///< false: no section carries dtpId
    bool listReference = true;     ///< false: the list entry has no id reference (type 7)
    bool resourceReference = true; ///< false: the DTP's slot at 100 has no id reference (type 12)
    uint32_t dtpSize = 104;        ///< data bytes of the model DTP
};

/// An object's section file.
/// ObjectBase flags of an object that is never drawn at its intros.
inline constexpr uint32_t kObjectNeverDrawn = 0x00800000;

struct ObjectData {
    uint32_t objectId = 1;  ///< id of the object section (type 11)
    uint32_t baseId = 100;  ///< id of the ObjectBase DTP, written at offset 0 of the object section
    uint32_t flags = 0;     ///< ObjectBase offset 0
    std::vector<ObjectAnimation> animations;
    std::optional<uint32_t> animationCount; ///< written at 84 instead of animations.size()
    bool animationPointer = true;           ///< local pointer at 88 to the first record
    std::vector<ObjectModel> models;
    std::optional<uint16_t> modelCount;     ///< written at 160 instead of models.size()
    bool modelListPointer = true;           ///< pointer at 164 to the model list
    /// The model list in a dtpdata section of its own (id `modelListId`),
    /// reached through a cross-section pointer, instead of inside the DTP.
    bool modelListElsewhere = false;
    uint32_t modelListId = 99;
};

/// Index of the object section and of the ObjectBase DTP in objectDrm().
inline constexpr unsigned kObjectSectionIndex = 0;
inline constexpr unsigned kObjectBaseIndex = 1;

/// The object's section file. Sections in order: the object section (its
/// word at 0 the base id, with an id reference of type 7 in the fifth list);
/// the ObjectBase DTP (flags at 0, animation count at 84 and list pointer at
/// 88, model count at 160 and model list pointer at 164; the animation
/// records from 168, then the names, then the model list); the separate model
/// list section when asked for; then one model DTP per model with `withDtp`.
/// Every id reference is written in the fifth list.
DrmFile objectDrm(const ObjectData& object);

} // namespace qz::testkit
