#pragma once

#include "app/selftest/Autopilot.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace qz::app {

/// Parses a plan: one step per line ("verb args...", "#" comments, blank
/// lines skipped but counted). A verb outside go, engage, face, press,
/// hold, stick, run, push, wait, near, ride, map, swim, or fewer arguments
/// than it needs, throws std::runtime_error "autopilot plan line <n>:
/// unknown step or missing arguments". Arguments stay text. The result is
/// at its start values.
Autopilot parseAutopilotPlan(std::string_view text);

/// llround(seconds / (1/60)) of a word read as a double. Throws
/// std::invalid_argument for a word that is not a number and
/// std::out_of_range for one out of the double range, or whose tick count
/// (NaN, infinite or beyond 64 bits) has no 64-bit value.
int64_t secondsToTicks(const std::string& word);

} // namespace qz::app
