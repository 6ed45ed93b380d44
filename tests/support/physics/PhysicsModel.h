#pragma once

#include "support/archive/Drm.h"

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace qz::testkit {

/// Solid primitive attributes: bit 0 of the second byte set.
inline constexpr std::array<uint8_t, 4> kSolid = {0, 1, 0, 0};

/// 36-byte sphere record of an HInfo block.
struct PhysicsSphereRecord {
    std::array<uint8_t, 4> attributes = kSolid;
    uint16_t param = 0;
    uint16_t radius = 0;
    std::array<int16_t, 3> position{};
    uint16_t mass = 0;
    uint8_t byteParam = 0;
    int16_t signedParam = 0;
};

/// 80-byte box record.
struct PhysicsBoxRecord {
    glm::vec3 size{0.0f};
    glm::vec3 position{0.0f};
    glm::vec4 rotation{0, 0, 0, 1}; ///< x, y, z, w as the file holds them
    std::array<uint8_t, 4> attributes = kSolid;
    uint16_t param = 0;
    uint16_t mass = 0;
    uint8_t byteParam = 0;
    int16_t signedParam = 0;
};

/// 64-byte capsule record.
struct PhysicsCapsuleRecord {
    glm::vec3 position{0.0f};
    glm::vec4 rotation{0, 0, 0, 1};
    std::array<uint8_t, 4> attributes = kSolid;
    uint16_t param = 0;
    uint16_t radius = 0;
    uint16_t length = 0;
    uint16_t mass = 0;
    uint8_t byteParam = 0;
    int16_t signedParam = 0;
};

/// 32-byte marker record.
struct PhysicsMarkerRecord {
    uint16_t id = 0;
    uint16_t extra = 0;
    glm::vec3 position{0.0f};
    glm::vec3 angles{0.0f};
};

/// One 64-byte segment record and its HInfo block.
struct PhysicsSegmentRecord {
    glm::vec3 boundsMin{0.0f};
    glm::vec3 boundsMax{0.0f};
    glm::vec3 offset{0.0f};
    int32_t parent = -1;
    bool hinfo = true; ///< false: no HInfo pointer
    std::vector<PhysicsSphereRecord> spheres{};
    std::vector<PhysicsBoxRecord> boxes{};
    std::vector<PhysicsCapsuleRecord> capsules{};
    std::vector<PhysicsMarkerRecord> markers{};
    /// Written instead of the list sizes (the lists' records are written as given).
    std::optional<uint32_t> sphereCount = std::nullopt;
    std::optional<uint32_t> boxCount = std::nullopt;
    std::optional<uint32_t> capsuleCount = std::nullopt;
    std::optional<uint32_t> markerCount = std::nullopt;
};

/// 48-byte joint frame record.
struct PhysicsJointFrameRecord {
    glm::vec3 position{0.0f};
    glm::vec3 angles{0.0f};
    uint32_t kind = 0;
    int32_t value = 0;
};

/// 92-byte piece record and its outline block (count at +0, points from +16
/// in 16-byte steps).
struct PhysicsPieceRecord {
    uint32_t flags = 0;
    uint16_t attribute = 0;
    int16_t segment = 0;
    uint8_t kind = 1;
    bool withOutline = true;
    std::vector<glm::vec3> outline{};
    std::optional<uint32_t> outlineCount = std::nullopt; ///< written instead of outline.size()
};

/// 32-byte point record.
struct PhysicsPointRecord {
    uint16_t id = 0;
    uint16_t flags = 0;
    glm::vec3 position{0.0f};
};

/// A model DTP: header (segment list at +4/+12, joint frames at +56/+60,
/// pieces at +84/+88, points at +92/+96), then the arrays.
struct PhysicsModelRecord {
    uint32_t dtpId = 500;
    bool withDtp = true;        ///< false: no section carries dtpId
    bool listReference = true;  ///< false: the model list entry has no id reference
    uint32_t headerSize = 100;  ///< bytes of the header (the pieces need over 91, the points over 99)
    /// When set (and the header holds 104 bytes), the render resource the
    /// model's segments drive: the word at 100 with a render resource id
    /// reference (type 12) in the fifth list, so that the DTP is also the
    /// model's skeleton.
    std::optional<uint32_t> renderResource = std::nullopt;
    std::vector<PhysicsSegmentRecord> segments{};
    std::optional<uint32_t> segmentCount = std::nullopt;
    bool segmentPointer = true;
    std::vector<PhysicsJointFrameRecord> jointFrames{};
    std::optional<uint32_t> jointFrameCount = std::nullopt;
    std::vector<PhysicsPieceRecord> pieces{};
    std::optional<uint32_t> pieceCount = std::nullopt;
    std::vector<PhysicsPointRecord> points{};
    std::optional<uint32_t> pointCount = std::nullopt;
};

/// 140-byte spot record; angles in degrees as the file holds them.
struct PhysicsSpotRecord {
    uint32_t kind = 0;
    uint32_t id = 0;
    uint32_t value = 0;
    glm::vec3 position{0.0f};
    float sizeA = 0.0f;
    float sizeB = 0.0f;
    float angleA = 0.0f;
    float angleB = 0.0f;
    std::vector<uint16_t> objectIds{};
    std::optional<uint32_t> idCount = std::nullopt;
};

/// A 12-byte spot set header (id, pointer to the spots, count) and its spots.
struct PhysicsSpotSetRecord {
    uint32_t id = 0;
    std::vector<PhysicsSpotRecord> spots{};
    std::optional<uint32_t> count = std::nullopt;
    bool withArray = true;
};

/// The object's data block: kind at +2, 0xB00B at +4, the spot set list
/// header at +104 (+168 for kind 50).
struct PhysicsDataBlock {
    uint16_t kind = 0;
    uint16_t magic = 0xB00B;
    std::vector<PhysicsSpotSetRecord> spotSets{};
    std::optional<uint32_t> spotSetCount = std::nullopt;
    bool spotListPointer = true;
    /// Kind 34: the block that the pointer at +44 leads to.
    struct Kind34 {
        glm::vec3 head{0.0f}; ///< floats at +0, +4 (range first), +8
        std::array<float, 2> rangeParams{};
        uint32_t flags = 0;
        uint8_t dataByte = 0;
        bool linked = false;  ///< a cross-section pointer at +100 to the model list section
        uint32_t size = 104;
        /// When set (with `linked`), the pointer at +100 leads to this
        /// section and offset instead.
        std::optional<std::array<uint32_t, 2>> linkTarget = std::nullopt;
    };
    std::optional<Kind34> kind34 = std::nullopt;
    /// Kind 6: the set header at +112 and the byte behind the pointer at +60.
    std::optional<PhysicsSpotSetRecord> kind6Set = std::nullopt;
    std::optional<uint8_t> kind6Value = std::nullopt;
};

/// An object whose ObjectBase DTP holds the flags at 0, the model count at
/// 160, the model list pointer at 164 and the data block pointer at 200.
struct PhysicsObjectRecord {
    uint32_t flags = 0;
    std::optional<PhysicsDataBlock> data = std::nullopt;
    std::vector<PhysicsModelRecord> models{};
    std::optional<uint16_t> modelCount = std::nullopt;
    bool modelListPointer = true;
    /// Extra 12-byte spot set headers written in the ObjectBase DTP, for
    /// readObjectSpots; their offsets are returned by objectPhysicsDrm.
    std::vector<PhysicsSpotSetRecord> looseSpotSets{};
};

/// Section indices of the file objectPhysicsDrm writes.
inline constexpr unsigned kPhysicsObjectSection = 0;
inline constexpr unsigned kPhysicsBaseSection = 1;
inline constexpr unsigned kPhysicsListSection = 2;

/// The object's section file: the object section, the ObjectBase DTP, a
/// section holding the model list (reached through a cross-section pointer,
/// as real files do) and one DTP per model. `looseSpotOffsets`, when given,
/// receives the offsets of the extra spot set headers.
DrmFile objectPhysicsDrm(const PhysicsObjectRecord& object, std::vector<uint32_t>* looseSpotOffsets = nullptr);

/// Appends a spot set (its 12-byte header, then its spots) to the end of a
/// section's data, 4-aligned; returns the header's offset.
uint32_t appendSpotSet(DrmSection& section, const PhysicsSpotSetRecord& set);

/// A two-segment model with every kind of record: a sphere, a box and a
/// capsule with odd attributes and parameters, markers on both segments, a
/// hinge joint frame, a three-point piece and a point.
PhysicsModelRecord fullPhysicsModel();

} // namespace qz::testkit
