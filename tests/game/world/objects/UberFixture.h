#pragma once

// A World whose archive holds the sample door (object 70) and its blast
// object (71), with door objects placed as script objects of unit "u1".

#include "game/world/World.h"
#include "script/RuntimeFixture.h"
#include "support/archive/Archive.h"
#include "support/archive/ObjectData.h"
#include "support/level/UberDoor.h"
#include "vrx/BigfileSet.h"

#include <memory>

namespace qz::game::test {

namespace st = script::test;

/// The door's placement in the fixture: 300 along x, turned 0.5 about z.
inline constexpr glm::vec3 kDoorAt{300.0f, 0.0f, 0.0f};
inline constexpr float kDoorTurn = 0.5f;

struct UberWorld {
    testkit::TempDir dir;
    std::unique_ptr<vrx::BigfileSet> archive;
    World world{collision::CollisionMesh{}, nullptr, Spawn{}, PlayerTuning{}};

    /// `doors`: the uids of the door objects to place (all at the same spot);
    /// `extra`: further archive records.
    explicit UberWorld(std::vector<int32_t> doors = {101}, std::vector<testkit::ArchiveRecord> extra = {}) {
        const std::string list = testkit::writeObjectList(
            {{testkit::door::kObjectId, testkit::door::kName}, {testkit::door::kBlastObjectId, testkit::door::kBlastName},
             {72, "no_file"}});
        extra.push_back({"\\cr8\\pc-w\\objectlist.txt", std::vector<uint8_t>(list.begin(), list.end())});
        extra.push_back({testkit::door::kFile, testkit::writeDrm(testkit::sampleDoorFile())});
        extra.push_back({testkit::door::kBlastFile, testkit::writeDrm(testkit::sampleDoorBlastFile())});
        testkit::writeArchive(dir / "bigfile.000", std::move(extra));
        archive = std::make_unique<vrx::BigfileSet>(dir.path(), 1u);
        world.script().loadPlayerScript(archive.get());
        st::sa::ScriptUnit unit;
        unit.classes = {st::scriptClass(101, "door")};
        for (const int32_t uid : doors) {
            st::sa::UnitIntro intro = st::intro(uid, uint16_t(testkit::door::kObjectId), 101, kDoorAt);
            intro.record.rotation = {0.0f, 0.0f, kDoorTurn};
            unit.intros.push_back(intro);
        }
        unit.intros.push_back(st::intro(50, 72, 101)); // an object without a file
        world.script().syncUnits({st::unitRef("u1", unit, *world.script().archive())});
    }

    script::Object& object(int uid) {
        script::Object* o = world.script().findObject(uid);
        if (!o) throw std::runtime_error("no object " + std::to_string(uid));
        return *o;
    }
    const formats::UberObject* make(int uid) { return world.uber().uberObject(object(uid), world.uberContext()); }
    UberState& state(int uid) { return world.uber().statesForTest().at(uid); }
    UberSectionState& leaf(int uid = 101) { return state(uid).sections.at(testkit::door::kLeaf); }
    void ticks(int n) {
        for (int i = 0; i < n; ++i) world.tickObjects(1.0f / 60.0f);
    }
};

} // namespace qz::game::test
