#pragma once

// What the player's combat needs of the other parts, handed in by the tick
// (or by the World's forwarding calls) with each call: a read-only view of
// live references into the World, valid for that call, and the few things
// it asks of the other parts.

#include "collision/CollisionMesh.h"
#include "game/combat/Damageable.h"
#include "game/combat/WeaponData.h"
#include "game/camera/CameraPose.h"
#include "game/world/units/LoadedUnit.h"
#include "game/world/combat/CombatRecords.h"
#include "game/world/player/PlayerState.h"
#include "game/world/player/PlayerTuning.h"
#include "game/world/unit/ObjectPhysicsSource.h"
#include "script/Runtime.h"

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <array>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace qz::game {

struct AnimLibrary;
struct PickupCandidate;
namespace ai {
struct Enemy;
}

/// What the combat steps read of the other parts.
struct CombatView {
    const AnimLibrary* anims = nullptr;         ///< the player's library; null before one is loaded
    const std::array<WeaponData, 7>& weapons;   ///< the weapon tuning, by weapon number
    const PlayerState& player;                  ///< the player's current state, world units
    const PlayerState& previousPlayer;          ///< the player's state at the start of the tick, world units
    const PlayerTuning& tuning;                 ///< the player's movement tuning (the turn rate)
    const script::Runtime& script;              ///< the script objects and the game state (the owned items)
    const collision::CollisionMesh& collision;  ///< the merged collision of the loaded units, world units
    /// The object collision that only weapon rays test (the objects'
    /// segment pieces): uid, mesh in the piece's space, world transform.
    const std::vector<collision::CollisionPiece>& objectPieces;
    const CameraPose& camera;                   ///< the drawn camera's pose, world units
    const std::vector<glm::mat4>& bones;        ///< the player's model-space bones of this tick
    const std::vector<LoadedUnit>& units;       ///< the loaded set, in load order (their object lists)
    const std::set<int>& collected;             ///< the pickups found (the health upgrades among them), by id
    bool submerged = false;                     ///< the camera is under water (when the view was made)
    float eyeHeight = 0.0f;                     ///< the cameras' eye height over the player's feet, units
};

/// What the combat steps ask of the other parts while they act.
class CombatHost {
public:
    virtual ~CombatHost() = default;
    /// The objects' physics models by name.
    virtual ObjectPhysicsSource& objectModels() = 0;
    /// The library the hosted objects' role clips are added to; null: none
    /// are added.
    virtual AnimLibrary* clipLibrary() = 0;
    /// The world transform of script object `object`, following its
    /// attachment links, world units.
    virtual glm::mat4 attachedTransform(const script::Object& object) = 0;
    /// A shot of `weapon` hit script object `uid` with `damage` health
    /// points along `direction` (world space): its uber joints are pushed,
    /// its script, anim graph and uber sections damaged and its script told.
    virtual void shotHitObject(int uid, const WeaponData& weapon, float damage, glm::vec3 direction) = 0;
    /// The world places of the uber objects that have one, in uid order.
    virtual std::vector<std::pair<int, glm::vec3>> uberObjectPositions() = 0;
    /// Damage of `damageType` and `amount` health points to uber object `uid`.
    virtual void damageUberObject(int uid, int damageType, float amount) = 0;
    /// Damage of `kind` to the player from (fromX, fromY), world units;
    /// false when it was ignored.
    virtual bool damagePlayer(int kind, float amount, float fromX, float fromY) = 0;
    /// The area damage and push of an explosion at `at`; `cause` is the key
    /// of a physics body to kick, 0 for none.
    virtual void applyBlast(const BlastDefinition& blast, int cause, glm::vec3 at) = 0;
    /// The enemy that `target` is; null for anything else (a practice
    /// target, null).
    virtual ai::Enemy* asEnemy(const Damageable* target) const = 0;
    /// Whether the camera is zoomed in (the binoculars).
    virtual bool cameraZoomed() const = 0;
    /// Whether uber object `uid` has a damageable section that is not busy.
    virtual bool hasDamageableSection(int uid) const = 0;
    /// Whether `uid` is an uber object.
    virtual bool isUberObject(int uid) const = 0;
    /// An object passing at `speed` (units per second) near uber object
    /// `uid`: its sections take their first impact transition.
    virtual void impactUberObject(int uid, float speed) = 0;
    /// Damage of `damageType` and `amount` health points to script object `uid`.
    virtual void damageScriptObject(int uid, int damageType, float amount) = 0;
    /// The phase of the bike the player rides; -1 when he rides none.
    virtual int riddenBikePhase() const = 0;
    /// Whether a spline camera is running.
    virtual bool splineCameraActive() const = 0;
    /// The health packs the player carries.
    virtual int healthPacks() const = 0;
    /// Uses one of the player's health packs.
    virtual void takeHealthPack() = 0;
    /// Asks for the restore at the checkpoint (the dead player's restart).
    virtual void requestRestore() = 0;
    /// Adds `item` to the player's owned items (the scripts' player flags).
    virtual void ownItem(const std::string& item) = 0;
    /// Adds a warning line to the World's messages.
    virtual void warn(std::string message) = 0;

    // --- The enemies, the physics scene and the pickup spots ---
    /// The first enemy of `uid`; null when none.
    virtual ai::Enemy* findEnemy(int uid) = 0;
    /// Where the physics scene has the body of object `uid`, world units;
    /// empty while it has none.
    virtual std::optional<glm::mat4> bodyMatrix(int uid) = 0;
    /// Pushes the physics bodies within `radius` of `at` away from it: by
    /// `centrePush` at the centre down to `edgePush` at the edge.
    virtual void blastBodies(glm::vec3 at, float radius, float centrePush, float edgePush) = 0;
    /// The object and spot the player would interact with now.
    virtual PickupCandidate pickupCandidate() = 0;

    // --- The carried objects ---
    /// The uid of the object the player holds in his hands; 0 none.
    virtual int heldObject() const = 0;
    /// Whether `uid` sits inserted in a receiver.
    virtual bool isInserted(int uid) const = 0;
    /// Takes script object `uid` into the player's hands (no longer loose);
    /// nothing when there is no such object.
    virtual void holdObject(int uid) = 0;
    /// Empties the player's hands, touching no object.
    virtual void letGoObject() = 0;
    /// Lets script object `uid` loose at `at` (world units); false, changing
    /// nothing, when there is no such object.
    virtual bool releaseObject(int uid, glm::vec3 at) = 0;
    /// Puts object `uid` away; false when it cannot be stowed.
    virtual bool stowObject(int uid) = 0;
};

} // namespace qz::game
