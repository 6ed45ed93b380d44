#include "game/anim/MeleeTuning.h"

#include <algorithm>

namespace qz::game {

namespace {

constexpr uint32_t kKickHeightsOffset = 692;
constexpr uint32_t kAttackCountOffset = 75016;
constexpr uint32_t kAttackTableSlot = 75020;
constexpr std::array<uint32_t, 4> kAttackEntries{1426, 1432, 737, 1311};
constexpr uint16_t kDamageItemType = 1005;
constexpr uint32_t kItemListSlot = 1140;
constexpr uint32_t kMaxListItems = 8;
constexpr uint16_t kReachItemType = 1;
constexpr uint16_t kConeItemType = 5;
constexpr int kHitStartEvent = 14;
constexpr int kHitEndEvent = 13;
constexpr int kHitFrameEvent = 109;

/// The attack of table entry `entry`, when every piece of it is there.
std::optional<MeleeAttack> attackAt(const SectionFields& sec, uint32_t table, uint32_t entry) {
    const std::optional<uint32_t> record = sec.samePointer(uint64_t(table) + 4 * uint64_t(entry));
    if (!record) return std::nullopt;
    const std::optional<uint32_t> items = sec.samePointer(uint64_t(*record) + 20);
    const std::optional<uint16_t> n = sec.u16(uint64_t(*record) + 10);
    if (!items || !n || *n == 0) return std::nullopt;
    for (uint32_t i = 0; i < *n; ++i) {
        const uint64_t item = uint64_t(*items) + 8 * uint64_t(i);
        if (sec.u16(item) != kDamageItemType) continue;
        const std::optional<uint32_t> target = sec.samePointer(item + 4);
        if (!target) continue;
        return MeleeAttack{sec.f32(uint64_t(*target) + 4).value_or(0.0f), sec.i32(uint64_t(*target) + 12).value_or(0)};
    }
    return std::nullopt;
}

void readAttacks(const SectionFields& r, const SectionFields& sec, MeleeTuning& t) {
    const uint16_t count = r.u16(kAttackCountOffset).value_or(0);
    const std::optional<uint32_t> table = r.samePointer(kAttackTableSlot);
    if (!table) return;
    for (size_t k = 0; k < kAttackEntries.size(); ++k)
        if (kAttackEntries[k] < count)
            if (const std::optional<MeleeAttack> attack = attackAt(sec, *table, kAttackEntries[k])) t.attacks[k] = *attack;
}

void readReachAndCone(const SectionFields& r, const SectionFields& sec, MeleeTuning& t) {
    const std::optional<uint32_t> l1 = r.samePointer(kItemListSlot);
    if (!l1) return;
    const std::optional<uint32_t> l2 = sec.samePointer(uint64_t(*l1) + 8);
    if (!l2) return;
    const std::optional<uint32_t> count = sec.u32(uint64_t(*l2) + 4);
    if (!count) return;
    for (uint32_t i = 0; i < std::min(*count, kMaxListItems); ++i) {
        const std::optional<uint32_t> item = sec.samePointer(uint64_t(*l2) + 12 + 4 * uint64_t(i));
        if (!item) continue;
        const std::optional<uint16_t> type = sec.u16(*item);
        if (type == kReachItemType) t.reach = sec.f32(uint64_t(*item) + 4).value_or(0.0f);
        else if (type == kConeItemType) t.coneAngle = sec.f32(uint64_t(*item) + 4).value_or(0.0f);
    }
}

void readKickWindows(const ObjectRef& player, MeleeTuning& t) {
    const ObjectClipEventMap events = readClipEvents(player);
    for (auto& [clip, window] : t.kickWindows) {
        const auto found = events.find(clip);
        if (found == events.end()) continue;
        for (const ObjectClipEvent& e : found->second.events) {
            if (e.id == kHitStartEvent || e.id == kHitFrameEvent) window.hitStart = e.frame;
            if (e.id == kHitEndEvent || e.id == kHitFrameEvent) window.hitEnd = e.frame;
        }
    }
}

} // namespace

MeleeTuning::MeleeTuning()
    : attacks{{{60.0f, 2}, {3.0f, 2}, {100.0f, 16}, {100.0f, 2}}},
      kickHeights{63.211128f, 316.05563f, 537.29456f},
      kickWindows{{"melee_kick_low", {4, 10}},  {"melee_kick_mid", {4, 10}},  {"melee_kick_high", {3, 13}},
                  {"melee_kick_highest", {5, 10}}, {"melee_kick_move", {6, 11}}, {"melee_thrall_fatality", {23, 23}}} {}

MeleeTuning meleeTuningFrom(const ObjectRef& player) {
    MeleeTuning t;
    const SectionFields r = player.recordFields();
    const SectionFields sec = r.at(0);
    for (size_t i = 0; i < t.kickHeights.size(); ++i) t.kickHeights[i] = r.f32(kKickHeightsOffset + 4 * i).value_or(0.0f);
    readAttacks(r, sec, t);
    readReachAndCone(r, sec, t);
    readKickWindows(player, t);
    return t;
}

} // namespace qz::game
