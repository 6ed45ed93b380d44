// The object physics reader: the ObjectBase section, the object's data
// block with its spot sets, and the model DTP with its segments, primitives,
// markers, joint frames, pieces and points. Offsets are unsigned 32-bit;
// "the section holds N bytes" tests are made without wrapping.
#include "formats/ObjectBase.h"
#include "formats/SectionRefs.h"
#include "physics/model/ModelRead.h"
#include "physics/model/ObjectPhysics.h"
#include "vrx/FormatError.h"

#include <glm/gtc/matrix_transform.hpp>

#include <string>

namespace qz::physics {
namespace {

using Section = vrx::Drm::Section;

constexpr uint32_t kDataBlockSlot = 200;
constexpr uint16_t kDataBlockMagic = 0xB00B;
constexpr uint32_t kModelCount = 160;
constexpr uint32_t kModelListSlot = 164;
constexpr uint32_t kMaxSpotSets = 32;
constexpr uint32_t kMaxSegments = 4096;
constexpr uint32_t kMaxPrimitives = 4096;
constexpr uint32_t kMaxMarkers = 4096;
constexpr uint32_t kMaxJointFrames = 4095;
constexpr uint32_t kMaxPieces = 255;
constexpr uint32_t kMaxPoints = 255;
constexpr uint32_t kMinOutline = 2;
constexpr uint32_t kMaxOutline = 1024;
constexpr uint8_t kMaxPieceKind = 21;

/// A box or capsule rotation divided by its length; the identity when the
/// length is zero or less.
glm::quat normalisedRotation(const Section& s, uint32_t at) {
    const float x = readModelFloat(s, at), y = readModelFloat(s, at + 4);
    const float z = readModelFloat(s, at + 8), w = readModelFloat(s, at + 12);
    const float length = std::sqrt(x * x + y * y + z * z + w * w);
    if (length <= 0.0f) return {1.0f, 0.0f, 0.0f, 0.0f};
    return {w / length, x / length, y / length, z / length};
}

std::array<uint8_t, 4> attributesAt(const Section& s, uint32_t at) {
    return {readModelU8(s, at), readModelU8(s, at + 1), readModelU8(s, at + 2), readModelU8(s, at + 3)};
}

ObjectPhysics::Primitive sphereRecord(const Section& s, uint32_t at) {
    ObjectPhysics::Primitive p;
    p.kind = 0;
    p.attributes = attributesAt(s, at);
    p.param = readModelU16(s, at + 4);
    p.radius = float(readModelU16(s, at + 6));
    p.position = {float(readModelI16(s, at + 8)), float(readModelI16(s, at + 10)), float(readModelI16(s, at + 12))};
    p.mass = readModelU16(s, at + 20);
    p.byteParam = static_cast<int8_t>(readModelU8(s, at + 24));
    p.signedParam = readModelI16(s, at + 28);
    return p;
}

ObjectPhysics::Primitive boxRecord(const Section& s, uint32_t at) {
    ObjectPhysics::Primitive p;
    p.kind = 1;
    p.size = readModelVec3(s, at);
    p.position = readModelVec3(s, at + 16);
    p.rotation = normalisedRotation(s, at + 32);
    p.attributes = attributesAt(s, at + 48);
    p.param = readModelU16(s, at + 52);
    p.mass = readModelU16(s, at + 54);
    p.byteParam = static_cast<int8_t>(readModelU8(s, at + 58));
    p.signedParam = readModelI16(s, at + 62);
    return p;
}

ObjectPhysics::Primitive capsuleRecord(const Section& s, uint32_t at) {
    ObjectPhysics::Primitive p;
    p.kind = 2;
    p.position = readModelVec3(s, at);
    p.rotation = normalisedRotation(s, at + 16);
    p.attributes = attributesAt(s, at + 32);
    p.param = readModelU16(s, at + 36);
    p.radius = float(readModelU16(s, at + 38));
    p.length = float(readModelU16(s, at + 40));
    p.mass = readModelU16(s, at + 42);
    p.byteParam = static_cast<int8_t>(readModelU8(s, at + 46));
    p.signedParam = readModelI16(s, at + 50);
    return p;
}

/// One list of an HInfo block: its count at `at`, its array at the pointer
/// at `at` + 4, records of `stride` bytes.
template <typename Read>
void readPrimitiveList(const Section& s, uint32_t at, uint32_t stride, int32_t segment, ObjectPhysics& out, Read read) {
    const uint32_t count = readModelU32(s, at);
    if (count > kMaxPrimitives) throw vrx::FormatError("physics: HInfo count " + std::to_string(count));
    const std::optional<uint32_t> array = s.localPointer(at + 4);
    if (count == 0 || !array) return;
    for (uint32_t k = 0; k < count; ++k) {
        ObjectPhysics::Primitive p = read(s, *array + stride * k);
        p.segment = segment;
        out.primitives.push_back(p);
    }
}

void readMarkers(const Section& s, uint32_t hinfo, int32_t segment, ObjectPhysics& out) {
    const uint32_t count = readModelU32(s, hinfo + 16);
    const std::optional<uint32_t> array = s.localPointer(hinfo + 20);
    if (count == 0 || count > kMaxMarkers || !array) return;
    for (uint32_t k = 0; k < count; ++k) {
        const uint32_t at = *array + 32 * k;
        ObjectPhysics::Marker m;
        m.segment = segment;
        m.id = readModelU16(s, at + 4);
        m.extra = readModelU16(s, at + 6);
        m.position = readModelVec3(s, at + 8);
        m.angles = readModelVec3(s, at + 20);
        out.markers.push_back(m);
    }
}

void readHInfo(const Section& s, uint32_t hinfo, int32_t segment, ObjectPhysics& out) {
    readPrimitiveList(s, hinfo, 36, segment, out, sphereRecord);
    readPrimitiveList(s, hinfo + 8, 80, segment, out, boxRecord);
    readPrimitiveList(s, hinfo + 24, 64, segment, out, capsuleRecord);
    readMarkers(s, hinfo, segment, out);
}

void readSegments(const Section& s, ObjectPhysics& out) {
    const uint32_t count = readModelU32(s, 4);
    const std::optional<uint32_t> array = s.localPointer(12);
    if (count > kMaxSegments || (count != 0 && !array)) throw vrx::FormatError("physics: bad segment list");
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t at = *array + 64 * i;
        const int32_t parent = readModelI32(s, at + 56);
        if (parent >= int32_t(i)) throw vrx::FormatError("physics: segment parent out of order");
        const glm::mat4 base = parent < 0 ? glm::mat4(1.0f) : out.segments[size_t(parent)];
        out.segments.push_back(glm::translate(base, readModelVec3(s, at + 32)));
        if (const std::optional<uint32_t> hinfo = s.localPointer(at + 60)) readHInfo(s, *hinfo, int32_t(i), out);
    }
    if (count != 0) {
        out.boundsMin = readModelVec3(s, *array);
        out.boundsMax = readModelVec3(s, *array + 16);
    }
}

void readJointFrames(const Section& s, ObjectPhysics& out) {
    const uint32_t count = readModelU32(s, 56);
    const std::optional<uint32_t> array = s.localPointer(60);
    if (count == 0 || count > kMaxJointFrames || !array) return;
    for (uint32_t k = 0; k < count; ++k) {
        const uint32_t at = *array + 48 * k;
        out.jointFrames.push_back({readModelVec3(s, at), readModelVec3(s, at + 16), readModelU32(s, at + 32),
                                   readModelI32(s, at + 36)});
    }
}

bool pieceSkipped(uint32_t flags, uint8_t kind) {
    if (kind == 0) return true;
    if (flags != 0) return (flags & 0x80000000u) != 0;
    return kind > kMaxPieceKind;
}

void readPieces(const Section& s, ObjectPhysics& out) {
    if (s.data.size <= 91) return;
    const uint32_t count = readModelU32(s, 84);
    const std::optional<uint32_t> array = s.localPointer(88);
    if (!array || count == 0 || count > kMaxPieces) return;
    for (uint32_t k = 0; k < count; ++k) {
        const uint32_t at = *array + 92 * k;
        const uint32_t flags = readModelU32(s, at + 40);
        const uint16_t attribute = readModelU16(s, at + 46);
        const int16_t segment = readModelI16(s, at + 48);
        const uint8_t kind = readModelU8(s, at + 51);
        const std::optional<uint32_t> outline = s.localPointer(at + 88);
        if (!outline || pieceSkipped(flags, kind)) continue;
        const uint32_t points = readModelU32(s, *outline);
        if (points < kMinOutline || points > kMaxOutline) continue;
        ObjectPhysics::Piece piece{kind, attribute, {}};
        piece.outline.reserve(points);
        for (uint32_t p = 0; p < points; ++p) piece.outline.push_back(readModelVec3(s, *outline + 16 + 16 * p));
        out.pieces.push_back(std::move(piece));
        out.pieceSegments.push_back(segment);
    }
}

void readPoints(const Section& s, ObjectPhysics& out) {
    if (s.data.size <= 99) return;
    const uint32_t count = readModelU32(s, 92);
    const std::optional<uint32_t> array = s.localPointer(96);
    if (count == 0 || count > kMaxPoints || !array || !sectionHolds(s, uint64_t(*array) + 32 * uint64_t(count))) return;
    for (uint32_t k = 0; k < count; ++k) {
        const uint32_t at = *array + 32 * k;
        out.points.push_back({readModelU16(s, at), readModelU16(s, at + 2), readModelVec3(s, at + 4)});
    }
}

void readKind34(const vrx::Drm& drm, unsigned baseIndex, uint32_t block, ObjectPhysics& out) {
    const Section& base = drm.sections[baseIndex];
    if (!sectionHolds(base, uint64_t(block) + 48)) return;
    const std::optional<uint32_t> p = base.localPointer(block + 44);
    if (!p || !sectionHolds(base, uint64_t(*p) + 12)) return;
    out.range = glm::vec2(readModelFloat(base, *p + 4), readModelFloat(base, *p + 8));
    if (!sectionHolds(base, uint64_t(*p) + 104)) return;
    const uint32_t flags = readModelU32(base, *p + 52);
    out.dataFlag0 = (flags & 1) != 0;
    out.dataFlag3 = (flags & 8) != 0;
    out.rangeParams = {readModelFloat(base, *p + 28), readModelFloat(base, *p + 32)};
    out.dataByte = readModelU8(base, *p + 97);
    const auto relocations = drm.relocations(baseIndex);
    if (const auto it = relocations.find(*p + 100); it != relocations.end()) out.linkedData = it->second;
}

void readSpotSets(const Section& base, uint32_t block, ObjectPhysics& out) {
    const uint32_t header = block + (out.dataKind == 50 ? 168 : 104);
    const std::optional<uint32_t> sets = base.localPointer(header);
    if (!sets || !sectionHolds(base, uint64_t(header) + 8)) return;
    const uint32_t count = readModelU32(base, header + 4);
    if (count > kMaxSpotSets) return;
    for (uint32_t i = 0; i < count; ++i)
        if (std::optional<SpotSet> set = readSpotSet(base, *sets + 12 * i)) out.spotSets.push_back(std::move(*set));
}

void readKind6(const Section& base, uint32_t block, ObjectPhysics& out) {
    if (out.spotSets.empty() && sectionHolds(base, uint64_t(block) + 124)) {
        const uint32_t count = readModelU32(base, block + 120);
        if (count >= 1 && count <= kMaxSpotSets && base.localPointer(block + 116))
            if (std::optional<SpotSet> set = readSpotSet(base, block + 112); set && !set->spots.empty())
                out.spotSets.push_back(std::move(*set));
    }
    if (const std::optional<uint32_t> value = base.localPointer(block + 60); value && sectionHolds(base, uint64_t(*value) + 1))
        out.dataValue = readModelU8(base, *value);
}

void readDataBlock(const vrx::Drm& drm, unsigned baseIndex, ObjectPhysics& out) {
    const Section& base = drm.sections[baseIndex];
    const std::optional<uint32_t> block = base.localPointer(kDataBlockSlot);
    if (!block || !sectionHolds(base, uint64_t(*block) + 6) || readModelU16(base, *block + 4) != kDataBlockMagic) return;
    out.dataKind = readModelU16(base, *block + 2);
    if (out.dataKind == 34) readKind34(drm, baseIndex, *block, out);
    readSpotSets(base, *block, out);
    if (out.dataKind == 6) readKind6(base, *block, out);
}

/// The model DTP of model number `model`, or empty when the object does not
/// have that model. Throws "physics: model DTP <id> missing".
const Section* modelDtp(const vrx::Drm& drm, unsigned baseIndex, int model) {
    const uint16_t count = readModelU16(drm.sections[baseIndex], kModelCount);
    if (uint32_t(model) >= count) return nullptr;
    const auto relocations = drm.relocations(baseIndex);
    const auto list = relocations.find(kModelListSlot);
    if (list == relocations.end()) return nullptr;
    const Section& listSection = drm.sections.at(list->second.section);
    const uint32_t slot = list->second.offset + 4 * uint32_t(model);
    if (listSection.idRefType(slot) != vrx::section::kDtpData) return nullptr;
    const uint32_t id = readModelU32(listSection, slot);
    const std::optional<unsigned> dtp = formats::findSection(drm, vrx::section::kDtpData, id);
    if (!dtp) throw vrx::FormatError("physics: model DTP " + std::to_string(id) + " missing");
    return &drm.sections[*dtp];
}

} // namespace

ObjectPhysics loadObjectPhysics(const vrx::Drm& drm, int model) {
    ObjectPhysics out;
    const std::optional<unsigned> baseIndex = formats::objectBaseSection(drm);
    if (!baseIndex) return out;
    out.baseFlags = readModelU32(drm.sections[*baseIndex], 0);
    readDataBlock(drm, *baseIndex, out);
    if (const Section* dtp = modelDtp(drm, *baseIndex, model)) {
        readSegments(*dtp, out);
        readJointFrames(*dtp, out);
        readPieces(*dtp, out);
        readPoints(*dtp, out);
    }
    return out;
}

std::optional<SpotSet> readObjectSpots(const vrx::Drm& drm, uint32_t offset) {
    const std::optional<unsigned> baseIndex = formats::objectBaseSection(drm);
    if (!baseIndex) return std::nullopt;
    return readSpotSet(drm.sections[*baseIndex], offset);
}

} // namespace qz::physics
