#include "app/selftest/AutopilotPlan.h"

#include "app/selftest/Ticks.h"
#include "input/TextLines.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace qz::app {
namespace {

/// Each verb with the fewest arguments it needs.
constexpr std::array<std::pair<std::string_view, std::size_t>, 13> kVerbs = {{
    {"go", 2}, {"engage", 1}, {"face", 1}, {"press", 0}, {"hold", 2}, {"stick", 3}, {"run", 2},
    {"push", 3}, {"wait", 1}, {"near", 1}, {"ride", 2}, {"map", 1}, {"swim", 3},
}};

bool knownStep(std::string_view verb, std::size_t argCount) {
    const auto it = std::find_if(kVerbs.begin(), kVerbs.end(), [&](const auto& v) { return v.first == verb; });
    return it != kVerbs.end() && argCount >= it->second;
}

} // namespace

Autopilot parseAutopilotPlan(std::string_view text) {
    Autopilot plan;
    textlines::forEachLine(text, [&](std::size_t number, std::string_view line) {
        std::string_view rest = textlines::cutComment(line);
        AutopilotStep step;
        step.verb = std::string(textlines::nextWord(rest));
        if (step.verb.empty()) return;
        for (std::string_view word = textlines::nextWord(rest); !word.empty(); word = textlines::nextWord(rest))
            step.args.emplace_back(word);
        if (!knownStep(step.verb, step.args.size()))
            throw std::runtime_error("autopilot plan line " + std::to_string(number) +
                                     ": unknown step or missing arguments");
        step.line = int32_t(number);
        plan.steps.push_back(std::move(step));
    });
    return plan;
}

int64_t secondsToTicks(const std::string& word) {
    const std::optional<int64_t> ticks = ticksOfSeconds(std::stod(word));
    if (!ticks) throw std::out_of_range("secondsToTicks: " + word);
    return *ticks;
}

} // namespace qz::app
