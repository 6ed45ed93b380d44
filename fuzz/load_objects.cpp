// The objects snapshot part: fuzzed JSON read into a World holding the
// sample objects (the door, the block, the plank, the idol and the
// pedestal) either loads or is refused with "objects: ..." (nothing of the
// World changed); then 30 object ticks run on whatever was loaded.
#include "Check.h"
#include "formats/ObjectList.h"
#include "scene/UnitLevel.h"
#include "ScratchDirectory.h"
#include "game/world/World.h"
#include "support/archive/Archive.h"
#include "support/archive/ObjectData.h"
#include "support/collision/CollisionMeshes.h"
#include "support/level/SampleBlock.h"
#include "support/level/SamplePortables.h"
#include "support/level/UberDoor.h"
#include "support/script/ScriptModel.h"
#include "vrx/BigfileSet.h"
#include "vrx/FormatError.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace qz;

/// The archive of the sample objects, written once.
const vrx::BigfileSet& archive() {
    static const std::unique_ptr<vrx::BigfileSet> set = [] {
        const testkit::TempDir& dir = fuzz::scratchDirectory();
        const std::string list = testkit::writeObjectList({{testkit::door::kObjectId, testkit::door::kName},
                                                           {testkit::block::kObjectId, testkit::block::kName},
                                                           {testkit::plank::kObjectId, testkit::plank::kName},
                                                           {testkit::idol::kObjectId, testkit::idol::kName},
                                                           {testkit::pedestal::kObjectId, testkit::pedestal::kName}});
        testkit::writeArchive(dir / "bigfile.000",
                              {{"\\cr8\\pc-w\\objectlist.txt", std::vector<uint8_t>(list.begin(), list.end())},
                               {testkit::door::kFile, testkit::writeDrm(testkit::sampleDoorFile())},
                               {testkit::block::kFile, testkit::writeDrm(testkit::sampleBlockFile())},
                               {testkit::plank::kFile, testkit::writeDrm(testkit::samplePlankFile())},
                               {testkit::idol::kFile, testkit::writeDrm(testkit::sampleIdolFile())},
                               {testkit::pedestal::kFile, testkit::writeDrm(testkit::samplePedestalFile())}});
        return std::make_unique<vrx::BigfileSet>(dir.path(), 1);
    }();
    return *set;
}

void place(game::World& w) {
    w.script().loadPlayerScript(&archive());
    testkit::script::ScriptUnit unit;
    const std::pair<int32_t, unsigned> objects[] = {{101, testkit::door::kObjectId},
                                                    {201, testkit::block::kObjectId},
                                                    {302, testkit::idol::kObjectId},
                                                    {303, testkit::pedestal::kObjectId}};
    for (const auto& [uid, id] : objects) {
        testkit::script::UnitIntro intro;
        intro.record.uid = uid;
        intro.record.objectId = uint16_t(id);
        intro.record.position = {float(uid), 0.0f, 0.0f};
        intro.record.value124 = 1;
        unit.intros.push_back(intro);
    }
    script::UnitRef ref;
    ref.name = "u1";
    ref.drm = std::make_shared<const vrx::Drm>(vrx::parseDrm(testkit::script::writeScriptUnit(unit)));
    ref.level = std::make_shared<const qz::formats::Level>(qz::scene::loadUnitLevel(*ref.drm));
    ref.objectNames = std::make_shared<const qz::formats::ObjectNames>(qz::formats::readObjectList(archive()).value());
    w.script().syncUnits({ref});
    game::LoadedUnit floor;
    floor.name = "u1";
    floor.collision = testkit::meshOf({{glm::vec3(-3000, -3000, 0), glm::vec3(3000, -3000, 0), glm::vec3(3000, 3000, 0)},
                                       {glm::vec3(-3000, -3000, 0), glm::vec3(3000, 3000, 0), glm::vec3(-3000, 3000, 0)}});
    floor.breakables = {{301, testkit::plank::kName, glm::mat4(1.0f)}};
    w.units().loadedForTest().push_back(std::move(floor));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const nlohmann::json objects = nlohmann::json::parse(data, data + size, nullptr, false);
    if (objects.is_discarded()) return 0;
    game::World w(collision::CollisionMesh{}, nullptr, game::Spawn{}, game::PlayerTuning{});
    place(w);
    for (int t = 0; t < 3; ++t) w.tickObjects(1.0f / 60.0f);
    const std::string before = w.saveObjects().dump();
    try {
        w.loadObjects(objects);
    } catch (const std::runtime_error& e) {
        fuzz::check(std::string_view(e.what()).starts_with("objects: "));
        fuzz::check(w.saveObjects().dump() == before);
        return 0;
    }
    try {
        for (int t = 0; t < 30; ++t) {
            for (const script::Object& o : w.script().objects()) (void)o;
            for (const int uid : {101, 201, 303})
                if (const script::Object* o = w.script().findObject(uid)) (void)w.uber().uberObject(*o, w.uberContext());
            w.tickObjects(1.0f / 60.0f);
        }
    } catch (const vrx::FormatError&) {
    }
    (void)w.saveObjects();
    return 0;
}
