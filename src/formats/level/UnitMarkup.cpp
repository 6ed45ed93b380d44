// A level unit's markup items and the camera records they refer to.
#include "formats/level/UnitMarkup.h"

#include "formats/ZeroFilled.h"

#include <map>
#include <optional>
#include <utility>

namespace qz::formats {
namespace {

// Unit data.
constexpr uint64_t kListSlot = 48;
constexpr uint64_t kSlotBytes = 4;
constexpr uint64_t kCameraCountAt = 520;
constexpr uint64_t kCameraArraySlot = 524;

// Markup item.
constexpr uint64_t kItemBytes = 164;
constexpr uint64_t kRowsAt[3] = {0, 16, 32};
constexpr uint64_t kTranslationAt = 48;
constexpr uint64_t kIdAt = 72;
constexpr uint64_t kExtraAt = 74;
constexpr uint64_t kKindAt = 77;
constexpr uint64_t kReferenceCountAt = 100;
constexpr uint64_t kReferencesSlot = 104;
constexpr uint64_t kReferenceBytes = 24;
constexpr uint64_t kReferenceTargetSlot = 4;
constexpr uint32_t kCameraReference = 18;
constexpr uint64_t kPointCountAt = 156;
constexpr uint64_t kPointsSlot = 160;
constexpr uint64_t kPointBytes = 32;

// Camera record.
constexpr uint64_t kCameraBytes = 112;
constexpr uint64_t kPathCountAt = 68;
constexpr uint64_t kPathSlot = 72;
constexpr uint64_t kPathBytes = 32;
constexpr uint64_t kSecondPointAt = 16;
constexpr uint64_t kModeAt = 76;
constexpr uint64_t kMarkupSlotCountAt = 80;
constexpr uint64_t kMarkupSlotsSlot = 84;
constexpr uint64_t kParamsAt = 88;
constexpr uint64_t kPairCountAt = 100;
constexpr uint64_t kPairsSlot = 104;
constexpr uint64_t kPairBytes = 68;
constexpr uint64_t kFirstFlagAt = 108;
constexpr uint64_t kSecondFlagAt = 109;

/// Item ids by item position (section, then offset).
using ItemIds = std::map<std::pair<uint32_t, uint32_t>, uint16_t>;

std::pair<uint32_t, uint32_t> key(vrx::Pointer p) { return {p.section, p.offset}; }

/// The unit's camera record array.
struct CameraArray {
    vrx::Pointer at;
    uint32_t count = 0;

    bool holds(vrx::Pointer record) const {
        if (record.section != at.section || record.offset < at.offset) return false;
        const uint64_t delta = record.offset - at.offset;
        return delta % kCameraBytes == 0 && delta / kCameraBytes < count;
    }
};

/// Everything the items of one list share while they are read.
struct MarkupContext {
    UnitCollisionReader& reader;
    const ItemIds& ids;
    std::optional<CameraArray> cameras;
    std::vector<std::string>& warnings;
};

/// The entries of a camera record list at `list` that begin inside their
/// section, with a warning naming `what` when the count runs past it (the
/// entries after those would read as zeros only). Their bytes are taken
/// from the read budget.
uint32_t cameraEntries(MarkupContext& c, vrx::Pointer list, uint32_t count, uint64_t stride, const char* what) {
    const uint32_t inside = uint32_t(ZeroFilled(c.reader.drm(), list).entriesInside(count, stride));
    if (inside < count) c.warnings.push_back(std::string("camera record: ") + what + " past section end");
    c.reader.spend(inside, stride);
    return inside;
}

void readPath(MarkupContext& c, const ZeroFilled& record, vrx::Pointer at, MarkupCamera& camera) {
    const uint32_t count = record.u32(kPathCountAt);
    if (count == 0) return;
    const std::optional<vrx::Pointer> list = c.reader.pointerAt(at, kPathSlot);
    if (!list) return;
    const uint32_t n = cameraEntries(c, *list, count, kPathBytes, "path entries");
    const ZeroFilled entries(c.reader.drm(), *list);
    camera.firstPoints.reserve(n);
    camera.secondPoints.reserve(n);
    for (uint32_t e = 0; e < n; ++e) {
        camera.firstPoints.push_back(entries.vec3(kPathBytes * e));
        camera.secondPoints.push_back(entries.vec3(kPathBytes * e + kSecondPointAt));
    }
}

void readMarkupSlots(MarkupContext& c, const ZeroFilled& record, vrx::Pointer at, MarkupCamera& camera) {
    const uint32_t count = record.u32(kMarkupSlotCountAt);
    if (count == 0) return;
    const std::optional<vrx::Pointer> list = c.reader.pointerAt(at, kMarkupSlotsSlot);
    if (!list) return;
    const uint32_t n = cameraEntries(c, *list, count, kSlotBytes, "markup slots");
    camera.markupIds.reserve(n);
    for (uint32_t s = 0; s < n; ++s) {
        const std::optional<vrx::Pointer> item = c.reader.pointerAt(*list, kSlotBytes * s);
        const auto id = item ? c.ids.find(key(*item)) : c.ids.end();
        if (id != c.ids.end()) {
            camera.markupIds.push_back(int16_t(id->second));
            continue;
        }
        camera.markupIds.push_back(-1);
        c.warnings.push_back("camera record: markup " + std::to_string(s) + " not a markup item");
    }
}

void readPairs(MarkupContext& c, const ZeroFilled& record, vrx::Pointer at, MarkupCamera& camera) {
    const uint32_t count = record.u32(kPairCountAt);
    if (count == 0) return;
    const std::optional<vrx::Pointer> list = c.reader.pointerAt(at, kPairsSlot);
    if (!list) return;
    const uint32_t n = cameraEntries(c, *list, count, kPairBytes, "pairs");
    const ZeroFilled entries(c.reader.drm(), *list);
    camera.pairs.reserve(n);
    for (uint32_t e = 0; e < n; ++e) camera.pairs.emplace_back(entries.u32(kPairBytes * e), entries.f32(kPairBytes * e + 4));
}

/// The camera record at `at`; its fields are zero-filled reads.
MarkupCamera readCamera(MarkupContext& c, vrx::Pointer at) {
    const ZeroFilled record(c.reader.drm(), at);
    MarkupCamera camera;
    camera.mode = record.u32(kModeAt);
    readPath(c, record, at, camera);
    readMarkupSlots(c, record, at, camera);
    for (unsigned k = 0; k < 3; ++k) camera.params[k] = record.f32(kParamsAt + 4 * k);
    readPairs(c, record, at, camera);
    camera.firstFlag = record.u8(kFirstFlagAt) != 0;
    camera.secondFlag = record.u8(kSecondFlagAt) != 0;
    return camera;
}

/// The item's polyline: each point p becomes ((r0 p.x + r1 p.y) + r2 p.z) + t.
void readPoints(MarkupContext& c, const ZeroFilled& item, vrx::Pointer at, MarkupItem& out) {
    const uint32_t count = item.u32(kPointCountAt);
    if (count == 0) return;
    const vrx::Pointer list = c.reader.requirePointer(at, kPointsSlot, "markup points");
    c.reader.drm().requireBytes(list, kPointBytes * count, "markup points");
    c.reader.spend(count, kPointBytes);
    const glm::vec3 r0 = item.vec3(kRowsAt[0]);
    const glm::vec3 r1 = item.vec3(kRowsAt[1]);
    const glm::vec3 r2 = item.vec3(kRowsAt[2]);
    const glm::vec3 t = item.vec3(kTranslationAt);
    const ZeroFilled points(c.reader.drm(), list);
    out.points.reserve(count);
    for (uint32_t p = 0; p < count; ++p) {
        const glm::vec3 q = points.vec3(kPointBytes * p);
        out.points.push_back(((r0 * q.x + r1 * q.y) + r2 * q.z) + t);
    }
}

/// Each type-18 reference that names a record of the camera array reads
/// that record; the last one read stays.
void readItemCamera(MarkupContext& c, const ZeroFilled& item, vrx::Pointer at, MarkupItem& out) {
    const uint32_t count = item.u32(kReferenceCountAt);
    if (count == 0 || !c.cameras) return;
    const std::optional<vrx::Pointer> references = c.reader.pointerAt(at, kReferencesSlot);
    if (!references) return;
    // References past the section's end have type 0 and are skipped anyway.
    const ZeroFilled list(c.reader.drm(), *references);
    const uint32_t n = uint32_t(list.entriesInside(count, kReferenceBytes));
    c.reader.spend(n, kReferenceBytes);
    for (uint32_t j = 0; j < n; ++j) {
        if (list.u32(kReferenceBytes * j) != kCameraReference) continue;
        const std::optional<vrx::Pointer> record =
            c.reader.pointerAt(*references, kReferenceBytes * j + kReferenceTargetSlot);
        if (record && c.cameras->holds(*record)) out.camera = readCamera(c, *record);
    }
}

MarkupItem readItem(MarkupContext& c, vrx::Pointer at) {
    c.reader.drm().requireBytes(at, kItemBytes, "markup item");
    c.reader.spend(1, kItemBytes);
    const ZeroFilled item(c.reader.drm(), at);
    MarkupItem out;
    out.kind = item.u8(kKindAt);
    out.id = item.u16(kIdAt);
    out.extra = item.u16(kExtraAt);
    readPoints(c, item, at, out);
    readItemCamera(c, item, at, out);
    return out;
}

std::optional<CameraArray> cameraArray(UnitCollisionReader& reader, vrx::Pointer unitData) {
    const uint32_t count = peekU32(reader.drm(), unitData, kCameraCountAt);
    if (count == 0) return std::nullopt;
    const std::optional<vrx::Pointer> at = reader.pointerAt(unitData, kCameraArraySlot);
    if (!at) return std::nullopt;
    return CameraArray{*at, count};
}

} // namespace

void readUnitMarkup(UnitCollisionReader& reader, vrx::Pointer unitData, uint32_t count, std::vector<MarkupItem>& items,
                    std::vector<std::string>& warnings) {
    const vrx::Pointer list = reader.requirePointer(unitData, kListSlot, "markup list");
    reader.drm().requireBytes(list, kSlotBytes * count, "markup list");
    std::vector<std::optional<vrx::Pointer>> slots(count);
    ItemIds ids;
    for (uint32_t k = 0; k < count; ++k) {
        slots[k] = reader.pointerAt(list, kSlotBytes * k);
        if (slots[k]) ids.emplace(key(*slots[k]), ZeroFilled(reader.drm(), *slots[k]).u16(kIdAt));
    }
    MarkupContext context{reader, ids, cameraArray(reader, unitData), warnings};
    for (uint32_t k = 0; k < count; ++k) {
        if (!slots[k]) {
            warnings.push_back("markup " + std::to_string(k) + ": null");
            continue;
        }
        items.push_back(readItem(context, *slots[k]));
    }
}

} // namespace qz::formats
