#pragma once

#include "base/Angles.h"
#include "formats/anim/Clip.h"
#include "physics/model/ObjectPhysics.h"
#include "physics/model/Ragdoll.h"
#include "scene/model/Skeleton.h"

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace qz::game::ai {

// What every enemy of one object type shares, read once from the object's
// section file and then only read. Distances are world units, angles
// radians, times seconds unless a field says frames. A clip field names an
// entry of `clips`; an empty name is none.

/// One view cone: how far and how wide an enemy sees.
struct ViewCone {
    float range = 0.0f;     ///< world units
    float halfYaw = 0.0f;   ///< radians either side of the facing
    float halfPitch = 0.0f; ///< radians above and below
    /// Whether a target at (targetXY, targetZ) lies inside the cone seen
    /// from (eyeXY, eyeZ) facing `yaw`: strictly nearer than `range`, its
    /// heading within `halfYaw` and its elevation within `halfPitch` (both
    /// bounds included). False for a NaN heading.
    bool contains(glm::vec2 eyeXY, float eyeZ, float yaw, glm::vec2 targetXY, float targetZ) const;
    friend bool operator==(const ViewCone&, const ViewCone&) = default;
};

/// The three cones of one kind of attention: 0 far, 1 near, 2 third.
struct VisionRecord {
    std::array<ViewCone, 3> cones{ViewCone{3160.56f, 1.0472f, 1.5708f}, ViewCone{790.14f, kPi, 1.5708f},
                                  ViewCone{}};
    bool lineOfSight = true; ///< a cone hit is confirmed by a sight ray
    float senseRadius = 0.0f; ///< world units
    friend bool operator==(const VisionRecord&, const VisionRecord&) = default;
};

/// One attack record: melee when it has an attack clip and no fire clip,
/// ranged when it has a fire clip.
struct FireRecord {
    int32_t slot = 0;        ///< the tuning chain slot it came from (104..156)
    std::string attackClip;
    std::string fireClip;
    std::string reloadClip;
    float damage = 0.0f;
    uint32_t damageKind = 0;
    int32_t burst = 0;       ///< shots per burst
    int32_t interval = 0;    ///< frames between shots
    int32_t firstDelay = 0;  ///< frames before the first shot
    float cooldown = 0.0f;   ///< seconds
    float maxAngle = 0.0f;   ///< radians
};

/// A death reaction: a clip for hits from one direction.
struct DeathReaction {
    std::string clip;
    uint32_t direction = 0; ///< hit direction code (1, 3, 5 or 7)
    uint32_t condition = 0; ///< 0 ordinary, 3 and 5 special deaths
    int32_t minFrames = 0;
    int32_t maxFrames = 0;
    bool hasClip = false;   ///< the clip reference's index is not 0xFFFF
};

/// Which hits put the enemy down instead of killing it.
struct DownRule {
    int32_t damageKind = -1; ///< -1: any
    int32_t source = 0;      ///< 0: any
    bool flag = false;
};

/// One weighted idle or search variant.
struct ClipVariant {
    std::string clip;
    uint32_t weight = 0;   ///< never 0
    float minTime = 0.0f;  ///< seconds
    float maxTime = 0.0f;  ///< seconds
};

/// The clip of the player's head shot with one weapon group, and the
/// window of its events (seconds, -1 when the event is missing).
struct HeadShotClip {
    std::string clip;
    float windowStart = -1.0f; ///< the event of kind 5
    float windowEnd = -1.0f;   ///< the event of kind 4
};

/// A jump's three clips; usable when `inAir` is not empty.
struct JumpClips {
    std::string start;
    std::string inAir;
    std::string end;
    friend bool operator==(const JumpClips&, const JumpClips&) = default;
};

/// A knock-down clip and its get-up clip.
struct ClipPair {
    std::string knockClip;
    std::string getUpClip;
    friend bool operator==(const ClipPair&, const ClipPair&) = default;
};

/// One chunk piece of a broken body, kept as read.
struct ChunkPiece {
    uint32_t model = 0; ///< index into ChunkSet::models
    int32_t a = 0;
    int32_t b = 0;
    float c = 0.0f;
    uint32_t d = 0;
};

/// The chunk object a body breaks into.
struct ChunkSet {
    std::string objectName;
    int32_t valueA = 0;
    int32_t valueB = 0;
    std::vector<physics::ObjectPhysics> models; ///< the chunk object's physics models 0..n
    std::vector<ChunkPiece> pieces;
};

/// Everything enemies of one object type share. Built by loadEnemyType and
/// never changed after; held through pointers to const.
struct EnemyType {
    std::string name;           ///< the object name; the file is "pc-w\" + name + ".drm"
    int16_t objectId = 0;       ///< id of the last object section
    uint32_t enemyClass = 0;    ///< 5, 6 and 7 cling to walls
    uint32_t locomotion = 0;    ///< 2: moves freely in three dimensions
    scene::Skeleton skeleton;   ///< of the object's render model
    std::map<std::string, anim::Clip> clips;   ///< every decoded clip, by name
    std::set<std::string> settledDeathClips;   ///< clips whose last pose lies on the ground
    std::string idleClip;
    std::string alertIdleClip;
    std::string walkClip;
    std::string runClip;        ///< "swim_..." marks a swimmer
    std::string attackClip;     ///< the default melee attack
    std::string hitClip;
    std::string deathClip;
    std::string spawnClip;
    float radius = 94.8167f;    ///< body radius
    float height = 300.0f;      ///< body height
    float health = 200.0f;      ///< when the difficulty's entry is not above 0
    std::array<float, 3> healthByDifficulty{}; ///< at difficulty 0, 1, 2
    float reactionDamage = 0.0f; ///< damage between two hit reactions
    float skeletonHeight = 0.0f; ///< highest rest-pose bone, at least 0
    VisionRecord calmVision;     ///< idle, patrol and investigate
    VisionRecord alertVision;    ///< the other modes
    float meleeRange = 474.08f;
    float meleeHitRange = 632.11f;
    float meleeDamage = 120.0f;
    uint32_t meleeDamageKind = 1;
    float hitWindowStart = 0.35f; ///< fraction of the attack clip
    float hitWindowEnd = 0.6f;
    float attackCooldown = 0.5f;  ///< seconds
    float turnRate = 5.0f;        ///< radians per second
    float loseTrackTime = 4.0f;   ///< seconds
    float stepHeight = 70.0f;
    float snapDown = 140.0f;
    float maxDrop = 300.0f;
    float minGroundNormalZ = 0.7f;
    float gravity = 5151.9873f;   ///< units per second squared
    float swimSpeed = 700.0f;     ///< units per second
    std::vector<FireRecord> fireRecords;       ///< in slot order
    std::vector<DeathReaction> deathReactions; ///< at most 32
    std::string downClip;
    std::string riseClip;
    float downTime = 0.0f;                     ///< seconds
    std::vector<DownRule> downRules;           ///< at most 16
    float deathImpulse = 0.0f;
    float ragdollRetryDelay = 4.0f;            ///< seconds
    float headShotRange = 0.0f;                ///< above 0: the head shot is possible
    float headShotTime = 0.0f;                 ///< seconds
    /// For the handguns, shotgun, rifle and hammer.
    std::array<HeadShotClip, 4> headShotClips{};
    std::string vaultAdrenClip;
    uint16_t weaponObjectId = 0;               ///< not 0: armed
    std::string weaponObjectName;
    int32_t weaponMountIndex = 0;              ///< segment (0 or more) or -marker id
    int32_t muzzleBone = -1;                   ///< skeleton bone carrying the weapon
    glm::mat4 muzzleMatrix{1.0f};              ///< weapon relative to muzzleBone
    glm::mat4 weaponMount{1.0f};               ///< the weapon's attachment; translation = muzzle point
    bool canSleep = false;
    std::string sleepStartClip;
    std::string sleepLoopClip;
    std::string sleepEndClip;
    std::string fallClip;
    std::string landClip;
    ClipPair knockClips;                       ///< hits from the front
    ClipPair knockRearClips;                   ///< hits from behind
    std::string vaultHitClip;
    std::string permanentDeathClip;
    std::optional<anim::Clip> hostedVaultClip; ///< not in `clips`
    uint16_t linkMask = 0;                     ///< bit i: nav link kind i may be used
    JumpClips jumpUp;
    JumpClips jumpDown;
    JumpClips jumpAcross;
    int32_t lungeRecord = -1;                  ///< index into fireRecords
    std::string patrolClip;
    std::string turnLeftClip;
    std::string turnRightClip;
    std::vector<ClipVariant> idleVariants;
    float patrolArriveRadius = 0.0f;
    std::array<int32_t, 2> patrolActionRecords{-1, -1}; ///< indices into fireRecords
    std::string searchClip;
    std::string searchLookClip;
    std::vector<ClipVariant> searchVariants;
    float searchDuration = 0.0f;               ///< seconds
    float searchStep = 0.0f;
    float searchSpread = 0.0f;
    float searchArriveRadius = 0.0f;
    bool flankEnabled = false;
    std::string flankClip;
    float flankArriveRadius = 0.0f;
    bool flankBand = false;                    ///< flank only within the band
    float flankEnemyDistanceWeight = 0.0f;
    float flankTargetDistanceWeight = 0.0f;
    float flankDirectionWeight = 0.0f;
    float flankExposedPenalty = 0.0f;
    float flankMaxScore = 0.0f;
    float flankTurnRange = 0.0f;
    float flankTurnAngle = 0.0f;               ///< degrees
    float flankBandNear = 0.0f;
    float flankBandFar = 0.0f;
    float flankNearTargetRange = 0.0f;
    float flankNearTargetPenalty = 0.0f;
    float flankNearEnemyPenalty = 0.0f;
    float flankPreferredEnemyDistance = 0.0f;
    float flankPreferredTargetDistance = 0.0f;
    float flankNearEnemyRange = 0.0f;
    float flankSearchRadius = 0.0f;
    std::array<std::string, 2> dodgeClips;     ///< left, right
    float dodgeDistance = 0.0f;
    float dodgeTriggerRange = 0.0f;
    float dodgeWait = 0.0f;                    ///< seconds
    float dodgeRetryWait = 0.0f;               ///< seconds
    std::string investigateClip;
    std::string investigateStartClip;
    std::string investigateLookClip;
    float investigateArriveRadius = 0.0f;
    float hearingRadius = 0.0f;                ///< XY distance at which a shot is heard
    physics::RagdollDesc ragdoll;
    bool hasRagdoll = false;                   ///< `ragdoll` is valid
    std::vector<glm::vec3> restPositions;      ///< model-space rest position per bone
    ChunkSet chunkSet;
    bool hasPieces = false;                    ///< `chunkSet` is valid

    /// Armed, with a fire record whose fire clip is loaded.
    bool canShoot() const;
    /// Whether `clip` names an entry of `clips` (never for an empty name).
    bool hasClip(const std::string& clip) const { return !clip.empty() && clips.contains(clip); }
};

} // namespace qz::game::ai
