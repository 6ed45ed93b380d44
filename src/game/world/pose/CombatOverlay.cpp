#include "game/world/pose/PoseLayers.h"

#include "base/Angles.h"
#include "formats/anim/Blend.h"
#include "game/combat/WeaponClipNames.h"
#include "game/combat/WeaponList.h"
#include "game/anim/AnimLibrary.h"
#include "game/world/pose/AimPose.h"
#include "game/world/pose/HandlingClips.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace qz::game {

namespace {

constexpr float kPumpSpan = 0.8333333f; ///< seconds the shotgun's pump shows after the fire time
constexpr int kShotgun = 2;

float degrees(int d) { return float(d) * kDegToRad; }

/// Breakpoints (degrees) of the horizontal aim columns per context, and the
/// vertical limits up and down.
struct AimTable {
    std::array<int, 5> breakpoints;
    int columns;
    int up, down;
};

const AimTable& tableOf(AimContext context) {
    static constexpr std::array<AimTable, 4> kTables{{
        {{-189, -134, -94, -47, -2}, 5, 33, 30},
        {{-180, -135, -90, -45, 0}, 5, 45, 45},
        {{-90, -47, 0, 58, 90}, 5, 45, 39},
        {{-104, 0, 109, 0, 0}, 3, 40, 57},
    }};
    return kTables[size_t(context)];
}

float weightBetween(float value, float low, float high) { return std::clamp((value - low) / (high - low), 0.0f, 1.0f); }

anim::Pose blend(const anim::Pose& a, const anim::Pose& b, float t) {
    anim::Pose out = a;
    anim::blendPoses(a.data(), a.size(), b.data(), b.size(), out.data(), out.size(), t);
    return out;
}

double duration(const anim::Clip& clip) { return double(clip.frameCount) * double(clip.frameTicks) / 3000.0; }

/// The aim pose A of the vuzovozivu: the ground aim pair, or the hammer strike.
anim::Pose hammerAim(const PoseView& view, double aimTime, const anim::Clip& neutral) {
    const AnimLibrary& lib = *view.anims;
    const float aim = view.combat.aim[0];
    const std::array<float, 3> at{degrees(-52), 0.0f, degrees(32)};
    const std::array<const char*, 3> names{"ground_aim_right", "ground_aim_front", "ground_aim_left"};
    const int low = aim <= 0.0f ? 0 : 1;
    auto clipAt = [&](int k) {
        const anim::Clip* c = lib.weaponClip(kWeaponHammer, names[size_t(k)]);
        return c ? c : &neutral;
    };
    anim::Pose pose = blend(clipAt(low)->sample(lib.skeleton, true, aimTime),
                            clipAt(low + 1)->sample(lib.skeleton, true, aimTime),
                            weightBetween(aim, at[size_t(low)], at[size_t(low) + 1]));
    if (!view.combat.hammer.clip.empty())
        if (const anim::Clip* strike = lib.findClip(view.combat.hammer.clip))
            pose = strike->sample(lib.skeleton, false, std::max(0.0, double(view.combat.hammer.time)));
    return pose;
}

/// The aim pose A of the other weapons, with fire motion and reload.
anim::Pose gunAim(const PoseView& view, AimContext context, const AimPoseContext& cell, const HandlingClips& handling) {
    const AnimLibrary& lib = *view.anims;
    const PlayerCombat& c = view.combat;
    const AimSector h = horizontalAimSector(context, c.aim[0]);
    const AimSector v = verticalAimRow(context, c.aim[1]);
    auto sampleCell = [&](int row, int column) { return samplePistolAimPose(view, cell, row, column); };
    const anim::Pose level = blend(sampleCell(1, h.low), sampleCell(1, h.high), h.weight);
    const anim::Pose tilted = blend(sampleCell(v.low, h.low), sampleCell(v.low, h.high), h.weight);
    anim::Pose pose = blend(level, tilted, v.weight);

    const WeaponInfo& info = kWeaponList[size_t(c.weapon)];
    if (!info.longGun) {
        const bool leftToo = !cell.onBike && !cell.traversal;
        for (int hand = 0; hand < (leftToo ? 2 : 1); ++hand)
            if (const anim::Clip* fire = lib.weaponClip(c.weapon, hand == 0 ? "combat_pistol_RfireE" : "combat_pistol_LfireE"))
                if (double(c.sinceShot[size_t(hand)]) < duration(*fire))
                    addClipDelta(lib.skeleton, pose, *fire, c.sinceShot[size_t(hand)]);
    } else if (c.weapon == kShotgun) {
        const float since = c.sinceShot[0];
        if (since >= info.firePoseTime && since < info.firePoseTime + kPumpSpan)
            if (const anim::Clip* pump = lib.weaponClip(c.weapon, "combat_shotgun_pump"))
                addClipDelta(lib.skeleton, pose, *pump, since - info.firePoseTime);
    }
    if (c.reload > 0.0f)
        if (const anim::Clip* reload = lib.findClip(handling.reloadClip))
            pose = reload->sample(lib.skeleton, false, double(handling.reloadTime - c.reload));
    return pose;
}

} // namespace

AimSector horizontalAimSector(AimContext context, float aim) {
    const AimTable& t = tableOf(context);
    int low = t.columns - 2;
    for (int k = 1; k < t.columns - 1; ++k)
        if (aim <= degrees(t.breakpoints[size_t(k)])) {
            low = k - 1;
            break;
        }
    return {low, low + 1,
            weightBetween(aim, degrees(t.breakpoints[size_t(low)]), degrees(t.breakpoints[size_t(low) + 1]))};
}

AimSector verticalAimRow(AimContext context, float aim) {
    const AimTable& t = tableOf(context);
    const bool up = aim >= 0.0f;
    const int row = up ? 0 : 2;
    return {row, row, std::min(1.0f, std::abs(aim) / degrees(up ? t.up : t.down))};
}

void applyCombatOverlay(const PoseView& view, double aimTime, anim::Pose& base) {
    if (!view.anims) return;
    const AnimLibrary& lib = *view.anims;
    const PlayerCombat& c = view.combat;
    const PlayerState& s = view.player;
    if (!(c.drawT > 0.0f) || base.size() != lib.skeleton.bones.size() || lib.skeleton.bones.size() <= 80) return;
    if (c.weapon < 0 || c.weapon >= kWeaponCount) return;
    const WeaponInfo& info = kWeaponList[size_t(c.weapon)];
    const bool pistols = c.weapon == 0 || c.weapon == 1;
    const bool onBike = s.state == player_state::kVehicle && pistols;
    const bool traversal = pistols && traversalWeaponClipStyle(s.state).has_value();
    const AimContext context = onBike      ? AimContext::Bike
                               : traversal ? AimContext::Traversal
                               : info.longGun ? AimContext::TwoHanded
                                              : AimContext::Standing;
    std::string neutralName;
    if (c.weapon == kWeaponHammer) neutralName = "ground_aim_front";
    else if (onBike) neutralName = "combat_pistol_motorcycle_aim_straight";
    else if (traversal) neutralName = pistolAimClipName(s.state, 1, 4);
    else neutralName = aimPoseClipName(info, 1, info.longGun ? 2 : 1);
    const anim::Clip* neutral = lib.weaponClip(c.weapon, neutralName);
    if (!neutral) return;
    const HandlingClips handling = weaponHandlingClips(&lib, s, c.weapon);

    anim::Pose aim;
    if (c.weapon == kWeaponHammer) {
        aim = hammerAim(view, aimTime, *neutral);
    } else {
        const bool firing = info.longGun && info.firePoseTime > c.sinceShot[0];
        // On the bike the aim clips hold their last frame.
        aim = gunAim(view, context, {firing, onBike, traversal, neutral, aimTime, onBike}, handling);
    }

    float weight = 1.0f;
    if (c.drawT < 1.0f) {
        const std::string& name = c.drawn ? handling.drawClip : handling.holsterClip;
        const float length = c.drawn ? handling.drawTime : handling.holsterTime;
        const anim::Clip* clip = name.empty() ? nullptr : lib.findClip(name);
        if (!clip) {
            weight = (3.0f - 2.0f * c.drawT) * c.drawT * c.drawT;
        } else {
            const float t = c.drawn ? c.drawT : 1.0f - c.drawT;
            aim = blend(clip->sample(lib.skeleton, false, double(t * length)), aim,
                        std::clamp((c.drawT - 0.7f) / 0.3f, 0.0f, 1.0f));
            weight = std::min(1.0f, length * c.drawT / 0.1f);
        }
    }
    const std::vector<bool> mask = upperBodyMask(lib.skeleton);
    for (size_t i = 0; i < base.size() && i < aim.size(); ++i)
        if (mask[i]) base[i] = anim::blendBonePose(base[i], aim[i], weight);
}

void applyGrenadeOverlay(const PoseView& view, anim::Pose& base) {
    const float t = view.throwTime;
    if (!view.anims || !(t >= 0.0f)) return;
    const AnimLibrary& lib = *view.anims;
    const anim::Clip* clip = lib.findClip("g_grenade_thrower:combat_grenade_Throw1");
    if (!clip || base.size() != lib.skeleton.bones.size() || lib.skeleton.bones.size() <= 14) return;
    const float weight = std::clamp(std::min(float(duration(*clip)) - t, t) / 0.1f, 0.0f, 1.0f);
    const anim::Pose throwPose = clip->sample(lib.skeleton, false, double(t));
    const std::vector<bool> mask = upperBodyMask(lib.skeleton);
    for (size_t i = 0; i < base.size() && i < throwPose.size(); ++i)
        if (mask[i]) base[i] = anim::blendBonePose(base[i], throwPose[i], weight);
}

} // namespace qz::game
