// World::tick: the forty steps of one fixed step in their order. The rules
// of the steps that are more than a call live in TickSteps.cpp,
// Controls.cpp and Interaction.cpp.

#include "game/anim/AnimLibrary.h"
#include "game/world/World.h"
#include "game/world/tick/TickFrame.h"

#include <string_view>
#include <utility>

namespace qz::game {
namespace {

bool playsClip(const World& w, const char* clip) { return w.anims() && w.anims()->findClip(clip); }

} // namespace

void World::tick(const Actions& actions, GrappleStep* grapple) {
    using namespace tick;
    TickFrame f;

    // 1-4: restore, transitions, the previous tick's copies, ramps.
    if (progress_.takeRestoreRequest()) restoreSnapshot();
    applyUnitTransitions(false);
    previousPlayer_ = player_.current;
    cameras_.keepPreviousCamera();
    advanceRamp(combat_.state().timeScale, combat_.state().ramps[0]);
    advanceRamp(combat_.state().worldScale, combat_.state().ramps[1]);
    f.dt = kStep * combat_.state().timeScale;
    f.worldDt = combat_.state().worldScale * f.dt;

    // 5-7: the motorcycle with the unedited actions, then the control rules.
    f.isRiding = bikes_.tickBikes(actions, f.dt, bikeView(), bikeRider(), bikeHost_);
    f.local = actions;
    filterInput(*this, f);
    applyGrappleAndCamera(*this, actions, f);

    // 8-11: the unit set, bikes to import, object bodies, the player record.
    syncUnitSet(*this);
    if (!units_.loaded().empty() && bikes_.takeImportRequest()) importBikes(*this);
    if (bodies_.stale(script_.objects().size(), units_.collision().pieces.size())) addObjectBodies(bodyContext());
    player_.worldTime = double(ticks_) / 60.0;
    player_.cameraYaw = cameras_.camera().yaw;
    player_.cameraPitch = cameras_.camera().pitch;

    // 12-13: the movement machine and the grapple pull.
    if (!f.isRiding) {
        findCarrier(*this, f);
        stepTimes_.addPlayer(StepTimes::millisOf([&] { player_.tick(f.local, f.moveDirection, f.dt, grapple); }));
        // A climb-up's start moved the pose; the flag lasts the movement step.
        player_.poseJumped = false;
    }
    joints_.clearHingeDrives();
    if (player_.current.state == player_state::kGrapplePull)
        grapplePull(*this, f);
    else
        controls_.resetGrapplePull();

    // 14-17: portals, script player events, the reveal trail, the unit set again and bending.
    if (!units_.loaded().empty()) {
        crossPortals(*this);
        applyScriptPlayerEvents(*this);
        progress_.recordReveal(units_.loaded(), units_.current(), player_.current.position);
    }
    if (!units_.loaded().empty()) {
        syncUnitSet(*this);
        water_.tickBend(units_.loaded(), units_.generation(), player_.current, previousPlayer_);
    }

    // 18-21: the interaction's actions, the script step and its requests.
    f.interactionActions = f.local;
    const int s = player_.current.state;
    if (playsClip(*this, "obj_block_grab") &&
        ((s == player_state::kBlock && (player_.current.clip == "obj_block_grab" || player_.current.clip == "thor_engage")) ||
         canStartInteraction(s, player_.current.waterIndex))) {
        f.interactionActions.right = 0.0f;
        f.interactionActions.forward = 0.0f;
    }
    scriptStep(*this, f);
    unitEvents(*this);
    scriptRequests(*this);

    // 22-26: pickups, bike objects, the interaction, the objects and the carrier's momentum.
    f.carriedBefore = portables_.held();
    f.portablesBefore = portables_.stowed().size();
    if (f.interactPressed) {
        progress_.tickPickups(true, pickupView(), pickupPlayer(), pickupHost_);
        tickPortables(progress_.pickups().empty());
    } else {
        progress_.tickPickups(false, pickupView(), pickupPlayer(), pickupHost_);
        tickPortables(false);
    }
    placeBikeObjects(*this);
    interaction_.clearDrives();
    updateInteraction(f.interactionActions);
    tickObjects(f.worldDt);
    carrierMomentum(*this, f);

    // 27-30: melee, the interaction's follow-up, enemies, ragdolls.
    controls_.recordInteract(f.local.interact);
    if (!f.isRiding) {
        // A press held on through a pickup's use clip is not a new press.
        const bool interactUnused = f.interactPressed && f.interactNewlyDown && progress_.pickups().empty() &&
                                    portables_.held() == f.carriedBefore &&
                                    portables_.stowed().size() == f.portablesBefore && script_.usedUid() == 0 &&
                                    interaction_.held().uid == 0 && interaction_.pushDirection() == glm::vec3(0.0f) &&
                                    player_.current.state != player_state::kGrapplePull;
        tickMelee(f.local, interactUnused, f.dt);
    }
    interactionFollowUp(*this, f);
    {
        const ai::DamageCallback damage = [this](float amount, glm::vec3 source, int kind) {
            return damagePlayer(kind, amount, source.x, source.y);
        };
        enemies_.tick(units_.collision(), enemyWaterBoxes(), enemyTargetOfPlayer(), damage, f.worldDt);
        // The type cache's refusals of this tick (syncs, spawns, natives).
        for (std::string& warning : std::exchange(enemies_.warnings, {})) outbox_.warn(std::move(warning));
    }
    syncRagdolls(bodies_.scene(), false, ragdollContext());

    // 31-37: cameras, combat, the noise alert, grenades, blasts, water, air and the pose.
    cameras_.tick(f.local, kStep, cameraViews());
    tickCombat(f.local, f.dt);
    noiseAlert(*this);
    tickGrenades(f.local, f.dt);
    fireBlasts(*this);
    water_.tickWaterDamage(f.worldDt, waterUnits(), waterPlayer(), enemies_, waterPlayerDamage());
    const bool wetsuit = appearance_.wetsuit();
    water_.tickAir({player_.current, units_.collision().markups, combat_.health(), ticks_, wetsuit, script_.gameState().fade.current < 1.0f},
                   f.dt, waterPlayerDamage());
    water_.updateWetness(f.dt * 30.0f);
    water_.tickWater(waterTickView(), f.worldDt);
    pose_.posePlayer(false, f.dt, poseView(), poseRagdoll());

    // 38-40: feedback, the counter, the snapshot and the cinematic objects.
    feedback_.tick(kStep);
    ++ticks_;
    if (units_.loaded().empty()) return;
    if (progress_.snapshotDue() && combat_.health().health > 0.0f && player_.current.state != player_state::kDead)
        progress_.holdSnapshot(snapshot());
    runCinematicObjects();
}

bool canStartInteraction(int state, int waterVolume) {
    using namespace player_state;
    if (waterVolume >= 0) return false;
    switch (state) {
    case kIdle: case kWalk: case kRun: case kStop: case kTurn: case kLand: case kCrouch: return true;
    default: return false;
    }
}

} // namespace qz::game
