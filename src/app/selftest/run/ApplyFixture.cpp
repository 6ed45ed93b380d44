// Applying one fixture to the live world: weapons, ammunition, health,
// adrenaline, items, dummy targets, death, tailoring, teleports, the camera
// and unit entry.

#include "app/selftest/run/SelfTest.h"

#include "app/selftest/ScenarioError.h"
#include "app/tables/DummyTarget.h"
#include "base/Angles.h"
#include "game/combat/WeaponList.h"
#include "game/world/World.h"
#include "settings/WeaponName.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <optional>

namespace qz::app {
namespace {

/// The camera pitch a teleport leaves, radians.
constexpr float kTeleportPitch = -0.0225f;
constexpr const char* kWeaponMessage =
    "wants a weapon name (pistols, uzi, shotgun, speargun, vuzovozivu, rifle, tranquilizer)";

int weaponOf(const nlohmann::json& value, const std::string& context) {
    const std::optional<int> weapon =
        value.is_string() ? game::weaponFromName(value.get_ref<const std::string&>()) : std::nullopt;
    if (!weapon) scenarioError(context, kWeaponMessage);
    return *weapon;
}

std::string weaponKey(int weapon) { return std::string(game::kWeaponList[std::size_t(weapon)].shortName); }

glm::vec3 unitOrigin(const game::World& world) {
    return world.units().loaded().empty() ? glm::vec3(0.0f) : world.units().currentUnit().offset;
}

/// Runs `change` on the world with the player's health kept as it was.
template <typename F>
void keepingHealth(game::World& world, F change) {
    const float health = world.combat().health().health;
    change();
    world.combat().setHealth(health);
}

void giveAmmo(game::World& world, const nlohmann::json& value, const std::string& context) {
    if (!value.is_object()) scenarioError(context, "wants {weapon, clip, reserve}");
    const std::string key = weaponKey(weaponOf(value.contains("weapon") ? value["weapon"] : nlohmann::json(), context));
    nlohmann::json state = world.combat().save(world.combatSaveView());
    if (value.contains("clip")) {
        const int n = value["clip"].get<int>();
        state["guns"][key]["clip"] = {n, n};
    }
    if (value.contains("reserve")) state["guns"][key]["reserve"] = value["reserve"].get<int>();
    std::vector<std::string> notes;
    world.combat().restore(state, world.combatRestoreView(), notes);
    world.outbox().addWarnings(std::move(notes));
}

void teleport(game::World& world, const nlohmann::json& value, const std::string& context) {
    const std::vector<float> v = readNumbers(value, context, 4);
    game::PlayerState state;
    state.clip = "ng_idle";
    state.position = glm::vec3(v[0], v[1], v[2]) + unitOrigin(world);
    state.yaw = v[3] * kDegToRad;
    state.fallStartZ = state.position.z;
    keepingHealth(world, [&] { world.setPlayerState(state, state.yaw, kTeleportPitch); });
}

void turnCamera(game::World& world, const nlohmann::json& value, const std::string& context) {
    const std::vector<float> v = readNumbers(value, context, 2);
    const game::PlayerState state = world.player().current;
    keepingHealth(world, [&] { world.setPlayerState(state, v[0] * kDegToRad, v[1] * kDegToRad); });
}

void enterLevel(game::World& world, const nlohmann::json& value, const std::string& context) {
    if (!value.is_array() || value.size() != 2 || !value[0].is_string() || !value[1].is_number_integer())
        scenarioError(context, "wants [\"unit\", checkpoint id]");
    const float health = world.combat().health().health;
    try {
        world.enterUnit(value[0].get<std::string>(), value[1].get<int>(), std::nullopt);
    } catch (const std::exception& e) {
        scenarioError(context, e.what());
    }
    world.combat().setHealth(health);
}

} // namespace

void SelfTest::applyFixture(game::World& world, const nlohmann::json& fixture, const std::string& stepId) {
    const std::string& key = fixture.begin().key();
    const nlohmann::json& value = fixture.begin().value();
    const std::string context = (stepId.empty() ? std::string("scenario") : "step '" + stepId + "'") +
                                " fixture '" + key + "'";
    if (key == "weapon") {
        const int weapon = weaponOf(value, context);
        const std::size_t level = std::size_t(std::clamp(world.combat().health().tailoring[1], 0, 2));
        world.giveWeapon(weapon, world.weaponTuning()[std::size_t(weapon)].maxReserve[level]);
    } else if (key == "ammo") {
        giveAmmo(world, value, context);
    } else if (key == "health") {
        if (!value.is_number() || !(value.get<double>() > 0.0)) scenarioError(context, "wants health points > 0");
        const game::PlayerHealth& health = world.combat().health();
        world.combat().setHealth(std::min(value.get<float>(), health.maxHealth * health.overhealFactor));
    } else if (key == "adrenaline") {
        if (!value.is_number()) scenarioError(context, "wants the meter 0..1");
        nlohmann::json state = world.combat().save(world.combatSaveView());
        state["adrenaline"] = std::clamp(value.get<double>(), 0.0, 1.0);
        std::vector<std::string> notes;
        world.combat().restore(state, world.combatRestoreView(), notes);
        world.outbox().addWarnings(std::move(notes));
    } else if (key == "give") {
        if (!value.is_string()) scenarioError(context, "wants an object name");
        world.ownItem(value.get<std::string>());
    } else if (key == "target") {
        const nlohmann::json& at = value.is_array() ? value : value.contains("pos") ? value["pos"] : nlohmann::json();
        const std::vector<float> v = readNumbers(at, context, 3);
        std::optional<float> health;
        if (value.is_object() && value.contains("health")) health = value["health"].get<float>();
        game::placeTarget(world, glm::vec3(v[0], v[1], v[2]), health, targets);
    } else if (key == "kill") {
        world.killPlayer();
    } else if (key == "tailoring") {
        const bool integer = value.is_number_integer();
        const long long n = integer ? value.get<long long>() : -1;
        if (!integer || n < 0 || n > 2) scenarioError(context, "wants a PLAYER TAILORING level 0..2");
        const int32_t level = int32_t(n);
        world.applyTailoring({level, level, level, level, level});
    } else if (key == "teleport") {
        teleport(world, value, context);
    } else if (key == "camera") {
        turnCamera(world, value, context);
    } else if (key == "level") {
        enterLevel(world, value, context);
    } else if (key == "renderer") {
        const std::string name = value.is_string() ? value.get<std::string>() : std::string();
        if (name != "auto" && name != "opengl" && name != "vulkan")
            scenarioError(context, "wants \"auto\", \"opengl\" or \"vulkan\"");
        if (!rendererRequest) scenarioError(context, "no renderer to switch");
        rendererRequest(name);
    }
    fixtureLog.push_back({{"step", stepId.empty() ? nlohmann::json(nullptr) : nlohmann::json(stepId)},
                          {"fixture", fixture}});
    std::fprintf(stderr, "qz-game: self-test fixture %s%s%s\n", fixture.dump().c_str(),
                 stepId.empty() ? "" : " in step ", stepId.c_str());
}

void SelfTest::applyScenarioFixtures(game::World& world) {
    for (const nlohmann::json& fixture : scenario.fixtures) applyFixture(world, fixture, "");
}

} // namespace qz::app
