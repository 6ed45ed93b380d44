#pragma once

// The player's constant movement tuning.

#include <cstdint>

namespace qz::game {

/// Movement constants of the player, set when the world is built; only the
/// world's tailoring step changes `badAttachTime` afterwards. Lengths are
/// units, speeds units per second, angles as named, frames 1/30 s.
struct PlayerTuning {
    /// radius of the body capsule swept against the level
    float capsuleRadius = 79.01f;
    /// the player's height as other subsystems use it (objects, combat, water, melee)
    float bodyHeight = 512.0f;
    /// height of the standing capsule
    float standHeight = 489.2f;
    /// distance kept from walls (the climb-hold wall probe reaches 90 + this; the rope sweeps a sphere of this radius)
    float wallClearance = 100.0f;
    /// height of climbable steps; ground probes start this far above the feet
    float stepHeight = 110.0f;
    /// ground probes reach this far below the feet
    float groundSnapDepth = 110.0f;
    /// cos 52 degrees: least walkable ground normal z
    float walkableNormalZ = 0.6156615f;
    /// cos 28 degrees: upper normal z of slide slopes
    float slideNormalZ = 0.88294756f;
    /// target slide speed on shallow slopes
    float slideSpeedShallow = 1050.0f;
    /// target slide speed on steep slopes
    float slideSpeedSteep = 1350.0f;
    /// degrees
    float slideAngleShallow = 29.0f;
    /// degrees
    float slideAngleSteep = 51.0f;
    /// largest slide speed gain, units/s^2
    float slideAccel = 2250.0f;
    /// largest slide speed loss, units/s^2
    float slideDecel = 4500.0f;
    /// slide speed while the transition clip plays
    float slideTransitionSpeed = 30.0f;
    /// downward acceleration, units/s^2
    float gravity = 5151.9873f;
    /// vertical take-off speed of standing jumps, slide jumps and rail jumps
    float jumpUpSpeed = 1441.2f;
    /// vertical launch speed of a run-up jump
    float runUpJumpUpSpeed = 1499.1f;
    /// horizontal launch speed of a run-up jump
    float runUpJumpSpeed = 1200.0f;
    /// vertical launch speed of a running jump
    float runningJumpUpSpeed = 1275.9f;
    /// horizontal launch speed of a running jump
    float runningJumpSpeed = 1974.9f;
    /// forward input below which the stick brakes a jump
    float airBrakeInput = -0.2f;
    /// largest fraction of launch speed the brake removes
    float airBrakeFactor = 0.6f;
    /// frames of run-up before a run-up jump takes off
    float runUpTakeoffFrames = 8.0f;
    /// rad/s yaw follow during the run-up
    float runUpTurnRate = 20.0f;
    /// frames of "ng_run_start" within which a jump counts as standing
    float runStartJumpFrames = 2.0f;
    /// rad/s
    float walkTurnRate = 6.0f;
    /// rad/s while "ng_run" plays
    float runTurnRate = 1.755f;
    /// rad/s while "sprint_loop" plays
    float sprintTurnRate = 1.835f;
    /// frames of "ng_run" before a release plays "ng_running_stop"
    float runStopMinFrames = 15.0f;
    /// hand reach of the ledge catch in the air
    float ledgeCatchReach = 60.0f;
    /// least vertical window of the ledge catch
    float ledgeCatchWindow = 40.0f;
    /// slowest allowed downward speed for catches
    float catchMinFallSpeed = -2232.5276f;
    /// fastest allowed upward speed for catches
    float catchMaxRiseSpeed = 1545.5961f;
    /// seconds of a too-hard grab; the world's tailoring step replaces the default by the animation library's bad-grab time of the player's tailoring level
    float badAttachTime = 1.6666666f;
    /// drop after a jump above which a grab is too hard
    float jumpBadAttachDrop = 711.13f;
    /// drop after a fall above which a grab is too hard
    float fallBadAttachDrop = 1280.03f;
    /// seconds a button press stays buffered
    float inputBufferTime = 0.033333335f;
    /// frames a press may be old, or must be held (landing roll, flair climb-up)
    float buttonHoldFrames = 15.0f;
    /// horizontal widening (x) of the water volume test
    float waterProbeMarginX = 221.0f;
    /// horizontal widening (y) of the water volume test
    float waterProbeMarginY = 221.0f;
    /// vertical widening of the water volume test
    float waterProbeMarginZ = 572.0f;
    /// height of the water test point above the feet
    float waterProbeLift = 320.0f;
    /// full swimming speed
    float swimSpeed = 1348.6f;
    /// swim speed gain
    float swimAccel = 2475.0f;
    /// swim speed loss
    float swimDecel = 3760.0f;
    /// speed factor while sprint-swimming
    float swimSprintFactor = 1.2f;
    /// water deeper than this above the feet is swimming depth
    float swimDepth = 391.0f;
    /// least water depth for wading
    float wadeMinDepth = 154.0f;
    /// a dive needs no floor within this depth
    float diveClearance = 948.0f;
    /// radius of the swimming body's collision sphere
    float swimRadius = 100.0f;
    /// feet depth below the surface while swimming at the surface
    float surfaceSwimDepth = 44.1f;
    /// capsule height while crouching or rolling
    float crouchHeight = 260.0f;
    /// least normal z that is slid down rather than fallen from
    float minSlopeNormalZ = 0.3f;
    /// reach of the beam attach
    float beamCatchRadius = 30.0f;
    /// horizontal reach of the pole catch in the air
    float poleCatchReach = 60.0f;
    /// hands may be this far above the pole
    float poleCatchAbove = 138.0f;
    /// how far the jump landing assist may move a landing point
    float landingAssistReach = 300.0f;
    /// apex of a hang jump without usable take-off speed
    float hangJumpApex = 60.0f;
    /// farthest distance ahead of a pole jump target
    float poleJumpReach = 1800.0f;
    /// take-off speed of the jump up from a ledge
    float ledgeJumpUpSpeed = 2275.5f;
    /// take-off speed of the jump sideways from a ledge
    float ledgeJumpSideSpeed = 1043.1f;
    /// take-off speed of the jump back from a ledge
    float ledgeJumpBackSpeed = 1276.2001f;
    /// horizontal speed of a jump back off a ledge with no target
    float letGoBackSpeed = 1611.9f;
    /// horizontal speed of a jump sideways off a ledge with no target
    float letGoSideSpeed = 2124.0f;
    /// vertical speed of the jumps off a ledge with no target
    float letGoUpSpeed = 1043.1f;
    /// horizontal speed of ladder jumps
    float ladderJumpSpeed = 1422.3f;
    /// vertical speed of ladder jumps
    float ladderJumpUpSpeed = 1801.5f;
    /// horizontal speed of wall-hug jumps
    float wallHugJumpSpeed = 2229.6f;
    /// vertical speed of wall-hug jumps
    float wallHugJumpUpSpeed = 1276.2001f;
    /// take-off speed of the twisting wall-hug jump
    float wallHugTwistJumpSpeed = 1524.6f;
    /// least vertical speed for a wall jump
    float wallJumpMinVz = -2232.5276f;
    /// largest vertical speed for a wall jump
    float wallJumpMaxVz = 1545.5961f;
    /// frames
    float wallJumpLookFrames = 3.0f;
    /// upper wall probe height
    float wallJumpProbeHigh = 63.0f;
    /// lower wall probe height
    float wallJumpProbeLow = -158.0f;
    /// least gap to the ground
    float wallJumpGroundGap = 31.0f;
    /// degrees
    float wallJumpMaxTilt = 7.0f;
    /// degrees
    float wallJumpMaxLaunchAngle = 45.0f;
    /// degrees
    float wallJumpMaxFacingAngle = 65.0f;
    /// farthest wall jump
    float wallJumpMaxDistance = 951.3275f;
    /// distance kept from the wall
    float wallJumpStandOff = 110.0f;
    /// wall jumps in a row
    int32_t wallJumpMaxCount = 5;
    /// seconds
    float wallJumpHoldTime = 0.4f;
    /// horizontal speed of the jump back off a wall
    float wallJumpBackSpeed = 1404.2292f;
    /// vertical speed of the jump back off a wall
    float wallJumpBackUpSpeed = 2318.0884f;
    /// seconds of sprint that exhaust the player
    float sprintMaxTime = 9.7f;
    /// a sprint may start only below sprintMaxTime minus this
    float sprintRecoverMargin = 0.9f;
    /// fall height from which a running landing stumbles
    float stumbleDrop = 632.111f;
    /// fall height from which a landing is hard
    float hardLandDrop = 1264.223f;
    /// frames after touch-down before a landing can be cancelled
    float landRecoverFrames = 4.0f;
    /// seconds of held drop in the land state before crouching
    float landCrouchDelay = 0.36f;
    /// frames of the shimmy hustle before interact restarts it
    float hustleRepeatFrames = 8.0f;
    /// frames before a fast ladder climb may chain
    float fastClimbChainFrames = 10.0f;
    /// rungs per fast ladder climb
    int32_t fastClimbRungs = 4;
};

} // namespace qz::game
