#include "game/world/pose/AimPose.h"

#include "formats/anim/Clip.h"
#include "game/anim/AnimLibrary.h"
#include "game/combat/WeaponClipNames.h"
#include "game/combat/WeaponList.h"

#include <algorithm>
#include <string>

namespace qz::game {

anim::Pose samplePistolAimPose(const PoseView& view, const AimPoseContext& request, int row, int column) {
    if (!view.anims || view.combat.weapon < 0 || view.combat.weapon >= kWeaponCount) return {};
    const AnimLibrary& lib = *view.anims;
    const int weapon = view.combat.weapon;
    const WeaponInfo& info = kWeaponList[std::size_t(weapon)];
    row = std::clamp(row, 0, kAimRows - 1);
    if (request.firing)
        if (const anim::Clip* fire = lib.weaponClip(weapon, pistolPoseClipName(info, row, column)))
            return fire->sample(lib.skeleton, false, double(view.combat.sinceShot[0]));
    std::string name;
    if (request.onBike)
        name = "combat_pistol_motorcycle_aim_" +
               std::string(kMotorcycleAimWords[std::size_t(row)][std::size_t(std::clamp(column, 0, 4))]);
    else if (request.traversal)
        name = pistolAimClipName(view.player.state, row, column);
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
