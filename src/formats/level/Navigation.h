#pragma once

#include "formats/level/SectionReaderCache.h"
#include "vrx/Drm.h"

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <vector>

namespace qz::formats {

// Where characters may move in a level unit: planner points, the navigation
// graph and the nav links. Values the movement and AI code interpret are
// kept as read.

/// One marker point of a planner record.
struct PlannerPoint {
    glm::mat4 transform{1.0f}; ///< the planner record's matrix times the point's own
    float value68 = 0.0f;      ///< |f32 at 68|, capped at 85
    float value72 = 0.0f;      ///< |f32 at 72|
    float value76 = 0.0f;      ///< |f32 at 76|
    uint8_t byte64 = 0;
    uint32_t value80 = 0;
};

/// One polygon of a navigation graph node.
struct NavPoly {
    glm::vec3 vector0{0.0f};
    glm::vec3 vector12{0.0f};
    std::vector<glm::vec3> vertices;
    std::vector<int32_t> neighbours; ///< one per vertex: index in the node's `polys`, or -1
};

/// One node of the navigation graph.
struct NavNode {
    uint32_t id = 0;
    float value20 = 0.0f;
    float value28 = 0.0f;
    std::vector<NavPoly> polys;
};

/// One nav link: a 2- or 4-point connection, in unit space.
struct NavLink {
    std::array<glm::vec3, 4> corners{}; ///< 4 points: p0, p1, p3, p2; 2 points: p0, p0, p1, p1
    uint8_t anyFlag = 0;
    uint8_t bothFlag = 0;
    uint8_t fourPoint = 0;
    uint8_t byte64 = 0;
    uint16_t mask = 0; ///< bit i set when byte 65 + i is non-zero
    std::array<float, 4> params{};
};

/// Reads `count` planner records of 96 bytes from `list`: one group per
/// record, with one point per point record. Arrays are tested against their
/// sections before they are read; point arrays that together take more than
/// four times the file's bytes fail with FormatError "planner: point records
/// exceed the file".
std::vector<std::vector<PlannerPoint>> readPlannerGroups(SectionReaderCache& readers, vrx::Pointer list,
                                                         uint32_t count);

/// Reads the navigation graph resource at `graph`. Empty, silently, unless
/// `graph` names offset 0 of a section of more than 39 bytes whose first word
/// is all ones. Throws FormatError "nav graph: not a little-endian version 8
/// resource" for another byte order or version, "nav graph: records exceed
/// the resource" when nodes and polygons (which may overlap) take more than
/// four times the section's bytes, and the read-past-end message.
std::vector<NavNode> readNavGraph(SectionReaderCache& readers, vrx::Pointer graph);

/// Reads the nav links named by the `count` pointer slots at `slots`. Throws
/// FormatError "no relocated pointer for unit nav link" for a slot without a
/// pointer, "nav link: <n> points" for a point count other than 2 or 4, and
/// the read-past-end message.
std::vector<NavLink> readNavLinks(SectionReaderCache& readers, vrx::Pointer slots, uint32_t count);

} // namespace qz::formats
