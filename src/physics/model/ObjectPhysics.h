#pragma once

#include "physics/model/MassProperties.h"
#include "physics/model/SpotSet.h"
#include "vrx/Drm.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace qz::collision {
struct CollisionMesh;
}

namespace qz::physics {

/// An object's physics model as the object's section file describes it: a
/// tree of segments with solid primitives and markers, joint frames,
/// collision pieces and points, plus a few fields of the object's data block
/// and its spot sets. Immutable once loaded and shared through pointers to
/// const. Lengths are game units, angles radians.
struct ObjectPhysics {
    /// One sphere, box or capsule of a segment.
    struct Primitive {
        uint8_t kind = 0;                          ///< 0 sphere, 1 box, 2 capsule
        std::array<uint8_t, 4> attributes{};       ///< file order; bit 0 of [1]: solid
        int32_t segment = 0;                       ///< the segment that carries it
        glm::vec3 position{0.0f};                  ///< segment space
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f}; ///< unit length (w first in glm's constructor)
        glm::vec3 size{0.0f};                      ///< box edge lengths (boxes only)
        float radius = 0.0f;                       ///< spheres and capsules
        float length = 0.0f;                       ///< capsule cylinder length along local Z
        uint16_t param = 0;
        uint16_t mass = 0;                         ///< 0: adds no mass
        int16_t signedParam = 0;
        int8_t byteParam = 0;                      ///< the blast push on it, in hundredths

        bool solid() const { return (attributes[1] & 1) != 0; }
    };

    /// A named point of a segment that callers attach things to.
    struct Marker {
        int32_t segment = 0;
        uint16_t id = 0;          ///< the number callers ask for
        glm::vec3 position{0.0f}; ///< segment space
        glm::vec3 angles{0.0f};   ///< turns about X, Y and Z
        uint16_t extra = 0;
    };

    /// A joint frame, also an object's HInfo record: kind 2 frames are
    /// hinge frames, kind 11 frames are counted.
    struct JointFrame {
        glm::vec3 position{0.0f};
        glm::vec3 angles{0.0f}; ///< three turns in radians that orient the frame
        uint32_t kind = 0;      ///< 2: a hinge frame
        int32_t value = 0;
    };

    /// An outline that the objects' collision code turns into moving faces.
    struct Piece {
        uint8_t kind = 0;               ///< 1..21; above 21 only for a record with a non-zero flag word
        uint16_t attribute = 0;
        std::vector<glm::vec3> outline; ///< 2 to 1024 points
    };

    struct Point {
        uint32_t id = 0;
        uint16_t flags = 0;       ///< bit 2: a grapple point
        glm::vec3 position{0.0f};
    };

    uint32_t baseFlags = 0;                 ///< ObjectBase word 0; bits 1 and 3 pick collision categories
    int32_t dataKind = -1;                  ///< the data block's kind, -1 without a data block
    std::optional<glm::vec2> range;         ///< data kind 34 only
    /// Data kind 34 only: where the block's pointer at +100 leads, in
    /// whatever section. For a jointed object it is the joint's sound: the
    /// sound definition at that section and offset.
    std::optional<vrx::Pointer> linkedData;
    uint8_t dataByte = 0;                   ///< data kind 34 only
    bool dataFlag0 = false;                 ///< bit 0 of the data block's flag word (kind 34)
    std::vector<glm::mat4> segments;        ///< model-space matrix per segment, file order
    std::vector<Primitive> primitives;      ///< by segment; spheres, then boxes, then capsules
    std::vector<JointFrame> jointFrames;
    std::vector<Marker> markers;            ///< by segment
    glm::vec3 boundsMin{0.0f};              ///< first segment record's corner at +0
    glm::vec3 boundsMax{0.0f};              ///< first segment record's corner at +16
    std::vector<SpotSet> spotSets;
    int32_t dataValue = -1;                 ///< data kind 6 only: the byte at the block's pointer at +60
    std::array<float, 2> rangeParams{};     ///< data kind 34 only
    bool dataFlag3 = false;                 ///< bit 3 of the data block's flag word (kind 34)
    std::vector<Piece> pieces;
    std::vector<int16_t> pieceSegments;     ///< parallel to pieces
    std::vector<Point> points;
    /// Where the joint's sound plays (0 the placement, 1 the moved point, 2
    /// half way) and whether its end stops sound. No file holds them: the
    /// reader leaves them 0 and false.
    uint8_t soundMode = 0;
    bool endStops = false;

    /// The collision mesh of the solid primitives of `segment`, in segment
    /// space: one 12-face box per primitive (spheres and capsules by their
    /// bounding boxes), categories 0x10 plus 0x20 (baseFlags bit 1) plus 0x40
    /// (bit 3), hierarchy built. Empty when the segment has no solid primitive.
    std::shared_ptr<collision::CollisionMesh> collisionMesh(int segment) const;

    /// Mass, centre of mass and inertia of every primitive with a mass.
    MassProperties massProperties() const;

    /// index >= 0: the matrix of that segment (empty past the last);
    /// index < 0: markerTransform(-index).
    std::optional<glm::mat4> attachmentTransform(int index) const;

    /// The model-space matrix of the first marker with this id on an existing
    /// segment: its segment's matrix times (translation, rotation Rx Ry Rz).
    std::optional<glm::mat4> markerTransform(int id) const;

    /// The model-space matrix of segment `index`; the identity for a
    /// negative index or one past the last segment.
    glm::mat4 segmentMatrixOrIdentity(int index) const {
        return index >= 0 && size_t(index) < segments.size() ? segments[size_t(index)] : glm::mat4(1.0f);
    }
};

/// Reads physics model number `model` (0 for the object's own model) of the
/// object whose section file is given. A missing ObjectBase, data block or
/// model is no error: the record then holds what was found. Throws
/// vrx::FormatError ("physics: ...") on malformed data.
ObjectPhysics loadObjectPhysics(const vrx::Drm& objectDrm, int model);

/// The spot set whose 12-byte header lies at `offset` of the object's
/// ObjectBase section; empty without ObjectBase or when the header does not
/// fit. Throws what objectBaseSection throws.
std::optional<SpotSet> readObjectSpots(const vrx::Drm& objectDrm, uint32_t offset);

} // namespace qz::physics
