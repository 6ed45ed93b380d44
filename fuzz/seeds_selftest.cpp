// Seeds of the scenario loader and the autopilot plan parser: the texts of
// their test tables, refused and accepted.
#include "Seeds.h"

#include "support/app/SelfTestCases.h"
#include "support/settings/SettingsFiles.h"

#include <string>

namespace qz::fuzzseeds {

void writeLoadScenarioSeeds(const std::filesystem::path& dir) {
    int n = 0;
    for (const auto& c : testkit::kScenarioErrors) testkit::writeTextFile(dir / ("bad-" + std::to_string(n++)), c.text);
    n = 0;
    for (const char* text : testkit::kScenarioValid) testkit::writeTextFile(dir / ("good-" + std::to_string(n++)), text);
}

void writeAutopilotPlanSeeds(const std::filesystem::path& dir) {
    int n = 0;
    for (const auto& c : testkit::kPlanErrors) testkit::writeTextFile(dir / ("bad-" + std::to_string(n++)), c.text);
    n = 0;
    for (const char* text : testkit::kPlanValid) testkit::writeTextFile(dir / ("good-" + std::to_string(n++)), text);
}

} // namespace qz::fuzzseeds
