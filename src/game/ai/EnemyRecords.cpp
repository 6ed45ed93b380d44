#include "game/ai/EnemyRecords.h"

#include "formats/ObjectList.h"

#include <algorithm>

namespace qz::game::ai {
namespace {

constexpr uint32_t kMoveRecordBytes = 452;
constexpr uint32_t kMaxVariants = 16;
constexpr uint32_t kMaxChunkPieces = 64;
constexpr uint32_t kRecordSlot = 200;

} // namespace

void readMoveRecord(const ClipContext& context, ClipLoader& clips, vrx::Pointer record, std::string& clip,
                    float& radius) {
    const vrx::Drm::Section& s = context.drm.section(record.section);
    if (s.data.size < uint64_t(record.offset) + kMoveRecordBytes) return;
    const std::string name = resolveClipRef(context, record, 24);
    clip = clips.loaded(name);
    const uint64_t at = record.offset;
    radius = float(std::max(readEnemyI16(s, at + 448), readEnemyI16(s, at + 450)));
}

std::vector<ClipVariant> readVariantList(const ClipContext& context, ClipLoader& clips, vrx::Pointer list) {
    const vrx::Drm::Section& s = context.drm.section(list.section);
    const uint64_t at = list.offset;
    const uint32_t count = std::min(readEnemyU32(s, at + 12), kMaxVariants);
    std::vector<ClipVariant> variants;
    for (uint32_t k = 0; k < count; ++k) {
        const uint64_t entry = at + 16 + 12ull * k;
        const std::string clip = resolveClipRef(context, list.section, entry);
        const uint32_t weight = readEnemyU32(s, entry + 4);
        const int16_t shortest = readEnemyI16(s, entry + 8);
        const int16_t longest = readEnemyI16(s, entry + 10);
        if (weight == 0 || !clips.ensureClip(clip)) continue;
        variants.push_back({clip, weight, framesToSeconds(float(shortest)), framesToSeconds(float(longest))});
    }
    return variants;
}

std::optional<vrx::Drm> readObjectFile(const vrx::BigfileSet& bigfiles, const std::string& name) {
    std::optional<std::vector<uint8_t>> bytes = bigfiles.read("pc-w\\" + name + ".drm");
    if (!bytes) return std::nullopt;
    return vrx::parseDrm(std::move(*bytes));
}

std::optional<ChunkSet> loadChunkSet(const vrx::BigfileSet& bigfiles, const formats::ObjectNames& objectNames,
                                     uint16_t objectId) {
    const auto name = objectNames.find(objectId);
    if (name == objectNames.end()) return std::nullopt;
    const std::optional<vrx::Drm> drm = readObjectFile(bigfiles, name->second);
    if (!drm) return std::nullopt;
    const std::optional<unsigned> base = formats::objectBaseSection(*drm);
    if (!base) return std::nullopt;
    const PointerSlots slots(*drm);
    const std::optional<vrx::Pointer> record = slots.find(*base, kRecordSlot);
    if (!record) return std::nullopt;
    const vrx::Drm::Section& r = slots.section(record->section);
    const uint64_t at = record->offset;
    const uint32_t count = readEnemyU32(r, at + 24);
    const std::optional<vrx::Pointer> pieces = readPointerSlot(slots, *record, 28);
    if (count == 0 || !pieces) return std::nullopt;

    ChunkSet set;
    set.objectName = name->second;
    set.valueA = readEnemyI32(r, at + 16);
    set.valueB = readEnemyI32(r, at + 20);
    const vrx::Drm::Section& p = slots.section(pieces->section);
    for (uint32_t k = 0; k < std::min(count, kMaxChunkPieces); ++k) {
        const uint64_t e = uint64_t(pieces->offset) + 20ull * k;
        ChunkPiece piece;
        piece.model = readEnemyU8(p, e);
        piece.a = readEnemyI16(p, e + 2);
        piece.b = readEnemyI16(p, e + 4);
        piece.c = readEnemyFloat(p, e + 8);
        piece.d = readEnemyU32(p, e + 16);
        while (set.models.size() <= piece.model) set.models.push_back(physics::loadObjectPhysics(*drm, int(set.models.size())));
        set.pieces.push_back(piece);
    }
    return set;
}

} // namespace qz::game::ai
