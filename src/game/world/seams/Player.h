#pragma once

// The player's movement record as the world holds it. The movement machine
// itself (the 45 states, traversal, swimming, riding) is the player movement
// code's; until it is built its operations are SeamCalls that do nothing.

#include "game/world/seams/SeamCall.h"
#include "input/Actions.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace qz::collision {
struct CollisionMesh;
}

namespace qz::game {

struct AnimLibrary;

/// Player state numbers the world's rules name.
namespace player_state {
inline constexpr int kIdle = 0;
inline constexpr int kFall = 7;
inline constexpr int kHang = 9;
inline constexpr int kShimmy = 10;
inline constexpr int kClimbUp = 11;
inline constexpr int kDead = 19;
inline constexpr int kCrouch = 20;
inline constexpr int kClimb = 27;
inline constexpr int kUse = 38;
} // namespace player_state

/// One of the four buttons the movement code tracks (jump, interact, drop,
/// grapple).
struct ButtonState {
    bool down = false;     ///< the button's action is set in this tick
    bool changed = false;  ///< `down` differs from the previous tick
    float heldTime = 0.0f; ///< seconds since `down` last changed
    float buffer = 0.0f;   ///< seconds a press stays buffered, counting down to 0

    friend bool operator==(const ButtonState&, const ButtonState&) = default;
};

/// The player's copyable per-tick state; a default-constructed one is the
/// state a unit entry resets to. Positions world space, angles radians.
struct PlayerState {
    int state = player_state::kIdle; ///< one of the 45 movement states
    glm::vec3 position{0.0f};
    float yaw = 0.0f;          ///< heading of the facing direction
    float pitch = 0.0f;        ///< the values transform::worldMatrix takes
    float roll = 0.0f;
    glm::vec3 velocity{0.0f};
    std::string clip;          ///< the clip playing now
    int waterVolume = -1;      ///< water volume the player is in, -1 none
    int markupAttachment = -1; ///< markup item the player is attached to, -1 none
    /// Merged-markup index of the item the hang, shimmy, climb-up and
    /// similar states hold, -1 none; valid until the next unit-set rebuild.
    int markupHang = -1;
    int markupClimb = -1;      ///< the same for the climb state
    int markupSegment = 0;     ///< segment of the held item the player is on
    float markupDistance = 0.0f; ///< distance along that segment, units
    int grappleUid = 0;        ///< grapple target object, 0 none
    glm::vec3 grapplePoint{0.0f};
    int grappleKind = 0;
    int grappleValue = 0;      ///< the target's fourth value
    float ropeLength = 0.0f;
    float swing = 0.0f;
    float rappel = 0.0f;
    bool carryLock = false;    ///< must not take a carrier's momentum
    double clipTime = 0.0;     ///< seconds into `clip`
    float clipSpeed = 1.0f;    ///< playback rate of `clip`
    bool clipLoop = true;      ///< `clip` loops
    int attachSegment = 0;     ///< segment of the `markupHang` item (points i and i + 1)
    float attachParam = 0.0f;  ///< distance along that segment
    float attachDir = 1.0f;    ///< side or travel sign on the item, +1 or -1
    bool runningJump = false;  ///< the pending jump is a running jump
    float grabCooldown = 0.0f; ///< seconds during which no grab is tried
    float bodyPitch = 0.0f;    ///< pitch of the player model
    float fallStartZ = 0.0f;   ///< z where the current fall or jump started
    ButtonState jumpButton;
    ButtonState interactButton;
    ButtonState dropButton;
    ButtonState grappleButton;

    friend bool operator==(const PlayerState&, const PlayerState&) = default;
};

/// The player movement tuning; its values belong to the movement code.
struct Tuning {
    float playerRadius = 0.0f; ///< world units
    float playerHeight = 0.0f; ///< world units
};

/// The player inside the world. It keeps pointers to the world's merged
/// collision and animation library, so it lives inside the World only.
class Player {
public:
    Player(const collision::CollisionMesh* collision, const AnimLibrary* anims, Tuning tuning)
        : collision(collision), anims(anims), tuning(tuning) {}
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    /// Resets the movement record to its defaults, places the player at
    /// (xy, z) facing `yaw` and raises the reset flag. Dropping it onto the
    /// collision and starting the idle clip are the movement code's
    /// (`settleAfterReset`).
    void resetAt(glm::vec2 xy, float z, float yaw) {
        state = PlayerState{};
        state.position = {xy, z};
        state.yaw = yaw;
        resetFlag = true;
        settleAfterReset();
    }

    const collision::CollisionMesh* collision; ///< the World's merged collision
    const AnimLibrary* anims;                  ///< the World's animation library
    Tuning tuning;
    PlayerState state;
    double worldTime = 0.0; ///< seconds, ticks / 60 before each step
    float cameraYaw = 0.0f;
    float cameraPitch = 0.0f;
    bool resetFlag = false; ///< raised by resetAt, read and cleared by the tick

    // --- The movement code's operations ---
    /// Drops the player onto the collision and plays the idle clip after resetAt.
    SeamCall<void()> settleAfterReset;
    /// One step of the movement machine; `moveDirection` world space, length <= 1.
    SeamCall<void(const Actions& actions, glm::vec2 moveDirection, float dt)> tick;
    SeamCall<void(std::string_view clip, bool loop, bool mirror, float speed)> playClip;
    SeamCall<bool()> clipDone;
    SeamCall<bool(glm::vec2 displacement, float dt)> moveGrounded;
    /// Enters the use state playing `clip` once at the spot; false when the
    /// state does not allow it or the clip is missing.
    SeamCall<bool(std::string_view clip, glm::vec2 xy, float z, float yaw)> startUseClip;
    SeamCall<int()> attachedMarkup;
    SeamCall<void(bool jumpOff)> releaseGrapple;
};

} // namespace qz::game
