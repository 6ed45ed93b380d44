#pragma once

// Spoken help: the level scripts name the current puzzle ("hint_" and two
// characters); the hint key speaks its hint, the answer key its answer, as
// ordinary voice lines named "vo\vessra\sc_0<level>_<xx>_hint|answer".

#include <cstdint>
#include <functional>
#include <string>

namespace qz::game {
class World;
}

namespace qz::app {

class GameSound;

/// The voice line of help request `which` (0 hint, 1 answer) for `unit`
/// and help condition `condition`; empty when the condition is empty or
/// shorter than 7 characters, or the unit name does not begin with "l" and
/// a digit and is shorter than 3 characters. The condition's 6th and 7th
/// characters name the puzzle.
std::string helpHintLine(const std::string& unit, const std::string& condition, int which);

/// Plays help request `which` for `unit` and `condition` (see
/// playHelpHint), logging with tick `tick`.
void playHelpLine(GameSound& sound, uint64_t tick, const std::string& unit, const std::string& condition, int which,
                  const std::function<void(const std::string& line)>& log);

/// Plays the current help condition's hint (which 0) or answer (1) through
/// game sound, cutting off the hint line still playing (0.2 s fade), and
/// logs one line ("help: no hint condition" or "help hint|answer COND ->
/// LINE|no line") to `log` (the standard error stream when empty). A
/// request that finds no line leaves the previous one playing.
void playHelpHint(GameSound& sound, const game::World& world, int which,
                  const std::function<void(const std::string& line)>& log);
/// The same, logging to the standard error stream.
void playHelpHint(GameSound& sound, const game::World& world, int which);

} // namespace qz::app
