#pragma once

#include "collision/CollisionMesh.h"
#include "formats/anim/Pose.h"
#include "formats/level/Level.h"
#include "formats/level/UberObject.h"
#include "game/world/cameras/Cameras.h"
#include "game/world/combat/Combat.h"
#include "game/world/combat/CombatView.h"
#include "game/combat/HostedType.h"
#include "game/world/units/LoadedUnit.h"
#include "game/world/feedback/Feedback.h"
#include "game/world/intros/Intros.h"
#include "game/ai/UnitRef.h"
#include "game/world/pose/Animation.h"
#include "game/world/bikes/Bikes.h"
#include "game/world/pose/PlayerPose.h"
#include "game/world/progress/Progress.h"
#include "game/world/combat/CombatRecords.h"
#include "game/ai/Enemies.h"
#include "game/world/player/Appearance.h"
#include "game/world/player/Flashlight.h"
#include "game/world/player/grapple/GrapplePoint.h"
#include "game/world/player/Player.h"
#include "game/world/player/PlayerControls.h"
#include "game/world/progress/Script.h"
#include "game/world/objects/uber/Uber.h"
#include "game/world/objects/uber/UberPose.h"
#include "game/world/settings/GameSwitches.h"
#include "game/world/snapshot/ObjectsSnapshot.h"
#include "game/world/snapshot/RuntimeSnapshot.h"
#include "game/world/snapshot/WorldSnapshot.h"
#include "game/world/water/Water.h"
#include "game/combat/WeaponMount.h"
#include "game/world/objects/bodies/BodySteps.h"
#include "game/world/objects/breakables/Breakables.h"
#include "game/world/objects/hazards/Hazards.h"
#include "game/world/objects/bodies/ObjectBodies.h"
#include "game/world/objects/bodies/ObjectCollision.h"
#include "game/world/objects/joints/ObjectJoints.h"
#include "game/world/objects/ObjectClip.h"
#include "game/world/objects/ObjectInteraction.h"
#include "game/world/objects/ObjectTick.h"
#include "game/world/objects/PickupSpots.h"
#include "game/world/objects/bodies/ObjectMarkup.h"
#include "game/world/objects/bodies/ObjectTransforms.h"
#include "game/world/objects/bodies/PhysicsStep.h"
#include "game/world/objects/portables/PortableSteps.h"
#include "game/world/objects/portables/Portables.h"
#include "game/world/objects/bodies/Ragdolls.h"
#include "game/world/objects/uber/UberObjects.h"
#include "game/world/units/LightSwitches.h"
#include "game/world/units/Units.h"
#include "game/world/tick/CinematicEnd.h"
#include "game/world/tick/Outbox.h"
#include "game/world/tick/StepTimes.h"
#include "game/world/unit/Spawn.h"
#include "game/world/unit/UnitData.h"
#include "input/Actions.h"
#include "physics/Scene.h"
#include "script/Runtime.h"

#include <nlohmann/json.hpp>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qz::game {

struct AnimLibrary;

/// The secondary weapon each chapter starts with, by chapter number.
inline constexpr std::array<int, 9> kChapterWeapons{2, 3, 1, 2, 6, 1, 5, 3, 1};

/// The one object that holds the running game: the loaded level units and
/// their merged collision, the player and the cameras, the script runtime,
/// the enemies and objects, the physics scene, water, wind, combat and
/// vehicle state, the held checkpoint snapshot and the hooks through which
/// the game program plays cinematics and follows chapter changes.
///
/// Made once by makeWorld and kept in a std::unique_ptr; ticked 60 times a
/// simulated second and read every frame. Game thread only: the unit
/// streamer's worker never touches it. The parts are private members,
/// reached through their accessors and grouped as the parts of the game that
/// own them; members are destroyed in reverse declaration order.
///
/// Units: every index into the merged markup list (`units().collision().markups`)
/// is valid only until the next rebuild of the unit set;
/// `units().generation()` counts the rebuilds.
class World {
public:
    /// Builds the World of makeWorld's steps 2 to 8: members with their
    /// defaults, the player reset at `spawn` (yaw 0), the camera placed and
    /// the player posed. No unit is loaded.
    World(collision::CollisionMesh collision, const AnimLibrary* anims, Spawn spawn, PlayerTuning tuning);
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // --- Diagnostics ---
    /// The wall-clock time of the script, physics and movement steps.
    StepTimes& stepTimes() { return stepTimes_; }
    const StepTimes& stepTimes() const { return stepTimes_; }
    /// The warnings raised during a tick ("stream <unit>: ...") and the
    /// movies the scripts asked for; the game takes both out after each tick.
    Outbox& outbox() { return outbox_; }
    const Outbox& outbox() const { return outbox_; }

private:
    Outbox outbox_;

public:

    // --- Game progress (progress/) ---
    /// The pickups and found counters, the born objects, the chapter, the
    /// treasure-hunt flag, the reveal trail, the autosave requests, the
    /// checkpoint and the held snapshot with its requests.
    Progress& progress() { return progress_; }
    const Progress& progress() const { return progress_; }
    /// What the pickup step reads of the other parts (live references into this World).
    PickupView pickupView() const { return {units_.loaded(), enemies_.enemies, weaponTuning()}; }
    /// The player as the pickup step changes him.
    PickupPlayer pickupPlayer() { return {player_, combat_.state(), combat_.health()}; }
    /// What the pickup step asks of the player's combat, answered by this World.
    const PickupHost& pickupHost() const { return pickupHost_; }
    /// What the checkpoints read (live references into this World).
    CheckpointView checkpointView() const { return {units_.loaded(), script_, player_.current.position}; }

    // --- Feedback (rumble and camera shake) ---
    /// The rumble, the camera shake and the padshock instances' handles.
    Feedback& feedback() { return feedback_; }
    const Feedback& feedback() const { return feedback_; }

private:
    Feedback feedback_;

public:
    // --- Player appearance and light, game hooks and targeting ---
    /// The outfit worn, the unit's and the player's choice, the appearance word.
    Appearance& appearance() { return appearance_; }
    const Appearance& appearance() const { return appearance_; }
    /// The player's flashlight and its toggle lockout.
    Flashlight& flashlight() { return flashlight_; }
    const Flashlight& flashlight() const { return flashlight_; }
    /// The level lights the scripts switched, and their revision.
    LightSwitches& lightSwitches() { return lightSwitches_; }
    const LightSwitches& lightSwitches() const { return lightSwitches_; }

private:
    Appearance appearance_;
    Flashlight flashlight_;
    LightSwitches lightSwitches_;

public:
    /// Plays a cinematic by name (the flag: a chapter change follows);
    /// returns when it is over. Installed by the game program.
    std::function<void(const std::string&, bool)> cinematicHook;
    /// Told the chapter about to start. Installed by the game program.
    std::function<void(int)> chapterHook;

    /// The training-text and helper-button settings, copied in by the input code.
    GameSwitches& switches() { return switches_; }
    const GameSwitches& switches() const { return switches_; }

private:
    StepTimes stepTimes_;
    GameSwitches switches_;

private:
    Breakables breakables_; ///< the breakables of the loaded units (breakables())
    Hazards hazards_;       ///< the objects' hazard primitives (hazards())
    Portables portables_;   ///< the held, stowed and inserted objects (portables())
    ObjectJoints joints_;   ///< the objects' joints, their limits and sounds (joints())

public:
    /// The hazard primitives of the objects and this tick's hits.
    Hazards& hazards() { return hazards_; }
    const Hazards& hazards() const { return hazards_; }
    /// What the hazard step reads of the other parts (live references into this World).
    HazardView hazardView() const {
        return {script_, bodies_.pieceSources(), units_.collision(), uber_, uberView(), player_.current, player_.tuning,
                combat_.health(), ticks_};
    }
    /// The uber blocks and models a hazard rebuild reads, answered by this World.
    HazardModels& hazardModels() { return hazardRequests_; }
    /// What the hazard step asks of the World's other parts, answered by this World.
    HazardHost& hazardHost() { return hazardRequests_; }

    // --- Cinematic objects and woken intros ---
    /// The "cinematic_object" intros, merged from the cinematic units and
    /// from every rebuild of the loaded set, and the intros woken from dormancy.
    Intros& intros() { return intros_; }
    const Intros& intros() const { return intros_; }

private:
    Intros intros_;

public:

    // --- World content ---
    /// The level units: the loader and streamer, the loaded set and the
    /// units waiting to join it, the cinematic units, the merged collision
    /// and markup of the loaded set (rebuildCollision), where play starts.
    Units& units() { return units_; }
    const Units& units() const { return units_; }

private:
    Units units_; ///< constructed before the player, which holds its collision's address

public:
    /// The player's animation library; null when the World has none.
    const AnimLibrary* anims() const { return anims_; }
    /// Points the World's own reads of the player's clips (the pose, the
    /// combat, the bikes, the ragdolls) at `library`; the player keeps the
    /// library he holds. For tests that play the World without one and then
    /// hand one in.
    void setAnimsForTest(const AnimLibrary* library) { anims_ = library; }
    /// The player: his movement tuning, his state of this tick and his moves.
    Player& player() { return player_; }
    const Player& player() const { return player_; }
    /// The player's state as it was at the start of this tick.
    const PlayerState& previousPlayer() const { return previousPlayer_; }
    /// The player's state at the start of this tick, for tests that pose
    /// the player between two states of their own.
    PlayerState& previousPlayerForTest() { return previousPlayer_; }
    /// Puts the player at `at` (game units, world; yaw in radians) as a
    /// restore does: his state reset there, the start of this tick the same
    /// state, and the pose made afresh from it.
    void resetPlayerAt(const Spawn& at);

private:
    const AnimLibrary* anims_;      ///< anims()
    Player player_;                 ///< holds pointers to the merged collision and `anims_`
    PlayerState previousPlayer_;    ///< copy taken at the start of each tick

public:
    /// The player's pose: clip layers, bones of this and the previous tick,
    /// hair, aim clock and the inverse kinematics' report.
    PlayerPose& pose() { return pose_; }
    const PlayerPose& pose() const { return pose_; }
    /// What the pose reads of the other parts (live references into this World).
    PoseView poseView() const {
        return {anims_, player_.current, previousPlayer_, player_.tuning, units_.collision(), combat_.state(), combat_.throwTime()};
    }
    /// The dead player's ragdoll bodies the pose starts.
    PoseRagdoll poseRagdoll() { return {combat_.state().ragdoll, combat_.state().ragdollPhase}; }
    // --- Cameras ---
    /// The orbit, spline and binocular cameras.
    Cameras& cameras() { return cameras_; }
    const Cameras& cameras() const { return cameras_; }
    /// What the cameras read of the world now (the player, the last pose's
    /// bones, the merged collision, the ridden bike, the aim mode, the
    /// loaded units), with the scripts told of a finished spline path; the
    /// tick, the camera placements and the scripts' camera command hand it
    /// to the cameras. Valid until the world changes.
    CameraViews cameraViews();

private:
    Cameras cameras_;

public:
    /// The completed ticks since the World was made (or since the tick count
    /// a save or snapshot put back).
    std::uint64_t ticks() const { return ticks_; }
    /// Puts the tick count back to `count` completed ticks (a save's or a
    /// snapshot's restore).
    void setTicks(std::uint64_t count) { ticks_ = count; }
    /// The script runtime: the script objects, their game state and event log.
    script::Runtime& script() { return script_; }
    const script::Runtime& script() const { return script_; }
    /// The enemies: their roster, types and the tick that moves them.
    ai::Enemies& enemies() { return enemies_; }
    const ai::Enemies& enemies() const { return enemies_; }

private:
    std::uint64_t ticks_ = 0; ///< ticks()
    script::Runtime script_;  ///< script()
    ai::Enemies enemies_;     ///< enemies()

public:
    /// The held, stowed and inserted portable objects.
    Portables& portables() { return portables_; }
    const Portables& portables() const { return portables_; }
    /// The library the hosted objects' and enemies' vault clips are added
    /// to: the player's library (`anims()`) when its owner lets the World add
    /// clips; null: none are added and those moves do not start.
    AnimLibrary* clipLibrary() const { return clipLibrary_; }
    /// Lets the World add those clips to `library` (null: to none).
    void setClipLibrary(AnimLibrary* library) { clipLibrary_ = library; }
    /// The markup carried by objects: (object uid, item number) to merged
    /// markup index (emptied by rebuildCollision, refilled by the objects
    /// code), the carriers' transforms, the items scripts switched off and
    /// the pairs of objects.
    ObjectMarkup& markup() { return markup_; }
    const ObjectMarkup& markup() const { return markup_; }
    /// The player's hold on an uber object: the held spot, the push
    /// direction, the section or joint driven this tick and the stick's code.
    ObjectInteraction& interaction() { return interaction_; }
    const ObjectInteraction& interaction() const { return interaction_; }
    /// The object bodies: the piece sources, segment pieces and slide axes
    /// of the last rebuild (addObjectBodies) with its signature, the object
    /// model cache and the physics scene.
    ObjectBodies& bodies() { return bodies_; }
    const ObjectBodies& bodies() const { return bodies_; }

private:
    ObjectBodies bodies_; ///< after the units and the runtime: its scene holds their meshes' addresses
    ObjectMarkup markup_; ///< the markup objects carry (markup())
    /// The objects' physics models over the bodies' cache (objectModels()).
    ObjectModelSource objectModels_{bodies_.models(), script_, outbox_.warnings()};

public:
    /// Water, wind and weather: the ripple field, the air, the wetness, the
    /// bending plants, the water modifiers and damage zones.
    Water& water() { return water_; }
    const Water& water() const { return water_; }
    /// The control latches: the grapple, recenter, camera and interact
    /// buttons of the last tick, this tick's grapple event and the grapple
    /// pull's clock.
    PlayerControls& controls() { return controls_; }
    const PlayerControls& controls() const { return controls_; }

private:
    PlayerControls controls_;         ///< the control latches (controls())
    ObjectInteraction interaction_;   ///< the hold on an uber object (interaction())

public:

    // --- Uber objects (objects/Uber*.cpp) ---
    /// The uber objects: their blocks, run-time states, poses and watches.
    UberObjects& uber() { return uber_; }
    const UberObjects& uber() const { return uber_; }
    /// What the uber objects read of the other parts (live references into this World).
    UberView uberView() const { return {script_, bodies_.scene(), joints_.objectJoints()}; }
    /// What the uber objects' changing operations are handed (live references into this World).
    UberContext uberContext() { return {script_, bodies_.scene(), joints_.objectJoints(), uberHost_}; }

private:
    UberObjects uber_; ///< the uber objects (uber())

public:
    /// Model-space bone matrices of the object's own animation (section < 0)
    /// or of one of its uber sections; empty when nothing is posed.
    std::vector<glm::mat4> objectBones(int uid, int section) const;
    /// Sends the player to the object's use animation.
    void useObject(int uid);
    /// The grapple point the player would hit if the grapple were thrown
    /// now, with its world position; empty while the rope is attached or
    /// when no point qualifies. Changes nothing.
    std::optional<GrapplePoint> offeredGrappleTarget() const;
    /// Whether a grapple point on part `part` of object `uid` may be
    /// offered: a shown section of the object lies on that part (always
    /// for part 0 or less and for objects without ready uber data or state).
    bool grapplePartQualifies(int uid, int part) const;
    /// The spot marker's transform on the part's physics model at the
    /// section's transform; empty without model or transform.
    std::optional<glm::mat4> spotMarkerTransform(int uid, int part, int marker);
    /// The model part the last grapple point of the object names among the
    /// loaded units; -1 when none.
    int grappleTargetPart(int uid) const;
    /// The object tick (objects/ObjectTick.h) with this World's parts; its
    /// physics step's time joins stepTimes().
    void tickObjects(float dt) { stepTimes_.addObject(qz::game::tickObjects(dt, objectTickContext())); }
    /// What the object tick reads and changes (live references into this World).
    ObjectTickContext objectTickContext() {
        return {physicsStepContext(), breakables_,     breakableView(), breakableHost_, portables_, markup_, player_,
                units_.loaded(),      units_.generation(), hazardView(),    hazardRequests_};
    }

    // --- Breakables (objects/Breakables.cpp) ---
    /// The breakable objects of the loaded units and their states.
    Breakables& breakables() { return breakables_; }
    const Breakables& breakables() const { return breakables_; }
    /// What the breakables read of the other parts (live references into this World).
    BreakableView breakableView() const { return {player_.current, units_.collision(), markup_.objectMarkup()}; }
    /// What the breakables ask of the World's other parts, answered by this World.
    BreakableHost& breakableHost() { return breakableHost_; }

    // --- Object markup (objects/ObjectCollision.h) ---
    /// The markup items carried by script objects and uber sections follow
    /// their carriers (carryObjectMarkup); items no longer seen are switched
    /// off, and a player hanging on one falls. Ends with the breakables'
    /// markup refresh.
    void rebuildObjectCollision();
    /// The merged markup index the player is attached to, -1 none.
    int attachedMarkupIndex() const;

    // --- Object joints and joint sounds (objects/ObjectJoints.h) ---
    /// The objects' own physical joint states, the script hinge limits, the
    /// scene hinges, the grapple's hinge drives and this tick's joint sounds.
    ObjectJoints& joints() { return joints_; }
    const ObjectJoints& joints() const { return joints_; }
    /// What the joint steps read of the other parts (live references into this World).
    JointView jointView() const { return {bodies_.pieceSources(), units_.collision(), bodies_.scene(), uber_}; }

    // --- Portable objects (objects/portables/PortableSteps.h, objects/PickupSpots.h) ---
    /// The portables' step (tickPortables) with this World's parts.
    void tickPortables(bool interactPressed) { qz::game::tickPortables(interactPressed, portableContext()); }
    /// The spot search (pickupCandidate) with this World's parts.
    PickupCandidate pickupCandidate() { return qz::game::pickupCandidate(pickupContext()); }
    /// useMarkerTransforms with this World's parts.
    std::vector<glm::vec3> useMarkerTransforms(int uid, int kind) {
        return qz::game::useMarkerTransforms(pickupContext(), uid, kind);
    }
    /// What the spot search reads and changes (live references into this World).
    PickupContext pickupContext() {
        return {uber_, uberContext(), bodies_.models(), objectModels_, portables_, player_.current};
    }
    /// What the portables' steps read and change (live references into this World).
    PortableContext portableContext() {
        return {pickupContext(), portables_, bodies_, player_, units_.collision(), units_.loaded(), units_.current(),
                portableHost_};
    }

    // --- Melee, carried objects and dodges (the combat part's) ---
    /// Combat::hostedType with this World's view and requests (role clips
    /// added to clipLibrary, a malformed file noted in `messages`).
    const HostedType* hostedType(const std::string& objectName) {
        return combat_.hostedType(objectName, combatView(), combatHost_);
    }
    /// Combat::startHostedPickup with this World's view and requests, on the player.
    void startHostedPickup(script::Object& object) {
        combat_.startHostedPickup(object, combatView(), combatHost_, player_);
    }
    /// Combat::handleCarried with this World's view and requests, on the player.
    void handleCarried(Actions& actions) { combat_.handleCarried(actions, combatView(), combatHost_, player_); }
    /// Combat::hostedHoldPoint with this World's view.
    glm::vec3 hostedHoldPoint() const { return combat_.hostedHoldPoint(combatView()); }
    /// Combat::hostedHoldPosition with this World's view and requests.
    glm::vec3 hostedHoldPosition() const { return combat_.hostedHoldPosition(combatView(), combatHost_); }
    /// Combat::tickMelee with this World's view and requests, on the player.
    void tickMelee(Actions& actions, bool allowStart, float dt) {
        combat_.tickMelee(actions, allowStart, dt, combatView(), combatHost_, player_);
    }

    // --- The "objects" part of the world snapshot (snapshot/ObjectsSnapshot.h) ---
    /// saveObjectsState of this World's object parts, relative to
    /// objectsFrame(units()), or to `frame` (game units, world; none: no places).
    nlohmann::json saveObjects() const { return saveObjectsState(objectsView(), objectsFrame(units_)); }
    nlohmann::json saveObjects(const std::optional<glm::vec3>& frame) const {
        return saveObjectsState(objectsView(), frame);
    }
    /// restoreObjectsState into this World's object parts, relative to
    /// objectsFrame(units()) as it is now, or to `frame` (game units, world;
    /// none: the places are not kept).
    void loadObjects(const nlohmann::json& objects) { loadObjects(objects, objectsFrame(units_)); }
    void loadObjects(const nlohmann::json& objects, const std::optional<glm::vec3>& frame) {
        ObjectParts parts = objectParts();
        restoreObjectsState(parts, objects, frame);
    }
    /// The object parts the objects state is read from.
    ObjectsView objectsView() const { return {uber_, portables_, breakables_, hazards_, bodies_, combat_}; }
    /// The object parts the objects state is restored into.
    ObjectParts objectParts() {
        return {uber_, portables_, breakables_, hazards_, joints_, bodies_, combat_, units_.collision()};
    }
    /// Starts picking the object up (combat's pick-up move, or held at once).
    void pickUp(int uid);
    /// The held object at the hold position, the player pushed off walls by it.
    void carryHeld(int uid, glm::vec3 holdAt);
    /// The first stowed object the kind-5 spot names goes in; false (and
    /// back in the stowed list) when it cannot.
    bool insertFromStowed(const PickupCandidate& target, glm::vec3 holdAt);
    /// Takes an inserted object out of its receiver into the player's hands.
    void takeOut(int uid, const InteractionSpot& spot);


    // --- Object models, bodies and the physics step (objects/) ---
    /// The physics models of the object names, read once (a malformed file
    /// adds one line to the outbox's warnings); the pointers stay valid for
    /// the World's life.
    ObjectPhysicsSource& objectModels() { return objectModels_; }
    /// What the body rebuild and the piece syncs (objects/BodySteps.h) read
    /// and change (live references into this World).
    BodyContext bodyContext() {
        return {bodies_,  units_.collision(), uber_,         uberContext(),     joints_, portables_, breakables_,
                hazards_, hazardRequests_,    objectModels_, outbox_.warnings()};
    }
    /// Every clip a script object or uber section is playing, in the
    /// runtime's object order; built afresh, changes nothing.
    std::vector<ObjectClip> objectClipList() const;
    /// What the ragdolls around the physics step read and change (syncRagdolls;
    /// live references into this World).
    RagdollContext ragdollContext() { return {enemies_, anims_, player_.current, combat_.state()}; }
    /// What the list of the objects the physics step moves (dynamicObjects,
    /// objects/BodySteps.h) reads (live references into this World).
    DynamicObjectsView dynamicObjectsView() const { return {uber_, uberView(), joints_, breakables_}; }
    /// What the objects' physics step (stepPhysics, objects/PhysicsStep.h)
    /// reads and changes (live references into this World).
    PhysicsStepContext physicsStepContext() {
        return {bodyContext(),          jointView(),     player_.current,  player_.tuning,
                combat_.melee().launch, units_.loaded(), ragdollContext(), physicsHost_};
    }

    // --- Accessors ---
    /// The weapon tuning the combat state and the loadout read: the
    /// animation library's records (read from the weapons' game objects),
    /// the built-in tuning without a library.
    const std::array<WeaponData, 7>& weaponTuning() const;
    /// Combat::weaponMount with this World's view.
    std::optional<WeaponMount> weaponMount(int weapon, int hand) const {
        return combat_.weaponMount(weapon, hand, combatView());
    }

    // --- The player's combat (combat/) ---
    /// The player's combat: the combat and health records, melee and the
    /// carried objects' types, grenades, hostile projectiles and blasts, the
    /// targetable list.
    Combat& combat() { return combat_; }
    const Combat& combat() const { return combat_; }
    /// What the player's combat reads of the other parts (live references into this World).
    CombatView combatView() const {
        return {anims_,           weaponTuning(),      player_.current,  previousPlayer_,   player_.tuning,     script_,
                units_.collision(), bodies_.segmentPieces(), cameras_.camera(), pose_.playerBones(), units_.loaded(),
                progress_.collected(), water_.submerged(), cameras_.eyeHeight()};
    }
    /// What the player's combat asks of the World's other parts, answered by this World.
    CombatHost& combatHost() { return combatHost_; }
    /// Combat::tickCombat with this World's view and requests, on the player.
    void tickCombat(const Actions& actions, float dt) {
        combat_.tickCombat(actions, dt, combatView(), combatHost_, player_);
    }
    /// Combat::maxHealth with this World's view.
    float maxHealth() const { return combat_.maxHealth(combatView()); }
    /// Stores the five tailoring levels (enemies, ammunition, health, grip,
    /// scripts) and applies them to health, enemies, ammunition, grenades,
    /// grip and the scripts' levels.
    void applyTailoring(const std::array<int32_t, 5>& levels);
    /// Combat::weaponPickupAmount with this World's weapon tuning.
    int weaponPickupAmount(int weapon) const { return combat_.weaponPickupAmount(weapon, weaponTuning()); }
    /// Combat::giveWeapon with this World's view and requests.
    void giveWeapon(int weapon, int ammo) { combat_.giveWeapon(weapon, ammo, combatView(), combatHost_); }
    /// Combat::killPlayer.
    void killPlayer() { combat_.killPlayer(); }
    /// What the saved combat state reads of the enemies (Combat::save).
    CombatSaveView combatSaveView() const;
    /// What reading a saved combat state reads (Combat::restore): the
    /// enemies, the weapon tuning and the player object's time-ramp length.
    CombatRestoreView combatRestoreView();
    /// Combat::canHeadShot with this World's view and requests.
    bool canHeadShot() const { return combat_.canHeadShot(combatView(), combatHost_); }
    /// The flashlight's toggle, then Combat::tickGrenades with this World's
    /// view and requests, on the player.
    void tickGrenades(const Actions& actions, float dt) {
        flashlight_.tick(actions.light, combat_.health().health > 0.0f, dt);
        combat_.tickGrenades(actions, dt, combatView(), combatHost_, player_);
    }
    /// Combat::knockPlayer with this World's view and requests, on the player.
    void knockPlayer(float pushX, float pushY) { combat_.knockPlayer(pushX, pushY, combatView(), combatHost_, player_); }

    // --- Motorcycles (bikes/) ---
    /// The motorcycles: the bike table, the ridden bike, their step and saved state.
    Bikes& bikes() { return bikes_; }
    const Bikes& bikes() const { return bikes_; }
    /// What the bikes read of the other parts (live references into this World).
    BikeView bikeView() const { return {units_.loaded(), units_.current(), units_.collision(), anims_, script_, ticks_}; }
    /// The player as the bikes move it.
    BikeRider bikeRider() { return {player_.current, combat_.health(), combat_.state()}; }
    /// What the bikes ask of the World's other parts, answered by this World.
    BikeHost& bikeHost() { return bikeHost_; }

    // --- Object transforms ---
    /// Where the script objects are: markers, attachments, uber sections and
    /// insertion points (live references into this World).
    ObjectPlaces objectPlaces() { return {uber_, uberContext(), objectModels_}; }

    // --- Script hooks (the runtime's camera-command and time-scale slots) ---
    // The constructor binds the cameras' cameraCommand into the runtime's
    // camera slot and rampTimeScale into its time-scale slot, in that order.
    /// Sets (seconds < 0) or ramps timeScale (`world` false) or worldScale to
    /// `scale` clamped to [0.01, 4].
    void rampTimeScale(bool world, float scale, float seconds);

    // --- Entering units, chapters and transitions ---
    /// Loads `unit`, makes it the only loaded unit, attaches its neighbours
    /// and puts the player at `spawn`, else at the unit's last checkpoint of
    /// uid `spawnId`, else at the unit's start. Throws before anything of
    /// the world changed: what the loader throws, or vrx::FormatError
    /// "<unit>: no intro to spawn at".
    void enterUnit(const std::string& unit, int spawnId, std::optional<Spawn> spawn);
    /// Starts chapter 0..8 at its start unit with the chapter-start resets;
    /// std::out_of_range for another chapter, before anything changed.
    void startChapter(int chapter, int weapon, bool useWeapon);
    /// Refills the weapons for a chapter start.
    void resetLoadout(int chapter, int weapon, bool useWeapon);
    /// Completes the transitions due at `ticks` (every one when `all`).
    void applyUnitTransitions(bool all);

    // --- Portal streaming and the loaded-unit set ---
    /// Makes units().loaded()[focus] the focus (Units::refocus): requests
    /// (or, without a streamer, loads when due) its portal neighbours, drops
    /// the units it does not neighbour and rebuilds the merged world when
    /// the set changed or `rebuild`.
    void streamUnits(std::size_t focus, bool rebuild);
    /// Loads the enemy roster from a save's "enemies" and, with units
    /// loaded, brings it in line with them.
    void restoreEnemies(const nlohmann::json& enemies);
    /// The uid of the enemy that `target` is; 0 when it is none of the
    /// enemies (a practice target, null).
    int enemyUid(const Damageable* target) const;
    /// The enemy with this uid as a target (the last one when several
    /// match); null when none.
    Damageable* enemyTarget(int uid);
    /// The enemy that `target` is; null for anything else (a practice
    /// target, null).
    ai::Enemy* asEnemy(const Damageable* target) const;
    /// The player as the enemies perceive him this tick.
    ai::Target enemyTargetOfPlayer() const;
    /// The loaded water volumes' boxes (markup kind 10), for the enemies.
    std::vector<ai::WaterBox> enemyWaterBoxes() const;

    // --- Merged world rebuild ---
    /// Rebuilds the merged collision, cinematic objects, player markup
    /// references and bikes after the set changed; generation += 1.
    void rebuildUnitSet(const std::optional<MarkupRef>& hang, const std::optional<MarkupRef>& climb);
    /// Rebuilds the merged collision (Units::mergeCollision with the
    /// switched-off markup and the water's modifiers), objectMarkup and the
    /// object collision.
    void rebuildCollision();

    // --- What the World exchanges with the script runtime ---
    /// Takes the runtime's tailoring request (clearing it); empty when the
    /// scripts raised none since the last take.
    std::optional<std::array<int32_t, 5>> takeScriptTailoring();
    /// The runtime's player requests of its last step, in order
    /// (scriptPlayerEventsOf its event log).
    std::vector<ScriptPlayerEvent> scriptPlayerEvents() const;
    /// Replaces the player script's owned-item names (the gear and the
    /// hammer, "g_belt", "wp_vuzovozivu" ...) with `items`.
    void setOwnedItems(const std::set<std::string>& items);
    /// Adds `item` to the player script's owned-item names.
    void ownItem(const std::string& item);
    /// Queues a channel message for the runtime's next step, which delivers
    /// it to the instances listening on channel `message.id`; `extra` is
    /// the message's sender word (0: the world, no script instance).
    void postChannelMessage(const ChannelMessage& message);
    /// Queues the chapter-start script event of `chapter` (channel
    /// 0x14C8DFC7, the chapter, an empty text, 0), as startChapter does.
    void queueChapterStartEvent(int chapter);
    /// The stable reference of a merged markup index.
    std::optional<MarkupRef> toMarkupRef(int markupIndex) const;
    /// The merged index of a reference, -1 when not found.
    int findMarkup(const std::string& ref, int index) const;
    /// Puts the player into `state` with full health and the camera placed.
    void setPlayerState(const PlayerState& state, float cameraYaw, float cameraPitch);

    // --- The "runtime" part of the world snapshot and the save body (snapshot/RuntimeSnapshot.h) ---
    /// saveRuntimeState of this World's parts. Reads only.
    nlohmann::json saveRuntime() const { return saveRuntimeState(runtimeView()); }
    /// restoreRuntimeState into this World's parts (the save loader calls it
    /// right after setPlayerState): nothing changes on a malformed value and
    /// the result is the reason; empty when applied or not an object.
    std::optional<std::string> loadRuntime(const nlohmann::json& runtime) {
        RuntimeParts parts = runtimeParts();
        return restoreRuntimeState(parts, runtime);
    }
    /// restoreWaterAndHinges into this World's parts; the checkpoint
    /// restore's part. Throws the JSON library's errors, before anything changed.
    void loadWaterAndHingeState(const nlohmann::json& runtime) {
        WaterAndHingeParts parts = waterAndHingeParts();
        restoreWaterAndHinges(parts, runtime);
    }
    /// The parts the runtime state is read from.
    RuntimeView runtimeView() const;
    /// The parts the runtime state is restored into.
    RuntimeParts runtimeParts();
    /// The parts the joint limits and the water state are restored into.
    WaterAndHingeParts waterAndHingeParts() { return {water_, joints_, bodies_, waterUnits()}; }

    // --- The checkpoint snapshot (snapshot/WorldSnapshot.h; Snapshots.cpp) ---
    /// takeSnapshot of this World's parts, the objects' places relative to
    /// snapshotFrame(progress(), units()). Reads only.
    nlohmann::json snapshot() const;
    /// restoreCheckpoint of this World's parts (the tick's first step after
    /// a death): the checkpoint's unit re-entered and the held snapshot
    /// applied, health and air refilled.
    void restoreSnapshot();

    // --- The world tick, player damage, cinematic objects (tick/) ---
    /// One fixed step of 1/60 s of everything: the forty steps of the tick
    /// in their order. Exceptions of the calls it makes propagate.
    /// `grapple`, when given, is handed to the player's movement step (runs
    /// in place of the rope's own handler in the grapple states).
    void tick(const Actions& actions, GrappleStep* grapple = nullptr);
    /// Damage of `kind` to the player from (fromX, fromY); false when it was
    /// ignored (dead, not positive, or a weaker hit while a reaction shows).
    bool damagePlayer(int kind, float amount, float fromX, float fromY);

    // --- What the World hands the water part (water/) ---
    /// The loaded units and the live merged markup.
    WaterUnits waterUnits() { return {units_.loaded(), units_.collision().markups}; }
    /// The player as the water's members and damage zones see him.
    WaterPlayerView waterPlayer() const;
    /// What the ripple field reads in its tick.
    WaterTickView waterTickView() const;
    /// Damage to the player through damagePlayer.
    WaterPlayerDamage waterPlayerDamage();
    /// The area damage and push of an explosion at `at`; `cause` is the key
    /// of a physics body to kick, 0 for none.
    void applyBlast(const BlastDefinition& blast, int cause, glm::vec3 at);
    /// The object interaction step: engaging, holding, releasing and driving
    /// an uber object's joint or movable section. std::out_of_range
    /// ("map::at") when a pushed section is missing.
    void updateInteraction(const Actions& actions);
    /// A grapple pull on the attached object's joints; true when they took it up.
    bool grapplePullOnObject(bool pulling);
    /// The cinematic objects that ran an event this tick: their cinematic,
    /// bike mounts and chapter change.
    void runCinematicObjects();
    /// Applies the final placements of cinematic `name` (its stream in the
    /// script runtime's archive set) to the world; a stream that cannot be
    /// read adds "cinematic <name>: <text>" to `messages` and changes nothing.
    void applyCinematicEnd(const std::string& name);
    /// Applies end placements already read.
    void applyCinematicEnd(const CinematicEnd& end);

    // --- The natives the World forwards to the parts that own them ---
    // The constructor binds the runtime's weapons and water slots to the
    // scripted weapon fire (fireScriptedWeapon) and the water part's
    // waterMember (bindWeapons, bindWater), and its feedback slot to the
    // feedback part above (bindFeedback); the World's other native
    // slots are answered by the tick's natives (tick/Natives.cpp).
    // Unfilled, each answers false ("not handled"), as an empty slot would.
    using NativeArgs = script::Callables::Values;

private:
    // Each binds its runtime slots to a callable holding only the World's
    // address (the runtime is a member, destroyed first).
    void bindMultibody();
    void bindUber();
    void bindTerrain();
    void bindLightHealth();
    void bindFeedback();
    void bindWeapons();
    void bindMarkup();
    void bindEnemies();
    void bindWater();
    /// The runtime's camera-command and time-scale slots.
    void bindScriptHooks();
    Water water_;
    AnimLibrary* clipLibrary_ = nullptr; ///< clipLibrary()
    std::optional<MarkupRef> playerRef(int index) const { return index < 0 ? std::nullopt : toMarkupRef(index); }

    /// The bikes' requests to the other parts: object markers, the unit
    /// streaming's focus, the camera and the player's damage.
    class BikeRequests final : public BikeHost {
    public:
        explicit BikeRequests(World& world) : world_(world) {}
        std::optional<glm::mat4> objectMarkerTransform(const script::Object& object, int marker) override;
        void focusUnit(std::size_t index) override;
        void cameraBehind(float yaw) override;
        void damagePlayer(int kind, float amount, float fromX, float fromY) override;

    private:
        World& world_;
    };

    /// The uber objects' requests to the other parts: breakables, the body
    /// rebuild, the collected blast points, the pending blasts, the messages,
    /// the held spot whose section's spot list changed.
    class UberRequests final : public UberHost {
    public:
        explicit UberRequests(World& world) : world_(world) {}
        bool hitBreakable(int uid, int type, bool direct) override;
        void rebuildBodies() override;
        void spendBlastPoint(int key) override;
        void queueBlast(const PendingBlast& blast) override;
        void warn(std::string message) override;
        void spotListChanged(int uid, int section) override;

    private:
        World& world_;
    };

    /// The breakables' requests to the other parts: the body rebuild, the
    /// player's fall and the breakables' markup.
    class BreakableRequests final : public BreakableHost {
    public:
        explicit BreakableRequests(World& world) : world_(world) {}
        void rebuildBodies() override;
        void dropPlayer() override;
        void refreshMarkup() override;

    private:
        World& world_;
    };

    Bikes bikes_;                      ///< the motorcycles
    PlayerPose pose_;                  ///< the player's pose and hair
    Combat combat_;                    ///< the player's combat
    BikeRequests bikeHost_{*this};     ///< what the bikes ask of this World

    /// The pickups' requests to the player's combat.
    class PickupRequests final : public PickupHost {
    public:
        explicit PickupRequests(const World& world) : world_(world) {}
        int weaponPickupAmount(int weapon) const override { return world_.weaponPickupAmount(weapon); }
        float maxHealth() const override { return world_.maxHealth(); }

    private:
        const World& world_;
    };

    /// The hazards' requests to the other parts: the objects' models, the
    /// player's damage and the scripts' hazard event.
    class HazardRequests final : public HazardModels, public HazardHost {
    public:
        explicit HazardRequests(World& world) : world_(world) {}
        const formats::UberObject* uberBlock(const script::Object& object) override;
        const physics::ObjectPhysics* sectionModel(const script::Object& object, uint32_t model) override;
        bool damagePlayer(int kind, float amount, float fromX, float fromY) override;
        void hazardHurt(int uid) override;

    private:
        World& world_;
    };

    /// The player's combat's requests to the other parts: object models,
    /// the clip library, object transforms and the messages.
    class CombatRequests final : public CombatHost {
    public:
        explicit CombatRequests(World& world) : world_(world) {}
        ObjectPhysicsSource& objectModels() override { return world_.objectModels_; }
        AnimLibrary* clipLibrary() override { return world_.clipLibrary(); }
        glm::mat4 attachedTransform(const script::Object& object) override;
        void shotHitObject(int uid, const WeaponData& weapon, float damage, glm::vec3 direction) override;
        std::vector<std::pair<int, glm::vec3>> uberObjectPositions() override;
        ai::Enemy* asEnemy(const Damageable* target) const override { return world_.asEnemy(target); }
        void ownItem(const std::string& item) override { world_.ownItem(item); }
        bool cameraZoomed() const override { return world_.cameras_.zoom(); }
        bool hasDamageableSection(int uid) const override;
        void impactUberObject(int uid, float speed) override;
        bool isUberObject(int uid) const override { return world_.uber_.states().contains(uid); }
        void damageScriptObject(int uid, int damageType, float amount) override {
            world_.script().damageObject(uid, damageType, amount);
        }
        int riddenBikePhase() const override;
        bool splineCameraActive() const override { return world_.cameras_.splineCamera() != nullptr; }
        int healthPacks() const override { return world_.progress_.healthPacks(); }
        void takeHealthPack() override { world_.progress_.takeHealthPack(); }
        void requestRestore() override { world_.progress_.requestRestore(); }
        void damageUberObject(int uid, int damageType, float amount) override;
        bool damagePlayer(int kind, float amount, float fromX, float fromY) override {
            return world_.damagePlayer(kind, amount, fromX, fromY);
        }
        void applyBlast(const BlastDefinition& blast, int cause, glm::vec3 at) override {
            world_.applyBlast(blast, cause, at);
        }
        void warn(std::string message) override { world_.outbox().warn(std::move(message)); }
        ai::Enemy* findEnemy(int uid) override { return world_.enemies().findEnemy(uid); }
        std::optional<glm::mat4> bodyMatrix(int uid) override { return world_.bodies_.scene().bodyMatrix(uid); }
        void blastBodies(glm::vec3 at, float radius, float centrePush, float edgePush) override {
            world_.bodies_.scene().applyBlastImpulses(at, radius, centrePush, edgePush);
        }
        PickupCandidate pickupCandidate() override { return world_.pickupCandidate(); }
        int heldObject() const override { return world_.portables_.held(); }
        bool isInserted(int uid) const override { return world_.portables_.insertions().contains(uid); }
        void holdObject(int uid) override;
        void letGoObject() override { world_.portables_.letGo(); }
        bool releaseObject(int uid, glm::vec3 at) override;
        bool stowObject(int uid) override { return qz::game::stowObject(uid, world_.portableContext()); }

    private:
        World& world_;
    };

    Progress progress_;                ///< pickups, checkpoints and the held snapshot
    PickupRequests pickupHost_{*this}; ///< what the pickups ask of this World
    BreakableRequests breakableHost_{*this}; ///< what the breakables ask of this World
    UberRequests uberHost_{*this};     ///< what the uber objects ask of this World
    HazardRequests hazardRequests_{*this}; ///< what the hazards ask of this World

    /// The physics step's requests: the ridden bike's vehicle and the water volumes.
    class PhysicsRequests final : public PhysicsStepHost {
    public:
        explicit PhysicsRequests(World& world) : world_(world) {}
        std::optional<physics::VehicleRequest> vehicleRequest() override;
        std::span<const physics::WaterVolume> waterVolumes() override;
        void pullVehicle(const physics::Scene& scene, float dt) override;

    private:
        World& world_;
    };
    PhysicsRequests physicsHost_{*this}; ///< what the physics step asks of this World

    /// The portables' requests to the player's combat: the hosted types,
    /// the hold points, the pick-up move.
    class PortableRequests final : public PortableHost {
    public:
        explicit PortableRequests(World& world) : world_(world) {}
        const HostedType* hostedType(const std::string& name) override { return world_.hostedType(name); }
        glm::vec3 hostedHoldPoint() const override { return world_.hostedHoldPoint(); }
        glm::vec3 hostedHoldPosition() const override { return world_.hostedHoldPosition(); }
        void startHostedPickup(script::Object& object) override { world_.startHostedPickup(object); }
        MeleeMove meleeMove() const override { return world_.combat_.melee().move; }

    private:
        World& world_;
    };
    PortableRequests portableHost_{*this}; ///< what the portables ask of this World
    CombatRequests combatHost_{*this}; ///< what the player's combat asks of this World
};

/// Builds the World and enters `startUnit`: the constructor's steps, the
/// loader kept as the units' loader, the three cinematic units loaded
/// ("l1_cine_ship_sinking", "l3_mansion_exterior_afterburn",
/// "l6_ship_ombrel_room") with their cinematic objects, then enterUnit
/// (startUnit, 0, spawn). A loader failure propagates and no World remains.
std::unique_ptr<World> makeWorld(UnitLoader unitLoader, const std::string& startUnit, const AnimLibrary& anims,
                                 Spawn spawn);

/// The player requests among the runtime's event log records, in order:
/// kinds 9 (checkpoint at the object), 12 (autosave) and 13 (wet or dry),
/// each with the record's second word as its value.
std::vector<ScriptPlayerEvent> scriptPlayerEventsOf(const std::vector<script::Runtime::EventRecord>& log);

/// The level of a unit: 8 for "l7_himalaya_end", the digit d of a name
/// beginning "l<d>_" with d 1..7, else -1.
int levelNumber(std::string_view unitName);

/// Whether the player may begin an object interaction: in no water volume
/// and idle, walking, running, stopping, turning, landing or crouching.
bool canStartInteraction(int state, int waterVolume);

} // namespace qz::game
