#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace qz::formats {

/// The camera record a markup item refers to: the spline camera set-up that
/// takes over when the player uses the item.
struct MarkupCamera {
    uint32_t mode = 0;                    ///< camera mode; the cameras tell 1, 2 and 3 apart
    std::vector<glm::vec3> firstPoints;   ///< first point of each path entry, untransformed
    std::vector<glm::vec3> secondPoints;  ///< second point of each path entry, same length
    std::vector<int16_t> markupIds;       ///< per markup slot the id of the item it names, or -1
    std::array<float, 3> params{};        ///< camera parameters, carried unchanged
    bool firstFlag = false;
    bool secondFlag = false;
    std::vector<std::pair<uint32_t, float>> pairs; ///< pair entries, carried unchanged
};

/// The point of an item's polyline nearest to a horizontal position.
struct MarkupNearest {
    int32_t segment = -1;     ///< -1 when no segment is 0.01 or more long horizontally
    float param = 0.0f;       ///< distance along the segment from its first point, clamped to [0, length]
    float projection = 0.0f;  ///< the same distance unclamped
    glm::vec3 point{0.0f};    ///< the nearest point, its z interpolated along the segment
    float distance = 1e30f;   ///< horizontal distance from the query position; 1e30 when none
};

/// The rung a ladder's climber holds at a feet height (rungs numbered from
/// the top, 0 the highest).
struct LadderRung {
    int32_t rung = 0;   ///< the rung, at most the ladder's lowest rung
    int32_t unclamped = 0; ///< the same before that limit, at least 0
};

/// One markup item of a level unit (a ledge, pole, ladder, water volume and
/// the like): a polyline in unit space with an optional camera record. The
/// collision mesh carries the unit's items; no collision query reads them.
struct MarkupItem {
    uint8_t kind = 0;                ///< markup kind, 0 "none" to 15 "pillar"
    uint16_t id = 0;                 ///< item id
    std::vector<glm::vec3> points;   ///< polyline, already moved by the item transform
    std::optional<MarkupCamera> camera;
    uint16_t extra = 0;              ///< carried unchanged

    // Segment i joins points i and i + 1. Horizontal lengths and distances
    // use x and y only; the "3" forms measure in three dimensions. Callers
    // pass a segment below points.size() - 1.

    /// Horizontal distance between points i and i + 1, units.
    float segmentLength(int i) const;
    /// Unit horizontal direction from point i to i + 1; (1, 0) when the
    /// horizontal length is 1e-4 or less.
    glm::vec2 segmentDirection(int i) const;
    /// The point `distance` units (horizontally) along segment i, not
    /// clamped; point i when the horizontal length is 1e-4 or less.
    glm::vec3 pointAlong(int i, float distance) const;
    /// Distance in three dimensions from point i to i + 1, units.
    float segmentLength3(int i) const;
    /// Unit direction from point i to i + 1; (1, 0, 0) when the length is
    /// 1e-4 or less.
    glm::vec3 segmentDirection3(int i) const;
    /// The point `distance` units (in three dimensions) along segment i, not
    /// clamped; point i when the length is 1e-4 or less.
    glm::vec3 pointAlong3(int i, float distance) const;
    /// The point of the polyline nearest to `xy` horizontally; the first
    /// nearest segment wins.
    MarkupNearest nearestPoint(glm::vec2 xy) const;
    /// A quick test before nearestPoint: false when the item has fewer than
    /// two points, or when `point` lies more than `horizontal` units (in x
    /// or y) or `vertical` units (in z) outside the box of the points, with
    /// one unit to spare for rounding, so that no point of the polyline lies
    /// within those reaches. True whenever a coordinate of `point` or of an
    /// item point is not a number.
    bool mayReach(glm::vec3 point, float horizontal, float vertical) const;
    /// Whether every point lies below `lo` or every point above `hi`, so
    /// that no point along the polyline (z interpolated) lies in [lo, hi].
    bool outsideHeights(float lo, float hi) const;
    /// Whether the item's volume holds (xy, z), each bound widened by
    /// (margin, marginZ). Its points read as a float list f: more than four
    /// points are an oriented box (centre f[6..8], half extents f[9..11],
    /// heading cosine and sine f[12], f[13]); two to four points the
    /// axis-aligned box from the first point to the second (bounds
    /// inclusive; an inverted box holds nothing); fewer hold nothing.
    bool contains(glm::vec2 xy, float z, glm::vec2 margin, float marginZ) const;

    // Walking along the polyline and the faces of flat items
    // (MarkupPolyline.cpp).

    /// Moves (`segment`, `distance`) by `delta` units along the polyline,
    /// over segment ends; true when the move stopped at either end of the
    /// point list (the distance then lies on the end). An item with fewer
    /// than two points stays put and answers true; a segment outside the
    /// list is taken as the nearest one.
    bool moveAlong(int32_t& segment, float& distance, float delta) const;
    /// The horizontal unit normal of the plane of the first three points,
    /// turned to face `toward`; `toward` itself (z `towardZ`) when the item
    /// has fewer than three points or they span no plane.
    glm::vec3 planeNormalToward(glm::vec2 toward, float towardZ) const;
    /// When an arc launched at `launch` along `direction` with `speeds`
    /// (horizontal, vertical, per frame) under `gravity` (per frame squared)
    /// first meets the item's plane within `margin`: the time in frames,
    /// sampled every quarter frame up to `maxTime`; -1 when it never does or
    /// first does before `minTime`.
    float arcReachTime(glm::vec3 launch, glm::vec3 direction, glm::vec2 speeds, float gravity, float minTime,
                       float maxTime, float margin) const;

    // A ladder (kind 9): point 0 its top, point 1 its bottom and, for a
    // ladder with a width, points 1 and 2 its lower edge. Rungs lie 110.619
    // apart; with the hands on rung i the feet are 575.221 + 110.619 i below
    // point 0 (MarkupLadder.cpp).

    /// The horizontal unit normal away from the wall (towards the climber):
    /// (p2 - p1) turned right; (0, 0, 0) for fewer than three points or a
    /// lower edge 1e-4 or less long horizontally.
    glm::vec3 ladderNormal() const;
    /// The lowest rung a climber's hands reach, trunc(trunc(|p1 - p0|) /
    /// 110.619) - 5 and at least 0 (the climber's body hangs over the last
    /// five); 0 for fewer than two points.
    int32_t ladderLowestRung() const;
    /// The rung held with the feet at height `z`, rounded to the nearest;
    /// rung 0 for fewer than two points or a height that is not a number.
    LadderRung ladderRungAt(float z) const;
    /// Where the feet are while holding rung `rung`: on the ladder's centre
    /// line (point 0 moved by half the lower edge) 110.619 out along `normal`,
    /// at the rung's feet height; the origin for an item without points.
    glm::vec3 ladderRungPosition(int32_t rung, glm::vec3 normal) const;
};

} // namespace qz::formats
