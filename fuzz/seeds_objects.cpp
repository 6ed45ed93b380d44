// Seeds of the breakable data reader (the sample plank, piece and condition
// counts at and over their limits) and of the objects snapshot reader
// (saves of a World with held, stowed, inserted and breaking objects).
#include "game/world/World.h"
#include "support/archive/Archive.h"
#include "support/physics/BreakableRecord.h"
#include "support/physics/PhysicsModel.h"
#include "support/level/SamplePortables.h"

#include <filesystem>
#include <string>

namespace qz::fuzzseeds {
namespace {

testkit::DrmFile breakable(size_t pieces, size_t conditions) {
    testkit::PhysicsObjectRecord object;
    object.data = testkit::PhysicsDataBlock{.kind = 30};
    testkit::PhysicsModelRecord model;
    model.segments = {testkit::PhysicsSegmentRecord{.boxes = {testkit::PhysicsBoxRecord{.size = {10, 10, 10}}}}};
    object.models = {model};
    testkit::DrmFile file = testkit::objectPhysicsDrm(object);
    testkit::BreakableRecord r;
    r.pieceModels = std::vector<uint8_t>(pieces, 0);
    r.stages = {testkit::BreakableStageRecord{.kind = 2, .delay = 30}};
    r.conditions = std::vector<testkit::BreakableConditionRecord>(
        conditions, testkit::BreakableConditionRecord{.triggers = 8, .damageTypes = {1, 4}, .stage = 0});
    testkit::addBreakableRecord(file, r);
    return file;
}

} // namespace

void writeBreakableDataSeeds(const std::filesystem::path& dir) {
    testkit::writeFile(dir / "sample_plank", testkit::writeDrm(testkit::samplePlankFile()));
    testkit::writeFile(dir / "pieces28", testkit::writeDrm(breakable(28, 1)));
    testkit::writeFile(dir / "pieces29", testkit::writeDrm(breakable(29, 1)));
    testkit::writeFile(dir / "conditions64", testkit::writeDrm(breakable(1, 64)));
    testkit::writeFile(dir / "conditions65", testkit::writeDrm(breakable(1, 65)));
}

void writeObjectsSeeds(const std::filesystem::path& dir) {
    game::World w(collision::CollisionMesh{}, nullptr, game::Spawn{}, game::PlayerTuning{});
    const auto save = [&](const char* name) {
        const std::string text = w.saveObjects().dump();
        testkit::writeFile(dir / name, std::vector<uint8_t>(text.begin(), text.end()));
    };
    save("empty");
    w.portables().hold(302);
    w.portables().stowedForTest() = {201};
    w.portables().insertionsForTest()[302] = game::Insertion{303, -1, 0};
    w.portables().slidesForTest()[303] = 0.5f;
    w.portables().everInsertedForTest() = {302};
    w.breakables().statesForTest()[301] = game::BreakableState{game::BreakablePhase::Breaking, 0, 0, 12.5f, 0.0f};
    w.hazards().pendingForTest()[{202, 0}] = glm::vec3(1.0f);
    w.uber().pendingStatesForTest()[101] = nlohmann::json::parse(
        R"({"sections": [[0, -1, 0, 0, 100, false, -1, -1, 0, 1, false, -1, false, false,
            [1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1]], [1, -1, 0.5, 0, 100, false, -1, 0, 0.5, 1, false, -1, true, false,
            [1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1]]], "fired": 1, "commanded": true, "intangible": false,
            "grappleOff": false, "joints": [[0, 0.8, 0.01, 0, 1.57, true, 0.5, 100, true]], "links": [], "watches": []})");
    save("mid_play");
}

} // namespace qz::fuzzseeds
