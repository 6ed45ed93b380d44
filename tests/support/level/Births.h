#pragma once

#include "support/archive/Drm.h"
#include "support/level/UberObject.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <optional>
#include <vector>

namespace qz::testkit {

// Writers of a breakable object's birth data: the bones and markers of its
// model DTPs, and the kind-19 state entries of its uber description that
// name the released objects.

/// A 32-byte marker: u16 id at 6, offset from its bone at 8, 12, 16.
struct BirthMarkerRecord {
    uint16_t id = 0;
    glm::vec3 offset{0.0f};
};

/// A 64-byte bone: offset from its parent at 32, 36, 40; i32 parent at 56;
/// local pointer at 60 to a marker list header (marker count at 16, local
/// pointer at 20 to the markers).
struct BirthBoneRecord {
    glm::vec3 offset{0.0f};
    int32_t parent = -1;
    std::optional<std::vector<BirthMarkerRecord>> markers; ///< none: no header pointer
    std::optional<uint32_t> markerCount;                   ///< written instead of markers->size()
    bool markersPointer = true;                            ///< relocate the header's slot 20
};

/// The bones of one model DTP: bone count at 4, local pointer at 12.
struct BirthSkeleton {
    std::vector<BirthBoneRecord> bones;
    std::optional<uint32_t> boneCount;
    bool bonesPointer = true;
};

/// Appends the bones, headers and markers to the model DTP whose section id
/// is `dtpId` (a dtpdata section of `file`, as objectDrm writes it) and
/// writes its bone count and pointer.
void addBirthBones(DrmFile& file, uint32_t dtpId, const BirthSkeleton& skeleton);

/// An uber description with one section of one state whose entries are one
/// kind-19 entry per point, in order.
UberObjectRecord birthPoints(const std::vector<UberIdValueRecord>& points);

} // namespace qz::testkit
