// The World's construction, its factory, accessors, the views it hands the
// cameras and the water part, and the two script hooks it answers itself.

#include "game/world/World.h"
#include "game/world/combat/PlayerCombatStep.h"
#include "game/world/tick/TickFrame.h"

#include <algorithm>

namespace qz::game {
namespace {

constexpr float kMinTimeScale = 0.01f;
constexpr float kMaxTimeScale = 4.0f;
constexpr float kRevealSpacing = 1000.0f;
constexpr unsigned kPathDoneEvent = 7; ///< the scripts' event: the spline camera's path is done

/// The units whose cinematic objects exist from the start, in load order.
constexpr std::array<const char*, 3> kCinematicUnits{"l1_cine_ship_sinking", "l3_mansion_exterior_afterburn",
                                                     "l6_ship_ombrel_room"};

} // namespace

World::World(collision::CollisionMesh mesh, const AnimLibrary* animations, Spawn spawn, PlayerTuning tuning)
    : units_(std::move(mesh), spawn), anims(animations), player(&units_.collision(), anims, tuning),
      combat(weaponTuning()) {
    bindMultibody();
    bindUber();
    bindTerrain();
    bindLightHealth();
    bindFeedback();
    bindWeapons();
    bindMarkup();
    bindEnemies();
    bindWater();
    applyTailoring(health.tailoring);
    bindScriptHooks();
    player.resetAt(glm::vec2(spawn.position), spawn.position.z, 0.0f);
    previousPlayer = player.current;
    cameras_.placeCamera(player.current.yaw, cameras_.camera().pitch, cameraViews());
    pose_.posePlayer(true, 0.0f, poseView(), poseRagdoll());
}

std::unique_ptr<World> makeWorld(UnitLoader unitLoader, const std::string& startUnit, const AnimLibrary& anims,
                                 Spawn spawn) {
    auto world = std::make_unique<World>(collision::CollisionMesh{}, &anims, Spawn{}, PlayerTuning{});
    world->units().setLoader(std::move(unitLoader));
    for (const char* name : kCinematicUnits) {
        UnitData unit = world->units().loader()(name);
        world->units().addExtraUnit({unit.name, unit.drm, glm::vec3(0.0f), true, unit.level, unit.objectNames});
        for (const auto& [uid, cinematic] : unit.cinematicNames) {
            const auto ids = unit.cinematicIdentifiers.find(uid);
            world->cinematicObjects.insert_or_assign(
                uid, World::CinematicObject{cinematic, ids == unit.cinematicIdentifiers.end()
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
    return {{player.current, pose_.playerBones(), units_.collision(), bike, combat.manualAim},
            {units_.loaded(), player.current.position, [this](int mode) {
                 const std::array<script::vm::Value, 1> args{script::vm::Value::makeNumber(mode)};
                 // Handlers may add or remove objects: the list is read afresh each time.
                 for (size_t i = 0; i < script.objects().size(); ++i)
                     script.sendEvent(script.objects()[i].uid, "dispatcherbase", kPathDoneEvent, args);
             }}};
}

std::optional<glm::mat4> World::BikeRequests::objectMarkerTransform(const script::Object& object, int marker) {
    return world_.objectMarkerTransform(object, marker);
}

void World::BikeRequests::focusUnit(std::size_t index) { world_.streamUnits(index, false); }

void World::BikeRequests::cameraBehind(float yaw) { world_.cameras_.placeCamera(yaw, tick::kRestPitch, world_.cameraViews()); }

void World::BikeRequests::damagePlayer(int kind, float amount, float fromX, float fromY) {
    world_.damagePlayer(kind, amount, fromX, fromY);
}

const UberJointState* World::findUberJoint(int uid, int joint) const {
    const auto uber = uberStates_.find(uid);
    if (uber == uberStates_.end()) return nullptr;
    const auto state = uber->second.joints.find(joint);
    return state == uber->second.joints.end() ? nullptr : &state->second;
}

const std::array<WeaponData, 7>& World::weaponTuning() const { return builtInWeaponData(); }

void World::rampTimeScale(bool world, float scale, float seconds) {
    const float clamped = std::clamp(scale, kMinTimeScale, kMaxTimeScale);
    float& value = world ? combat.worldScale : combat.timeScale;
    TimeRamp& ramp = combat.ramps[world ? 1 : 0];
    if (seconds < 0.0f) {
        value = clamped;
        return;
    }
    ramp = TimeRamp{clamped, seconds, value, 0.0f};
}

void World::recordReveal() {
    if (units_.current() >= units_.loaded().size()) return;
    const LoadedUnit& unit = units_.loaded()[units_.current()];
    const glm::vec3 position = player.current.position - unit.offset;
    std::vector<glm::vec3>& points = reveal[unit.name];
    const bool near = std::any_of(points.begin(), points.end(), [&](const glm::vec3& p) {
        const glm::vec3 d = p - position;
        return d.x * d.x + d.y * d.y + d.z * d.z < kRevealSpacing * kRevealSpacing;
    });
    if (!near) points.push_back(position);
}

WaterPlayerView World::waterPlayer() const {
    const Bike* bike = bikes_.riddenBike();
    return {player, health, units_.collision(), ticks, bike ? std::optional<int>(bike->uid) : std::nullopt};
}

WaterTickView World::waterTickView() const {
    return {ticks, player.current, previousPlayer, units_.collision(), combat.shots, enemies.enemies, script.objects()};
}

WaterPlayerDamage World::waterPlayerDamage() {
    return [this](int kind, float amount, float fromX, float fromY) {
        return damagePlayer(kind, amount, fromX, fromY);
    };
}

} // namespace qz::game
