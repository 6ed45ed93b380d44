#include "app/game/ObjectReport.h"
#include "scene/UnitLevel.h"

#include "game/scene/SceneFixtures.h"
#include "game/world/World.h"
#include "script/Runtime.h"
#include "support/archive/Archive.h"
#include "support/archive/ObjectData.h"
#include "support/script/ScriptModel.h"
#include "vrx/BigfileSet.h"
#include "vrx/Drm.h"
#include "formats/ObjectList.h"

#include <gtest/gtest.h>

#include <glm/ext/matrix_transform.hpp>

#include <memory>
#include <string>

namespace qz::app {
namespace {

/// A world whose script runtime holds objects 1 "wall_lever" at (10, 20,
/// 30), 2 "big_door" and 3 "side_gate", in that order (a lever, a door and
/// a gate make objects without a script class).
class ObjectReportTest : public ::testing::Test {
protected:
    ObjectReportTest() {
        const std::string list = testkit::writeObjectList({{1, "wall_lever"}, {2, "big_door"}, {3, "side_gate"}});
        testkit::writeArchive(dir.path() / "bigfile.000",
                              {{"\\cr8\\pc-w\\objectlist.txt", std::vector<uint8_t>(list.begin(), list.end())}});
        archive = std::make_unique<vrx::BigfileSet>(dir.path(), 1u);
        world->script().loadPlayerScript(archive.get());
        testkit::script::ScriptUnit unit;
        for (int32_t uid : {1, 2, 3}) {
            testkit::script::UnitIntro intro;
            intro.record.uid = uid;
            intro.record.objectId = uint16_t(uid);
            if (uid == 1) intro.record.position = {10.0f, 20.0f, 30.0f};
            unit.intros.push_back(intro);
        }
        script::UnitRef ref;
        ref.name = "u1";
        ref.drm = std::make_shared<const vrx::Drm>(vrx::parseDrm(testkit::script::writeScriptUnit(unit)));
        ref.level = std::make_shared<const qz::formats::Level>(qz::scene::loadUnitLevel(*ref.drm));
        ref.objectNames = std::make_shared<const qz::formats::ObjectNames>(*qz::formats::readObjectList(*archive));
        world->script().syncUnits({ref});
    }

    script::Object& object(int32_t uid) { return *world->script().findObject(uid); }

    testkit::TempDir dir;
    std::unique_ptr<vrx::BigfileSet> archive;
    std::unique_ptr<game::World> world = fixtures::emptyWorld();
};

TEST_F(ObjectReportTest, PortablesListInsertedObjectsInTheRuntimesOrder) {
    EXPECT_EQ(portablesReport(*world), "qz-game: portables held 0 inserted none\n");

    world->portables().hold(5);
    world->portables().insertionsForTest()[3] = {2, -1, -1};
    world->portables().insertionsForTest()[1] = {2, 4, 0};
    world->portables().insertionsForTest()[99] = {2, -1, -1}; // no such script object
    world->portables().insertionsForTest()[2] = {0, -1, -1};  // an entry naming no receiver
    EXPECT_EQ(portablesReport(*world), "qz-game: portables held 5 inserted 1>2 3>2\n");
}

TEST_F(ObjectReportTest, ObjectLinesCarryWhatAppliesToEachObject) {
    // Object 1: the root section's body offset joins the position.
    object(1).offset = {1.0f, 2.0f, 3.0f};
    // (a three-axis body, joint 0, carries its root section, the first of model 0)
    formats::UberObject one;
    one.sections.resize(1);
    one.joints.resize(1);
    one.joints[0].kind = 7;
    one.joints[0].bodyB = 0;
    world->uber().blocksForTest()[1] = one;
    world->uber().statesForTest()[1].sections.resize(1);
    world->uber().statesForTest()[1].joints3[0].offset = {100.0f, 0.0f, -0.5f};
    // Object 2: uber data with last set states and joints, a body moved.
    world->uber().blocksForTest()[2] = formats::UberObject{};
    world->uber().setStatesForTest()[2] = {3, -1, 0};
    world->uber().statesForTest()[2].joints[5].amount = -1.25f;
    world->uber().statesForTest()[2].joints[0].amount = 0.5f;
    world->uber().statesForTest()[2].joints[32].amount = 9.0f; // beyond the reported joints
    object(2).motion = glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.06f, 0.0f));
    // Object 3: no uber data (the empty optional), inserted into 2, a body
    // moved by less than 0.05.
    world->uber().blocksForTest()[3] = std::nullopt;
    world->uber().statesForTest()[3].joints[1].amount = 2.0f;
    world->portables().insertionsForTest()[3] = {2, -1, -1};
    object(3).motion = glm::translate(glm::mat4(1.0f), glm::vec3(0.03f, 0.03f, 0.0f));

    EXPECT_EQ(objectReport(*world, 1), "qz-game: object 1 wall_lever pos 111.0 22.0 32.5 uber\n");
    EXPECT_EQ(objectReport(*world, 2), "qz-game: object 2 big_door pos 0.0 0.0 0.0 uber 3,-,0 j0 0.500 j5 -1.250 "
                                       "body 0.0 0.1 0.0\n");
    EXPECT_EQ(objectReport(*world, 3), "qz-game: object 3 side_gate pos 0.0 0.0 0.0 in 2\n");
    EXPECT_EQ(objectReport(*world, 42), "qz-game: object 42 absent\n");

    // Uber data without any set states yet still says " uber".
    world->uber().setStatesForTest().erase(2);
    world->uber().statesForTest().erase(2);
    EXPECT_EQ(objectReport(*world, 2), "qz-game: object 2 big_door pos 0.0 0.0 0.0 uber body 0.0 0.1 0.0\n");
}

} // namespace
} // namespace qz::app
