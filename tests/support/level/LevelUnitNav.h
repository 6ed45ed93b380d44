#pragma once

#include "support/level/LevelUnit.h"

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace qz::testkit {

/// One 96-byte planner point record: matrix at 0, byte at 64, f32 at 68,
/// 72, 76, u32 at 80.
struct PlannerPointRecord {
    glm::mat4 matrix{1.0f};
    uint8_t byte64 = 0;
    float value68 = 0.0f;
    float value72 = 0.0f;
    float value76 = 0.0f;
    uint32_t value80 = 0;
};

/// One 96-byte planner record: matrix at 0, point count at 76, pointer at 80.
struct PlannerRecord {
    glm::mat4 matrix{1.0f};
    std::vector<PlannerPointRecord> points;
    std::optional<uint32_t> pointCount; ///< written instead of points.size()
    bool pointsPointer = true;
};

/// Appends the planner records, then their points; returns the first
/// record's place (the planner base of the unit data's slot 284).
Place appendPlannerRecords(DrmFile& file, uint32_t section, const std::vector<PlannerRecord>& records);

/// One 20-byte vertex record: position at 0, link at 12 (0 = none, else the
/// node-relative offset of the linked polygon).
struct NavVertexRecord {
    glm::vec3 position{0.0f};
    uint32_t link = 0;
};

/// A polygon record: vectors at 0 and 12, vertex count in the low 7 bits of
/// the word at 48, vertices from 56.
struct NavPolyRecord {
    glm::vec3 vector0{0.0f};
    glm::vec3 vector12{0.0f};
    std::vector<NavVertexRecord> vertices;
    uint32_t highBits = 0; ///< ORed into the word at 48 above the count's 7 bits
};

/// A node: id at 4, polygon data length at 8, node size at 12, f32 at 20 and
/// 28, polygons from 312.
struct NavNodeRecord {
    uint32_t id = 0;
    float value20 = 0.0f;
    float value28 = 0.0f;
    std::vector<NavPolyRecord> polys;
    std::optional<uint32_t> polyLength; ///< written instead of the polygons' bytes
    std::optional<uint32_t> nodeSize;   ///< written instead of 312 + the polygons' bytes
};

/// A navigation graph resource: marker at 0, byte order at 28, version at
/// 32, node count at 36, nodes from 40, each at its predecessor plus its size.
struct NavGraphRecord {
    uint32_t marker = 0xFFFFFFFFu;
    uint8_t byteOrder = 0;
    uint32_t version = 8;
    std::vector<NavNodeRecord> nodes;
    std::optional<uint32_t> nodeCount;
};

/// The data of a whole navigation graph section.
std::vector<uint8_t> navGraphData(const NavGraphRecord& graph);

/// The node-relative offset of polygon `poly` of `node` (what a vertex link
/// names).
uint32_t navPolyOffset(const NavNodeRecord& node, size_t poly);

/// One point of a nav link: position at 112 + 36 k, flag byte 32 further on.
struct NavLinkPoint {
    glm::vec3 position{0.0f};
    uint8_t flag = 0;
};

/// A nav link record: matrix at 0, byte at 64, mask bytes at 65..80, f32
/// params at 88..100, point count at 108, points from 112.
struct NavLinkRecord {
    glm::mat4 matrix{1.0f};
    uint8_t byte64 = 0;
    std::array<uint8_t, 16> maskBytes{};
    std::array<float, 4> params{};
    std::vector<NavLinkPoint> points;
    std::optional<uint32_t> pointCount;
    bool relocated = true; ///< the slot naming this link has a pointer
};

/// Appends the link records, then the array of pointer slots naming them, to
/// section `section`; returns the place of the slot array.
Place appendNavLinks(DrmFile& file, uint32_t section, const std::vector<NavLinkRecord>& links);

} // namespace qz::testkit
