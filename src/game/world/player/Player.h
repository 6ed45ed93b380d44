#pragma once

// The player inside the world: the movement record with the pointers the
// movement machine works on, the machine's tick, clip playback and ground
// contact, the air, crouch, slide, water and traversal states.

#include "game/world/player/GrappleStep.h"
#include "game/world/player/LedgeGrab.h"
#include "game/world/player/PlayerState.h"
#include "game/world/player/PlayerTuning.h"
#include "game/world/player/TraversalProbes.h"
#include "input/Actions.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qz::anim {
struct Clip;
}

namespace qz::collision {
struct CollisionHit;
struct CollisionMesh;
} // namespace qz::collision

namespace qz::formats {
struct MarkupItem;
struct MarkupNearest;
} // namespace qz::formats

namespace qz::game {

struct AnimLibrary;

/// A ground kind with the normal z it was found from.
struct GroundKind {
    int kind = 0;         ///< 0 walkable, 1 slide slope, 2 too steep
    float normalZ = 0.0f; ///< the ground hit's normal z
};

/// The end of a capsule sweep with slides.
struct SlideEnd {
    glm::vec2 xy{0.0f};
    float z = 0.0f;
};

/// A ledge found below the feet with a drop beside it.
struct LedgeDrop {
    int markup = -1;      ///< markup index of the ledge
    int segment = 0;      ///< its segment
    float param = 0.0f;   ///< distance along the segment
    float side = 1.0f;    ///< the side of the drop, +1 or -1
    float distance = 0.0f; ///< horizontal distance from the feet
};

/// The values the tick frame prepares for the handlers it runs itself.
struct TickInputs {
    glm::vec2 moveDirection{0.0f}; ///< world-space stick, length <= 1
    float magnitude = 0.0f;        ///< stick magnitude, at most 1
    float heading = 0.0f;          ///< stick heading; the yaw when the stick is near 0
    bool moving = false;           ///< magnitude > 0.1
    bool walking = false;          ///< walk held or magnitude < 0.5
    bool jumpPressed = false;      ///< jump went down this tick
    bool dropPressed = false;      ///< drop went down this tick
    bool dropHeld = false;         ///< drop is held this tick
    bool sprintHeld = false;       ///< sprint is held this tick
    float dt = 0.0f;               ///< seconds
    GrappleStep* grapple = nullptr; ///< runs in place of the rope's handler; null: the rope's own
};

/// The root translation of clip `name` from `t0` to `t1` (seconds) as the
/// player's clip state `s` plays it: mixed with its blend clip and
/// mirrored as Player::advanceClip does; zero when the library lacks it.
glm::vec3 clipRootDelta(const AnimLibrary& library, const PlayerState& s, std::string_view name, double t0, double t1);

/// The player inside the world. It keeps pointers to the world's merged
/// collision and animation library, so it lives inside the World only; the
/// library may be null (no clip exists then).
class Player {
public:
    Player(const collision::CollisionMesh* collision, const AnimLibrary* anims, PlayerTuning tuning)
        : collision(collision), anims(anims), tuning(tuning) {}
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // --- The machine (PlayerTick.cpp) ---

    /// One step of the movement machine: the shared bookkeeping, then the
    /// handler of the current state. `moveDirection` is world space, length
    /// at most 1; dt in seconds. `grapple`, when given, runs in place of the
    /// rope's own handler in the grapple states.
    void tick(const Actions& actions, glm::vec2 moveDirection, float dt, GrappleStep* grapple = nullptr);
    /// The whole state back to its defaults, the player placed at (xy, z)
    /// facing `yaw`, dropped onto the ground found within stepHeight + 1000
    /// below (xy, z + stepHeight), idle with "ng_idle"; raises resetFlag.
    void resetAt(glm::vec2 xy, float z, float yaw);
    /// The markup index the player is attached to in the traversal states,
    /// or -1 (also for an index outside the markup list).
    int attachedMarkup() const;
    /// Places the body in the hang pose of the current attachment.
    void snapToHang();
    /// Attaches the player again to the ledge at merged markup index
    /// `markup`, as a save's ledge carried by an object is once the objects
    /// exist; with none (-1), a player who hangs, shimmies, climbs up or
    /// hangs from a pole falls.
    void reattachLedge(int markup);

    // --- Clip playback (PlayerClip.cpp) ---

    /// Starts `name`, or keeps it running when it plays with the same loop,
    /// mirror and speed; a gait's phase carries over within a cycle group.
    void playClip(std::string_view name, bool loop, bool mirror, float speed);
    /// Plays `name` once and mixes `blendName` into it at `weight`.
    void playBlendedClip(std::string_view name, std::string_view blendName, float weight);
    /// Advances the clip by dt seconds; the clip-local root motion of the step.
    glm::vec3 advanceClip(float dt);
    /// advanceClip, turning the yaw by the clip's root rotation; the root
    /// motion in world space, turned by the heading the step started from.
    glm::vec3 advanceClipTurning(float dt);
    /// The clip has ended (a missing clip has; a looping one never).
    bool clipDone() const;
    /// Advances the clip and places the player on the steered path from
    /// `moveFrom` to `moveTo`; returns clipDone.
    bool advanceSteeredClip(float dt);
    /// The library's clip `name`, or null.
    const anim::Clip* findClip(std::string_view name) const;

    // --- Ground contact (PlayerGround.cpp) ---

    /// Moves the player along the ground by `displacement` (world space,
    /// units); may start a fall, a slope slide or a drop to a ledge.
    void moveGrounded(glm::vec2 displacement, float dt);
    /// Enters the fall state with the given velocity.
    void startFalling(glm::vec2 horizontal, float vertical);
    /// The capsule's end after sweeping it from (xy, z) by (motion,
    /// verticalMotion), sliding along walls, at most four sweeps.
    SlideEnd collideAndSlide(glm::vec2 xy, float z, glm::vec2 motion, float verticalMotion, float lift) const;
    /// Whether a ground hit below `xy` can be stood on.
    bool isWalkableHit(const collision::CollisionHit& hit, glm::vec2 xy) const;
    /// The kind of the ground under a hit.
    GroundKind groundKind(const collision::CollisionHit& hit) const;
    /// Bends the jump's horizontal velocity onto the nearest landing item.
    void aimJumpLanding();
    /// Catches a pole within reach of the flight; true with the player in
    /// the hang jump flying to it.
    bool catchPoleInFlight();
    /// The body capsule's height in the current state.
    float capsuleHeight() const;

    // --- Driven states (DrivenStates.cpp) ---

    /// Enters the use state playing `name` once at the spot; false (and no
    /// change) in water, outside the ground and crouch states or without
    /// the clip.
    bool startUseClip(std::string_view name, glm::vec2 xy, float z, float yaw);
    /// Enters movement state `state` playing `clip` from its start (looping
    /// in the idle state only): no velocity, no attachment, the current and
    /// queued clips forgotten first.
    void enterClipState(std::string_view clip, int state);
    /// The height the feet float at while swimming at the surface of the
    /// water volume `waterIndex`; nothing unless that index names a water
    /// item (kind 10) with its two corner points.
    std::optional<float> waterSurfaceZ() const;
    /// The water item `index` (kind 10, at least two points), or null.
    const formats::MarkupItem* waterItem(int index) const;

    // --- Jumps, falls and landings (Airborne.cpp, AirCatches.cpp) ---

    /// Chooses the landing state and clip from the fall height and the
    /// stick `moveDirection`; the feet are on the ground. Sets fallDrop.
    void landFromAir(glm::vec2 moveDirection);
    /// One tick of flight: gravity, the capsule sweep with its slides, the
    /// stuck rule and, while falling, the catches (beam, perch, ground,
    /// ledge, pole, the attaches from the air). dt in seconds.
    void moveAirborne(float dt, glm::vec2 moveDirection);

    // --- Crouch, roll and slides (CrouchSlide.cpp) ---

    // --- Traversal probes (TraversalProbes.cpp) and the catch search (LedgeGrab.cpp) ---

    /// The body pose of a hang on item `markup`; empty when the index or
    /// segment names nothing.
    std::optional<HangPoseResult> hangPose(int markup, int segment, bool alongPole, float distance, float side) const;
    /// Whether there is a drop of more than 200 beside a ledge at a point.
    bool dropBeside(int markup, int segment, float distance, float side) const;
    /// Whether a floor and then a wall (88.496 to 139 past the line) lie
    /// beyond the top of ledge `markup` at a point.
    bool ledgeHasWallBehind(int markup, int segment, float distance) const;
    /// The ledge catch search for one arc (qz::game::findLedgeGrab).
    LedgeGrabResult findLedgeGrab(const LedgeGrabQuery& query) const;
    /// Prepares a jump that ends in a ledge catch; true when one lies
    /// ahead. Speeds (horizontal, vertical) per frame of 1/30 s, the start
    /// height above the feet in units, the cone angle in radians.
    bool attachFromJump(bool descending, bool checkDrop, glm::vec2 speeds, float startHeight, float angle);
    /// Jumps from a pole hang or perch to the nearest pole or ledge ahead
    /// along `direction` (+1 forward, -1 back) x facing, else plainly.
    void jumpFromPole(float direction);

    // --- Ledge attach and hang jumps (LedgeAttach.cpp) ---

    /// Lowers the player over an edge into a hang on (markup, segment,
    /// param, side) with clip `clip` (or "drop_to_ledgeb"), so that the
    /// clip ends exactly at the hang pose.
    void startDropToHang(int markup, int segment, std::string_view clip, float param, float side);
    /// Sets the velocity and flight time of a hang jump to the attachment
    /// (a ledge or pole hang, a ladder's attach position); `speed` <= 0
    /// takes the take-off speed from the playing clip. The flight time, s.
    float launchHangJump(float speed);
    /// A jump from the hang to a ledge: 0 up, 2 back, +1 right, -1 left;
    /// true when a ledge was found and the jump started.
    bool ledgeJump(int direction);
    /// A jump up from the hang to a free-climbing hold above; true when one
    /// was found and the climb state entered.
    bool jumpUpToHold();
    /// A climb from the hang onto a balance beam beside it; true when one
    /// was found and the beam state entered.
    bool climbOntoBeam();

    // --- Ledge hang, shimmy and climb-up (LedgeHang.cpp, LedgeCorner.cpp) ---

    /// What the top of the held ledge allows: 1 blocked, 2 room to stand,
    /// 5 room only to crouch, 8 a wall just behind the top.
    int climbUpKind() const;
    /// Starts the climb-up clip `clip`; `fromStart` plays it from time 0.
    void startClimbUp(std::string_view clip, bool fromStart);
    /// The corner move of a shimmy past the end of `segment` by `along`
    /// (units) with the stick's `lateral` part; true when it started.
    bool turnLedgeCorner(int segment, float along, float lateral);
    /// The corner clips' tick; true when it handled the tick.
    bool tickLedgeCorner(bool jumpPressed, float lateral, float forward, float dt);

    // --- Hurdles (Hurdles.cpp, HurdleStep.cpp) ---

    /// Starts a vault up onto, over or across a ledge-topped obstacle in
    /// front; `jump` when the jump button asked. True when one started.
    bool tryHurdleUp(bool jump);
    /// Starts a vault down from a ledge-topped edge the player walks to.
    bool tryHurdleDown();
    /// Plays the vault clip of `hurdleKind` (low or middle/high obstacle).
    void playHurdleClip(bool low);
    /// One tick of a hurdle clip (stick world space); true when it ended.
    bool stepHurdle(glm::vec2 stick, float dt);
    /// The hands midpoint (model space) of the current pose with its blend
    /// clip; empty when the playing clip has none.
    std::optional<glm::vec3> blendedHandsMidpoint() const;

    // --- Balance beam and the wall-ledge steps (Beam.cpp, BeamBalance.cpp) ---

    /// The handler of the beam state.
    void tickBeam(bool jumpPressed, bool dropPressed, glm::vec2 moveDirection, float dt);
    /// Steps from walking along a ledge with a wall behind it into the wall
    /// hug; true when it did.
    bool stepOntoWallLedge(glm::vec2 moveDirection);
    /// Flips from the hang up into the wall hug behind the held ledge.
    void flipOntoWallLedge();

    // --- Free climbing on climb holds (ClimbHolds.cpp, ClimbJumps.cpp) ---

    /// Grabs a climb hold in front of the player (from the air with
    /// `inAir`); true when the player is now in the climb state.
    bool attachToHold(bool inAir);
    /// The handler of the climb state; `stick` is the raw stick (right,
    /// forward), (0, 0) when the tick's move direction is zero.
    void climb(bool jumpPressed, bool dropPressed, glm::vec2 stick, float dt);

    // --- Ladders, pillars and perches (Ladder.cpp, LadderJumps.cpp, Pillar.cpp, Perch.cpp) ---

    /// Grabs the first suitable ladder or pillar of the markup list; true
    /// when it did.
    bool attachToLadderOrPillar(bool inAir);
    /// The handler of the ladder state; `moveDirection` world space.
    void climbLadder(bool jumpPressed, bool dropPressed, glm::vec2 moveDirection, float dt);
    /// Starts `clip` once, steering the player from here to (`target`,
    /// `targetYaw`).
    void startSteeredClip(std::string_view clip, glm::vec3 target, float targetYaw);
    /// The handler of the pillar state; `stick` the raw stick.
    void climbPillar(bool jumpPressed, bool dropPressed, glm::vec2 moveDirection, glm::vec2 stick, float dt);
    /// Grabs a perch segment in reach; true when it did.
    bool attachToPerch(bool inAir);
    /// The handler of the perch state on a perch item (kind 13).
    void perch(bool jumpPressed, bool dropPressed, glm::vec2 moveDirection, float dt);

    // --- Wall hug and wall jump (WallHug.cpp, WallJump.cpp) ---

    /// The handler of the wall hug state.
    void wallHug(bool jumpPressed, bool dropPressed, glm::vec2 moveDirection, float dt);
    /// The handler of the wall jump state.
    void wallJump(bool jumpPressed, float dt);
    /// Clings to a wall met in an unaimed jump; true when it did.
    bool attachToWallJump();

    // --- Horizontal poles (PoleHang.cpp, PolePerch.cpp) ---

    /// The handler of the pole hang state.
    void tickPoleHang(bool jumpPressed, bool dropPressed, glm::vec2 moveDirection, float dt);
    /// The handler of the perch state on a pole (kinds 4 and 6).
    void tickPolePerch(bool jumpPressed, bool dropPressed, glm::vec2 moveDirection, float dt);
    /// Starts the pole turn `clip` into the hang along (`alongPole`) or
    /// across the pole on side `side`.
    void startPoleTurn(std::string_view clip, bool alongPole, float side);
    /// Ends the hand-over-hand move with the hand that fits its phase.
    void stopPoleTraverse();

    // --- The grapple rope (GrappleRope.cpp, GrappleSwing.cpp, GrappleRappel.cpp, RopeBends.cpp) ---

    /// The handler of the four grapple states.
    void tickGrapple(const Actions& actions, bool jumpPressed, bool dropPressed, glm::vec2 moveDirection, float dt);
    /// Lets go of the rope; `jumpOff` jumps off it (a pulled object always
    /// ends standing).
    void releaseGrapple(bool jumpOff);
    /// The jump off the rope or off the wall along world `direction`.
    void jumpOffRope(glm::vec2 direction);
    /// Ends the grapple standing.
    void standFromRope();
    /// Enters the rappel on the wall `wall` playing `clip`, with the
    /// velocity (`velocity`, `verticalVelocity`) less its part into the wall.
    void attachRopeToWall(const collision::CollisionHit& wall, std::string_view clip, glm::vec2 velocity,
                          float verticalVelocity);
    /// Runs from the rope's foot onto a "wall" point's wall; true when it did.
    bool tryRopeWallRun(glm::vec2 moveDirection);
    /// Wraps the rope around level geometry between the hand points of the
    /// start of the move and now.
    void updateRopeBends(glm::vec3 previousHand, glm::vec3 hand);
    /// The rope's longest length: `ropeLimit`, else the library's
    /// grappleMaxRope.
    float ropeLimitOrDefault() const;

    /// Enters the slide state on the slope face under the feet; `velocity`
    /// (units/s) is kept horizontally when coming from the ground.
    void startSlopeSlide(bool fromGround, glm::vec2 velocity);
    /// Puts the player on the nearest rail-slide item in reach (120 from
    /// the ground facing downhill, 160 from the air while falling); true
    /// when it did.
    bool attachToRail(bool fromAir);

    // --- Swimming and wading (WaterQueries.cpp, Swimming.cpp) ---

    /// The markup index of the water volume at the feet point (xy, z), the
    /// highest-topped of those holding the widened test point; -1 for none.
    int findWaterVolume(glm::vec2 xy, float z) const;
    /// Whether the player stands in water between wading and swimming depth
    /// (and the library has the wading clips).
    bool isWading() const;
    /// Switches the player to swimming when deep water holds the feet; true
    /// then.
    bool enterWater();
    /// The handler of the swimming states (12 to 18 and 42).
    void tickSwimming(const Actions& actions, bool jumpPressed, bool dropPressed, glm::vec2 moveDirection, float dt);
    /// The swimming body's sphere swept from (xy, z) by (motion,
    /// verticalMotion) with slides, kept at or below the swimming level;
    /// the end position.
    glm::vec3 sweepInWater(glm::vec2 xy, float z, glm::vec2 motion, float verticalMotion) const;
    /// The underwater speed ramp toward `input` x swimSpeed along
    /// `direction`, with the current, and the move; dt in seconds.
    void swimStep(glm::vec3 direction, float input, float dt);
    /// Plays the swimming, sprint or exhausted clip; the speed factor.
    float chooseSwimClip(bool atSurface, bool sprintHeld);
    /// Leaves the water onto ground at `groundZ`.
    void stepOutOfWater(float groundZ);
    /// The water surface (still level plus waves) of `volume` at `xy`.
    float waterSurfaceAt(const formats::MarkupItem& volume, glm::vec2 xy) const;

    // --- Ground locomotion (GroundLocomotion.cpp) and carrying ---

    /// Puts the player on a balance beam under the feet; true when it did.
    bool mountBeam(std::string_view clip, bool fromAir);
    /// Drops onto a ledge just below when walking off an edge; true when
    /// the drop to a hang started.
    bool dropToLedge(std::string_view clip, glm::vec2 velocity);
    /// The carrying movement in the ground states; true when it moved the
    /// player this tick.
    bool moveEncumbered(bool jumpPressed, glm::vec2 moveDirection, float dt);

    const collision::CollisionMesh* collision; ///< the World's merged collision; owns the markup list
    const AnimLibrary* anims;                  ///< the World's animation library; may be null
    PlayerTuning tuning;                       ///< movement constants
    PlayerState current;                       ///< everything that changes per tick
    bool walkHeld = false;    ///< the walk action of the current tick
    bool poseJumped = false;  ///< a climb-up started; the world clears it right after the movement step
    double worldTime = 0.0;   ///< seconds, ticks / 60, set before each tick
    float cameraYaw = 0.0f;   ///< the orbit camera's yaw, set before each tick
    float cameraPitch = -0.0225f; ///< the orbit camera's pitch, set before each tick
    bool resetFlag = false;   ///< raised by resetAt, read and cleared by the world's tick

private:
    /// `state` with `clip` played unmirrored at speed 1.
    void switchTo(int state, std::string_view clip, bool loop);
    void updateButtons(const Actions& actions, float dt);
    void dispatch(const Actions& actions, const TickInputs& in);
    void grappleWaterCheck();
    /// The markup item `index` when it names one, else null.
    const formats::MarkupItem* markupItem(int index) const;

    // Jumps and falls (Airborne.cpp, AirCatches.cpp).
    void tickJumpPrep(const TickInputs& in);
    void tickAir(const TickInputs& in);
    /// Take-off of a jump of `kind` (0 standing, 1 run-up, 2 running).
    void takeOff(int kind, float horizontal, float vertical);
    bool standingLedgeGrab();
    void steerInAir(const TickInputs& in);
    void advanceAirClips(const TickInputs& in);
    /// The catches of a falling player after the sweep from `p0`; true when
    /// one ended the tick.
    bool catchWhileFalling(glm::vec3 p0, glm::vec2 moveDirection);
    bool catchBeam(glm::vec3 p0);
    bool catchPerch(glm::vec3 p0);
    bool catchLedge(glm::vec3 p0);
    bool catchPoleHang(glm::vec3 p0);

    // Crouch, roll and slide (CrouchSlide.cpp).
    void tickCrouch(const TickInputs& in);
    void tickRoll(const TickInputs& in);
    void tickSlide(const TickInputs& in);
    void slideJump(const TickInputs& in, bool onSlope);

    // Swimming (Swimming.cpp).
    void tickSplash(float swimLevel, float dt);
    void tickSurface(const TickInputs& in, float swimLevel, float surface, float s, float heading);
    bool climbOutOfWater(float surface);
    void tickUnder(const Actions& actions, const TickInputs& in, float swimLevel, float s, float heading);
    bool startSwimDodge(const Actions& actions);
    /// Applies the clip's root motion in the water; true when it is done.
    bool swimRootMotion(float dt);
    /// After a root-motion swim clip: stops and takes the pitch off, then
    /// swims under water below one unit under `swimLevel`, else treads.
    void settleAfterSwimClip(float swimLevel);
    /// The current at the feet of the volume `waterIndex`.
    glm::vec3 currentHere() const;

    // Driven states (DrivenStates.cpp).
    void tickUse(float dt);
    void tickHit(float dt);
    void tickMelee(float dt);
    void tickKnocked(float dt);
    void tickRailSlide(const TickInputs& in);

    // Ledges and hurdles (LedgeAttach.cpp, LedgeHang.cpp).
    void tickDropToHang(float dt);
    void tickHangJump(float dt);
    void tickHang(const TickInputs& in);
    void tickClimbUp(const TickInputs& in);
    /// Lets go of the hang: a fall with a little push back from the wall.
    void letGoOfLedge();
    /// Leaves the hang with a jump of `velocity` playing `clip` once.
    void jumpOffLedge(glm::vec3 velocity, std::string_view clip, bool mirror);
    /// The hang's jump decisions (jump pressed this tick).
    void hangJumpRules(float lateral, float forward, bool antic);
    /// The stand-up spot a low onto vault ends on; false when none.
    bool findOntoSpot(const formats::MarkupItem& item, const formats::MarkupNearest& n, float d, float w,
                      glm::vec2 normal, float& k, float& top) const;

    // Balance beam (Beam.cpp, BeamBalance.cpp).
    void beamWalk(glm::vec2 moveDirection, float dt);
    void beamEnd();
    void tickBalance(glm::vec2 moveDirection, float dt);
    void fallOffBeam();
    /// Puts the player into the wall hug 88.496 left of the attached ledge
    /// playing `clip`.
    void stepIntoWallHug(std::string_view clip);

    // Free climbing (ClimbHolds.cpp, ClimbJumps.cpp).
    void letGoOfHold();
    /// A jump from hold to hold in flight; always handles the tick.
    bool climbFlight(float dt);
    void climbInput(bool jumpPressed, bool dropPressed, glm::vec2 stick, bool transitionEnded);
    void climbJump(int direction);
    void climbJumpBack();
    /// Starts a jump to hold `hold` playing `clip`, flying `frames` / 30 s;
    /// `back` for a hold on the wall behind.
    void beginHoldMove(int hold, std::string_view clip, float frames, bool back);

    // Ladders (Ladder.cpp, LadderJumps.cpp).
    void letGoOfLadder();
    void startFastClimb(int rung);
    /// The sideways (+1 right, -1 left) or back (0) jump off the ladder.
    void ladderJump(int side);
    void ladderJumpUp();
    /// The ladder's moves and prepare poses of climbLadder (its steps 8).
    void ladderMoves(int rung, bool up, bool down, bool sideways, float sideSign, float dt);

    // Pillars and perches (Pillar.cpp, Perch.cpp).
    void startPillarClip(std::string_view clip, glm::vec3 target, float targetYaw);
    void jumpOffPillar(glm::vec2 moveDirection);

    // Horizontal poles (PoleHang.cpp).
    void poleAlong(float forward, float cross, float dt);
    void poleAcross(float forward, float along, float dt);

    // Wall hug (WallHug.cpp).
    void wallHugJump(glm::vec2 moveDirection);
    bool wallHugDropToWater();
    /// The shuffle along the ledge; true when it ended the tick.
    bool wallHugShuffle(float side, float dt);

    // The grapple rope (GrappleRope.cpp, GrappleSwing.cpp, GrappleRappel.cpp).
    void clearRope();
    void grapplePull(const Actions& actions, bool jumpPressed, bool dropPressed, glm::vec2 moveDirection, float dt);
    void grappleSwing(const Actions& actions, bool jumpPressed, bool dropPressed, glm::vec2 moveDirection, float dt);
    /// The swing at the rope's foot; true when it handled the tick.
    bool ropeFootStep(bool jumpPressed, glm::vec2 moveDirection, float dt);
    void grappleRappel(const Actions& actions, bool jumpPressed, bool dropPressed, float dt);
    /// The swing's sphere swept from `oldFeet` to `feet`; true when a wall
    /// landing or a landing on the ground ended the tick, else `feet` and
    /// `v` slide along what it met.
    bool swingCollision(glm::vec3 oldFeet, glm::vec3& feet, glm::vec3& v, bool jumpingOn);
    void swingClip(const std::string& chosen, float dt);

    // Ground locomotion (GroundLocomotion.cpp).
    void tickGround(const TickInputs& in);
    bool landRules(const TickInputs& in, float turnAngle, bool& endTick);
    /// The run-landing rules while drop is held; true when they ended the tick.
    bool runLandingRules(const TickInputs& in, bool& endTick);
    bool buttonRules(const TickInputs& in, float turnAngle);
    void stateRules(const TickInputs& in, float turnAngle);
    void runClipRules(const TickInputs& in);
    void locomotionStep(const TickInputs& in);
    void handOffs(const TickInputs& in);
    void startJump(const TickInputs& in, float turnAngle);
    bool dropToLedgeBelow();
    /// The nearest ledge within `reach` of the feet and 40 of their height
    /// whose side `sideOf` (segment direction, nearest point) gives and that
    /// has a drop beside it on that side.
    std::optional<LedgeDrop> findLedgeDrop(
        float reach, const std::function<std::optional<float>(glm::vec2, const formats::MarkupNearest&)>& sideOf) const;
    void crouch();
    bool isNarrowGround(glm::vec2 xy, float hitZ) const;
};

} // namespace qz::game
