#include "game/anim/AnimLibrary.h"

#include "formats/ObjectBase.h"
#include "formats/SectionRefs.h"
#include "game/anim/ClipNames.h"
#include "game/anim/WeaponClipLists.h"
#include "game/anim/WeaponObject.h"
#include "game/combat/WeaponList.h"
#include "physics/model/ObjectPhysics.h"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <stdexcept>

namespace qz::game {

namespace {

std::string objectPath(std::string_view name) { return "pc-w\\" + std::string(name) + ".drm"; }

/// The parsed file at `path`, or empty when the archive set lacks it.
std::optional<vrx::Drm> readDrm(const vrx::BigfileSet& bigfiles, const std::string& path) {
    std::optional<std::vector<uint8_t>> bytes = bigfiles.read(path);
    if (!bytes) return std::nullopt;
    return vrx::parseDrm(std::move(*bytes));
}

vrx::Drm requireDrm(const vrx::BigfileSet& bigfiles, const std::string& path) {
    std::optional<vrx::Drm> drm = readDrm(bigfiles, path);
    if (!drm) throw std::runtime_error(path + " not in bigfile");
    return std::move(*drm);
}

/// A marker's placement on its bone: rotation Rx(a) Ry(b) Rz(c) as a
/// quaternion product, then its position.
glm::mat4 markerTransform(const physics::ObjectPhysics::Marker& m) {
    const glm::quat q = glm::angleAxis(m.angles.x, glm::vec3(1, 0, 0)) * glm::angleAxis(m.angles.y, glm::vec3(0, 1, 0)) *
                        glm::angleAxis(m.angles.z, glm::vec3(0, 0, 1));
    glm::mat4 t(glm::mat3_cast(q));
    t[3] = glm::vec4(m.position, 1.0f);
    return t;
}

void loadWeapons(AnimLibrary& lib, const vrx::BigfileSet& bigfiles, const formats::ObjectNames& objects,
                 const ObjectRef* player) {
    for (int i = 0; i < kWeaponCount; ++i) {
        const std::string_view name = kWeaponList[i].objectName;
        const std::string path = objectPath(name);
        vrx::Drm drm = requireDrm(bigfiles, path);
        lib.addClips(drm, weaponClipLists()[i], path, std::string(name) + ":");
        if (const std::optional<ObjectRef> weapon = objectRecordOf(std::move(drm)))
            if (std::optional<WeaponData> record = weaponFromObject(bigfiles, objects, *weapon, name, player))
                lib.weapons[i] = std::move(*record);
    }
}

void loadGrenade(AnimLibrary& lib, const vrx::BigfileSet& bigfiles) {
    const std::string path = objectPath("g_grenade_thrower");
    std::optional<vrx::Drm> drm = readDrm(bigfiles, path);
    if (!drm) return;
    constexpr std::string_view kThrow[] = {"combat_grenade_Throw1"};
    lib.addClips(*drm, kThrow, path, "g_grenade_thrower:");
    const std::optional<ObjectRef> thrower = objectRecordOf(std::move(*drm));
    if (!thrower) return;
    const std::optional<ObjectRef> projectile = loadObjectDrm(bigfiles, "pr_grenade");
    if (!projectile) return;
    if (const std::optional<GrenadeTuning> g = grenadeTuningFrom(*thrower, *projectile)) lib.grenade = *g;
}

void loadUseClips(AnimLibrary& lib, const vrx::BigfileSet& bigfiles) {
    for (const std::string_view object : kUseObjectNames) {
        const std::optional<vrx::Drm> drm = readDrm(bigfiles, objectPath(object));
        if (!drm) continue;
        for (const formats::AnimRef& entry : formats::objectAnimations(*drm)) {
            if (std::find(kUseClipNames.begin(), kUseClipNames.end(), entry.name) == kUseClipNames.end()) continue;
            const std::optional<unsigned> section =
                formats::findSection(*drm, vrx::section::kAnimation, uint32_t(entry.id));
            if (!section) continue;
            const std::string key = "use:" + std::to_string(entry.id);
            if (lib.clips.contains(key)) continue;
            const vrx::Drm::Section& s = drm->sections[*section];
            lib.clips.emplace(key, anim::decodeClip(s.data.data, s.data.size));
        }
    }
}

} // namespace

AnimLibrary loadAnimLibrary(const vrx::BigfileSet& bigfiles, const std::string& model,
                            const formats::ObjectNames& objectNames) {
    const std::string path = objectPath(model);
    const vrx::Drm playerFile = requireDrm(bigfiles, path);
    AnimLibrary lib;
    lib.addClips(playerFile, kPlayerClipNames, path, "");
    lib.addClips(playerFile, kPlayerActionClipNames, path, "");

    const std::optional<ObjectRef> player = loadObjectDrm(bigfiles, "vessra");
    if (player) lib.melee = meleeTuningFrom(*player);
    loadWeapons(lib, bigfiles, objectNames, player ? &*player : nullptr);

    const std::string bikePath = objectPath("motorcycle");
    if (const std::optional<vrx::Drm> bike = readDrm(bigfiles, bikePath)) {
        lib.addClips(*bike, kMotorcycleClipNames, bikePath, "motorcycle:");
        lib.bike = loadBikePhysics(*bike);
    }
    if (const std::optional<ObjectRef> grapple = loadObjectDrm(bigfiles, "g_grapple"))
        if (const std::optional<GrappleTuning> g = grappleTuningFrom(*grapple)) lib.grapple = *g;
    if (player) {
        if (const std::optional<PlayerObjectTuning> t = playerObjectTuningFrom(*player)) lib.playerObject = *t;
        if (std::optional<IkSetup> ik = ikSetupFrom(*player)) lib.ikSetup = std::move(*ik);
    }
    lib.loadOutfit(playerFile);
    for (const physics::ObjectPhysics::Marker& m : physics::loadObjectPhysics(playerFile, 0).markers)
        lib.markers.try_emplace(int32_t(m.id), Marker{m.segment, markerTransform(m)});
    loadGrenade(lib, bigfiles);
    if (const std::optional<ObjectRef> bank = loadObjectDrm(bigfiles, "generalbank"))
        if (const std::optional<GeneralBankTuning> g = generalBankTuningFrom(*bank)) lib.generalBank = *g;
    loadUseClips(lib, bigfiles);
    return lib;
}

} // namespace qz::game
