// Fuzzes the input script reader: a bad line gives one of the two messages
// with a line number inside the text; a good script is sorted by tick, and
// the incremental cursor gives the same record as scriptedActions.
#include "Check.h"
#include "input/ActionNames.h"
#include "input/InputScript.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using qz::fuzz::check;
void checkMessage(const std::string& message, const std::string& text) {
    const std::string prefix = "input script line ";
    check(message.rfind(prefix, 0) == 0);
    const size_t colon = message.find(": ", prefix.size());
    check(colon != std::string::npos);
    const unsigned long line = std::stoul(message.substr(prefix.size(), colon - prefix.size()));
    check(line >= 1 && line <= size_t(std::count(text.begin(), text.end(), '\n')) + 1);
    const std::string what = message.substr(colon + 2);
    check(what == "expected '<seconds> <action> [value]'" || what == "unknown action or negative time");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<qz::app::ScriptStep> steps;
    try {
        steps = qz::app::parseInputScript(text);
    } catch (const std::runtime_error& e) {
        checkMessage(e.what(), text);
        return 0;
    }
    qz::app::ScriptCursor cursor(steps);
    for (size_t i = 0; i < steps.size(); ++i) {
        check(qz::app::findScriptWord(steps[i].action) != nullptr);
        check(steps[i].tick < (uint64_t(1) << 63));
        check(i == 0 || steps[i - 1].tick <= steps[i].tick);
        if (i < 64) check(cursor.at(steps[i].tick) == qz::app::scriptedActions(steps, steps[i].tick));
    }
    return 0;
}
