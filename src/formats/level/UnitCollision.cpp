// A level unit's static collision: terrain groups into one mesh, then the
// markup items, then the mesh's own hierarchy.
#include "formats/level/UnitCollision.h"

#include "formats/ZeroFilled.h"
#include "formats/level/UnitMarkup.h"
#include "formats/level/UnitReads.h"
#include "vrx/FormatError.h"

#include <string>

namespace qz::formats {
namespace {

constexpr char kBudgetMessage[] = "unit collision: records exceed the file";

// Level record (section 0, offset 0).
constexpr uint64_t kLevelBytes = 140;
constexpr uint64_t kTerrainSlot = 0;
constexpr uint64_t kUnitDataSlot = 116;
constexpr uint64_t kUnitOriginAt = 128;

// Terrain record and its 80-byte group records.
constexpr uint64_t kTerrainBytes = 24;
constexpr uint64_t kGroupCountAt = 8;
constexpr uint64_t kGroupsSlot = 12;
constexpr uint64_t kGroupBytes = 80;
constexpr uint64_t kGroupModelSlot = 48;
constexpr uint64_t kGroupMeshSlot = 56;

// Unit data: the unit model list of 48-byte records, flags at 0.
constexpr uint64_t kModelCountAt = 160;
constexpr uint64_t kModelListSlot = 164;
constexpr uint64_t kModelBytes = 48;
constexpr uint64_t kMarkupCountAt = 44;

// Collision mesh header.
constexpr uint64_t kHeaderBytes = 88;
constexpr uint64_t kGroupOriginAt = 32;
constexpr uint64_t kVerticesSlot = 48;
constexpr uint64_t kFacesSlot = 52;
constexpr uint64_t kBihSlot = 56;
constexpr uint64_t kNodeCountAt = 64;
constexpr uint64_t kFaceCountAt = 68;
constexpr uint64_t kVertexCountAt = 72;
constexpr uint64_t kVertexTypeAt = 84;
constexpr uint16_t kSupportedVertexType = 1;

// Collision arrays. The last face's bytes 17-19 and the last node's bytes
// 14-15 are never read, so they need not exist.
constexpr uint64_t kVertexBytes = 16;
constexpr uint64_t kFaceBytes = 20;
constexpr uint64_t kFaceUnreadTail = 3;
constexpr uint64_t kNodeBytes = 16;
constexpr uint64_t kNodeUnreadTail = 2;
constexpr uint64_t kNodeLeafFacesAt = 13;

// Unit model flags.
constexpr uint32_t kDisabledBits = 0xC;         // both set: the group starts disabled
constexpr uint32_t kNoFirstCategory = 0xE0008;  // any set: category 0x01 gives no extra bit
constexpr uint32_t kNoSecondCategory = 0x200;   // category 0x02 is dropped
constexpr uint32_t kRemappedCategories = 0xC00; // both set: 0x01 / 0x02 move to 0x08 / 0x80

/// The unit model list: where its records start and how many there are.
struct ModelList {
    vrx::Pointer at;
    uint32_t count = 0;

    /// Index of the record that starts at `model`, if any.
    std::optional<int32_t> indexOf(vrx::Pointer model) const {
        if (model.section != at.section || model.offset < at.offset) return std::nullopt;
        const uint64_t delta = model.offset - at.offset;
        if (delta % kModelBytes != 0 || delta / kModelBytes >= count) return std::nullopt;
        return int32_t(delta / kModelBytes);
    }
};

/// The category bits of a face of a group whose model has flags `flags`.
uint8_t groupCategories(uint8_t categories, uint32_t flags) {
    const bool noFirst = (flags & kNoFirstCategory) != 0;
    const bool noSecond = (flags & kNoSecondCategory) != 0;
    if ((flags & kRemappedCategories) == kRemappedCategories)
        return uint8_t(((categories & 0x01) && !noFirst ? 0x08 : 0) | ((categories & 0x02) && !noSecond ? 0x80 : 0));
    if (noSecond) categories &= uint8_t(~0x02);
    if (!noFirst && (categories & 0x01)) categories |= 0x04;
    return categories;
}

std::optional<ModelList> modelList(UnitCollisionReader& reader, vrx::Pointer unitData) {
    const uint32_t count = peekU32(reader.drm(), unitData, kModelCountAt);
    if (count == 0) return std::nullopt;
    return ModelList{reader.requirePointer(unitData, kModelListSlot, "unit model list"), count};
}

/// Group `index` of the group array at `groups`: its model data, then its
/// triangles with their categories rewritten from the model's flags.
void readGroup(UnitCollisionReader& reader, vrx::Pointer groups, uint32_t index, const std::optional<ModelList>& models,
               glm::vec3 unitOrigin, collision::CollisionMesh& mesh, std::vector<std::string>& warnings) {
    const uint64_t record = kGroupBytes * index;
    uint32_t flags = 0;
    if (const std::optional<vrx::Pointer> model = reader.pointerAt(groups, record + kGroupModelSlot)) {
        flags = peekU32(reader.drm(), *model, 0);
        mesh.groupEnabled[index] = (flags & kDisabledBits) != kDisabledBits;
        if (models)
            if (const std::optional<int32_t> j = models->indexOf(*model)) mesh.groupTable[index] = *j;
    }
    const std::optional<vrx::Pointer> header = reader.pointerAt(groups, record + kGroupMeshSlot);
    if (!header) return;
    const size_t before = mesh.faces.size();
    reader.readTerrainGroup(*header, index, mesh, warnings, unitOrigin);
    for (size_t f = before; f < mesh.faces.size(); ++f)
        mesh.faces[f].categories = groupCategories(mesh.faces[f].categories, flags);
}

void readGroups(UnitCollisionReader& reader, vrx::Pointer terrain, uint32_t count,
                const std::optional<ModelList>& models, glm::vec3 unitOrigin, collision::CollisionMesh& mesh,
                std::vector<std::string>& warnings) {
    const vrx::Pointer groups = reader.requirePointer(terrain, kGroupsSlot, "terrain groups");
    reader.drm().requireBytes(groups, kGroupBytes * count, "terrain groups");
    // Sized only once the group records are known to exist.
    mesh.groupTable.assign(count, -1);
    mesh.groupEnabled.assign(count, true);
    for (uint32_t i = 0; i < count; ++i) readGroup(reader, groups, i, models, unitOrigin, mesh, warnings);
}

/// Appends the faces of a group whose vertices start at `base` in the mesh.
void appendFaces(const ZeroFilled& faces, uint32_t faceCount, uint32_t vertexCount, uint32_t base, uint32_t index,
                 const std::string& prefix, collision::CollisionMesh& mesh) {
    mesh.faces.reserve(mesh.faces.size() + faceCount);
    for (uint32_t f = 0; f < faceCount; ++f) {
        const uint64_t at = kFaceBytes * f;
        uint32_t vertex[3];
        for (unsigned k = 0; k < 3; ++k) {
            vertex[k] = faces.u32(at + 4 * k);
            if (vertex[k] >= vertexCount) throw vrx::FormatError(prefix + ": face vertex out of range");
        }
        collision::CollisionFace face;
        face.a = vertex[0] + base;
        face.b = vertex[1] + base;
        face.c = vertex[2] + base;
        face.flags = faces.u8(at + 12);
        face.categories = faces.u8(at + 13);
        face.attributes = faces.u16(at + 14);
        face.surface = faces.u8(at + 16);
        face.group = uint16_t(index);
        mesh.faces.push_back(face);
    }
}

} // namespace

uint32_t peekU32(const vrx::Drm& drm, vrx::Pointer at, uint64_t offset) { return ZeroFilled(drm, at).u32(offset); }

UnitCollisionReader::UnitCollisionReader(const vrx::Drm& drm) : readers_(drm), budget_(drm.bytes.size(), kBudgetMessage) {}

std::optional<vrx::Pointer> UnitCollisionReader::pointerAt(vrx::Pointer at, uint64_t offset) {
    return optionalPointer(readers_.emplace(at.section), uint64_t(at.offset) + offset);
}

vrx::Pointer UnitCollisionReader::requirePointer(vrx::Pointer at, uint64_t offset, const char* name) {
    const std::optional<vrx::Pointer> target = pointerAt(at, offset);
    if (!target) throw vrx::FormatError(std::string("missing pointer: ") + name);
    return *target;
}

glm::vec3 UnitCollisionReader::readVec3(vrx::Pointer at, uint64_t offset) const {
    return ZeroFilled(drm(), at).vec3(offset);
}

void UnitCollisionReader::readTerrainGroup(vrx::Pointer header, uint32_t index, collision::CollisionMesh& mesh,
                                           std::vector<std::string>& warnings, glm::vec3 unitOrigin) {
    drm().requireBytes(header, kHeaderBytes, "collision mesh header");
    const ZeroFilled h(drm(), header);
    const glm::vec3 groupOrigin = h.vec3(kGroupOriginAt);
    const uint32_t nodeCount = h.u32(kNodeCountAt);
    const uint32_t faceCount = h.u32(kFaceCountAt);
    const uint32_t vertexCount = h.u32(kVertexCountAt);
    const uint16_t vertexType = h.u16(kVertexTypeAt);
    const std::string prefix = "terrain group " + std::to_string(index);
    if (vertexType != kSupportedVertexType) {
        warnings.push_back(prefix + ": unsupported collision vertex type " + std::to_string(vertexType));
        return;
    }
    if (faceCount == 0) return;

    const vrx::Pointer vertices = requirePointer(header, kVerticesSlot, "collision vertices");
    const vrx::Pointer faces = requirePointer(header, kFacesSlot, "collision faces");
    const vrx::Pointer nodes = requirePointer(header, kBihSlot, "collision BIH");
    drm().requireBytes(vertices, kVertexBytes * vertexCount, "collision vertices");
    drm().requireBytes(faces, kFaceBytes * faceCount - kFaceUnreadTail, "collision faces");
    if (nodeCount > 0) drm().requireBytes(nodes, kNodeBytes * nodeCount - kNodeUnreadTail, "collision BIH");
    spend(vertexCount, kVertexBytes);
    spend(faceCount, kFaceBytes);
    spend(nodeCount, kNodeBytes);

    const ZeroFilled bih(drm(), nodes);
    uint64_t covered = 0;
    for (uint32_t n = 0; n < nodeCount; ++n) covered += bih.u8(kNodeBytes * n + kNodeLeafFacesAt);
    if (covered != faceCount)
        warnings.push_back(prefix + ": BIH leaves cover " + std::to_string(covered) + " of " +
                           std::to_string(faceCount) + " faces");

    // The budget keeps the mesh far below 2^32 vertices.
    const uint32_t base = uint32_t(mesh.vertices.size());
    const glm::vec3 shift = groupOrigin + unitOrigin;
    const ZeroFilled raw(drm(), vertices);
    mesh.vertices.reserve(mesh.vertices.size() + vertexCount);
    for (uint32_t v = 0; v < vertexCount; ++v) mesh.vertices.push_back(raw.vec3(kVertexBytes * v) + shift);
    appendFaces(ZeroFilled(drm(), faces), faceCount, vertexCount, base, index, prefix, mesh);
}

collision::CollisionMesh loadUnitCollision(const vrx::Drm& unit, std::vector<std::string>& warnings) {
    if (unit.sections.empty() || unit.sections[0].type != vrx::section::kGeneral)
        throw vrx::FormatError("not a unit DRM (section 0 is not general)");
    UnitCollisionReader reader(unit);
    const vrx::Pointer level{0, 0};
    const std::optional<vrx::Pointer> terrain = reader.pointerAt(level, kTerrainSlot);
    if (!terrain) throw vrx::FormatError("not a unit DRM (no Level::terrain)");
    unit.requireBytes(level, kLevelBytes, "Level");
    unit.requireBytes(*terrain, kTerrainBytes, "Terrain");
    const glm::vec3 unitOrigin = reader.readVec3(level, kUnitOriginAt);

    collision::CollisionMesh mesh;
    const uint32_t groupCount = peekU32(unit, *terrain, kGroupCountAt);
    const std::optional<vrx::Pointer> unitData = reader.pointerAt(level, kUnitDataSlot);
    const std::optional<ModelList> models = unitData ? modelList(reader, *unitData) : std::nullopt;
    if (groupCount > 0) readGroups(reader, *terrain, groupCount, models, unitOrigin, mesh, warnings);

    if (unitData) {
        const uint32_t itemCount = peekU32(unit, *unitData, kMarkupCountAt);
        if (itemCount > 0) readUnitMarkup(reader, *unitData, itemCount, mesh.markups, warnings);
    }
    mesh.buildBih();
    return mesh;
}

} // namespace qz::formats
