#include "input/InputScript.h"

#include "input/ActionNames.h"
#include "input/TextFile.h"
#include "input/TextLines.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string_view>
#include <type_traits>

namespace qz::app {
namespace {

using textlines::isSpace;

constexpr double kTickSeconds = 1.0 / 60.0;

void skipSpace(std::string_view& rest) {
    while (!rest.empty() && isSpace(rest.front())) rest.remove_prefix(1);
}

/// Reads a number of type T at the start of `rest` the way a stream does:
/// leading white space skipped, an optional sign, the longest decimal
/// number; consumed on success. Words such as "inf" or "nan" do not read.
/// An out-of-range magnitude reads as infinite (T = double) so that the
/// caller can reject it; for floats it fails.
template <typename T>
std::optional<T> readNumber(std::string_view& rest) {
    skipSpace(rest);
    std::string_view text = rest;
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text.front())) || text.front() == '.'))
        return std::nullopt;
    T value{};
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::general);
    if (ptr == text.data()) return std::nullopt;
    if (ec == std::errc::result_out_of_range) {
        if constexpr (std::is_same_v<T, double>) {
            // strtod tells an overflow (HUGE_VAL) from an underflow (about 0);
            // the text matched is plain decimal, so it reads it alike.
            value = std::strtod(std::string(text.data(), ptr).c_str(), nullptr);
        } else {
            return std::nullopt;
        }
    } else if (ec != std::errc()) {
        return std::nullopt;
    }
    rest.remove_prefix(std::size_t(ptr - rest.data()));
    return negative ? -value : value;
}

[[noreturn]] void fail(std::size_t line, const char* what) {
    throw std::runtime_error("input script line " + std::to_string(line) + ": " + what);
}

/// The tick of `seconds`, or nothing for a time that is negative, not
/// finite, or whose tick is beyond the signed 64-bit range.
std::optional<uint64_t> tickOf(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0) return std::nullopt;
    const double ticks = seconds / kTickSeconds;
    if (!(ticks < 0x1p63)) return std::nullopt;
    return uint64_t(std::llround(ticks));
}

} // namespace

std::vector<ScriptStep> parseInputScript(const std::string& text) {
    std::vector<ScriptStep> steps;
    textlines::forEachLine(text, [&](std::size_t number, std::string_view line) {
        std::string_view rest = textlines::cutComment(line);
        const auto seconds = readNumber<double>(rest);
        if (!seconds) {
            if (!textlines::isBlank(rest)) fail(number, "expected '<seconds> <action> [value]'");
            return;
        }
        const std::string_view word = textlines::nextWord(rest);
        const auto tick = tickOf(*seconds);
        if (word.empty() || findScriptWord(word) == nullptr || !tick)
            fail(number, "unknown action or negative time");
        float value = 1.0f;
        skipSpace(rest);
        if (!rest.empty()) value = readNumber<float>(rest).value_or(0.0f);
        steps.push_back({*tick, std::string(word), value});
    });
    std::stable_sort(steps.begin(), steps.end(), [](const ScriptStep& a, const ScriptStep& b) { return a.tick < b.tick; });
    return steps;
}

std::vector<ScriptStep> readInputScript(const std::filesystem::path& path) {
    const auto text = readWholeFile(path);
    if (!text) throw std::runtime_error("cannot read input script " + path.string());
    return parseInputScript(*text);
}

void applyScriptStep(game::Actions& actions, const ScriptStep& step) {
    const ScriptWord* word = findScriptWord(step.action);
    if (word == nullptr) return;
    if (word->axis != nullptr)
        actions.*(word->axis) = step.value;
    else
        actions.*(word->button) = step.value != 0.0f;
}

game::Actions scriptedActions(const std::vector<ScriptStep>& steps, uint64_t tick) {
    game::Actions actions{};
    for (const ScriptStep& step : steps) {
        if (step.tick > tick) break;
        applyScriptStep(actions, step);
    }
    return actions;
}

const game::Actions& ScriptCursor::at(uint64_t tick) {
    if (tick_ && tick < *tick_) {
        next_ = 0;
        actions_ = {};
    }
    tick_ = tick;
    while (next_ < steps_.size() && steps_[next_].tick <= tick) applyScriptStep(actions_, steps_[next_++]);
    return actions_;
}

std::optional<int> scriptMenuInput(const game::Actions& now, const game::Actions& previous) {
    if (now.forward > 0.5f && !(previous.forward > 0.5f)) return 0;
    if (now.forward < -0.5f && !(previous.forward < -0.5f)) return 1;
    if (now.right > 0.5f && !(previous.right > 0.5f)) return 3;
    if (now.right < -0.5f && !(previous.right < -0.5f)) return 2;
    if (now.jump && !previous.jump) return 4;
    if (now.interact && !previous.interact) return 7;
    if (now.drop && !previous.drop) return 5;
    if (now.pause && !previous.pause) return 5;
    return std::nullopt;
}

} // namespace qz::app
