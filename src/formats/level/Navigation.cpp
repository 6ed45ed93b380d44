#include "formats/level/Navigation.h"

#include "formats/ReadBudget.h"
#include "formats/level/UnitReads.h"
#include "vrx/FormatError.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace qz::formats {
namespace {

// Planner records and their points.
constexpr uint64_t kPlannerBytes = 96;
constexpr uint64_t kPlannerCountAt = 76;
constexpr uint64_t kPlannerPointsSlot = 80;
constexpr uint64_t kPointBytes = 96;
constexpr uint64_t kPointByte64At = 64;
constexpr uint64_t kPointValue68At = 68;
constexpr uint64_t kPointValue72At = 72;
constexpr uint64_t kPointValue76At = 76;
constexpr uint64_t kPointValue80At = 80;
constexpr float kMaxValue68 = 85.0f;

// Navigation graph resource.
constexpr uint32_t kMarker = 0xFFFFFFFFu;
constexpr uint64_t kMinGraphBytes = 40;
constexpr uint64_t kByteOrderAt = 28;
constexpr uint64_t kVersionAt = 32;
constexpr uint32_t kVersion = 8;
constexpr uint64_t kNodeCountAt = 36;
constexpr uint64_t kFirstNodeAt = 40;
constexpr uint64_t kNodeIdAt = 4;
constexpr uint64_t kPolyLengthAt = 8;
constexpr uint64_t kNodeSizeAt = 12;
constexpr uint64_t kNodeValue20At = 20;
constexpr uint64_t kNodeValue28At = 28;
constexpr uint64_t kNodeHeaderRead = 32; ///< node bytes read before its polygons
constexpr uint64_t kPolysAt = 312;
constexpr uint64_t kPolyVector12At = 12;
constexpr uint64_t kVertexCountAt = 48;
constexpr uint32_t kVertexCountMask = 0x7F;
constexpr uint64_t kVerticesAt = 56;
constexpr uint64_t kVertexBytes = 20;
constexpr uint64_t kVertexLinkAt = 12;

// Nav link record.
constexpr uint64_t kLinkByte64At = 64;
constexpr uint64_t kLinkMaskAt = 65;
constexpr uint64_t kLinkParamsAt = 88;
constexpr uint64_t kLinkCountAt = 108;
constexpr uint64_t kLinkPointsAt = 112;
constexpr uint64_t kLinkPointBytes = 36;
constexpr uint64_t kLinkFlagAt = 32;

PlannerPoint readPoint(const SectionReader& r, uint64_t at, const glm::mat4& record) {
    PlannerPoint point;
    point.transform = record * readMat4(r, at);
    point.byte64 = r.readU8(at + kPointByte64At);
    point.value68 = std::min(std::fabs(r.readF32(at + kPointValue68At)), kMaxValue68);
    point.value72 = std::fabs(r.readF32(at + kPointValue72At));
    point.value76 = std::fabs(r.readF32(at + kPointValue76At));
    point.value80 = r.readU32(at + kPointValue80At);
    return point;
}

std::vector<PlannerPoint> readGroup(SectionReaderCache& readers, const SectionReader& r, uint64_t at,
                                    ReadBudget& budget) {
    const glm::mat4 matrix = readMat4(r, at);
    const uint32_t count = r.readU32(at + kPlannerCountAt);
    const std::optional<vrx::Pointer> points = optionalPointer(r, at + kPlannerPointsSlot);
    std::vector<PlannerPoint> group;
    if (count == 0 || !points) return group;
    const SectionReader& p = readers.emplace(points->section);
    requireArray(p, points->offset, count, kPointBytes);
    budget.take(count, kPointBytes);
    group.reserve(count);
    for (uint32_t i = 0; i < count; ++i) group.push_back(readPoint(p, points->offset + kPointBytes * i, matrix));
    return group;
}

/// Reads the polygon at node-relative `offset`; its links stay node-relative
/// offsets in `neighbours` until the node is complete.
NavPoly readPoly(const SectionReader& r, uint64_t at, ReadBudget& budget) {
    NavPoly poly;
    poly.vector0 = readVec3(r, at);
    poly.vector12 = readVec3(r, at + kPolyVector12At);
    const uint32_t vertexCount = r.readU32(at + kVertexCountAt) & kVertexCountMask;
    budget.take(1, kVerticesAt + kVertexBytes * vertexCount);
    poly.vertices.reserve(vertexCount);
    poly.neighbours.reserve(vertexCount);
    for (uint32_t j = 0; j < vertexCount; ++j) {
        const uint64_t v = at + kVerticesAt + kVertexBytes * j;
        poly.vertices.push_back(readVec3(r, v));
        poly.neighbours.push_back(static_cast<int32_t>(r.readU32(v + kVertexLinkAt)));
    }
    return poly;
}

/// Turns every vertex link (a node-relative offset, 0 = none) into the index
/// of the node's polygon that starts there, or -1.
void resolveLinks(NavNode& node, const std::vector<uint64_t>& starts) {
    for (NavPoly& poly : node.polys)
        for (int32_t& link : poly.neighbours) {
            const uint64_t offset = static_cast<uint32_t>(link);
            const auto it = std::lower_bound(starts.begin(), starts.end(), offset);
            link = offset != 0 && it != starts.end() && *it == offset ? static_cast<int32_t>(it - starts.begin()) : -1;
        }
}

NavNode readNode(const SectionReader& r, uint64_t at, ReadBudget& budget) {
    budget.take(1, kNodeHeaderRead);
    NavNode node;
    node.id = r.readU32(at + kNodeIdAt);
    const uint64_t polyEnd = kPolysAt + r.readU32(at + kPolyLengthAt);
    node.value20 = r.readF32(at + kNodeValue20At);
    node.value28 = r.readF32(at + kNodeValue28At);
    std::vector<uint64_t> starts; // node-relative, ascending
    for (uint64_t p = kPolysAt; p < polyEnd;) {
        NavPoly poly = readPoly(r, at + p, budget);
        starts.push_back(p);
        p += kVerticesAt + kVertexBytes * poly.vertices.size();
        node.polys.push_back(std::move(poly));
    }
    resolveLinks(node, starts);
    return node;
}

NavLink readLink(const SectionReader& r, uint64_t at) {
    const glm::mat4 matrix = readMat4(r, at);
    NavLink link;
    link.byte64 = r.readU8(at + kLinkByte64At);
    for (unsigned i = 0; i < 16; ++i)
        if (r.readU8(at + kLinkMaskAt + i) != 0) link.mask = uint16_t(link.mask | 1u << i);
    for (size_t i = 0; i < link.params.size(); ++i) link.params[i] = r.readF32(at + kLinkParamsAt + 4 * i);
    const uint32_t count = r.readU32(at + kLinkCountAt);
    if (count != 2 && count != 4) throw vrx::FormatError("nav link: " + std::to_string(count) + " points");

    std::array<glm::vec3, 4> p{};
    std::array<bool, 4> flag{};
    for (uint32_t k = 0; k < count; ++k) {
        const uint64_t point = at + kLinkPointsAt + kLinkPointBytes * k;
        p[k] = glm::vec3(matrix * glm::vec4(readVec3(r, point), 1.0f));
        flag[k] = r.readU8(point + kLinkFlagAt) != 0;
    }
    if (count == 4) {
        link.corners = {p[0], p[1], p[3], p[2]};
        link.anyFlag = flag[0] || flag[1] || flag[2] || flag[3];
        link.bothFlag = (flag[0] || flag[1]) && (flag[2] || flag[3]);
        link.fourPoint = 1;
    } else {
        link.corners = {p[0], p[0], p[1], p[1]};
        link.anyFlag = flag[0];
        link.bothFlag = flag[1];
    }
    return link;
}

} // namespace

std::vector<std::vector<PlannerPoint>> readPlannerGroups(SectionReaderCache& readers, vrx::Pointer list,
                                                         uint32_t count) {
    const SectionReader& r = readers.emplace(list.section);
    requireArray(r, list.offset, count, kPlannerBytes);
    ReadBudget budget(readers.drm().bytes.size(), "planner: point records exceed the file");
    std::vector<std::vector<PlannerPoint>> groups;
    groups.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
        groups.push_back(readGroup(readers, r, list.offset + kPlannerBytes * i, budget));
    return groups;
}

std::vector<NavNode> readNavGraph(SectionReaderCache& readers, vrx::Pointer graph) {
    if (graph.offset != 0) return {};
    const SectionReader& r = readers.emplace(graph.section);
    const uint64_t size = r.data().data.size;
    if (size < kMinGraphBytes || r.readU32(0) != kMarker) return {};
    if (r.readU8(kByteOrderAt) != 0 || r.readU32(kVersionAt) != kVersion)
        throw vrx::FormatError("nav graph: not a little-endian version 8 resource");
    const uint32_t count = r.readU32(kNodeCountAt);
    ReadBudget budget(size, "nav graph: records exceed the resource");
    std::vector<NavNode> nodes;
    uint64_t at = kFirstNodeAt;
    for (uint32_t k = 0; k < count; ++k) {
        nodes.push_back(readNode(r, at, budget));
        at += r.readU32(at + kNodeSizeAt);
    }
    return nodes;
}

std::vector<NavLink> readNavLinks(SectionReaderCache& readers, vrx::Pointer slots, uint32_t count) {
    const SectionReader& r = readers.emplace(slots.section);
    requireArray(r, slots.offset, count, 4);
    std::vector<NavLink> links;
    links.reserve(count);
    for (uint32_t k = 0; k < count; ++k) {
        const vrx::Pointer link = requiredPointer(r, slots.offset + 4 * uint64_t(k), "unit nav link");
        links.push_back(readLink(readers.emplace(link.section), link.offset));
    }
    return links;
}

} // namespace qz::formats
