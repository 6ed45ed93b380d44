#pragma once

#include "support/archive/Drm.h"
#include "support/level/LevelUnit.h"
#include "support/level/LevelUnitGeneral.h"

#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace qz::testkit {

// The static collision of a level unit: terrain groups with their collision
// meshes (terrain record slots 8/12), the unit model list (unit data
// 160/164), markup items (44/48) and camera records (520/524). Records are
// appended to the unit's section 0 unless a mesh names another section.
// Bytes the format leaves unread are filled with kUnreadFill, so that a
// reader that takes them shows.

inline constexpr uint8_t kUnreadFill = 0xA5;

/// One 20-byte collision face: vertex indices at 0, 4, 8 (local to the
/// group), flags at 12, category bits at 13, u16 at 14, u8 at 16.
struct CollisionFaceRecord {
    std::array<uint32_t, 3> vertex{};
    uint8_t flags = 0;
    uint8_t categories = 0;
    uint16_t attrWord = 0;
    uint8_t attrByte = 0;
};

/// An 88-byte collision mesh header with its arrays: origin at 32, slots
/// at 48 (16-byte vertices), 52 (faces) and 56 (16-byte BIH nodes, leaf
/// face count at byte 13), counts at 64 (nodes), 68 (faces), 72 (vertices),
/// vertex type (u16) at 84.
struct CollisionMeshRecord {
    glm::vec3 origin{0.0f};
    std::vector<glm::vec3> vertices{};
    std::vector<CollisionFaceRecord> faces{};
    /// Per BIH node, its leaf face count. None: an inner root (0) followed
    /// by leaves of up to four faces that cover every face.
    std::optional<std::vector<uint8_t>> nodes{};
    uint16_t vertexType = 1;
    std::optional<uint32_t> vertexCount{}, faceCount{}, nodeCount{}; ///< written instead of the arrays' sizes
    /// Which of the slots at 48, 52 and 56 get a pointer to their array.
    std::array<bool, 3> slots{true, true, true};
    /// The section the header and its arrays are appended to, in the order
    /// header, vertices, BIH nodes, faces (so the faces end it when the
    /// section holds nothing after them).
    uint32_t section = 0;
};

/// One 80-byte terrain group record: slot 48 names its unit model record,
/// slot 56 its collision mesh header.
struct TerrainGroupRecord {
    /// Slot 48 names record `model` of the unit model list.
    std::optional<uint32_t> model{};
    /// Instead: slot 48 names a 48-byte model record of these flags that
    /// lies outside the unit model list.
    std::optional<uint32_t> looseModelFlags{};
    std::optional<CollisionMeshRecord> mesh{}; ///< none: no slot at 56
};

/// One 24-byte reference of a markup item: type at 0, slot at 4 naming a
/// camera record.
struct MarkupReferenceRecord {
    uint32_t type = 18;
    /// The slot names camera record `camera` plus `byteOffset` bytes; none:
    /// a slot without pointer.
    std::optional<uint32_t> camera = 0;
    uint32_t byteOffset = 0;
};

/// One 164-byte markup item: rows at 0, 16, 32 (fourth floats unread),
/// translation at 48, id (u16) at 72, extra (u16) at 74, kind (u8) at 77,
/// reference count at 100 with slot 104, point count at 156 with slot 160
/// (32-byte points, three floats at 0).
struct MarkupItemRecord {
    uint8_t kind = 0;
    uint16_t id = 0;
    uint16_t extra = 0;
    std::array<glm::vec3, 3> rows{glm::vec3{1, 0, 0}, glm::vec3{0, 1, 0}, glm::vec3{0, 0, 1}};
    glm::vec3 translation{0.0f};
    std::vector<glm::vec3> points{};
    std::optional<uint32_t> pointCount{}; ///< written instead of points.size(); no points: no slot 160
    std::vector<MarkupReferenceRecord> references{};
    std::optional<uint32_t> referenceCount{}; ///< written instead of references.size()
};

/// One 112-byte camera record: path count at 68 with slot 72 (32-byte
/// entries, points at 0 and 16), mode at 76, markup slot count at 80 with
/// slot 84, floats at 88, 92, 96, pair count at 100 with slot 104 (68-byte
/// entries, u32 at 0 and f32 at 4), flag bytes at 108 and 109.
struct CameraRecord {
    uint32_t mode = 0;
    std::vector<std::pair<glm::vec3, glm::vec3>> path{};
    /// Per markup slot: the index of the markup item record it names, or a
    /// value not below the item count to name this camera record instead (a
    /// resolved pointer that is no item); none: a slot without pointer.
    std::vector<std::optional<uint32_t>> markupSlots{};
    std::array<float, 3> params{};
    std::vector<std::pair<uint32_t, float>> pairs{};
    uint8_t firstFlag = 0;
    uint8_t secondFlag = 0;
    /// Written instead of the lists' sizes (an empty list gets no slot).
    std::optional<uint32_t> pathCount{}, markupSlotCount{}, pairCount{};
};

/// Everything the unit collision writer adds to a unit.
struct UnitCollisionRecord {
    std::vector<TerrainGroupRecord> groups{};
    std::optional<uint32_t> groupCount{};    ///< written instead of groups.size(); no groups: no slot 12
    std::vector<uint32_t> modelFlags{};      ///< the unit model list: one 48-byte record each, flags at 0
    std::optional<uint32_t> modelCount{};    ///< written instead of modelFlags.size(); no models: no slot 164
    std::vector<MarkupItemRecord> items{};
    /// The markup list: per slot the index of the item record it names, or
    /// none for a slot without pointer. None: one slot per item, in order.
    std::optional<std::vector<std::optional<uint32_t>>> markupList{};
    std::optional<uint32_t> markupCount{};   ///< written instead of the list's size; an empty list gets no slot 48
    std::vector<CameraRecord> cameras{};
    std::optional<uint32_t> cameraCount{};   ///< written instead of cameras.size(); no cameras: no slot 524
};

/// Where the writer put the records, for tests that patch the file.
struct UnitCollisionLayout {
    std::optional<Place> groups{};                   ///< the terrain group records
    std::optional<Place> models{};                   ///< the unit model list
    std::vector<std::optional<Place>> meshHeaders{}; ///< per group, its collision mesh header
    std::vector<Place> items{};                      ///< per markup item record
    std::optional<Place> markupList{};
    std::optional<Place> cameras{};                  ///< the camera record array
};

/// Writes `collision` into `file`: the group count and slot of the 24-byte
/// terrain record at `terrain`, and the markup, unit model and camera
/// counts and slots of the unit data at `unitData` (at least 528 bytes).
UnitCollisionLayout addUnitCollision(DrmFile& file, Place terrain, Place unitData,
                                     const UnitCollisionRecord& collision);

/// The same into a composed level unit, through its layout (the unit must
/// have its terrain record).
UnitCollisionLayout addUnitCollision(ComposedLevelUnit& unit, const UnitCollisionRecord& collision);

/// Ids of the sample unit's markup items.
inline constexpr uint16_t kSampleLedgeId = 700;
inline constexpr uint16_t kSampleLadderId = 701;

/// The collision of the sample install's level unit, in unit space (the
/// loader adds the unit origin): one terrain group over the unit's 40 x 40
/// ground, x and y from -20 to 20 at height 0 (two faces, category 0x01,
/// unit model 0 with flags 0); a ledge (kind 1) from (10, -5, 2) to
/// (10, 5, 2) whose camera record (mode 1) names both items; a ladder
/// (kind 9) from (-8, 0, 0) to (-8, 0, 4).
UnitCollisionRecord sampleUnitCollision();

/// A square floor of two faces (categories 0x01) from centre - (half, half)
/// to centre + (half, half) at the centre's height, facing up.
CollisionMeshRecord squareFloor(glm::vec3 centre, float half);

} // namespace qz::testkit
