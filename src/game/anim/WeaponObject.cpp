#include "game/anim/WeaponObject.h"

#include "formats/SectionRefs.h"
#include "game/combat/ClipDuration.h"
#include "game/combat/WeaponList.h"
#include "physics/model/ObjectPhysics.h"

#include <bit>
#include <limits>

namespace qz::game {

namespace {

constexpr uint8_t kNoAmmoSlot = 255;
constexpr std::array<uint32_t, 3> kMaxReserveTables{2152, 2172, 2162};
constexpr std::array<uint32_t, 3> kStartReserveTables{2120, 2140, 2130};
constexpr float kFramesPerSecond = 30.0f;

/// The weapon record's own fields, all of which must be present.
struct WeaponFields {
    uint8_t ammoSlot;
    int8_t pellets;
    uint16_t projectileId;
    int8_t clipSize;
    uint32_t markerWord;
    float range, spreadMin, falloffStart, spreadMax, spreadPerShot, spreadRecovery;
    uint8_t flags;
    int16_t muzzleMarker;
};

std::optional<WeaponFields> weaponFields(const SectionFields& r) {
    const auto slot = r.u8(228);
    const auto pellets = r.i8(229);
    const auto projectile = r.u16(230);
    const auto clip = r.i8(235);
    const auto markers = r.u32(184);
    const auto w248 = r.i32(248), w252 = r.i32(252), w256 = r.i32(256);
    const auto w268 = r.i32(268), w272 = r.i32(272), w276 = r.i32(276);
    const auto flags = r.u8(360);
    const auto muzzle = r.i16(244);
    if (!slot || !pellets || !projectile || !clip || !markers || !w248 || !w252 || !w256 || !w268 || !w272 ||
        !w276 || !flags || !muzzle)
        return std::nullopt;
    const auto f = [](int32_t word) { return std::bit_cast<float>(word); };
    return WeaponFields{*slot, *pellets, *projectile, *clip, *markers, f(*w248), f(*w252), f(*w256),
                        f(*w268), f(*w272), f(*w276), *flags, *muzzle};
}

/// The projectile's damage triples in air and under water.
struct ProjectileDamage {
    std::array<float, 3> air;
    std::array<float, 3> submerged;
};

std::optional<ProjectileDamage> projectileDamage(const SectionFields& p, int32_t kind) {
    if (kind == 2) {
        const auto d = p.f32(52), e = p.f32(160);
        if (!d || !e) return std::nullopt;
        return ProjectileDamage{{*d, *d, *d}, {*e, *e, *e}};
    }
    const auto d1 = p.f32(28), d2 = p.f32(40), d3 = p.f32(44);
    if (!d1 || !d2 || !d3) return std::nullopt;
    ProjectileDamage damage{{*d1, *d2, *d3}, {*d1, *d2, *d3}};
    if (p.i32(132) == 1) {
        const auto e1 = p.f32(136), e2 = p.f32(148), e3 = p.f32(152);
        if (!e1 || !e2 || !e3) return std::nullopt;
        damage.submerged = {*e1, *e2, *e3};
    }
    return damage;
}

/// The reserve tables of the player object for an ammunition slot.
bool readReserves(const ObjectRef* player, uint8_t slot, WeaponData& w) {
    if (player == nullptr) return false;
    const SectionFields r = player->recordFields();
    for (size_t j = 0; j < 3; ++j) {
        const auto cap = r.u16(2 * uint64_t(slot) + kMaxReserveTables[j]);
        const auto start = r.u16(2 * uint64_t(slot) + kStartReserveTables[j]);
        if (!cap || !start) return false;
        w.maxReserve[j] = *cap;
        w.startReserve[j] = *start;
    }
    return true;
}

/// The fire interval from the weapon file's clips; empty when a clip is missing.
std::optional<float> fireInterval(const vrx::Drm& drm, std::string_view objectName, float fallback) {
    for (const WeaponInfo& info : kWeaponList) {
        if (info.objectName != objectName) continue;
        std::optional<float> seconds = drmClipDuration(drm, info.fireClip);
        if (!seconds) return std::nullopt;
        if (objectName == "wp_shotgun") {
            const std::optional<float> pump = drmClipDuration(drm, "combat_shotgun_pump");
            if (!pump) return std::nullopt;
            *seconds += *pump;
        }
        return seconds;
    }
    return fallback;
}

std::vector<WeaponClipEvent> scanWeaponEvents(const vrx::Drm::Section& section) {
    std::vector<WeaponClipEvent> events;
    const uint64_t size = section.data.size;
    for (uint64_t pos = 4; pos + 8 <= size;) {
        const uint16_t h = fieldU16(section, pos).value_or(0);
        if (h == 0xFFFF) break;
        if ((h & 3) == 2)
            if (const std::optional<uint8_t> id = fieldU8(section, pos + 8))
                events.push_back({*id, fieldU16(section, pos + 2).value_or(0)});
        pos += (uint64_t(h >> 12) + 2) * 4;
    }
    return events;
}

} // namespace

std::map<std::string, std::vector<WeaponClipEvent>, std::less<>> weaponClipEvents(const ObjectRef& weapon) {
    std::map<std::string, std::vector<WeaponClipEvent>, std::less<>> result;
    const vrx::Drm::Section& base = weapon.base();
    const uint32_t n = base.data.size < 88 ? 0 : fieldU32(base, 84).value_or(0);
    const std::optional<vrx::Pointer> table = SectionFields(weapon.drm, weapon.baseSection).pointer(88);
    if (!table || n > kMaxWeaponAnimations) return result;
    const SectionFields entries(weapon.drm, table->section, table->offset);
    for (uint32_t i = 0; i < n; ++i) {
        const uint64_t entry = 12 * uint64_t(i);
        const std::optional<vrx::Pointer> namePointer = entries.pointer(entry + 8);
        if (!namePointer) continue;
        std::string name = fieldText(weapon.drm, namePointer->section, namePointer->offset);
        if (name.empty()) continue;
        const uint32_t eventId = entries.u32(entry + 4).value_or(0);
        const std::optional<unsigned> events = formats::findSection(weapon.drm, vrx::section::kDtpData, eventId);
        if (!events) continue;
        std::vector<WeaponClipEvent> list = scanWeaponEvents(weapon.drm.sections[*events]);
        if (!list.empty() && !result.contains(name)) result.emplace(std::move(name), std::move(list));
    }
    return result;
}

std::optional<WeaponData> loadWeaponObject(const vrx::BigfileSet& bigfiles, const formats::ObjectNames& objectNames,
                                           std::string_view objectName) {
    const std::optional<ObjectRef> weapon = loadObjectDrm(bigfiles, objectName);
    if (!weapon) return std::nullopt;
    const std::optional<uint8_t> slot = weapon->recordFields().u8(228);
    std::optional<ObjectRef> player;
    if (slot && *slot != kNoAmmoSlot) player = loadObjectDrm(bigfiles, "vessra");
    return weaponFromObject(bigfiles, objectNames, *weapon, objectName, player ? &*player : nullptr);
}

std::optional<WeaponData> weaponFromObject(const vrx::BigfileSet& bigfiles, const formats::ObjectNames& objects,
                                           const ObjectRef& weaponRef, std::string_view objectName,
                                           const ObjectRef* player) {
    const ObjectRef* weapon = &weaponRef;
    const std::optional<WeaponFields> f = weaponFields(weapon->recordFields());
    if (!f) return std::nullopt;

    const auto projectileName = objects.find(f->projectileId);
    if (projectileName == objects.end()) return std::nullopt;
    const std::optional<ObjectRef> projectile = loadObjectDrm(bigfiles, projectileName->second);
    if (!projectile) return std::nullopt;
    const SectionFields p = projectile->recordFields();
    const std::optional<int32_t> kind = p.i32(24);
    if (!kind) return std::nullopt;
    const std::optional<ProjectileDamage> damage = projectileDamage(p, *kind);
    if (!damage) return std::nullopt;

    WeaponData w;
    w.objectName = std::string(objectName);
    w.projectileName = projectileName->second;
    w.ammoSlot = f->ammoSlot == kNoAmmoSlot ? -1 : f->ammoSlot;
    if (f->ammoSlot != kNoAmmoSlot && !readReserves(player, f->ammoSlot, w)) return std::nullopt;
    w.pellets = f->pellets;
    w.clipSize = f->clipSize;
    w.unlimitedAmmo = (f->flags & 0x80) != 0;
    w.dual = (f->flags & 0x20) != 0;
    w.falloffStart = f->falloffStart;
    w.range = f->range;
    w.spreadMin = f->spreadMin;
    w.spreadMax = f->spreadMax;
    w.spreadPerShot = f->spreadPerShot;
    w.spreadRecovery = f->spreadRecovery;
    w.kind = *kind;
    w.damage = damage->air;
    w.damageSubmerged = damage->submerged;
    if (*kind == 1) {
        w.damageType = p.i32(32).value_or(0);
        w.damageSource = p.i32(36).value_or(1);
    } else {
        w.damageType = 4;
        w.damageSource = 0;
    }
    if (*kind == 2) {
        const auto speed = weapon->recordFields().f32(240), g1 = p.f32(100), g2 = p.f32(208);
        if (!speed || !g1 || !g2) return std::nullopt;
        w.projectileSpeed = kFramesPerSecond * *speed;
        w.projectileGravity = {-900.0f * *g1, -900.0f * *g2};
    }
    const std::optional<float> interval = fireInterval(weapon->drm, objectName, w.fireInterval);
    if (!interval) return std::nullopt;
    w.fireInterval = *interval;
    w.clipEvents = weaponClipEvents(*weapon);
    const uint32_t m = f->markerWord;
    w.markers = {int32_t(m & 0xFF), int32_t((m >> 16) & 0xFF), int32_t((m >> 8) & 0xFF), int32_t(m >> 24)};
    w.muzzleMarker = f->muzzleMarker;
    if (const std::optional<glm::mat4> muzzle =
            physics::loadObjectPhysics(weapon->drm, 0).attachmentTransform(w.muzzleMarker))
        w.muzzleTransform = *muzzle;
    return w;
}

} // namespace qz::game
