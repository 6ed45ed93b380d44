#pragma once

#include "input/Actions.h"

#include <glm/vec2.hpp>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qz::game {
class World;
}

namespace qz::app {

/// One plan line that holds a step.
struct AutopilotStep {
    std::string verb;              ///< the line's first word, as written (case-sensitive)
    std::vector<std::string> args; ///< the other words in order, unconverted
    int32_t line = 0;              ///< 1-based line number in the plan text

    friend bool operator==(const AutopilotStep&, const AutopilotStep&) = default;
};

/// A parsed autopilot plan with its run state. Every control change it makes
/// is recorded as an input script line in `script`, and the controls of a
/// tick are what that script gives at the tick, so a run replays exactly.
struct Autopilot {
    std::vector<AutopilotStep> steps; ///< the plan, in text order
    std::size_t current = 0;          ///< index of the step being run; the plan is finished at steps.size()
    uint64_t stepStart = 0;           ///< the tick at which the current step started
    bool started = false;             ///< the current step has started
    bool engageLogged = false;        ///< the current step's "engage" line was printed
    bool failed = false;              ///< a step failed (the rest of the plan was dropped)
    std::string failure;              ///< "line N (verb): message" of the failed step
    std::string scriptPath;           ///< where writeScript writes `script`; empty: nowhere
    std::map<std::string, float> lastValues; ///< last value recorded per action (absent counts as 0)
    glm::vec2 rideStart{0.0f};        ///< player x, y at the start of the current "ride" step
    std::string script;               ///< the recorded input script, one line per change
    bool written = false;             ///< writeScript has run
    bool writeFailed = false;         ///< writeScript could not write `scriptPath`: the run fails

    /// Records `action` = `value` (rounded to two decimals) from `tick` on:
    /// when that differs from the last value recorded for it (0 when none),
    /// appends "%.4f %s %.2f\n" (tick / 60 s) to `script` and sets `out` to
    /// what the whole script gives at `tick`; otherwise changes nothing.
    /// An action the input script parser refuses throws its error, and the
    /// line is not kept.
    void setAction(uint64_t tick, const std::string& action, game::Actions& out, float value);

    /// Once only: records a release at `tick` of every control still held
    /// (ascending name order), then, when `scriptPath` is set, writes
    /// `script` there, replacing the file as a whole, and prints "qz-game:
    /// autopilot wrote ..." on standard error, or "qz-game: cannot write
    /// <path>" when that fails (the old file, or none, is left, and
    /// `writeFailed` is set).
    void writeScript(uint64_t tick);

    /// Ends the current step: success moves to the next one; a failure text
    /// prints "qz-game: autopilot plan line ..." on standard error, sets
    /// `failed` and `failure` and drops the rest of the plan.
    void finishStep(uint64_t tick, const std::optional<std::string>& failure);

    /// One world tick of the plan at `tick`: the controls the recorded
    /// script gives at `tick`, after the current step's verb has recorded
    /// its changes (steering toward points, objects and headings relative to
    /// the camera, presses and holds, stick pushes, swimming, riding, and the
    /// "near" and "map" listings); the plan's end writes the script (with
    /// `tick` + 1). Reads the world only. A numeric argument that is not a
    /// number throws std::invalid_argument or std::out_of_range. Defined
    /// with the self-test runner (app/selftest/run), which links the world.
    game::Actions tick(uint64_t tick, const game::World& world);
};

} // namespace qz::app
