// Seeds of the script state targets: round-trip saves of the test kit's save
// scene (the whole runtime state, each object state, each running thread)
// and a few near-valid edits of them.
#include "script/SaveFixture.h"
#include "support/archive/Archive.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

namespace qz::fuzzseeds {
namespace {

void writeJson(const std::filesystem::path& file, const nlohmann::json& j) {
    const std::string text = j.dump();
    testkit::writeFile(file, std::vector<uint8_t>(text.begin(), text.end()));
}

nlohmann::json sceneState() {
    script::test::SaveGame scene;
    script::test::fillEveryPart(scene);
    return scene.rt().save();
}

} // namespace

void writeScriptStateSeeds(const std::filesystem::path& dir) {
    const nlohmann::json state = sceneState();
    writeJson(dir / "scene", state);
    writeJson(dir / "empty", nlohmann::json::object());
    nlohmann::json v2 = state;
    v2["runtime"]["version"] = 2;
    writeJson(dir / "version-2", v2);
    nlohmann::json setup = state;
    setup["runtime"]["machines"]["1"][3] = nlohmann::json::array();
    writeJson(dir / "object-setup", setup);
}

void writeObjectStateSeeds(const std::filesystem::path& dir) {
    const nlohmann::json state = sceneState();
    for (const char* uid : {"1", "2", "3", "20", "30"})
        if (state.contains(uid)) writeJson(dir / (std::string("object-") + uid), state.at(uid));
    writeJson(dir / "track-and-graph",
              nlohmann::json::parse(R"({"state": 1, "t": 0.5, "spline": [3.5, -1, 2, true, false, true, 1, 2, 3, 4],)"
                                    R"("graph": [0, -1, 2.0, 0, 0.25, true], "joint": 0.5, "loose": true,)"
                                    R"("body": [1,0,0,0, 0,1,0,0, 0,0,1,0, 4,5,6,1], "holds": [2, 3], "lastAt": [1, 2, 3]})"));
}

void writeMachineStateSeeds(const std::filesystem::path& dir) {
    const nlohmann::json state = sceneState();
    int n = 0;
    for (const auto& [uid, record] : state.at("runtime").at("machines").items())
        if (!record.at(0).is_null()) writeJson(dir / ("thread-" + std::to_string(n++)), record.at(0));
    writeJson(dir / "values",
              nlohmann::json::parse(R"({"frames": [[1, 101, 1, 0, [[1, 0, 1, 0, 0, 0, 0, null], [4, 0, 0, 0, 0, 0, 0, "t"]],)"
                                    R"([[3, 0, -1, 8, 0, 0, 0, null], [2, 0, 0, 5, 0, 0, 0, null]]]], "steps": 99999, "wait": 0})"));
}

} // namespace qz::fuzzseeds
