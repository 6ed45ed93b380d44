#pragma once

// The start values the game's start-up derives from its options before any
// game data is read: the start mode, the start unit, the chapter, the
// spawn, the tailoring levels and the scenario's rewrite of the options.

#include "game/world/unit/Spawn.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qz::app {

struct Options;
struct Scenario;

/// The three ways a run starts.
enum class StartMode {
    Game,      ///< a level, chapter or save is named
    FrontEnd,  ///< none is named: the main menu
    Cinematic, ///< "--cine": one cinematic, then the end
};

/// The run's start values, derived from the options by the start-up before
/// the world is made.
struct StartValues {
    StartMode mode = StartMode::Game; ///< how the run starts (startMode)
    bool frontEnd = false;            ///< the run starts in the front end (startsInFrontEnd)
    int32_t language = 0;             ///< the language index of "--language" (0 when unknown)
    std::string unitName;             ///< the start unit (the cinematic's unit with "--cine")
    int32_t chapter = 0;              ///< the world's start chapter
    std::optional<game::Spawn> spawn; ///< the "--spawn" placement
    bool playerIntro = false;         ///< the player starts at the start unit's 'player' intro
};

/// The start unit of each chapter, by chapter number 0..8.
inline constexpr std::array<std::string_view, 9> kChapterStartUnits{
    "l3_main_bedroom", "l1_seatop",        "l2_cliffclimb",    "l3_caverns_start", "l4_trailstart",
    "l5_startsnow",    "l6_ship_exterior", "l7_thin_ice",      "l7_himalaya_end"};

/// The start mode: cinematic with "--cine"; front end when no chapter (0 or
/// more), save or level is named either; else game.
StartMode startMode(const Options& options);

/// Whether the front end starts: "--chapter" negative and "--load",
/// "--level" and "--cine" all empty.
bool startsInFrontEnd(const Options& options);

/// The unit a "--level" archive name names: the text after the last
/// backslash, a trailing ".drm" removed ("pc-w\l4_pool.drm" gives "l4_pool").
std::string levelUnitName(std::string_view level);

/// The start unit without "--cine": the "--level" unit, else the chapter
/// start unit of max(chapter, 0) (chapters past 8 count as 8).
std::string startUnitName(const Options& options);

/// The world's start chapter: with "--level", "--chapter" when 0 or more,
/// else the level number of `unit` raised to 0; without, max("--chapter", 0).
int32_t startChapter(const Options& options, std::string_view unit);

/// Whether the chapter-start event is queued: no "--level", a chapter of 0
/// or more and no "--load".
bool queuesChapterStart(const Options& options);

/// The five tailoring levels: the four of the settings, then the common
/// level when all four are equal and not negative, else 1.
std::array<int32_t, 5> tailoringLevels(const std::array<int32_t, 4>& settings);

/// The "--spawn" placement: position and yaw in radians, marked given;
/// absent without one.
std::optional<game::Spawn> spawnOf(const Options& options);

/// The spawn line's source: "--load", "--spawn", "'player' intro" or
/// "first intro (no 'player' intro)".
std::string_view spawnSource(const Options& options, bool playerIntro);

/// The tick at which "--die" kills the player: llround(seconds / (1/60)),
/// -1 (never) for a negative value.
int64_t dieTick(double seconds);

/// The text language: the language index when it is 0 to 4 or 11, else 0.
int32_t textLanguage(int32_t language);

/// A self-test scenario's rewrite of the options: level, spawn, chapter,
/// load, movies off, cinematics from the scenario, and the default report
/// path when none was given: the scenario path with its extension replaced
/// by ".report.json" (run.json gives run.report.json; a path without an
/// extension gets it added).
void applyScenario(const Scenario& scenario, Options& options);

} // namespace qz::app
