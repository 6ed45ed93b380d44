#pragma once

// The self-test runner: plays a scenario's steps against the live world one
// tick at a time, samples the step measurements and folds the expectations
// after every world tick, ends each step by its until list, its plan or its
// time, and keeps one result per step for the summary and the JSON report.

#include "app/selftest/Autopilot.h"
#include "app/selftest/Condition.h"
#include "app/selftest/ProbeValue.h"
#include "app/selftest/Scenario.h"
#include "app/selftest/StepMeasures.h"
#include "input/Actions.h"
#include "input/InputScript.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qz::game {
class World;
class DummyTarget;
} // namespace qz::game

namespace qz::app {

/// One expectation of the running step with what its ticks folded so far.
struct ExpectationState {
    Condition condition;     ///< the expectation as the scenario states it
    ProbeValue kept;         ///< the folded value; none at step start
    bool anyHeld = false;    ///< over "any": some tick matched
    bool allHeld = true;     ///< over "all": no tick failed yet
    bool sampled = false;    ///< a tick sampled this expectation
};

/// The verdict and measurements of one scenario step.
struct StepResult {
    bool ran = false;        ///< the step started and ended
    bool passed = false;     ///< the step's verdict
    std::string detail;      ///< the verdict text, or why the step did not run
    std::string endedBy;     ///< "until", "plan", "duration" or "timeout"
    StepMeasures measures;   ///< the measurements when the step ended
    nlohmann::json expectations = nlohmann::json::array(); ///< one entry per expectation
    nlohmann::json endState = nlohmann::json::object();    ///< the end-state probes' values
    /// What the step's frame showed of its subject ("subject", "meshes",
    /// "cover"), filled by the program that draws it; null: not measured.
    nlohmann::json frame = nullptr;
};

/// The 17 probes every step end records under "end", in report order.
const std::vector<std::string_view>& endProbeNames();

/// A scenario being played. Made once from the loaded scenario; attached to
/// the world, it must stay at its address until the world is gone (the
/// world's call hook and damage-target list point into it). Game thread only.
class SelfTest {
public:
    explicit SelfTest(Scenario scenario);
    SelfTest(const SelfTest&) = delete;
    SelfTest& operator=(const SelfTest&) = delete;
    ~SelfTest();

    // --- The run (SelfTestRun.cpp) ---
    /// Installs the call recorder as the script runtime's call hook; it
    /// calls the hook installed before it first.
    void attach(game::World& world);
    /// Starts the step at `stepIndex`: its fixtures, fresh measurements, its
    /// input script and plan, its expectations; prints the start line.
    /// Fixture and parser errors propagate and leave the step not running.
    void startStep(game::World& world);
    /// After each world tick: samples the player, this tick's script
    /// messages, pickups and hazard hits, folds the expectations and ends
    /// the step when its until list holds, its plan ends or its time is up.
    void tick(const game::World& world);
    /// The trace listing of the loaded units: per unit its checkpoints,
    /// grapple targets, motorcycles and pickups, positions in world space.
    void traceUnits(const game::World& world) const;
    /// Every step result records a step that ran and passed (true for none).
    bool passed() const;
    /// Every step has ended (or was dropped).
    bool finished() const { return stepIndex >= scenario.steps.size(); }
    /// The player's input for this world tick: starts the next step when
    /// none runs, then the step's input script at `stepTick` merged with its
    /// autopilot's actions; all zero when no step is left.
    game::Actions stepActions(game::World& world);
    /// A tick in which a menu holds the world: the running step still counts
    /// it, and 600 ticks past the step's length every step not yet run
    /// fails with "not run: the game stayed paused in step '<id>'".
    void pausedTick();

    // --- Fixtures (Fixtures.cpp) ---
    /// Applies one fixture object (`stepId` empty for the scenario's own
    /// list) and logs it; throws through scenarioError on a bad argument.
    void applyFixture(game::World& world, const nlohmann::json& fixture, const std::string& stepId);
    /// Applies the scenario's own fixtures in order (once, after attach).
    void applyScenarioFixtures(game::World& world);

    // --- Probes (Probes*.cpp) ---
    /// The value of probe `probe` now; none for a fact that does not exist.
    ProbeValue evaluateProbe(const game::World& world, std::string_view probe) const;

    // --- Results (StepEnd.cpp, Report.cpp) ---
    /// Ends the running step with the runner's verdict: evaluates the
    /// expectations and end-state probes, records the result, prints the
    /// step line, takes the state digest and advances (or stops the run).
    void endStep(const game::World& world, const std::string& endedBy, bool ok, const std::string& why);
    /// One "PASS "/"FAIL "/"SKIP " line per step, then the verdict line.
    std::string summary() const;
    /// The JSON report document.
    nlohmann::json report() const;

    // The run state; public so that the game program and the tests read it.
    Scenario scenario;
    std::vector<StepResult> results; ///< one per scenario step, same order
    uint64_t lastDigest = 0;         ///< the state digest at the last step end
    bool trace = false;              ///< "--self-test-trace": the per-tick trace line
    std::size_t stepIndex = 0;       ///< the current step
    bool running = false;            ///< a step has started and not ended
    uint64_t stepTick = 0;           ///< ticks since the current step started
    uint64_t totalTicks = 0;         ///< ticks of all steps so far
    std::vector<ScriptStep> script;  ///< the running step's input script
    Autopilot autopilot;             ///< the running step's plan, when hasPlan
    bool hasPlan = false;
    std::vector<ExpectationState> samples; ///< the running step's expectations
    StepMeasures measures;                 ///< the running step's measurements
    /// The "target" fixtures' dummy targets, in creation order; the world's
    /// damage-target list holds plain pointers to them.
    std::vector<std::unique_ptr<game::DummyTarget>> targets;
    nlohmann::json fixtureLog = nlohmann::json::array(); ///< {"step", "fixture"} per fixture applied
    /// The "renderer" fixture's request ("auto", "opengl" or "vulkan"), as
    /// the graphics options make it; the game installs it. Empty: refused.
    std::function<void(const std::string& renderer)> rendererRequest;

private:
    void sampleMovement(const game::World& world);
    void sampleEvents(const game::World& world);
    void foldExpectations(const game::World& world);
    void decideEnd(const game::World& world);
    bool untilHolds(const game::World& world) const;
};

} // namespace qz::app
