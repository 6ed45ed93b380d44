#pragma once

#include <string>

namespace qz::app {

/// Throws std::runtime_error "self-test " + context + ": " + message. Every
/// check of the scenario file, its conditions, probe names and fixture lists
/// reports through it; `context` names the place in the file ("scenario",
/// "step", "step 'climb'", "step 'climb' expect[1]").
[[noreturn]] void scenarioError(const std::string& context, const std::string& message);

} // namespace qz::app
