#include "game/combat/WeaponData.h"

#include <algorithm>

namespace qz::game {

std::optional<int32_t> WeaponData::clipEventFrame(std::string_view clip, std::initializer_list<int32_t> ids) const {
    const auto found = clipEvents.find(clip);
    if (found == clipEvents.end()) return std::nullopt;
    for (const WeaponClipEvent& event : found->second)
        if (std::find(ids.begin(), ids.end(), event.id) != ids.end()) return event.frame;
    return std::nullopt;
}

namespace {

/// The per-weapon values of the built-in table; every other field keeps the
/// WeaponData default.
struct BuiltIn {
    const char* objectName;
    const char* projectileName;
    int32_t ammoSlot;
    std::array<int32_t, 3> reserve; ///< both the cap and the chapter-start reserve
    int32_t pellets;
    int32_t clipSize;
    bool unlimitedAmmo;
    bool dual;
    float falloffStart, range;
    float spreadMin, spreadMax, spreadPerShot, spreadRecovery;
    int32_t kind;
    std::array<float, 3> damage, damageSubmerged;
    int32_t damageType, damageSource;
    float projectileSpeed;
    std::array<float, 2> projectileGravity;
    float fireInterval;
    std::array<int32_t, 4> markers;
    int32_t muzzleMarker;
};

constexpr BuiltIn kBuiltIn[7] = {
    {"wp_handgun", "pr_handgunbullet", -1, {0, 0, 0}, 1, 12, true, true, 4000, 6500, 1, 1, 0, 0, 1,
     {40, 30, 20}, {40, 40, 20}, 0, 1, 0, {0, 0}, 1.0f / 3.0f, {7, 5, 6, 4}, -10},
    {"wp_uzi", "pr_uzibullet", 0, {400, 240, 160}, 1, 40, false, true, 2000, 4500, 1, 5, 1.0f, 0.1f, 1,
     {25, 25, 10}, {25, 25, 10}, 0, 1, 0, {0, 0}, 0.1f, {7, 5, 36, 37}, -1},
    {"wp_shotgun", "pr_shotgunbullet", 1, {90, 72, 42}, 7, 6, false, false, 2000, 3000, 15, 15, 0, 0, 1,
     {50, 50, 40}, {50, 50, 40}, 2, 1, 0, {0, 0}, 19.0f / 15.0f, {5, 7, 15, 6}, 0},
    {"wp_speargun", "pr_spear", 4, {40, 25, 15}, 1, 1, false, false, 2500, 5000, 1, 1, 0, 0, 2,
     {250, 250, 250}, {550, 550, 550}, 4, 0, 30000, {1800, 5400}, 13.0f / 30.0f, {5, 7, 15, 6}, -10},
    {"wp_vuzovozivu", "pr_thorbolt", -1, {0, 0, 0}, 1, -1, true, false, 1000, 8000, 1, 1, 0, 0, 1,
     {1000, 1000, 1000}, {1000, 400, 100}, 13, 3, 0, {0, 0}, 29.0f / 30.0f, {5, 7, 31, 6}, 0},
    {"wp_assault_rifle", "pr_akriflebullet", 2, {300, 210, 120}, 1, 30, false, false, 5000, 8000, 1, 5, 1.2f,
     0.125f, 1, {27, 27, 21}, {23, 23, 18}, 0, 1, 0, {0, 0}, 0.1f, {5, 7, 15, 6}, -1},
    {"wp_tranq", "pr_tranquilizerdart", 3, {25, 15, 10}, 1, 1, false, false, 4000, 6000, 5, 5, 0, 0, 2,
     {500, 500, 500}, {500, 500, 500}, 4, 0, 45000, {900, 2700}, 0.1f, {5, 7, 15, 6}, -15},
};

WeaponData fromBuiltIn(const BuiltIn& b) {
    WeaponData w;
    w.objectName = b.objectName;
    w.projectileName = b.projectileName;
    w.ammoSlot = b.ammoSlot;
    w.maxReserve = b.reserve;
    w.startReserve = b.reserve;
    w.pellets = b.pellets;
    w.clipSize = b.clipSize;
    w.unlimitedAmmo = b.unlimitedAmmo;
    w.dual = b.dual;
    w.falloffStart = b.falloffStart;
    w.range = b.range;
    w.spreadMin = b.spreadMin;
    w.spreadMax = b.spreadMax;
    w.spreadPerShot = b.spreadPerShot;
    w.spreadRecovery = b.spreadRecovery;
    w.kind = b.kind;
    w.damage = b.damage;
    w.damageSubmerged = b.damageSubmerged;
    w.damageType = b.damageType;
    w.damageSource = b.damageSource;
    w.projectileSpeed = b.projectileSpeed;
    w.projectileGravity = b.projectileGravity;
    w.fireInterval = b.fireInterval;
    w.markers = b.markers;
    w.muzzleMarker = b.muzzleMarker;
    return w;
}

} // namespace

const std::array<WeaponData, 7>& builtInWeaponData() {
    static const std::array<WeaponData, 7> table = [] {
        std::array<WeaponData, 7> t;
        for (size_t i = 0; i < t.size(); ++i) t[i] = fromBuiltIn(kBuiltIn[i]);
        return t;
    }();
    return table;
}

} // namespace qz::game
