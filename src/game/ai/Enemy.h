#pragma once

#include "formats/anim/BlendQueue.h"
#include "game/ai/CoverPoint.h"
#include "game/ai/EnemyState.h"
#include "game/ai/EnemyStep.h"
#include "game/ai/EnemyType.h"
#include "game/ai/NavMesh.h"
#include "game/ai/Routes.h"
#include "game/combat/Damageable.h"

#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace qz::game::ai {

/// rotateX(tilt.x) x rotateY(tilt.y).
glm::mat3 tiltMatrix(glm::vec2 tilt);

/// An enemy's body transform: translate(pos) x tilt x rotateZ(yaw + pi/2)
/// x rotateY(pitch), the last factor left out for a pitch of exactly 0.
/// Drawing passes `tip` as the pitch, the ragdoll code 0.
glm::mat4 enemyTransform(glm::vec3 pos, float yaw, float pitch, glm::vec2 tilt);

/// The root motion of one clip advance: horizontal in world axes, dz as sampled.
struct RootMotion {
    glm::vec2 xy{0.0f};
    float dz = 0.0f;
};

/// One step of an enemy's generator: r x 1664525 + 1013904223 (mod 2^32).
inline uint32_t stepRng(uint32_t r) { return r * 1664525u + 1013904223u; }

/// Steps `rng` and returns (state >> 8) x 2^-24, in [0, 1).
inline float drawUnit(uint32_t& rng) {
    rng = stepRng(rng);
    return float(rng >> 8) * 0x1p-24f;
}

/// `first`, or `fallback` when `first` is empty (a clip and the one that stands in for it).
inline const std::string& either(const std::string& first, const std::string& fallback) {
    return first.empty() ? fallback : first;
}

/// One live enemy of the World: a damage target with its type, placement
/// data, state (with the copies of the previous tick and of the checkpoint)
/// and its pose. Owned by the enemy set; main thread only, except that the
/// render posing reads the pose between ticks.
struct Enemy final : Damageable {
    Enemy(std::shared_ptr<const EnemyType> type, int uid);

    std::string unit;       ///< the level unit it belongs to; empty: none (never saved)
    int placementUid = 0;   ///< the generator placement that spawned it; 0 made from an intro
    std::vector<Territory> territories;
    std::span<const CoverPoint> coverPoints; ///< the enemy set's, refreshed every tick
    const NavMesh* nav = nullptr;            ///< the mesh for its radius, refreshed every tick
    std::vector<std::vector<RoutePoint>> routes;
    int patrolPolicy = 0;   ///< 0 loop, 1 once, 2 back and forth, 3 random point, 4 random unvisited
    std::span<const glm::vec3> otherGoals;   ///< the enemy set's goal points of the tick
    int ragdollsActive = 0; ///< other enemies in ragdoll phase 1 or 2
    int piecesActive = 0;   ///< other enemies in ragdoll phase 4
    std::shared_ptr<const EnemyType> type; ///< never null
    int uid = 0;
    EnemyState state;
    EnemyState prev;        ///< `state` at the start of the enemy's step this tick
    EnemyState checkpoint;  ///< the state a checkpoint restore returns to
    anim::BlendQueue anim;  ///< the body's clip layers
    std::vector<glm::mat4> bones;     ///< model space, this tick
    std::vector<glm::mat4> prevBones; ///< model space, the previous tick
    bool linkArmed = false; ///< a nav-link jump was armed this tick
    int linkMode = 0;       ///< the mode in which it was armed
    NavPathPoint pendingLink; ///< the armed link's start point with its end (while linkArmed)
    /// The mode at the end of the last tick's update, -1 before the first;
    /// the voice pass compares with it, so an alert or a death dealt between
    /// two updates (the player's weapons run after them) is still news
    /// (never saved).
    int updatedMode = -1;
    int clipChanges = 0;    ///< +1 at every clip change of playClip
    int seenClipChanges = 0; ///< clipChanges when the pose update last took a clip
    std::vector<int> partOfBone;          ///< per bone, the ragdoll part carrying it
    std::vector<glm::mat4> boneOffsets;   ///< per bone, relative to its part's bone

    // Damageable.
    glm::vec3 position() const override { return state.pos; }
    float radius() const override { return type->radius; }
    float height() const override { return type->height; }
    float health() const override { return state.health; }
    void applyDamage(const DamageEvent& event) override;

    /// Enters `mode` with its entry actions (any value is stored).
    void setMode(int mode);
    /// Starts a clip; a looping clip asked for again keeps running.
    void playClip(const std::string& clip, bool loop);
    /// The non-looping clip has reached its end (true for a clip the type lacks).
    bool clipDone() const;
    /// One choice among `n` (> 0) candidates: a generator step, then rng mod n.
    uint32_t choose(uint32_t n);
    /// Enters the dead mode with a death clip chosen by the hit's direction.
    void die(const DamageEvent& event);

    /// Selects route `route` and restarts it (keeps the checkpoint in step).
    void setRoute(int route);
    /// Chooses the next point of the current route by `policy`; true when
    /// one was chosen (`patrolIndex`).
    bool nextPatrolPoint(int policy);

    /// The per-tick pose update; `snap` (dt 0) restarts the blend queue
    /// and leaves no history.
    void updatePose(bool snap, float dt);
    /// Bone matrices between the previous tick (0) and this one (1),
    /// element by element.
    std::vector<glm::mat4> blendedBones(double t) const;
    /// Hands over the ragdoll parts' world transforms, in part order.
    void setRagdollPose(const glm::mat4* world, std::size_t count, bool settled);
    /// Hands over the chunk pieces' world transforms and velocities.
    void setPieces(const glm::mat4* world, std::size_t count, const glm::vec3* velocities, std::size_t n);
    /// Binds every bone to the ragdoll part that carries it, keeping its
    /// offset in the `animated` model-space pose (one matrix per bone).
    void captureRagdollOffsets(const glm::mat4* animated);
    /// The bones moved rigidly with their ragdoll parts.
    std::vector<glm::mat4> bonesFromRagdoll() const;

    // Perception and territories (EnemyPerception.cpp).
    /// Whether the enemy sees the target now: cones by mode and a sight ray.
    bool canSee(const collision::CollisionMesh& mesh, const Target& target) const;
    /// The tick's perception and distances into `step`.
    void perceive(EnemyStep& step);
    /// The territory list is empty or one of them holds `p` (outer or inner radius).
    bool insideTerritories(bool outer, glm::vec3 p) const;
    /// `point`, pulled toward the first territory's centre to 0.8 of its
    /// outer radius when it lies beyond that radius (3D).
    glm::vec3 clampToTerritory(glm::vec3 point) const;
    /// A free mover whose run clip is a swim clip.
    bool isSwimmer() const;

    // Steering, paths and nav-link jumps (EnemySteering.cpp).
    /// Advances the clip by `dt` seconds and returns its root motion.
    RootMotion advanceClip(float dt);
    /// Turns at most the type's turn rate x dt toward `point` (XY).
    void turnToward(glm::vec2 point, float dt);
    /// The next point on the way to `goal`; may arm a nav-link jump.
    glm::vec3 nextWaypoint(glm::vec3 goal);
    /// Plays `clip` (empty: walk, else run) and heads for `goal`; true when
    /// within `arriveRadius`. Free movers get their step in `motion`.
    bool moveToward(const std::string& clip, glm::vec3* motion, glm::vec3 goal, float arriveRadius, float dt);
    /// Starts the jump armed this tick, when it still may.
    bool startLinkJump();
    /// One tick of a running jump.
    void jumpStep(float dt);

    // Body movement (EnemyMovement.cpp).
    /// Moves by `motion` along the ground: slides, ledge guard, gravity, snap.
    void moveOnGround(const collision::CollisionMesh& mesh, glm::vec2 motion, float dt);
    /// Moves the centre by (motion, dz) with sliding; swimmers stay in their water.
    void moveFree(const collision::CollisionMesh& mesh, std::span<const WaterBox> water, glm::vec2 motion, float dz);
    /// The body movement of the tick after the mode step.
    void moveBody(EnemyStep& step);

    /// The current mode's step.
    void modeStep(EnemyStep& step);

    // Chase, melee and dodge (EnemyChase.cpp).
    void chaseStep(EnemyStep& step);
    void attackStep(EnemyStep& step);
    /// Tries a side dodge; true when it started.
    bool tryDodge(EnemyStep& step);
    void dodgeStep(EnemyStep& step);

    // Ranged fire (EnemyFire.cpp).
    void fireStep(EnemyStep& step);
    /// One shot of the running fire record.
    void fireShot(const collision::CollisionMesh& mesh, const Target& target, const DamageCallback& damage,
                  std::vector<Shot>& shots);

    // Cover and flank (EnemyCover.cpp).
    bool seekCover(const collision::CollisionMesh& mesh, const Target& target);
    bool seekFlank(const Target& target);
    void coverStep(EnemyStep& step);
    void flankStep(EnemyStep& step);

    // Calm modes (EnemyCalm.cpp).
    /// Turns alert with a bark clip.
    void bark();
    /// Plays one weighted variant of `variants` (the idle clip for none).
    void playIdleVariant(const std::vector<ClipVariant>& variants);
    /// The next search phase.
    void nextSearchStep(const collision::CollisionMesh& mesh);
    void idleStep(EnemyStep& step);
    void alertStep(EnemyStep& step);
    void returnStep(EnemyStep& step);
    void patrolStep(EnemyStep& step);
    void searchStep(EnemyStep& step);
    void investigateStep(EnemyStep& step);

    // Sleep, cling, crawl, drop, down, knocked and death (EnemyDown.cpp).
    void sleepStep(EnemyStep& step);
    void clingStep(EnemyStep& step);
    void crawlStep(EnemyStep& step);
    /// Crawls `distance` along the surface toward the target; false when
    /// the enemy must let go.
    bool crawl(const collision::CollisionMesh& mesh, const Target& target, float distance);
    void dropStep(EnemyStep& step);
    void downStep(EnemyStep& step);
    void riseStep(EnemyStep& step);
    void knockedStep(EnemyStep& step);
    void deadStep(EnemyStep& step);
};

} // namespace qz::game::ai
