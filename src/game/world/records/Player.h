#pragma once

// The player inside the world: the movement record with the pointers the
// movement machine works on, the machine's tick, clip playback and ground
// contact. The states not built yet are reached through PlayerSeams, the
// record's base.

#include "game/world/records/PlayerState.h"
#include "game/world/records/PlayerTuning.h"
#include "game/world/seams/PlayerSeams.h"
#include "input/Actions.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <functional>
#include <optional>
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
};

/// The player inside the world. It keeps pointers to the world's merged
/// collision and animation library, so it lives inside the World only; the
/// library may be null (no clip exists then).
class Player : public PlayerSeams {
public:
    Player(const collision::CollisionMesh* collision, const AnimLibrary* anims, PlayerTuning tuning)
        : collision(collision), anims(anims), tuning(tuning) {}
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // --- The machine (PlayerTick.cpp) ---

    /// One step of the movement machine: the shared bookkeeping, then the
    /// handler of the current state. `moveDirection` is world space, length
    /// at most 1; dt in seconds.
    void tick(const Actions& actions, glm::vec2 moveDirection, float dt);
    /// The whole state back to its defaults, the player placed at (xy, z)
    /// facing `yaw`, dropped onto the ground found within stepHeight + 1000
    /// below (xy, z + stepHeight), idle with "ng_idle"; raises resetFlag.
    void resetAt(glm::vec2 xy, float z, float yaw);
    /// The markup index the player is attached to in the traversal states,
    /// or -1 (also for an index outside the markup list).
    int attachedMarkup() const;
    /// Places the body in the hang pose of the current attachment.
    void snapToHang();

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
    /// The height the feet float at while swimming at the surface of the
    /// water volume `waterIndex`; nothing unless that index names a water
    /// item (kind 10) with its two corner points.
    std::optional<float> waterSurfaceZ() const;
    /// The water item `index` (kind 10, at least two points), or null.
    const formats::MarkupItem* waterItem(int index) const;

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
    bool poseJumped = false;  ///< a climb-up started; the world reads and clears it after each tick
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

    // Driven states (DrivenStates.cpp).
    void tickUse(float dt);
    void tickHit(float dt);
    void tickMelee(float dt);
    void tickKnocked(float dt);
    void tickRailSlide(const TickInputs& in);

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
