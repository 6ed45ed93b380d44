#pragma once

#include "input/Actions.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qz::app {

/// One line of an input script: from `tick` on, the `Actions` member named
/// by `action` (a script word) takes `value`.
struct ScriptStep {
    uint64_t tick = 0;  ///< input tick: llround(seconds / (1/60))
    std::string action; ///< one of the 27 script words
    float value = 1.0f; ///< axes take it as it stands; buttons are pressed when it is not 0

    friend bool operator==(const ScriptStep&, const ScriptStep&) = default;
};

/// Parses a whole script ("<seconds> <action> [value]" per line, "#"
/// comments, blank lines skipped) into its steps, stably sorted by tick.
/// Throws std::runtime_error "input script line <n>: expected '<seconds>
/// <action> [value]'" or "input script line <n>: unknown action or negative
/// time" for the first bad line (lines counted from 1). A time that is not
/// finite or whose tick does not fit a signed 64-bit number is the second.
std::vector<ScriptStep> parseInputScript(const std::string& text);

/// Reads and parses the script at `path` (`--input-script`). Throws
/// std::runtime_error "cannot read input script <path>" when it cannot be
/// read, else as parseInputScript.
std::vector<ScriptStep> readInputScript(const std::filesystem::path& path);

/// Sets the member `step` names in `actions`: the axes "forward", "right",
/// "lookx", "looky" to the value, every other word's bool to value != 0.
/// A step whose word is not a script word changes nothing.
void applyScriptStep(game::Actions& actions, const ScriptStep& step);

/// The record for input tick `tick`: every step up to it applied in order
/// to a value-initialised record (`steps` sorted as parseInputScript sorts).
/// Costs one pass over the steps up to `tick`.
game::Actions scriptedActions(const std::vector<ScriptStep>& steps, uint64_t tick);

/// The same records as `scriptedActions` for ticks asked in non-decreasing
/// order, each step applied once: a run over T ticks costs T + steps rather
/// than T x steps. Asking for an earlier tick starts again from the first
/// step. Holds a reference to `steps`, which must outlive it unchanged.
class ScriptCursor {
public:
    explicit ScriptCursor(const std::vector<ScriptStep>& steps) : steps_(steps) {}

    /// The record for `tick`.
    const game::Actions& at(uint64_t tick);

private:
    const std::vector<ScriptStep>& steps_;
    std::size_t next_ = 0;            ///< first step not applied
    std::optional<uint64_t> tick_;    ///< the last tick asked for
    game::Actions actions_{};
};

/// The menu input (0 up, 1 down, 2 left, 3 right, 4 accept, 5 back, 7 alt)
/// that a scripted record gives while a menu is showing, compared with the
/// previous tick's record: the first edge of forward above 0.5, forward
/// below -0.5, right above 0.5, right below -0.5, jump, interact, drop, pause.
std::optional<int> scriptMenuInput(const game::Actions& now, const game::Actions& previous);

} // namespace qz::app
