#include "support/level/LevelUnitNav.h"

#include <algorithm>

namespace qz::testkit {
namespace {

constexpr size_t kPlannerBytes = 96;
constexpr size_t kPolysAt = 312;
constexpr size_t kPolyHeaderBytes = 56;
constexpr size_t kVertexBytes = 20;

size_t polyBytes(const NavPolyRecord& p) { return kPolyHeaderBytes + kVertexBytes * p.vertices.size(); }

Bytes nodeBytes(const NavNodeRecord& node) {
    Bytes polys;
    for (const NavPolyRecord& p : node.polys) {
        Bytes b;
        b.padTo(polyBytes(p));
        putVec3(b, 0, p.vector0);
        putVec3(b, 12, p.vector12);
        b.putU32(48, uint32_t(p.vertices.size()) | p.highBits);
        for (size_t j = 0; j < p.vertices.size(); ++j) {
            putVec3(b, kPolyHeaderBytes + kVertexBytes * j, p.vertices[j].position);
            b.putU32(kPolyHeaderBytes + kVertexBytes * j + 12, p.vertices[j].link);
        }
        polys.raw(b);
    }
    Bytes b;
    b.padTo(kPolysAt);
    b.putU32(4, node.id).putU32(8, node.polyLength.value_or(uint32_t(polys.size())));
    b.putU32(12, node.nodeSize.value_or(uint32_t(kPolysAt + polys.size())));
    b.putF32(20, node.value20).putF32(28, node.value28);
    b.raw(polys);
    return b;
}

} // namespace

Place appendPlannerRecords(DrmFile& file, uint32_t section, const std::vector<PlannerRecord>& records) {
    Bytes list;
    for (const PlannerRecord& r : records) {
        Bytes b;
        b.padTo(kPlannerBytes);
        putMat4(b, 0, r.matrix);
        b.putU32(76, r.pointCount.value_or(uint32_t(r.points.size())));
        list.raw(b);
    }
    const Place at = append(file, section, list);
    for (size_t i = 0; i < records.size(); ++i) {
        Bytes points;
        for (const PlannerPointRecord& p : records[i].points) {
            Bytes b;
            b.padTo(96);
            putMat4(b, 0, p.matrix);
            b.putU8(64, p.byte64)
                .putF32(68, p.value68)
                .putF32(72, p.value72)
                .putF32(76, p.value76)
                .putU32(80, p.value80);
            points.raw(b);
        }
        const Place pointsAt = append(file, section, points);
        if (records[i].pointsPointer) pointTo(file, section, at.offset + uint32_t(kPlannerBytes * i) + 80, pointsAt);
    }
    return at;
}

std::vector<uint8_t> navGraphData(const NavGraphRecord& graph) {
    Bytes b;
    b.u32(graph.marker).padTo(28);
    b.u8(graph.byteOrder).padTo(32);
    b.u32(graph.version).u32(graph.nodeCount.value_or(uint32_t(graph.nodes.size())));
    for (const NavNodeRecord& node : graph.nodes) {
        const size_t at = b.size();
        b.raw(nodeBytes(node));
        // A node size larger than the node's bytes leaves a gap of zeros.
        if (node.nodeSize) b.padTo(at + *node.nodeSize);
    }
    return std::move(b).data();
}

uint32_t navPolyOffset(const NavNodeRecord& node, size_t poly) {
    size_t at = kPolysAt;
    for (size_t i = 0; i < poly; ++i) at += polyBytes(node.polys[i]);
    return uint32_t(at);
}

Place appendNavLinks(DrmFile& file, uint32_t section, const std::vector<NavLinkRecord>& links) {
    std::vector<Place> records;
    for (const NavLinkRecord& l : links) {
        const size_t count = std::max<size_t>(l.points.size(), l.pointCount.value_or(0));
        Bytes b;
        b.padTo(112 + 36 * count);
        putMat4(b, 0, l.matrix);
        b.putU8(64, l.byte64);
        for (size_t i = 0; i < l.maskBytes.size(); ++i) b.putU8(65 + i, l.maskBytes[i]);
        for (size_t i = 0; i < l.params.size(); ++i) b.putF32(88 + 4 * i, l.params[i]);
        b.putU32(108, l.pointCount.value_or(uint32_t(l.points.size())));
        for (size_t k = 0; k < l.points.size(); ++k) {
            putVec3(b, 112 + 36 * k, l.points[k].position);
            b.putU8(112 + 36 * k + 32, l.points[k].flag);
        }
        records.push_back(append(file, section, b));
    }
    const Place slots = append(file, section, Bytes().padTo(4 * links.size()));
    for (size_t i = 0; i < links.size(); ++i)
        if (links[i].relocated) pointTo(file, section, slots.offset + uint32_t(4 * i), records[i]);
    return slots;
}

} // namespace qz::testkit
