// Fuzzes the scenario loader from the file's bytes: every input gives a
// scenario that keeps the loader's promises, or a std::runtime_error whose
// text begins "self-test " (another exception type escapes and fails).
#include "Check.h"
#include "app/selftest/Scenario.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace {

using qz::fuzz::check;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        const qz::app::Scenario s = qz::app::parseScenario(text, "fuzz.json");
        check(!s.name.empty() && !s.steps.empty() && s.file == "fuzz.json");
        check(int(!s.level.empty()) + int(s.startChapter >= 0) + int(!s.load.empty()) == 1);
        check(s.startChapter >= -1 && s.startChapter <= 8 && s.levelChapter >= -1 && s.levelChapter <= 8);
        for (const qz::app::ScenarioStep& step : s.steps) {
            check(!step.id.empty() && step.ticks >= 1 && !step.expect.empty());
            for (const qz::app::Condition& c : step.until) check(c.over == qz::app::OverMode::End);
        }
    } catch (const std::runtime_error& e) {
        check(std::string(e.what()).rfind("self-test ", 0) == 0);
    }
    return 0;
}
