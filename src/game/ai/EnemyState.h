#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qz::game::ai {

/// The 23 modes of an enemy; `modeName` gives their names.
enum EnemyMode : int {
    kIdle = 0,
    kAlert = 1,
    kChase = 2,
    kAttack = 3,
    kHit = 4,
    kDead = 5,
    kSpawning = 6,
    kFire = 7,
    kReload = 8,
    kSleep = 9,
    kCling = 10,
    kDrop = 11,
    kDown = 12,
    kRise = 13,
    kReturn = 14,
    kCover = 15,
    kCrawl = 16,
    kPatrol = 17,
    kSearch = 18,
    kFlank = 19,
    kDodge = 20,
    kInvestigate = 21,
    kKnocked = 22,
};

/// The mode's name ("idle" .. "knocked"); "unknown" outside 0..22.
std::string_view modeName(int mode);

/// Everything of one enemy that changes from tick to tick and is saved;
/// the fields carry the names of their saved keys. Positions are world
/// units (z up), angles radians, times seconds.
struct EnemyState {
    int mode = kIdle;
    glm::vec3 pos{0.0f};          ///< the feet
    float yaw = 0.0f;             ///< heading, 0 facing +X
    float vz = 0.0f;              ///< vertical speed, units per second
    glm::vec3 knock{0.0f};        ///< knock-back velocity of the last hit that carried one
    std::string clip;             ///< the clip being played
    double clipTime = 0.0;        ///< seconds into the clip
    bool loop = true;
    float health = 0.0f;          ///< dead at 0 or less
    float modeTime = 0.0f;        ///< since the mode was entered
    float unseenTime = 0.0f;      ///< since the target was last perceived
    float cooldown = 0.0f;        ///< before the next attack
    bool blowLanded = false;      ///< the current attack's blow has landed
    float damageSinceReaction = 0.0f;
    glm::vec3 lastSeen{0.0f};     ///< where the target was last perceived
    int fire = -1;                ///< fire record in use, -1 none
    int shotsLeft = 0;            ///< in the burst
    float shotTimer = 0.0f;       ///< to the next shot
    std::array<float, 4> fireCooldown{}; ///< per fire record
    uint32_t rng = 1;             ///< the enemy's random generator
    float tip = 0.0f;             ///< tip-over of a dead body, 0..pi/2; drawn as the pitch
    float sleep = 0.0f;           ///< sleep left
    float drowsy = 0.0f;          ///< tranquiliser dose taken
    glm::vec2 tilt{0.0f};         ///< about X and Y while clinging
    float down = 0.0f;            ///< lying down left
    int melee = -1;               ///< fire record of the close attack, -1 the type's attack clip
    glm::vec3 cover{0.0f};        ///< chosen cover position
    float coverCooldown = 0.0f;
    int path = 0;                 ///< current route, negative none
    int patrolIndex = -1;         ///< current route point, -1 none
    int patrolStep = 1;           ///< +1 or -1 along a back-and-forth route
    uint32_t visited = 0;         ///< bit i: route point i visited
    int phase = 0;                ///< step within the mode
    float phaseTime = 0.0f;
    float phaseLength = 0.0f;
    glm::vec3 goal{0.0f};         ///< point being moved to
    float searchTime = 0.0f;
    float flankWait = 0.0f;
    float dodgeWait = 0.0f;
    std::array<glm::vec3, 8> recent{}; ///< ring of recently used flank points
    int recentNext = 0;           ///< next slot of `recent`, 0..7
    int recentCount = 0;          ///< used slots of `recent`, 0..8
    /// 0 animated, 1 ragdoll requested, 2 simulated, 3 settled, 4 in chunk pieces.
    int ragdollPhase = 0;
    float ragdollAt = 0.0f;       ///< modeTime in the dead mode at which the ragdoll takes over
    std::vector<glm::mat4> pieces;   ///< chunk pieces, relative to the body transform
    std::vector<glm::vec3> pieceVel; ///< chunk piece velocities
    std::vector<glm::mat4> ragdoll;  ///< ragdoll parts in part order, relative to the body transform
    glm::vec3 killAt{0.0f};       ///< the killing hit's point, relative to `pos`
    glm::vec3 killDir{0.0f};      ///< the killing hit's direction
    int leap = 0;                 ///< nav-link jump: 0 none, 1 start clip, 2 in the air, 3 end clip
    glm::vec3 leapFrom{0.0f};
    glm::vec3 leapTo{0.0f};
    float leapTime = 0.0f;
    float leapLength = 0.0f;
};

} // namespace qz::game::ai
