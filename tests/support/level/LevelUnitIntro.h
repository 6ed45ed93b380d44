#pragma once

#include "support/level/LevelUnit.h"

#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace qz::testkit {

/// One key track of a motion path record: u16 key count at 0, kind at 3, f32
/// at 4, the keys from 16 (16 floats a key in the main track, 8 in the second).
struct IntroPathTrackRecord {
    uint8_t kind = 0;
    float value4 = 0.0f;
    std::vector<float> keys;
    std::optional<uint16_t> keyCount; ///< written instead of keys / floats per key
};

/// A motion path record: pointer slots at 64 (main track) and 68 (second).
struct IntroPathRecord {
    std::optional<IntroPathTrackRecord> mainTrack;
    std::optional<IntroPathTrackRecord> secondTrack;
};

/// One 144-byte intro record of a unit's intro list.
struct IntroRecord {
    glm::vec3 rotation{0.0f};  ///< 0
    glm::vec3 position{0.0f};  ///< 16
    glm::vec3 scale{1.0f};     ///< 64
    uint16_t objectId = 0;     ///< 80
    uint16_t value82 = 0;      ///< 82
    int32_t uid = 0;           ///< 88
    uint16_t pathValue98 = 0;  ///< 98
    uint32_t pathValue100 = 0; ///< 100
    uint16_t pathValue108 = 0; ///< 108
    uint16_t pathValue110 = 0; ///< 110
    std::array<uint8_t, 4> flags{}; ///< 112..115
    uint32_t value124 = 0;     ///< 124
    /// Written after the list, in the list's section, and named by slot 104.
    std::optional<IntroPathRecord> path;
    /// Instead of `path`: slot 104 names this place (a path shared by intros).
    std::optional<Place> pathAt;
    /// Slot 120: the object's data record.
    std::optional<Place> dtp;
};

/// Appends the 144-byte records of `intros` to section `section`, then the
/// path records they carry; returns the place of the first record.
Place appendIntroList(DrmFile& file, uint32_t section, const std::vector<IntroRecord>& intros);

/// Appends one motion path record and its tracks; returns its place.
Place appendIntroPath(DrmFile& file, uint32_t section, const IntroPathRecord& path);

/// An index list record: flag at 2, count at 4, pointer at 8 to the indices.
struct IntroIndexListRecord {
    uint8_t flag = 0;
    std::vector<int32_t> indices;
    std::optional<uint32_t> count; ///< written instead of indices.size()
    bool indicesPointer = true;    ///< relocate slot 8
};

/// A placed object's data record (kind 13 names planner data): pointer at 52
/// to its planner record, pointer at 56 to the first index list, count of
/// further lists at 60 with their pointer slots from 64, i32 at 108, u32 at
/// 136. Index lists are written after the record, in the same section.
struct IntroDataRecord {
    uint32_t kind = 13;
    std::optional<Place> planner;
    std::optional<IntroIndexListRecord> firstList;
    std::vector<std::optional<IntroIndexListRecord>> furtherLists; ///< none: slot left without pointer
    std::optional<uint8_t> furtherCount; ///< written instead of furtherLists.size()
    int32_t value108 = 0;
    uint32_t value136 = 0;
};

/// Appends the data record and its index lists; returns the record's place.
Place appendIntroData(DrmFile& file, uint32_t section, const IntroDataRecord& record);

} // namespace qz::testkit
