#include "app/selftest/Autopilot.h"

#include "app/selftest/Ticks.h"
#include "base/AtomicWrite.h"
#include "input/InputScript.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>

namespace qz::app {
namespace {

template <typename... Args>
std::string format(const char* pattern, Args... args) {
    const int size = std::snprintf(nullptr, 0, pattern, args...);
    std::string text(std::size_t(std::max(size, 0)), '\0');
    std::snprintf(text.data(), text.size() + 1, pattern, args...);
    return text;
}

/// Replaces the file at `path` with `text` as a whole; false (the old file,
/// or none, left) when that fails.
bool writeFile(const std::string& path, const std::string& text) {
    try {
        writeFileAtomically(path, text); // a device such as /dev/null is written in place
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

} // namespace

void Autopilot::setAction(uint64_t tick, const std::string& action, game::Actions& out, float value) {
    const std::string text = format("%.2f", double(value));
    const float rounded = std::strtof(text.c_str(), nullptr);
    const auto last = lastValues.find(action);
    if (last == lastValues.end() ? rounded == 0.0f : last->second == rounded) return;
    // The line is kept only once the script with it parses, so that a
    // refused action leaves a script that still replays.
    std::string recorded = script + format("%.4f %s %s\n", double(tick) * kTickSeconds, action.c_str(), text.c_str());
    const std::vector<ScriptStep> steps = parseInputScript(recorded);
    script = std::move(recorded);
    lastValues[action] = rounded;
    out = scriptedActions(steps, tick);
}

void Autopilot::writeScript(uint64_t tick) {
    if (written) return;
    written = true;
    const std::map<std::string, float> held = lastValues;
    game::Actions ignored;
    for (const auto& [action, value] : held)
        if (value != 0.0f) setAction(tick, action, ignored, 0.0f);
    if (scriptPath.empty()) return;
    // A failed write ends here: the run goes on without the file, and fails at its end.
    writeFailed = !writeFile(scriptPath, script);
    if (writeFailed)
        std::fprintf(stderr, "qz-game: cannot write %s\n", scriptPath.c_str());
    else
        std::fprintf(stderr, "qz-game: autopilot wrote %s (%zu bytes, %zu of %zu steps)\n", scriptPath.c_str(),
                     script.size(), std::min(current, steps.size()), steps.size());
}

void Autopilot::finishStep(uint64_t tick, const std::optional<std::string>& failureText) {
    if (failureText) {
        const AutopilotStep& s = steps.at(current);
        std::fprintf(stderr, "qz-game: autopilot plan line %d (%s) failed at tick %llu: %s\n", s.line,
                     s.verb.c_str(), static_cast<unsigned long long>(tick), failureText->c_str());
        failed = true;
        failure = "line " + std::to_string(s.line) + " (" + s.verb + "): " + *failureText;
        current = steps.size();
    } else {
        current += 1;
    }
    started = false;
    engageLogged = false;
}

} // namespace qz::app
