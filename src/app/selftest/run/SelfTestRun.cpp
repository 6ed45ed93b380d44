// The runner: attaching to the world, starting steps, the per-tick samples
// and expectation folds, and the decision when a step ends.

#include "app/selftest/run/SelfTest.h"

#include "app/selftest/AutopilotPlan.h"
#include "app/tables/DummyTarget.h"
#include "base/Angles.h"
#include "game/playerstate/PlayerStateKind.h"
#include "game/world/World.h"
#include "script/Object.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace qz::app {
namespace {

/// A tick that moves the player further than this is a teleport.
constexpr float kTeleportDistance = 600.0f;
/// Ticks a step may stay held by a menu past its length.
constexpr uint64_t kStallTicks = 600;

constexpr std::array<const char*, 14> kMessageKinds = {
    "enter", "firstin", "in", "out", "cross", "use", "activate", "start", "main", "checkpoint",
    "cinematicend", "playermessage", "autosave", "wetness"};

void appendDistinct(std::vector<std::string>& list, std::string text) {
    if (std::find(list.begin(), list.end(), text) == list.end()) list.push_back(std::move(text));
}

void appendChange(std::vector<std::string>& list, std::string_view text) {
    if (list.empty() || list.back() != text) list.emplace_back(text);
}

bool airState(int state) {
    return state == game::player_state::kJump || state == game::player_state::kFall ||
           state == game::player_state::kHangJump;
}

std::string pickupWord(int kind) {
    // The world's reward kinds: 0 the level's relic (an artifact), 1 a
    // treasure, 2 a shard; the words are the pickup log's.
    static constexpr const char* kWords[] = {"relic", "treasure", "healthpack"};
    return kind >= 0 && kind < 3 ? kWords[kind] : "?";
}

/// Of each axis pair the script's unless both its values are 0; buttons ORed.
game::Actions merged(const game::Actions& script, const game::Actions& plan) {
    game::Actions a = script;
    if (script.right == 0.0f && script.forward == 0.0f) {
        a.right = plan.right;
        a.forward = plan.forward;
    }
    if (script.lookX == 0.0f && script.lookY == 0.0f) {
        a.lookX = plan.lookX;
        a.lookY = plan.lookY;
    }
    for (bool game::Actions::*button :
         {&game::Actions::walk, &game::Actions::jump, &game::Actions::drop, &game::Actions::interact,
          &game::Actions::save, &game::Actions::load, &game::Actions::draw, &game::Actions::fire, &game::Actions::aim,
          &game::Actions::switchTarget, &game::Actions::weapon, &game::Actions::heal, &game::Actions::manualAim,
          &game::Actions::pause, &game::Actions::grapple, &game::Actions::sprint, &game::Actions::pda,
          &game::Actions::hint, &game::Actions::answer, &game::Actions::light, &game::Actions::grenade,
          &game::Actions::recenter, &game::Actions::camera})
        a.*button = a.*button || plan.*button;
    return a;
}

} // namespace

const std::vector<std::string_view>& endProbeNames() {
    static const std::vector<std::string_view> names = {
        "player.state", "player.clip", "player.health", "player.air", "player.yaw", "world.unit",
        "world.checkpoint", "grapple.state", "grapple.target", "grapple.rope", "bike.mounted", "bike.speed",
        "bike.wheels", "weapon.current", "combat.target", "enemies.alive", "portable.held"};
    return names;
}

SelfTest::SelfTest(Scenario s) : scenario(std::move(s)), results(scenario.steps.size()) {}

SelfTest::~SelfTest() = default;

void SelfTest::attach(game::World& world) {
    auto previous = world.script().callListener();
    world.script().setCallListener([this, previous = std::move(previous)](int caller, int callee, short number) {
        if (previous) previous(caller, callee, number);
        appendDistinct(measures.calls, std::to_string(callee) + ":" + std::to_string(number));
    });
}

void SelfTest::startStep(game::World& world) {
    const ScenarioStep& step = scenario.steps.at(stepIndex);
    for (const nlohmann::json& fixture : step.fixtures) applyFixture(world, fixture, step.id);
    const game::PlayerState& p = world.player().current;
    const float health = world.combat().health().health;
    measures = StepMeasures{};
    measures.start = measures.end = p.position;
    measures.peakZ = measures.lowZ = p.position.z;
    measures.healthStart = measures.healthEnd = measures.healthMin = health;
    const std::string_view state = game::playerStateName(p.state);
    measures.states.emplace_back(state);
    measures.clips.push_back(p.clip);
    script = parseInputScript(step.input);
    hasPlan = false;
    autopilot = Autopilot{};
    if (!step.plan.empty()) {
        autopilot = parseAutopilotPlan(step.plan);
        hasPlan = true;
    }
    samples.clear();
    for (const Condition& c : step.expect) samples.push_back(ExpectationState{.condition = c});
    stepTick = 0;
    running = true;
    std::fprintf(stderr, "qz-game: self-test step '%s' starts at tick %llu: %s at %.1f %.1f %.1f\n", step.id.c_str(),
                 static_cast<unsigned long long>(world.ticks()), std::string(state).c_str(), p.position.x,
                 p.position.y, p.position.z);
}

game::Actions SelfTest::stepActions(game::World& world) {
    if (finished()) return {};
    if (!running) startStep(world);
    const game::Actions fromScript = scriptedActions(script, stepTick);
    if (!hasPlan) return fromScript;
    return merged(fromScript, autopilot.tick(stepTick, world));
}

void SelfTest::pausedTick() {
    if (!running || finished()) return;
    stepTick += 1;
    const ScenarioStep& step = scenario.steps[stepIndex];
    if (stepTick < uint64_t(step.ticks) + kStallTicks) return;
    for (std::size_t j = stepIndex; j < results.size(); ++j)
        results[j].detail = "not run: the game stayed paused in step '" + step.id + "'";
    running = false;
    stepIndex = scenario.steps.size();
}

void SelfTest::tick(const game::World& world) {
    if (finished() || !running) return;
    stepTick += 1;
    totalTicks += 1;
    measures.ticks += 1;
    sampleMovement(world);
    sampleEvents(world);
    foldExpectations(world);
    if (trace) {
        const game::PlayerState& p = world.player().current;
        std::fprintf(stderr, "qz-game: self-test %s t %llu %s %s pos %.1f %.1f %.1f yaw %.1f speed %.0f vz %.0f hp %.0f\n",
                     scenario.steps[stepIndex].id.c_str(), static_cast<unsigned long long>(stepTick),
                     std::string(game::playerStateName(p.state)).c_str(), p.clip.c_str(), p.position.x, p.position.y,
                     p.position.z, p.yaw * kRadToDeg, measures.speed, measures.vspeed, world.combat().health().health);
    }
    decideEnd(world);
}

void SelfTest::sampleMovement(const game::World& world) {
    const game::PlayerState& p = world.player().current;
    const std::string_view state = game::playerStateName(p.state);
    const glm::vec3 step = p.position - measures.end;
    const float d = glm::length(step);
    const bool respawn = !measures.states.empty() && measures.states.back() == "dead" && state != "dead";
    if (d > kTeleportDistance || respawn) {
        measures.teleports += 1;
        measures.speed = measures.vspeed = 0.0f;
    } else {
        measures.moved += double(d);
        measures.speed = std::sqrt(step.x * step.x + step.y * step.y) * 60.0f;
        measures.vspeed = step.z * 60.0f;
        measures.peakSpeed = std::max(measures.peakSpeed, measures.speed);
        measures.peakRiseSpeed = std::max(measures.peakRiseSpeed, measures.vspeed);
        measures.peakFallSpeed = std::max(measures.peakFallSpeed, -measures.vspeed);
    }
    measures.peakZ = std::max(measures.peakZ, p.position.z);
    measures.lowZ = std::min(measures.lowZ, p.position.z);
    measures.end = p.position;
    if (airState(p.state)) measures.airTicks += 1;
    const float health = world.combat().health().health;
    measures.healthEnd = health;
    measures.healthMin = std::min(measures.healthMin, health);
    appendChange(measures.states, state);
    appendChange(measures.clips, p.clip);
}

void SelfTest::sampleEvents(const game::World& world) {
    // The script runtime's event log holds this tick's script messages.
    for (const script::Runtime::EventRecord& e : world.script().eventLog()) {
        if (e.kind >= kMessageKinds.size()) continue;
        appendDistinct(measures.events, std::string(kMessageKinds[e.kind]) + ":" + std::to_string(int32_t(e.a)) +
                                            ">" + std::to_string(int32_t(e.b)));
    }
    for (const game::UnitData::Reward& r : world.progress().pickups())
        appendDistinct(measures.pickups, pickupWord(r.kind) + ":" + std::to_string(r.uid));
    for (const game::HazardHit& hit : world.hazards().hits()) {
        const script::Object* source = world.script().findObject(hit.uid);
        const std::string name = source ? source->name : std::to_string(hit.uid);
        measures.hazards.push_back(name + ":" + std::to_string(static_cast<long long>(hit.amount)));
    }
}

void SelfTest::foldExpectations(const game::World& world) {
    for (ExpectationState& e : samples) {
        if (e.condition.over == OverMode::End) continue;
        ProbeValue v = evaluateProbe(world, e.condition.probe);
        const double* kept = e.kept.number();
        const double* now = v.number();
        switch (e.condition.over) {
        case OverMode::Max:
            if (now && (!kept || *now > *kept)) e.kept = std::move(v);
            break;
        case OverMode::Min:
            if (now && (!kept || *now < *kept)) e.kept = std::move(v);
            break;
        case OverMode::Any:
            if (!e.anyHeld) {
                e.anyHeld = e.condition.matches(v);
                e.kept = std::move(v);
            }
            break;
        case OverMode::All:
            if (e.allHeld) {
                e.allHeld = e.condition.matches(v);
                e.kept = std::move(v);
            }
            break;
        case OverMode::End:
            break;
        }
        e.sampled = true;
    }
}

bool SelfTest::untilHolds(const game::World& world) const {
    for (const Condition& c : scenario.steps[stepIndex].until)
        if (!c.matches(evaluateProbe(world, c.probe))) return false;
    return true;
}

void SelfTest::decideEnd(const game::World& world) {
    const ScenarioStep& step = scenario.steps[stepIndex];
    const bool hasUntil = !step.until.empty();
    const bool holds = hasUntil && untilHolds(world);
    const bool timedOut = stepTick >= uint64_t(step.ticks);
    const std::string n = std::to_string(step.ticks);
    const std::string untilMissed = "'until' did not hold within " + n + " ticks";
    if (hasPlan) {
        const bool planDone = autopilot.current >= autopilot.steps.size();
        if (hasUntil && holds) return endStep(world, "until", true, "");
        if (planDone && autopilot.failed) return endStep(world, "plan", false, "the plan failed at " + autopilot.failure);
        if (planDone && !hasUntil) return endStep(world, "plan", true, "");
        if (!timedOut) return;
        if (hasUntil) return endStep(world, "timeout", false, untilMissed);
        return endStep(world, "timeout", false, "the plan did not finish within " + n + " ticks");
    }
    if (hasUntil && holds) return endStep(world, "until", true, "");
    if (!timedOut) return;
    if (hasUntil) return endStep(world, "timeout", false, untilMissed);
    endStep(world, "duration", true, "");
}

void SelfTest::traceUnits(const game::World& world) const {
    for (const game::LoadedUnit& u : world.units().loaded()) {
        const char* name = u.name.c_str();
        for (const game::UnitData::Marker& m : u.checkpoints) {
            const glm::vec3 p = m.position + u.offset;
            std::fprintf(stderr, "qz-game: self-test %s checkpoint %d at %.0f %.0f %.0f\n", name, m.uid, p.x, p.y, p.z);
        }
        for (const game::UnitData::GrapplePoint& g : u.grapplePoints) {
            const glm::vec3 p = g.position + u.offset;
            std::fprintf(stderr, "qz-game: self-test %s grapple target %d kind %d at %.0f %.0f %.0f\n", name, g.uid,
                         int(g.kind), p.x, p.y, p.z);
        }
        for (const game::UnitData::Marker& m : u.motorcycles) {
            const glm::vec3 p = m.position + u.offset;
            std::fprintf(stderr, "qz-game: self-test %s bike %d at %.0f %.0f %.0f\n", name, m.uid, p.x, p.y, p.z);
        }
        for (const game::UnitData::Reward& r : u.rewards)
            std::fprintf(stderr, "qz-game: self-test %s pickup %s %d\n", name, pickupWord(r.kind).c_str(), r.uid);
    }
}

bool SelfTest::passed() const {
    return std::all_of(results.begin(), results.end(), [](const StepResult& r) { return r.ran && r.passed; });
}

} // namespace qz::app
