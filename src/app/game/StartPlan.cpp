#include "app/game/StartPlan.h"

#include "app/selftest/Scenario.h"
#include "base/Angles.h"
#include "game/world/World.h"
#include "settings/Options.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace qz::app {

bool startsInFrontEnd(const Options& options) {
    return options.chapter < 0 && options.load.empty() && options.level.empty() && options.cine.empty();
}

StartMode startMode(const Options& options) {
    if (!options.cine.empty()) return StartMode::Cinematic;
    return startsInFrontEnd(options) ? StartMode::FrontEnd : StartMode::Game;
}

std::string levelUnitName(std::string_view level) {
    if (const size_t slash = level.rfind('\\'); slash != std::string_view::npos) level.remove_prefix(slash + 1);
    if (level.ends_with(".drm")) level.remove_suffix(4);
    return std::string(level);
}

std::string startUnitName(const Options& options) {
    if (!options.level.empty()) return levelUnitName(options.level);
    const int32_t chapter = std::clamp(options.chapter, 0, int32_t(kChapterStartUnits.size()) - 1);
    return std::string(kChapterStartUnits[size_t(chapter)]);
}

int32_t startChapter(const Options& options, std::string_view unit) {
    if (options.level.empty()) return std::max(options.chapter, 0);
    if (options.chapter >= 0) return options.chapter;
    return std::max(game::levelNumber(unit), 0);
}

bool queuesChapterStart(const Options& options) {
    return options.level.empty() && options.chapter >= 0 && options.load.empty();
}

std::array<int32_t, 5> tailoringLevels(const std::array<int32_t, 4>& s) {
    const bool common = s[0] == s[1] && s[1] == s[2] && s[2] == s[3] && s[0] >= 0;
    return {s[0], s[1], s[2], s[3], common ? s[0] : 1};
}

std::optional<game::Spawn> spawnOf(const Options& options) {
    if (!options.spawn) return std::nullopt;
    const std::array<float, 4>& s = *options.spawn;
    return game::Spawn{{s[0], s[1], s[2]}, s[3] * kDegToRad, true};
}

std::string_view spawnSource(const Options& options, bool playerIntro) {
    if (!options.load.empty()) return "--load";
    if (options.spawn) return "--spawn";
    return playerIntro ? "'player' intro" : "first intro (no 'player' intro)";
}

int64_t dieTick(double seconds) {
    if (!(seconds >= 0.0)) return -1;
    return std::llround(seconds / (1.0 / 60.0));
}

int32_t textLanguage(int32_t language) {
    return (language >= 0 && language <= 4) || language == 11 ? language : 0;
}

void applyScenario(const Scenario& scenario, Options& options) {
    options.level = scenario.level;
    if (scenario.hasSpawn)
        options.spawn = scenario.spawn;
    else
        options.spawn.reset();
    options.chapter = scenario.startChapter >= 0 ? scenario.startChapter : scenario.levelChapter;
    options.load = scenario.load;
    options.noMovies = true;
    options.noCinematics = !scenario.cinematics;
    if (options.selfTestReport.empty())
        options.selfTestReport = std::filesystem::path(options.selfTest).replace_extension(".report.json");
}

} // namespace qz::app
