#include "game/world/pose/AimPose.h"

#include "formats/anim/Clip.h"
#include "game/anim/AnimLibrary.h"
#include "game/combat/WeaponClipNames.h"
#include "game/combat/WeaponList.h"
#include "game/world/World.h"

#include <algorithm>
#include <string>

namespace qz::game {

anim::Pose samplePistolAimPose(const World& w, const AimPoseContext& request, int row, int column) {
    if (!w.anims || w.combat.weapon < 0 || w.combat.weapon >= kWeaponCount) return {};
    const AnimLibrary& lib = *w.anims;
    const int weapon = w.combat.weapon;
    const WeaponInfo& info = kWeaponList[std::size_t(weapon)];
    row = std::clamp(row, 0, kAimRows - 1);
    if (request.firing)
        if (const anim::Clip* fire = lib.weaponClip(weapon, pistolPoseClipName(info, row, column)))
            return fire->sample(lib.skeleton, false, double(w.combat.sinceShot[0]));
    std::string name;
    if (request.onBike)
        name = "combat_pistol_motorcycle_aim_" +
               std::string(kMotorcycleAimWords[std::size_t(row)][std::size_t(std::clamp(column, 0, 4))]);
    else if (request.traversal)
        name = pistolAimClipName(w.player.current.state, row, column);
    else
        name = aimPoseClipName(info, row, column);
    const anim::Clip* clip = lib.weaponClip(weapon, name);
    if (!clip) clip = request.neutral;
    if (!clip) return anim::restPose(lib.skeleton);
    if (request.holdLastFrame)
        return clip->sample(lib.skeleton, false, double(clip->frameCount) * double(clip->frameTicks) / 3000.0);
    return clip->sample(lib.skeleton, true, request.aimTime);
}

} // namespace qz::game
