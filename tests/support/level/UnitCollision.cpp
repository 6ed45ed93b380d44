#include "support/level/UnitCollision.h"

#include "support/archive/Bytes.h"

#include <stdexcept>

namespace qz::testkit {
namespace {

// Terrain record and unit data slots.
constexpr uint32_t kGroupCountAt = 8;
constexpr uint32_t kMarkupCountAt = 44;
constexpr uint32_t kModelCountAt = 160;
constexpr uint32_t kCameraCountAt = 520;

constexpr size_t kGroupBytes = 80;
constexpr size_t kModelBytes = 48;
constexpr size_t kHeaderBytes = 88;
constexpr size_t kItemBytes = 164;
constexpr size_t kCameraBytes = 112;
constexpr uint8_t kLeafFaces = 4;

/// Overwrites the u32 at `at` of the file.
void putU32(DrmFile& file, Place at, uint32_t value) {
    Bytes b(std::move(file.sections.at(at.section).data));
    b.putU32(at.offset, value);
    file.sections[at.section].data = std::move(b).data();
}

/// Writes `count` at `countAt` of `record` and, when `list` is set, points
/// the slot after it at the list.
void countedList(DrmFile& file, Place record, uint32_t countAt, uint32_t count, std::optional<Place> list) {
    putU32(file, {record.section, record.offset + countAt}, count);
    if (list) pointTo(file, record.section, record.offset + countAt + 4, *list);
}

Place offsetBy(Place p, size_t bytes) { return {p.section, p.offset + uint32_t(bytes)}; }

/// A record of `bytes` bytes filled with kUnreadFill except where `fill` writes.
template <typename F>
Bytes record(size_t bytes, F&& fill) {
    Bytes b;
    b.raw(std::vector<uint8_t>(bytes, kUnreadFill));
    fill(b);
    return b;
}

std::vector<uint8_t> defaultNodes(size_t faces) {
    std::vector<uint8_t> nodes{0};
    for (size_t left = faces; left > 0; left -= std::min<size_t>(left, kLeafFaces))
        nodes.push_back(uint8_t(std::min<size_t>(left, kLeafFaces)));
    return nodes;
}

/// The header and its arrays; returns the header's place.
Place writeMesh(DrmFile& file, const CollisionMeshRecord& m) {
    const std::vector<uint8_t> nodes = m.nodes.value_or(defaultNodes(m.faces.size()));
    const Place header = append(file, m.section, record(kHeaderBytes, [&](Bytes& b) {
        putVec3(b, 32, m.origin);
        b.putU32(48, 0).putU32(52, 0).putU32(56, 0);
        b.putU32(64, m.nodeCount.value_or(uint32_t(nodes.size())));
        b.putU32(68, m.faceCount.value_or(uint32_t(m.faces.size())));
        b.putU32(72, m.vertexCount.value_or(uint32_t(m.vertices.size())));
        b.putU16(84, m.vertexType);
    }));
    Bytes vertices;
    for (const glm::vec3& v : m.vertices) vertices.f32(v.x).f32(v.y).f32(v.z).u32(0xA5A5A5A5u);
    Bytes bih;
    for (uint8_t leaf : nodes) bih.raw(record(16, [&](Bytes& b) { b.putU8(13, leaf); }));
    Bytes faces;
    for (const CollisionFaceRecord& f : m.faces)
        faces.u32(f.vertex[0]).u32(f.vertex[1]).u32(f.vertex[2]).u8(f.flags).u8(f.categories).u16(f.attrWord)
            .u8(f.attrByte).u8(kUnreadFill).u8(kUnreadFill).u8(kUnreadFill);
    // Faces last, so that a test can cut the section short inside them.
    const Place vertexArray = append(file, m.section, vertices);
    const Place nodeArray = append(file, m.section, bih);
    const Place faceArray = append(file, m.section, faces);
    const Place arrays[3] = {vertexArray, faceArray, nodeArray};
    for (size_t k = 0; k < 3; ++k)
        if (m.slots[k]) pointTo(file, m.section, header.offset + 48 + uint32_t(4 * k), arrays[k]);
    return header;
}

std::optional<Place> writeModels(DrmFile& file, const std::vector<uint32_t>& flags) {
    if (flags.empty()) return std::nullopt;
    Bytes list;
    for (uint32_t f : flags) list.raw(Bytes().u32(f).zeros(kModelBytes - 4));
    return append(file, 0, list);
}

void writeGroups(DrmFile& file, Place terrain, const UnitCollisionRecord& c, UnitCollisionLayout& layout) {
    std::optional<Place>& groups = layout.groups;
    if (!c.groups.empty()) groups = append(file, terrain.section, Bytes().zeros(kGroupBytes * c.groups.size()));
    countedList(file, terrain, kGroupCountAt, c.groupCount.value_or(uint32_t(c.groups.size())), groups);
    for (size_t i = 0; i < c.groups.size(); ++i) {
        const TerrainGroupRecord& g = c.groups[i];
        const Place at = offsetBy(*groups, kGroupBytes * i);
        if (g.model) pointTo(file, at.section, at.offset + 48, offsetBy(layout.models.value(), kModelBytes * *g.model));
        if (g.looseModelFlags)
            pointTo(file, at.section, at.offset + 48, append(file, 0, Bytes().u32(*g.looseModelFlags).zeros(44)));
        layout.meshHeaders.emplace_back();
        if (!g.mesh) continue;
        layout.meshHeaders.back() = writeMesh(file, *g.mesh);
        pointTo(file, at.section, at.offset + 56, *layout.meshHeaders.back());
    }
}

Bytes itemBytes(const MarkupItemRecord& m) {
    return record(kItemBytes, [&](Bytes& b) {
        for (size_t r = 0; r < 3; ++r) putVec3(b, 16 * r, m.rows[r]);
        putVec3(b, 48, m.translation);
        b.putU16(72, m.id).putU16(74, m.extra).putU8(77, m.kind);
        b.putU32(100, m.referenceCount.value_or(uint32_t(m.references.size()))).putU32(104, 0);
        b.putU32(156, m.pointCount.value_or(uint32_t(m.points.size()))).putU32(160, 0);
    });
}

Bytes cameraBytes(const CameraRecord& c) {
    return record(kCameraBytes, [&](Bytes& b) {
        b.putU32(68, c.pathCount.value_or(uint32_t(c.path.size()))).putU32(72, 0).putU32(76, c.mode);
        b.putU32(80, c.markupSlotCount.value_or(uint32_t(c.markupSlots.size()))).putU32(84, 0);
        for (size_t k = 0; k < 3; ++k) b.putF32(88 + 4 * k, c.params[k]);
        b.putU32(100, c.pairCount.value_or(uint32_t(c.pairs.size()))).putU32(104, 0);
        b.putU8(108, c.firstFlag).putU8(109, c.secondFlag);
    });
}

/// The item records and their point lists; returns each item's place.
std::vector<Place> writeItems(DrmFile& file, const std::vector<MarkupItemRecord>& items) {
    std::vector<Place> at;
    for (const MarkupItemRecord& m : items) {
        at.push_back(append(file, 0, itemBytes(m)));
        if (m.points.empty()) continue;
        Bytes points;
        for (const glm::vec3& p : m.points) points.raw(record(32, [&](Bytes& b) { putVec3(b, 0, p); }));
        pointTo(file, 0, at.back().offset + 160, append(file, 0, points));
    }
    return at;
}

void writeReferences(DrmFile& file, const MarkupItemRecord& m, Place item, std::optional<Place> cameras) {
    if (m.references.empty()) return;
    Bytes list;
    for (const MarkupReferenceRecord& r : m.references) list.raw(record(24, [&](Bytes& b) { b.putU32(0, r.type).putU32(4, 0); }));
    const Place at = append(file, 0, list);
    pointTo(file, 0, item.offset + 104, at);
    for (size_t j = 0; j < m.references.size(); ++j) {
        const MarkupReferenceRecord& r = m.references[j];
        if (!r.camera) continue;
        if (!cameras) throw std::logic_error("testkit: a markup reference names a camera of a unit without cameras");
        pointTo(file, 0, at.offset + uint32_t(24 * j) + 4, offsetBy(*cameras, kCameraBytes * *r.camera + r.byteOffset));
    }
}

void writeCameraLists(DrmFile& file, const CameraRecord& c, Place camera, const std::vector<Place>& items) {
    if (!c.path.empty()) {
        Bytes path;
        for (const auto& entry : c.path)
            path.raw(record(32, [&](Bytes& b) { putVec3(b, 0, entry.first); putVec3(b, 16, entry.second); }));
        pointTo(file, 0, camera.offset + 72, append(file, 0, path));
    }
    if (!c.markupSlots.empty()) {
        const Place slots = append(file, 0, Bytes().zeros(4 * c.markupSlots.size()));
        pointTo(file, 0, camera.offset + 84, slots);
        for (size_t s = 0; s < c.markupSlots.size(); ++s) {
            if (!c.markupSlots[s]) continue;
            const uint32_t k = *c.markupSlots[s];
            pointTo(file, 0, slots.offset + uint32_t(4 * s), k < items.size() ? items[k] : camera);
        }
    }
    if (!c.pairs.empty()) {
        Bytes pairs;
        for (const auto& pair : c.pairs)
            pairs.raw(record(68, [&](Bytes& b) { b.putU32(0, pair.first).putF32(4, pair.second); }));
        pointTo(file, 0, camera.offset + 104, append(file, 0, pairs));
    }
}

void writeMarkup(DrmFile& file, Place unitData, const UnitCollisionRecord& c, UnitCollisionLayout& layout) {
    std::optional<Place>& cameras = layout.cameras;
    if (!c.cameras.empty()) {
        Bytes array;
        for (const CameraRecord& r : c.cameras) array.raw(cameraBytes(r));
        cameras = append(file, 0, array);
    }
    countedList(file, unitData, kCameraCountAt, c.cameraCount.value_or(uint32_t(c.cameras.size())), cameras);

    layout.items = writeItems(file, c.items);
    const std::vector<Place>& items = layout.items;
    for (size_t k = 0; k < c.items.size(); ++k) writeReferences(file, c.items[k], items[k], cameras);
    for (size_t q = 0; q < c.cameras.size(); ++q)
        writeCameraLists(file, c.cameras[q], offsetBy(*cameras, kCameraBytes * q), items);

    std::vector<std::optional<uint32_t>> slots;
    if (c.markupList)
        slots = *c.markupList;
    else
        for (uint32_t k = 0; k < c.items.size(); ++k) slots.emplace_back(k);
    std::optional<Place>& list = layout.markupList;
    if (!slots.empty()) list = append(file, 0, Bytes().zeros(4 * slots.size()));
    countedList(file, unitData, kMarkupCountAt, c.markupCount.value_or(uint32_t(slots.size())), list);
    for (size_t k = 0; k < slots.size(); ++k)
        if (slots[k]) pointTo(file, 0, list->offset + uint32_t(4 * k), items.at(*slots[k]));
}

} // namespace

UnitCollisionLayout addUnitCollision(DrmFile& file, Place terrain, Place unitData,
                                     const UnitCollisionRecord& collision) {
    UnitCollisionLayout layout;
    layout.models = writeModels(file, collision.modelFlags);
    countedList(file, unitData, kModelCountAt, collision.modelCount.value_or(uint32_t(collision.modelFlags.size())),
                layout.models);
    writeGroups(file, terrain, collision, layout);
    writeMarkup(file, unitData, collision, layout);
    return layout;
}

UnitCollisionLayout addUnitCollision(ComposedLevelUnit& unit, const UnitCollisionRecord& collision) {
    if (!unit.layout.terrain) throw std::logic_error("testkit: unit collision needs the unit's terrain record");
    return addUnitCollision(unit.file, *unit.layout.terrain, unit.layout.unitData, collision);
}

CollisionMeshRecord squareFloor(glm::vec3 centre, float half) {
    const float x = centre.x, y = centre.y, z = centre.z;
    CollisionMeshRecord floor;
    floor.vertices = {{x - half, y - half, z}, {x + half, y - half, z}, {x + half, y + half, z},
                      {x - half, y + half, z}};
    floor.faces = {CollisionFaceRecord{{0, 1, 2}, 0, 0x01}, CollisionFaceRecord{{0, 2, 3}, 0, 0x01}};
    return floor;
}

UnitCollisionRecord sampleUnitCollision() {
    UnitCollisionRecord c;
    c.modelFlags = {0};
    CollisionMeshRecord ground;
    ground.vertices = {{-20, -20, 0}, {20, -20, 0}, {20, 20, 0}, {-20, 20, 0}};
    ground.faces = {CollisionFaceRecord{{0, 1, 2}, 0, 0x01}, CollisionFaceRecord{{0, 2, 3}, 0, 0x01}};
    c.groups = {TerrainGroupRecord{.model = 0, .mesh = ground}};

    MarkupItemRecord ledge{.kind = 1, .id = kSampleLedgeId, .points = {{10, -5, 2}, {10, 5, 2}}};
    ledge.references = {MarkupReferenceRecord{.type = 18, .camera = 0}};
    MarkupItemRecord ladder{.kind = 9, .id = kSampleLadderId, .points = {{-8, 0, 0}, {-8, 0, 4}}};
    c.items = {ledge, ladder};
    CameraRecord camera;
    camera.mode = 1;
    camera.path = {{{12, -5, 4}, {12, 5, 4}}};
    camera.markupSlots = {0, 1};
    camera.params = {30.0f, 4.0f, 1.0f};
    c.cameras = {camera};
    return c;
}

} // namespace qz::testkit
