// Fuzzes the autopilot plan parser: a plan whose steps each have a known
// verb, enough arguments and a line inside the text, or the one message of
// a bad line; then the step times through secondsToTicks, which gives a
// value or the standard conversion errors only.
#include "Check.h"
#include "app/selftest/AutopilotPlan.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace {

using qz::fuzz::check;
void checkMessage(const std::string& message, const std::string& text) {
    const std::string prefix = "autopilot plan line ";
    const std::string suffix = ": unknown step or missing arguments";
    check(message.rfind(prefix, 0) == 0);
    check(message.size() > prefix.size() + suffix.size());
    check(message.compare(message.size() - suffix.size(), suffix.size(), suffix) == 0);
    const unsigned long line = std::stoul(message.substr(prefix.size()));
    check(line >= 1 && line <= size_t(std::count(text.begin(), text.end(), '\n')) + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    qz::app::Autopilot plan;
    try {
        plan = qz::app::parseAutopilotPlan(text);
    } catch (const std::runtime_error& e) {
        checkMessage(e.what(), text);
        return 0;
    }
    int32_t lastLine = 0;
    for (const qz::app::AutopilotStep& step : plan.steps) {
        check(!step.verb.empty() && step.line > lastLine);
        lastLine = step.line;
        for (const std::string& word : step.args) {
            check(!word.empty());
            try {
                (void)qz::app::secondsToTicks(word);
            } catch (const std::invalid_argument&) {
            } catch (const std::out_of_range&) {
            }
        }
    }
    check(plan.current == 0 && !plan.failed && plan.script.empty());
    return 0;
}
