#include "game/ai/EnemyData.h"

#include "vrx/ByteView.h"
#include "vrx/FormatError.h"

#include <bit>
#include <cstring>

namespace qz::game::ai {
namespace {

template <class T>
T readAt(const vrx::Drm::Section& section, uint64_t offset) {
    requireEnemyBytes(section, offset, sizeof(T));
    T value;
    std::memcpy(&value, section.data.data + offset, sizeof(T));
    return value;
}

/// Byte `offset` of a record's section: the record's offset plus `offset`.
uint64_t fieldAt(vrx::Pointer at, uint32_t offset) { return uint64_t(at.offset) + offset; }

} // namespace

void requireEnemyBytes(const vrx::Drm::Section& section, uint64_t offset, uint64_t width) {
    if (!vrx::fits(section.data.size, offset, width)) throw vrx::FormatError(kEnemyReadError);
}

uint32_t readEnemyU32(const vrx::Drm::Section& s, uint64_t offset) { return readAt<uint32_t>(s, offset); }
int32_t readEnemyI32(const vrx::Drm::Section& s, uint64_t offset) { return readAt<int32_t>(s, offset); }
uint8_t readEnemyU8(const vrx::Drm::Section& s, uint64_t offset) { return readAt<uint8_t>(s, offset); }
int16_t readEnemyI16(const vrx::Drm::Section& s, uint64_t offset) { return readAt<int16_t>(s, offset); }
float readEnemyFloat(const vrx::Drm::Section& s, uint64_t offset) { return readAt<float>(s, offset); }
uint16_t readEnemyU16(const vrx::Drm::Section& s, uint64_t offset) { return readAt<uint16_t>(s, offset); }

std::optional<vrx::Pointer> PointerSlots::find(unsigned section, uint64_t slot) const {
    if (section >= maps_.size() || slot > UINT32_MAX) return std::nullopt;
    std::optional<std::unordered_map<uint32_t, vrx::Pointer>>& map = maps_[section];
    if (!map) map = drm_.relocations(section);
    const auto it = map->find(uint32_t(slot));
    if (it == map->end()) return std::nullopt;
    return it->second;
}

std::optional<vrx::Pointer> readPointerSlot(const PointerSlots& drm, unsigned section, uint64_t slotOffset) {
    return drm.find(section, slotOffset);
}

std::optional<vrx::Pointer> readPointerSlot(const PointerSlots& drm, vrx::Pointer at, uint32_t offset) {
    return drm.find(at.section, fieldAt(at, offset));
}

std::optional<vrx::Pointer> TuningChain::find(uint32_t slot) const {
    std::optional<vrx::Pointer> block = first_;
    for (int n = 0; block && n < kMaxBlocks; ++n) {
        if (const std::optional<vrx::Pointer> value = readPointerSlot(drm_, *block, slot)) return value;
        block = readPointerSlot(drm_, *block, kParentSlot);
    }
    return std::nullopt;
}

std::string resolveClipRef(const ClipContext& context, unsigned section, uint64_t offset) {
    const vrx::Drm::Section& s = context.drm.section(section);
    const int16_t kind = readEnemyI16(s, offset);
    const uint16_t index = readEnemyU16(s, offset + 2);
    if (kind != 1 || index >= 0x8000 || index >= context.clipTableCount || !context.clipTable) return {};
    const std::optional<vrx::Pointer> entry =
        context.drm.find(context.clipTable->section, uint64_t(context.clipTable->offset) + 36ull * index + 4);
    if (!entry) return {};
    const int16_t animation = readEnemyI16(context.drm.section(entry->section), entry->offset);
    if (animation < 0 || size_t(animation) >= context.animations.size()) return {};
    return context.animations[size_t(animation)].name;
}

std::string resolveClipRef(const ClipContext& context, vrx::Pointer at, uint32_t offset) {
    return resolveClipRef(context, at.section, fieldAt(at, offset));
}

VisionRecord readVision(const vrx::Drm::Section& s, uint64_t offset) {
    const uint64_t at = offset;
    requireEnemyBytes(s, at, 69); // the byte at +68 is the last one read
    const auto i16 = [&](uint32_t field) { return readEnemyI16(s, at + field); };
    const auto cone = [&](int16_t range, int16_t yaw, int16_t pitch) {
        return ViewCone{float(range), enemyDegrees(float(yaw)), enemyDegrees(float(pitch))};
    };
    const auto orNear = [&](uint32_t field, uint32_t nearField) {
        const int16_t v = i16(field);
        return v < 0 ? i16(nearField) : v;
    };
    VisionRecord v;
    v.cones[1] = cone(i16(4), i16(6), i16(8));
    v.cones[2] = cone(i16(10), i16(12), i16(14));
    v.cones[0] = cone(orNear(16, 4), orNear(18, 6), orNear(20, 8));
    v.senseRadius = readEnemyFloat(s, at + 32);
    v.lineOfSight = readEnemyU8(s, at + 68) == 0;
    return v;
}

namespace {

constexpr uint32_t kAnimationCount = 84;
constexpr uint32_t kAnimationList = 88;
constexpr uint32_t kMaxEventAnimations = 4096;

/// The time of the first type-2 record of `kind` in one event section, or -1.
float sectionEventTime(const vrx::Drm::Section& s, int kind) {
    const uint64_t size = s.data.size;
    for (uint64_t pos = 4; pos + 8 <= size;) {
        const uint16_t h = readEnemyU16(s, pos);
        if (h == 0xFFFF) break;
        if ((h & 3) == 2 && pos + 8 < size && readEnemyU8(s, pos + 8) == kind)
            return float(readEnemyU16(s, pos + 2)) / 30.0f;
        pos += 4ull * ((h >> 12) + 2);
    }
    return -1.0f;
}

} // namespace

float animEventTime(const ClipContext& context, const std::string& clipName, int kind) {
    const vrx::Drm& drm = context.drm.drm();
    const vrx::Drm::Section& base = context.drm.section(context.baseSection);
    const uint32_t count = readEnemyU32(base, kAnimationCount);
    const std::optional<vrx::Pointer> list = context.drm.find(context.baseSection, kAnimationList);
    if (count < 1 || count > kMaxEventAnimations || !list) return -1.0f;
    const vrx::Drm::Section& entries = context.drm.section(list->section);
    for (size_t i = 0; i < count && i < context.animations.size(); ++i) {
        if (context.animations[i].name != clipName) continue;
        const uint32_t id = readEnemyU32(entries, uint64_t(list->offset) + 12ull * i + 4);
        for (const vrx::Drm::Section& s : drm.sections) {
            if (s.type != vrx::section::kDtpData || s.id != id || s.data.size < 12) continue;
            if (const float t = sectionEventTime(s, kind); t >= 0.0f) return t;
        }
    }
    return -1.0f;
}

} // namespace qz::game::ai
