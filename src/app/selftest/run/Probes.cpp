// Probe evaluation: the player, weapons, combat, grapple, inverse
// kinematics, water, world, motorcycle and camera families, and the
// dispatch to the families with an id. Each answer reads the world's record
// of the fact now; a fact the world keeps no record of answers none.

#include "app/selftest/run/ProbeParts.h"
#include "app/selftest/run/SelfTest.h"

#include "app/selftest/ProbeNames.h"
#include "app/tables/DummyTarget.h"
#include "game/combat/WeaponList.h"
#include "game/playerstate/PlayerStateKind.h"
#include "game/world/World.h"
#include "game/world/bikes/Bikes.h"
#include "game/world/combat/ScreenFade.h"
#include "game/world/combat/ShotStep.h"
#include "settings/WeaponName.h"

#include <algorithm>
#include <bit>
#include <string>

namespace qz::app {
namespace {

namespace ps = game::player_state;
using probe::degrees;
using probe::number;
using Parts = std::vector<std::string_view>;

bool oneOf(int state, std::initializer_list<int> states) {
    return std::find(states.begin(), states.end(), state) != states.end();
}

bool swimming(int s) { return (s >= ps::kSwimSplash && s <= ps::kSwimClimbOut) || s == ps::kSwimDodge; }

bool grappleAttached(int s) {
    return oneOf(s, {ps::kGrappleThrow, ps::kGrappleSwing, ps::kGrapplePull, ps::kGrappleRappel});
}

ProbeValue weaponValue(int weapon) {
    if (weapon < 0 || weapon >= game::kWeaponCount) return {};
    return std::string(game::kWeaponList[std::size_t(weapon)].shortName);
}

ProbeValue player(const game::World& w, const StepMeasures& m, std::string_view leaf, const Parts& parts) {
    const game::PlayerState& p = w.player().current;
    if (leaf == "state") return std::string(game::playerStateName(p.state));
    if (leaf == "clip") return p.clip;
    if (leaf == "clip_time") return p.clipTime;
    if (parts.size() == 3 && parts[1] == "pos") return axisValue(parts[2], p.position);
    if (parts.size() == 3 && parts[1] == "vel") return axisValue(parts[2], p.velocity);
    if (parts.size() == 3 && parts[1] == "unit_pos")
        return axisValue(parts[2], w.units().loaded().empty() ? p.position
                         : p.position - w.units().currentUnit().offset);
    if (leaf == "yaw") return degrees(p.yaw);
    if (leaf == "pitch") return degrees(p.bodyPitch);
    if (leaf == "speed") return number(m.speed);
    if (leaf == "vspeed") return number(m.vspeed);
    if (leaf == "grounded")
        return oneOf(p.state, {ps::kIdle, ps::kWalk, ps::kRun, ps::kStop, ps::kTurn, ps::kJumpPrep, ps::kLand,
                               ps::kCrouch, ps::kRoll, ps::kSlide, ps::kBeam, ps::kUse, ps::kBlock, ps::kWallHug});
    if (leaf == "airborne") return oneOf(p.state, {ps::kJump, ps::kFall, ps::kHangJump});
    if (leaf == "swimming") return swimming(p.state);
    if (leaf == "hanging") return oneOf(p.state, {ps::kHang, ps::kShimmy});
    if (leaf == "dead") return p.state == ps::kDead || w.combat().health().health <= 0.0f;
    if (leaf == "health") return number(w.combat().health().health);
    if (leaf == "health_max") return number(w.combat().health().maxHealth);
    if (leaf == "air") return number(std::max(w.water().air(), 0.0f));
    if (leaf == "ledge") {
        const int held = p.attachMarkup;
        if (held < 0 || std::size_t(held) >= w.units().collision().markups.size()) return number(-1);
        return number(w.units().collision().markups[std::size_t(held)].id);
    }
    // The start z of the current fall is the movement record's fall height.
    if (leaf == "fall_height") return number(p.fallStartZ);
    if (leaf == "sprint_used") return number(p.sprintTime);
    if (leaf == "sprint_left") return number(w.player().tuning.sprintMaxTime - p.sprintTime);
    if (leaf == "adrenaline") return number(w.combat().state().adrenaline);
    // The movement record's saving-grab value: what is left of a too-hard grab.
    if (leaf == "saving_grab") return number(p.badAttachTime);
    return {};
}

ProbeValue weapon(const game::World& w, const Parts& parts) {
    const game::PlayerCombat& c = w.combat().state();
    const auto clip = [&](int i) { return number(c.clip[std::size_t(i)].first + c.clip[std::size_t(i)].second); };
    if (parts.size() == 3) {
        const std::optional<int> named = game::weaponFromName(parts[1]);
        if (!named) return {};
        if (parts[2] == "clip") return clip(*named);
        return number(c.reserve[std::size_t(*named)]);
    }
    if (parts.size() != 2) return {};
    const std::string_view leaf = parts[1];
    const bool valid = c.weapon >= 0 && c.weapon < 7;
    if (leaf == "current") return weaponValue(c.weapon);
    if (leaf == "secondary") return weaponValue(c.secondary);
    if (leaf == "drawn") return c.drawn;
    if (leaf == "clip") return valid ? clip(c.weapon) : ProbeValue();
    if (leaf == "reserve") return valid ? number(c.reserve[std::size_t(c.weapon)]) : ProbeValue();
    if (leaf == "grenades") return number(w.combat().grenades());
    if (leaf == "health_packs_used") return number(w.combat().healthPackUses());
    if (leaf == "shots_fired") return number(double(w.combat().state().shotsFired));
    return {};
}

/// The combat target as the probe names it: the enemy's uid, -(n + 1) for
/// the self-test's dummy target n, 0 for anything else.
double targetNumber(const game::World& w, const std::vector<std::unique_ptr<game::DummyTarget>>& targets,
                    const game::Damageable* target) {
    for (std::size_t n = 0; n < targets.size(); ++n)
        if (targets[n].get() == target) return -double(n + 1);
    const int uid = w.combatSaveView().uidOf(target);
    return double(uid);
}

ProbeValue combat(const game::World& w, const std::vector<std::unique_ptr<game::DummyTarget>>& targets,
                  std::string_view leaf) {
    const game::PlayerCombat& c = w.combat().state();
    if (leaf == "time_scale") return number(c.timeScale);
    if (leaf == "world_scale") return number(c.worldScale);
    if (leaf == "manual_aim") return c.manualAim;
    if (leaf == "headshot") return c.headShot.time >= 0.0f;
    const bool held = w.combat().isListed(c.target);
    if (leaf == "has_target") return held;
    if (leaf == "locked") return c.locked && held;
    if (leaf == "target") return number(held ? targetNumber(w, targets, c.target) : 0.0);
    if (leaf == "target_health") return held ? number(c.target->health()) : ProbeValue();
    if (leaf == "adrenaline_mode") return c.adrenalineMode;
    if (leaf == "headshot_window") return c.slowMo > 0.0f;
    if (leaf == "headshot_ready") return c.headShotReady;
    if (leaf == "second_target") return w.combat().isListed(c.second);
    return {};
}

ProbeValue grapple(const game::World& w, std::string_view leaf) {
    const game::PlayerState& p = w.player().current;
    const bool attached = grappleAttached(p.state);
    if (leaf == "attached") return attached;
    if (leaf == "state") return attached ? std::string(game::playerStateName(p.state)) : std::string("none");
    if (leaf == "target") return number(attached ? p.grappleTarget : 0);
    if (leaf == "rope") return attached ? number(p.ropeLength) : ProbeValue();
    if (leaf == "rope_max") return attached ? number(w.player().ropeLimitOrDefault()) : ProbeValue();
    if (leaf == "bends") return number(attached ? p.ropeBendCount : 0);
    if (leaf == "kind") {
        return attached ? ProbeValue(std::string(game::grappleKindName(uint8_t(p.grappleKind & 3)))) : ProbeValue();
    }
    if (leaf == "rappel" || leaf == "on_wall") return p.state == ps::kGrappleRappel;
    if (leaf == "pulling") return p.state == ps::kGrapplePull;
    if (leaf == "swinging") return p.state == ps::kGrappleSwing;
    if (leaf == "wall_run")
        return p.state == ps::kGrappleRappel && (p.clip == "ng_ground_to_wallrun" || p.clip == "grapple_rappel_left" ||
                                                 p.clip == "grapple_rappel_right");
    if (leaf == "offered") {
        const std::optional<game::GrapplePoint> offered = w.offeredGrappleTarget();
        return number(offered ? offered->uid : 0);
    }
    return {};
}

/// The player's feet are inside a water volume, below its surface: he
/// stands or wades in water without swimming.
bool feetInWater(const game::Player& player) {
    const glm::vec3 at = player.current.position;
    const formats::MarkupItem* volume = player.waterItem(player.findWaterVolume(glm::vec2(at), at.z));
    return volume && at.z < player.waterSurfaceAt(*volume, glm::vec2(at));
}

ProbeValue water(const game::World& w, std::string_view leaf) {
    const game::PlayerState& p = w.player().current;
    if (leaf == "in") return swimming(p.state) || p.waterIndex >= 0 || feetInWater(w.player());
    if (leaf == "under") return w.water().submerged();
    if (leaf == "air") return number(std::max(w.water().air(), 0.0f));
    // The wettest of the body's seven regions, 0 (dry) to 1 (soaked).
    if (leaf == "wetness") {
        const auto& regions = w.water().wetness().regions;
        return number(*std::max_element(regions.begin(), regions.end()));
    }
    return {};
}

ProbeValue world(const game::World& w, std::string_view leaf) {
    if (leaf == "unit") return w.units().loaded().empty() ? ProbeValue() : ProbeValue(w.units().currentUnit().name);
    if (leaf == "units") {
        std::vector<std::string> names;
        for (const game::LoadedUnit& u : w.units().loaded()) names.push_back(u.name);
        return names;
    }
    if (leaf == "chapter") return number(w.progress().chapter());
    if (leaf == "checkpoint") return number(w.progress().restart() ? w.progress().restart()->intro : 0);
    if (leaf == "checkpoint_unit") return w.progress().restart() ? w.progress().restart()->unit : std::string();
    if (leaf == "ticks") return number(w.ticks());
    if (leaf == "treasures") return number(w.progress().found()[1]);
    if (leaf == "relics") return number(w.progress().found()[0]);
    if (leaf == "health_packs") return number(w.progress().healthPacks());
    if (leaf == "streaming") return !w.units().transitions().empty();
    if (leaf == "autosaves") return number(w.progress().autosaveCount());
    if (leaf == "flashlight") return w.flashlight().on();
    if (leaf == "screen_fade") return number(game::screenFade(w.combat(), w.script()));
    return {};
}

ProbeValue bike(const game::World& w, const Parts& parts) {
    const std::string_view leaf = parts[1];
    if (leaf == "count") return number(w.bikes().table().size());
    if (leaf == "mounts") return number(w.bikes().mounts());
    const game::Bike* ridden = w.bikes().riddenBike();
    const bool mounted = ridden != nullptr;
    if (leaf == "mounted") return mounted;
    if (!mounted) return {};
    const game::Bike& b = *ridden;
    if (leaf == "phase") return std::string(game::bikePhaseName(int(b.phase)));
    if (leaf == "uid") return number(b.uid);
    if (leaf == "speed") return number(b.speed);
    if (leaf == "steer") return degrees(b.steer);
    if (leaf == "yaw") return degrees(b.yaw);
    if (leaf == "pitch") return degrees(b.pitch);
    if (leaf == "roll") return degrees(b.roll);
    if (leaf == "airborne") return b.airborne;
    if (parts.size() == 3 && leaf == "pos") return axisValue(parts[2], w.player().current.position);
    const std::optional<physics::VehicleState> vehicle = w.bodies().scene().vehicleMatrix(b.uid);
    if (leaf == "wheels") return vehicle ? number(std::popcount(vehicle->wheelContacts)) : ProbeValue();
    if (leaf == "rpm") return number(b.rpm);
    if (leaf == "throttle") return number(b.throttle);
    if (leaf == "brake_time") return number(b.brakeTime);
    if (leaf == "stunt") {
        static constexpr const char* kStunts[4] = {"none", "burnout", "powerslide", "donut"};
        return std::string(kStunts[uint8_t(b.stunt) & 3]);
    }
    return {};
}

ProbeValue camera(const game::World& w, const Parts& parts) {
    const std::string_view leaf = parts[1];
    if (leaf == "yaw") return degrees(w.cameras().camera().yaw);
    if (leaf == "pitch") return degrees(w.cameras().camera().pitch);
    if (leaf == "distance") return number(w.cameras().orbitCamera().orbitDistance);
    if (leaf == "spline") return w.cameras().splineCamera() != nullptr;
    if (parts.size() == 3 && leaf == "pos") return axisValue(parts[2], w.cameras().camera().position);
    // The value the scripts' camera command last stored.
    if (leaf == "mode") return number(w.cameras().cameraCommandValue());
    // The field camera: the binocular view the camera action toggles.
    if (leaf == "field") return w.cameras().zoom();
    return {};
}

/// The inverse kinematics of the last pose; per-side values end in ".l"
/// (side 0: the left foot, the first hand bone) or ".r" (side 1). A solver's
/// results answer only while that solver ran: a foot's error only while the
/// feet ran and that foot was planted.
ProbeValue ik(const game::World& w, const Parts& parts) {
    const game::IkReport& r = w.pose().ikReport();
    const std::string_view leaf = parts[1];
    if (parts.size() == 2) {
        if (leaf == "feet") return r.feet;
        if (leaf == "hands") return r.hands;
        if (leaf == "look") return r.look;
        if (leaf == "pelvis") return number(r.pelvis);
        if (leaf == "look_yaw") return r.look ? degrees(r.lookYaw) : ProbeValue();
        if (leaf == "look_pitch") return r.look ? degrees(r.lookPitch) : ProbeValue();
        if (leaf == "second_arm") return degrees(r.secondArm);
        return {};
    }
    if (parts.size() != 3) return {};
    const std::size_t side = parts[2] == "r" ? 1 : 0;
    if (leaf == "foot_planted") return r.footPlanted[side];
    if (leaf == "foot_error") return r.feet && r.footPlanted[side] ? number(r.footError[side]) : ProbeValue();
    if (leaf == "hand_before") return r.hands ? number(r.handBefore[side]) : ProbeValue();
    if (leaf == "hand_error") return r.hands ? number(r.handError[side]) : ProbeValue();
    return {};
}

ProbeValue target(const std::vector<std::unique_ptr<game::DummyTarget>>& targets, const Parts& parts) {
    const std::optional<int32_t> n = parseIndex(parts[1]);
    if (!n || *n < 0 || std::size_t(*n) >= targets.size()) return {};
    const game::DummyTarget& t = *targets[std::size_t(*n)];
    if (parts[2] == "health") return number(t.health());
    if (parts[2] == "hits") return number(t.hits);
    return t.health() > 0.0f;
}

} // namespace

namespace probe {

std::vector<std::string_view> split(std::string_view name) {
    std::vector<std::string_view> parts;
    for (std::size_t from = 0;;) {
        const std::size_t dot = name.find('.', from);
        parts.push_back(name.substr(from, dot == std::string_view::npos ? std::string_view::npos : dot - from));
        if (dot == std::string_view::npos) return parts;
        from = dot + 1;
    }
}

} // namespace probe

ProbeValue SelfTest::evaluateProbe(const game::World& w, std::string_view name) const {
    const Parts parts = probe::split(name);
    const std::string_view family = parts[0];
    if (family == "step") return name.size() > 5 ? measure(measures, name.substr(5)) : ProbeValue();
    if (family == "pose") return probe::pose(w, parts);
    if (name == "portable.held" || name == "portable.stowed") return probe::portables(w, parts);
    if (family == "portable" || family == "target" || family == "object" || family == "enemy") {
        if (parts.size() < 3 || !parseIndex(parts[1])) return {};
        if (family == "target") return target(targets, parts);
        if (family == "portable") return probe::portables(w, parts);
        if (family == "object") return probe::objects(w, parts);
        return probe::enemies(w, parts);
    }
    if (parts.size() < 2) return {};
    const std::string_view leaf = parts.size() == 2 ? parts[1] : std::string_view();
    if (family == "player") return player(w, measures, leaf, parts);
    if (family == "weapon") return weapon(w, parts);
    if (family == "combat") return combat(w, targets, leaf);
    if (family == "grapple") return grapple(w, leaf);
    if (family == "water") return water(w, leaf);
    if (family == "world") return world(w, leaf);
    if (family == "bike") return bike(w, parts);
    if (family == "camera") return camera(w, parts);
    if (family == "enemies") return probe::enemies(w, parts);
    if (family == "ik") return ik(w, parts);
    return {};
}

} // namespace qz::app
