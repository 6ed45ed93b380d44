// The bikes' step early in the World's tick: the previous-tick poses, the
// end of a ride that other code cut short, getting on a bike, the mount
// and dismount clips, and the ride tick of the ridden bike.

#include "game/anim/AnimLibrary.h"
#include "game/playerstate/PlayerStateKind.h"
#include "game/world/bikes/BikeClips.h"
#include "game/world/bikes/Bikes.h"
#include "game/world/bikes/RideControls.h"
#include "game/world/player/Heading.h"

#include <cmath>
#include <limits>

namespace qz::game {
namespace {

constexpr uint64_t kPlacementTicks = 7200; ///< a recorded placement lives two minutes
constexpr float kMountHeight = 150.0f;      ///< the most a mount spot may lie above or below the player
constexpr float kDropLift = 150.0f;
constexpr float kDropReach = 400.0f;

bool canStartMount(int state) { return state >= player_state::kIdle && state <= player_state::kTurn; }

/// The mount clip's root motion brings the player from the mount spot to
/// the bike's origin; without the clip (a restored mount in a library that
/// lacks it) the mount ends at once on the seat.
void mountPhase(const AnimLibrary& anims, Bike& b, glm::vec3 origin, PlayerState& s, float dt) {
    const anim::Clip* clip = anims.findClip(kBikeMountClip);
    b.phaseTime += dt;
    const double duration = clip ? clip->duration() : 0.0;
    const double tc = std::min(b.phaseTime, duration);
    if (clip) {
        const float a = clip->rootYawAt(duration);
        const glm::vec3 d = clip->sampleTrack(false, kRootTranslationTrack, tc) -
                            clip->sampleTrack(false, kRootTranslationTrack, duration);
        const glm::vec3 turned{d.x * std::cos(a) + d.y * std::sin(a), -d.x * std::sin(a) + d.y * std::cos(a), d.z};
        s.position = origin + rotateByYaw(b.yaw, turned);
        s.yaw = wrapAngle(clip->rootYawAt(tc) + b.yaw - a);
        s.bodyPitch = float(tc / duration) * b.pitch;
    } else {
        s.position = origin;
        s.yaw = wrapAngle(b.yaw);
        s.bodyPitch = b.pitch;
    }
    setRiderClip(s, kBikeMountClip, false, tc);
    if (b.phaseTime >= duration) {
        b.phase = BikePhase::Ride;
        b.phaseTime = 0.0;
        b.brakeTime = anims.bike.brakeRampTime;
    }
}

} // namespace

bool Bikes::tickBikes(const Actions& actions, float dt, const BikeView& view, BikeRider rider, BikeHost& host) {
    // 1-2. The interact press; every bike's pose at the start of the tick.
    const bool pressed = actions.interact && !interactHeld_;
    interactHeld_ = actions.interact;
    for (auto& [uid, b] : bikes_) keepPreviousPose(b, view.unitOffset(b.unit) + b.position);

    // 3. A ride that other code ended: the bike parks, a recorded placement is carried out.
    if (riding_ != 0 && (!bikes_.contains(riding_) || rider.state.state != player_state::kVehicle)) {
        const int uid = riding_;
        if (Bike* b = ridden()) {
            b->phase = BikePhase::Parked;
            b->speed = 0.0f;
            b->airborne = false;
        }
        riding_ = 0;
        if (pendingBikePlacement_.pending) {
            const PendingBikePlacement p = pendingBikePlacement_;
            pendingBikePlacement_.pending = false;
            if (p.bikeUid == uid && view.ticks - p.tick < kPlacementTicks)
                placeBike(p.bikeUid, p.instanceUid, p.marker, view, rider.state, host);
        }
        return false;
    }

    // 4-5. A working copy of the player; getting on the nearest bike.
    const AnimLibrary* anims = view.anims;
    if (!anims) return false;
    PlayerState s = rider.state;
    if (riding_ == 0) {
        if (!pressed || !(rider.health.health > 0.0f) || view.units.empty() || !canStartMount(s.state) || !anims ||
            !anims->findClip(kBikeMountClip))
            return false;
        float best = anims->bike.mountRadius;
        int candidate = 0;
        for (const auto& [uid, b] : bikes_) {
            const std::optional<glm::vec3> spot = bikeMountSpot(uid, view);
            if (!spot) continue;
            const float d = glm::length(glm::vec2(*spot) - glm::vec2(s.position));
            if (d < best && std::fabs(spot->z - s.position.z) < kMountHeight) {
                candidate = uid;
                best = d;
            }
        }
        if (candidate == 0) return false;
        Bike& b = bikes_.at(candidate);
        riding_ = candidate;
        b.phase = BikePhase::Mount;
        b.phaseTime = 0.0;
        b.speed = b.steer = 0.0f;
        resetWeaponDraw(rider.combat);
        ++mounts_;
        s.clip.clear();
    }

    // 6. The rider.
    Bike& b = bikes_.at(riding_);
    const BikeDescription& d = anims->bike;
    s.state = player_state::kVehicle;
    s.velocity = glm::vec3(0.0f);
    s.attachMarkup = -1;
    s.waterIndex = -1;
    s.grappleTarget = 0;
    s.bodyPitch = 0.0f;
    const glm::vec3 origin = view.unitOffset(b.unit) + b.position;

    if (b.phase == BikePhase::Mount) {
        // 7.
        mountPhase(*anims, b, origin, s, dt);
    } else if (b.phase == BikePhase::Dismount) {
        // 8.
        const anim::Clip* clip = anims->findClip(kBikeDismountClip);
        b.phaseTime += dt;
        double duration = 0.0;
        if (clip) {
            duration = clip->duration();
            const double tc = std::min(b.phaseTime, duration);
            s.position = origin + rotateByYaw(b.yaw, clip->sampleTrack(false, kRootTranslationTrack, tc));
            s.yaw = wrapAngle(clip->rootYawAt(tc) + b.yaw);
            setRiderClip(s, kBikeDismountClip, false, tc);
            s.bodyPitch = duration > 0.0 ? b.pitch * float(1.0 - tc / duration) : 0.0f;
        } else {
            s.position = origin;
            s.yaw = wrapAngle(b.yaw);
            setRiderClip(s, kBikeDismountClip, false, 0.0);
            s.bodyPitch = 0.0f;
        }
        if (b.phaseTime >= duration) {
            const collision::CollisionHit hit = view.collision.raycastDefault(
                s.position + glm::vec3(0.0f, 0.0f, kDropLift), glm::vec3(0.0f, 0.0f, -1.0f), kDropReach);
            if (hit.hit) s.position.z = hit.point.z;
            s.state = player_state::kIdle;
            setRiderClip(s, "ng_idle", true, 0.0);
            b.phase = BikePhase::Parked;
            b.steer = 0.0f;
            riding_ = 0;
        }
    } else if (b.phase == BikePhase::Ride) {
        // 9: R1-R6, then the dismount start, the pose and the rider's clip.
        const RideInput in{actions.right, actions.forward, actions.jump};
        rideStep(b, d, in, dt);
        if (pressed && !b.airborne && std::fabs(b.speed) < d.dismountMaxSpeed) {
            b.phase = BikePhase::Dismount;
            b.velocity = glm::vec3(0.0f);
            b.stunt = BikeStunt::None;
            b.phaseTime = 0.0;
            b.roll = b.speed = 0.0f;
            b.prevRoll = 0.0f;
            pendingBikePlacement_.pending = false;
        }
        s.position = origin;
        s.yaw = b.yaw;
        s.bodyPitch = b.pitch;
        s.bodyRoll = b.roll;
        const std::string_view clip = riderClip(b, d, in);
        setRiderClip(s, clip, riderClipLoops(clip), s.clipTime + dt);
    }

    // 10.
    s.fallStartZ = s.position.z;
    s.fallDrop = 0.0f;
    rider.state = s;
    return true;
}

} // namespace qz::game
