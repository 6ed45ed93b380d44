// The breakable record of an object file, read with bounded readers.

#include "game/world/objects/breakables/BreakableData.h"

#include "formats/ObjectBase.h"

#include <algorithm>

namespace qz::game {
namespace {

constexpr uint32_t kDataSlot = 200;
constexpr uint32_t kRecordSize = 96;
constexpr uint16_t kBreakableKind = 30;
constexpr uint16_t kMagic = 0xB00B;
constexpr uint32_t kMaxPieces = 28;
constexpr uint32_t kMaxConditions = 64;
constexpr uint32_t kMaxDamageTypes = 32;
constexpr uint32_t kPieceSize = 32;
constexpr uint32_t kConditionSize = 28;

BreakableStage readStage(const vrx::Drm::Section& s, uint32_t t) {
    BreakableStage r;
    r.code = int16_t(readBreakable<uint16_t>(s, t));
    r.kind = readBreakable<uint16_t>(s, t + 2);
    r.flags = readBreakable<uint32_t>(s, t + 8);
    r.delay = float(readBreakable<int32_t>(s, t + 28));
    for (uint32_t k = 0; k < 3; ++k) r.vector[k] = readBreakable<float>(s, t + 32 + 4 * k);
    r.resetTime = float(readBreakable<int32_t>(s, t + 56));
    return r;
}

} // namespace

void throwBreakableReadPast() { throw vrx::FormatError("breakable: read past the object data"); }

std::optional<BreakableData> loadBreakableData(const vrx::Drm& objectDrm) {
    const std::optional<unsigned> base = formats::objectBaseSection(objectDrm);
    if (!base) return std::nullopt;
    const vrx::Drm::Section& s = objectDrm.sections[*base];
    const std::optional<uint32_t> record = s.localPointer(kDataSlot);
    if (!record) return std::nullopt;
    const uint32_t r = *record;
    if (s.data.size < uint64_t(r) + kRecordSize) return std::nullopt;
    if (readBreakable<uint16_t>(s, r + 2) != kBreakableKind || readBreakable<uint16_t>(s, r + 4) != kMagic)
        return std::nullopt;

    BreakableData out;
    out.hitCount = int16_t(readBreakable<uint16_t>(s, r + 16));

    const uint32_t n = readBreakable<uint32_t>(s, r + 28);
    const std::optional<uint32_t> p = s.localPointer(r + 24);
    if (n > kMaxPieces || (n > 0 && !p)) throw vrx::FormatError("breakable: bad piece list");
    for (uint32_t i = 0; i < n; ++i) {
        const int32_t model = readBreakable<uint8_t>(s, *p + kPieceSize * i + 10);
        out.pieces.push_back({model, physics::loadObjectPhysics(objectDrm, model)});
    }

    const uint32_t c = readBreakable<uint32_t>(s, r + 40);
    const std::optional<uint32_t> q = s.localPointer(r + 52);
    if (c > kMaxConditions || (c > 0 && !q)) throw vrx::FormatError("breakable: bad condition list");
    std::vector<uint32_t> stageOffsets;
    for (uint32_t j = 0; j < c; ++j) {
        const uint32_t e = *q + kConditionSize * j;
        BreakableCondition condition;
        condition.triggers = readBreakable<uint32_t>(s, e);
        condition.a = readBreakable<float>(s, e + 4);
        condition.b = readBreakable<float>(s, e + 8);
        condition.extraTriggers = readBreakable<uint32_t>(s, e + 20);
        const uint32_t k = readBreakable<uint32_t>(s, e + 12);
        if (const std::optional<uint32_t> d = s.localPointer(e + 16); d && k >= 1 && k <= kMaxDamageTypes)
            for (uint32_t m = 0; m < k; ++m) condition.damageTypes.push_back(readBreakable<int32_t>(s, *d + 4 * m));
        if (const std::optional<uint32_t> t = s.localPointer(e + 24)) {
            const auto met = std::find(stageOffsets.begin(), stageOffsets.end(), *t);
            if (met != stageOffsets.end()) {
                condition.stage = int32_t(met - stageOffsets.begin());
            } else {
                out.stages.push_back(readStage(s, *t));
                stageOffsets.push_back(*t);
                condition.stage = int32_t(out.stages.size() - 1);
            }
        }
        out.conditions.push_back(std::move(condition));
    }
    return out;
}

} // namespace qz::game
