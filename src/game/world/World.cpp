// The World's construction, its factory, accessors, the views it hands the
// cameras and the water part, and the two script hooks it answers itself.

#include "game/anim/AnimLibrary.h"
#include "game/world/World.h"
#include "game/world/combat/PlayerCombatStep.h"
#include "game/world/tick/TickFrame.h"

#include <algorithm>

namespace qz::game {
namespace {

constexpr float kMinTimeScale = 0.01f;
constexpr float kMaxTimeScale = 4.0f;
constexpr unsigned kPathDoneEvent = 7; ///< the scripts' event: the spline camera's path is done

/// The units whose cinematic objects exist from the start, in load order.
constexpr std::array<const char*, 3> kCinematicUnits{"l1_cine_ship_sinking", "l3_mansion_exterior_afterburn",
                                                     "l6_ship_ombrel_room"};

} // namespace

World::World(collision::CollisionMesh mesh, const AnimLibrary* animations, Spawn spawn, PlayerTuning tuning)
    : units_(std::move(mesh), spawn), anims_(animations), player_(&units_.collision(), anims_, tuning),
      combat_(weaponTuning()) {
    bindMultibody();
    bindUber();
    bindTerrain();
    bindLightHealth();
    bindFeedback();
    bindWeapons();
    bindMarkup();
    bindEnemies();
    bindWater();
    applyTailoring(combat_.health().tailoring);
    bindScriptHooks();
    player_.resetAt(glm::vec2(spawn.position), spawn.position.z, 0.0f);
    previousPlayer_ = player_.current;
    cameras_.placeCamera(player_.current.yaw, cameras_.camera().pitch, cameraViews());
    pose_.posePlayer(true, 0.0f, poseView(), poseRagdoll());
}

std::unique_ptr<World> makeWorld(UnitLoader unitLoader, const std::string& startUnit, const AnimLibrary& anims,
                                 Spawn spawn) {
    auto world = std::make_unique<World>(collision::CollisionMesh{}, &anims, Spawn{}, PlayerTuning{});
    world->units().setLoader(std::move(unitLoader));
    for (const char* name : kCinematicUnits) {
        UnitData unit = world->units().loader()(name);
        world->units().addExtraUnit({unit.name, unit.drm, glm::vec3(0.0f), true, unit.level, unit.objectNames, unit.scripts});
        for (const auto& [uid, cinematic] : unit.cinematicNames) {
            const auto ids = unit.cinematicIdentifiers.find(uid);
            world->intros().setCinematicObject(
                uid, Intros::CinematicObject{cinematic, ids == unit.cinematicIdentifiers.end()
                                                            ? std::vector<std::string>{}
                                                            : ids->second});
        }
    }
    world->units().setStart(startUnit, spawn);
    // A placement nobody asked for is no place to put the player: the start
    // unit's checkpoint 0 or start decides then.
    world->enterUnit(startUnit, 0, spawn.given ? std::optional<Spawn>(spawn) : std::nullopt);
    return world;
}

CameraViews World::cameraViews() {
    std::optional<RiddenBike> bike;
    if (const Bike* ridden = bikes_.riddenBike())
        bike = RiddenBike{ridden->phase == BikePhase::Ride, ridden->yaw, ridden->speed};
    return {{player_.current, pose_.playerBones(), units_.collision(), bike, combat_.state().manualAim},
            {units_.loaded(), player_.current.position, [this](int mode) {
                 const std::array<script::vm::Value, 1> args{script::vm::Value::makeNumber(mode)};
                 // Handlers may add or remove objects: the list is read afresh each time.
                 for (size_t i = 0; i < script_.objects().size(); ++i)
                     script_.sendEvent(script_.objects()[i].uid, "dispatcherbase", kPathDoneEvent, args);
             }}};
}

std::optional<glm::mat4> World::BikeRequests::objectMarkerTransform(const script::Object& object, int marker) {
    return world_.objectPlaces().objectMarkerTransform(object, marker);
}

void World::BikeRequests::focusUnit(std::size_t index) { world_.streamUnits(index, false); }

void World::BikeRequests::cameraBehind(float yaw) { world_.cameras_.placeCamera(yaw, tick::kRestPitch, world_.cameraViews()); }

void World::BikeRequests::damagePlayer(int kind, float amount, float fromX, float fromY) {
    world_.damagePlayer(kind, amount, fromX, fromY);
}

bool World::UberRequests::hitBreakable(int uid, int type, bool direct) {
    return world_.breakables_.hitBreakable(uid, type, direct, world_.breakableView(), world_.breakableHost_);
}

void World::UberRequests::rebuildBodies() { world_.bodies_.requestRebuild(); }

void World::UberRequests::spendBlastPoint(int key) { world_.progress_.collect(key); }

void World::UberRequests::queueBlast(const PendingBlast& blast) { world_.combat_.pendingBlasts().push_back(blast); }

void World::UberRequests::warn(std::string message) { world_.outbox().warn(std::move(message)); }

void World::UberRequests::spotListChanged(int uid, int section) {
    const Interaction held = world_.interaction_.held();
    if (held.uid != uid || held.part != section) return;
    if (const physics::SpotSet* spots = sectionSpots(world_.pickupContext(), uid, std::size_t(section)))
        for (const physics::Spot& spot : spots->spots)
            if (int(spot.kind) == held.spotKind && int(spot.id) == held.spotValue) return;
    // The spot in use went away with the old list: the use ends.
    world_.interaction_.release();
    const script::vm::Value args[2] = {script::vm::Value::makeNumber(-1), script::vm::Value::makeNumber(held.spotKind)};
    world_.script_.sendEvent(uid, "instance", 68, args);
}

void World::BreakableRequests::rebuildBodies() { world_.bodies_.requestRebuild(); }

void World::BreakableRequests::dropPlayer() { world_.player().startFalling(glm::vec2(0.0f), 0.0f); }

void World::BreakableRequests::refreshMarkup() {
    world_.markup_.refreshBreakableMarkup(world_.breakables_, world_.units_.collision().markups);
}

const formats::UberObject* World::HazardRequests::uberBlock(const script::Object& object) {
    return world_.uber_.uberObject(object, world_.uberContext());
}

const physics::ObjectPhysics* World::HazardRequests::sectionModel(const script::Object& object, uint32_t model) {
    return world_.uber_.uberModelPhysics(object, model, world_.uberContext());
}

bool World::HazardRequests::damagePlayer(int kind, float amount, float fromX, float fromY) {
    return world_.damagePlayer(kind, amount, fromX, fromY);
}

void World::HazardRequests::hazardHurt(int uid) {
    constexpr unsigned kHazardEvent = 34;
    if (const auto& playerInstance = world_.script().player()) {
        const script::vm::Value args[4] = {script::vm::Value::makeObject(uid), script::vm::Value::makeObject(playerInstance->uid),
                                           script::vm::Value::makeNumber(0), script::vm::Value::makeNumber(0)};
        world_.script().sendEvent(uid, "instance", kHazardEvent, args);
    }
}

const std::array<WeaponData, 7>& World::weaponTuning() const { return anims_ ? anims_->weapons : builtInWeaponData(); }

void World::applyTailoring(const std::array<int32_t, 5>& levels) {
    combat_.applyTailoring(levels, combatView());
    enemies_.difficulty = int(tailoringIndex(levels[0]));
    const GeneralBankTuning& bank = anims_ ? anims_->generalBank : GeneralBankTuning{};
    player_.tuning.badAttachTime = bank.badAttachTimes[tailoringIndex(levels[3])];
    // The scripts see the five levels, and one overall level when they agree.
    script::Experience& experience = script_.gameState().experience;
    experience.levels = levels;
    if (levels[0] >= 0 && std::all_of(levels.begin(), levels.end(), [&](int32_t l) { return l == levels[0]; }))
        experience.value = levels[0];
}

CombatSaveView World::combatSaveView() const {
    return {[this](const Damageable* target) { return enemyUid(target); }};
}

CombatRestoreView World::combatRestoreView() {
    const float ramp = anims_ ? anims_->playerObject.combatValues[2] : PlayerObjectTuning{}.combatValues[2];
    return {[this](int uid) { return enemyTarget(uid); }, weaponTuning(), ramp,
            [this](const std::string& clip) { registerHeadShotClip(clipLibrary(), enemies_, clip); }};
}

void World::rampTimeScale(bool world, float scale, float seconds) {
    const float clamped = std::clamp(scale, kMinTimeScale, kMaxTimeScale);
    float& value = world ? combat_.state().worldScale : combat_.state().timeScale;
    TimeRamp& ramp = combat_.state().ramps[world ? 1 : 0];
    if (seconds < 0.0f) {
        value = clamped;
        return;
    }
    ramp = TimeRamp{clamped, seconds, value, 0.0f};
}

WaterPlayerView World::waterPlayer() const {
    const Bike* bike = bikes_.riddenBike();
    return {player_, combat_.health(), units_.collision(), ticks_, bike ? std::optional<int>(bike->uid) : std::nullopt};
}

WaterTickView World::waterTickView() const {
    return {ticks_, player_.current, previousPlayer_, units_.collision(), combat_.state().shots, enemies_.enemies, script_.objects()};
}

WaterPlayerDamage World::waterPlayerDamage() {
    return [this](int kind, float amount, float fromX, float fromY) {
        return damagePlayer(kind, amount, fromX, fromY);
    };
}

} // namespace qz::game
