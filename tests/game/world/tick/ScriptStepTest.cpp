#include "ScriptWorld.h"
#include "scene/UnitLevel.h"

#include "physics/model/ObjectPhysics.h"
#include "support/archive/Drm.h"
#include "formats/ObjectList.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qz::game {
namespace {

using test::ScriptWorld;
namespace sa = testkit::script;

/// The script world with its unit "u1" loaded in the World too.
struct LoadedScriptWorld : ScriptWorld {
    explicit LoadedScriptWorld(std::vector<testkit::ArchiveRecord> files = {}) : ScriptWorld(std::move(files)) {
        LoadedUnit u;
        u.name = "u1";
        u.drm = unitDrm;
        u.level = std::make_shared<const qz::formats::Level>(qz::scene::loadUnitLevel(*u.drm));
        u.objectNames = objectNames;
        place({u});
    }
};

TEST(ScriptStep, MovePlayerRequestPlacesThePlayerAtTheObjectOrItsMarker) {
    LoadedScriptWorld w;
    w.world.script().gameState().playerPlacement = {2, 0xFFFFFFFFu, true};
    w.world.tick({});
    EXPECT_FALSE(w.world.script().gameState().playerPlacement.set);
    EXPECT_EQ(w.world.player().current.position, glm::vec3(100, 0, 0));
    EXPECT_FLOAT_EQ(w.world.player().current.yaw, -1.5707964f);
    EXPECT_FLOAT_EQ(w.world.cameras().camera().yaw, -1.5707964f);
    EXPECT_NEAR(w.world.cameras().camera().pitch, -0.0225f, 1e-6f); // the orbit step may move it by a rounding
    EXPECT_FALSE(w.world.cameras().cameraCut()); // the camera step took the cut

    // Object 1 ("lamp" at (10, 0, 0)) has marker 2 at (-5, 6, 7), turned
    // 0.5 about z: the player stands there, facing along the marker's -y
    // turned by the quarter turn of object headings.
    physics::ObjectPhysics lamp;
    lamp.markers = {{.segment = -1, .id = 2, .position = {-5, 6, 7}, .angles = {0, 0, 0.5f}}};
    w.world.bodies().models().setObjectPhysics("lamp", std::make_shared<const physics::ObjectPhysics>(lamp));
    w.world.script().gameState().playerPlacement = {1, 2, true};
    w.world.tick({});
    const glm::vec3 at = w.world.player().current.position;
    EXPECT_NEAR(at.x, 5.0f, 1e-5f);
    EXPECT_NEAR(at.y, 6.0f, 1e-5f);
    EXPECT_NEAR(at.z, 7.0f, 1e-5f);
    EXPECT_NEAR(w.world.player().current.yaw, std::atan2(-std::cos(0.5), std::sin(0.5)), 1e-6);
    w.world.script().gameState().playerPlacement = {1, 3, true}; // no marker 3: the object itself
    w.world.tick({});
    EXPECT_EQ(w.world.player().current.position, glm::vec3(10, 0, 0));
    w.world.script().gameState().playerPlacement = {1, 2, true};
    w.world.tick({});

    w.world.script().gameState().playerPlacement = {99, 0xFFFFFFFFu, true}; // no such object: skipped
    w.world.tick({});
    EXPECT_EQ(w.world.player().current.position, at);
}

TEST(ScriptStep, BikeRequestsAreTakenInOrder) {
    LoadedScriptWorld w;
    // Bike 7 is placed at object 2, then mounted; bike 9 and object 10 do not exist.
    w.world.bikes().bikeForTest(7) = Bike{.uid = 7};
    w.world.script().gameState().bikePlacements = {{7, 2, 0xFFFFFFFFu}, {9, 10, 2}};
    w.world.script().gameState().bikeRequests = {7};
    w.world.tick({});
    EXPECT_EQ(w.world.bikes().table().size(), 1u);
    EXPECT_EQ(w.world.bikes().table().at(7).unit, w.world.units().currentUnit().name);
    EXPECT_EQ(w.world.bikes().table().at(7).position + w.world.units().unitOffset(w.world.bikes().table().at(7).unit),
              glm::vec3(100, 0, 0));
    EXPECT_EQ(w.world.bikes().riding(), 7); // the mount came after the placement
    EXPECT_EQ(w.world.bikes().mounts(), 1);
    EXPECT_TRUE(w.world.script().gameState().bikePlacements.empty());
    EXPECT_TRUE(w.world.script().gameState().bikeRequests.empty());
}

/// A unit file that depends on "motorcycle", named `name`, in a world
/// whose archive holds the chapter 2 start unit with a motorcycle intro.
struct BikeUnitWorld : ScriptWorld {
    explicit BikeUnitWorld(const std::string& name)
        : ScriptWorld({{"pc-w\\l2_cliffclimb.drm", [] {
                            return sa::writeScriptUnit(
                                test::scriptUnit({test::scriptIntro(50, 4, {300, 0, 20}), test::scriptIntro(51, 1)}));
                        }()}}) {
        testkit::DrmFile file = sa::scriptUnitDrm(sa::ScriptUnit{});
        file.dependencies = {"motorcycle"};
        LoadedUnit u;
        u.name = name;
        u.drm = std::make_shared<const vrx::Drm>(vrx::parseDrm(testkit::writeDrm(file)));
        u.level = std::make_shared<const qz::formats::Level>(qz::scene::loadUnitLevel(*u.drm));
        u.objectNames = objectNames;
        place({u});
        world.bikes().requestImport();
    }
};

TEST(ScriptStep, BikesOfTheLevelAreImportedOnceAndParked) {
    BikeUnitWorld w("l2_pier");
    w.world.tick({});
    EXPECT_FALSE(w.world.bikes().importPending());
    ASSERT_EQ(w.world.bikes().table().size(), 1u);
    EXPECT_EQ(w.world.bikes().table().begin()->first, 50);
    const script::Object* bike = w.world.script().findObject(50);
    ASSERT_NE(bike, nullptr);
    // No unit of that name is loaded and the bike has none: parked a million units down.
    EXPECT_EQ(bike->offset, glm::vec3(-bike->position.x, -bike->position.y, -1000000.0f - bike->position.z));
}

TEST(ScriptStep, UnitsWithoutALevelNumberImportNoBikes) {
    for (const char* name : {"cine_pier", "l9_pier", "l0_pier"}) {
        BikeUnitWorld w(name);
        w.world.tick({});
        EXPECT_TRUE(w.world.bikes().table().empty()) << name;
        EXPECT_FALSE(w.world.bikes().importPending()) << name;
    }
}

TEST(ScriptStep, GrapplePullWithNothingToMoveStartsTheHandlerOnThe61stTick) {
    ScriptWorld w;
    int released = 0, releasedAt = 0;
    PlayerState& p = w.world.player().current;
    p.state = 35;
    p.grappleTarget = 1; // "lamp": neither a root section nor joints answer
    p.grappleAnchor = {0, 500, 1000};
    w.playerStep.install(w.world.player(), [&](const Actions&, glm::vec2, float) { w.world.player().current.state = 35; });
    Actions pull;
    pull.interact = true;
    p.ropeLength = 500.0f;
    for (int k = 1; k <= 70 && released == 0; ++k) {
        w.tick(pull);
        if (p.grappleTarget == 0) {
            ++released;
            releasedAt = k;
        }
    }
    EXPECT_EQ(released, 1);
    EXPECT_EQ(releasedAt, 61); // sixty 32-bit steps of 1/60 stay just below 1
    EXPECT_GE(w.world.controls().grapplePullTime(), 1.0f);
    EXPECT_EQ(w.world.controls().grappleHandlerUid(), 0); // the lamp has no grapple handler
    p.state = 0;
    w.playerStep.clear();
    w.tick({});
    EXPECT_EQ(w.world.controls().grapplePullTime(), 0.0f);
}

TEST(ScriptStep, AUsePressMarksTheSwitchesAndLooseObjectsThatOfferGrabPoints) {
    // The "crate" (object 2) made a switch or a loose object, with an uber
    // state or a physics model of its own; a marked object is left by the
    // scripts' use pass to the grab.
    struct Case {
        const char* what;
        script::ObjectKind kind;
        bool loose;
        bool uber;        ///< an uber state of one section
        int32_t slotList; ///< that section's spot list
        bool spotAction;  ///< a state entry of the section sets a spot list
        uint32_t spot;    ///< without an uber state: the kind of the model's one spot (0 none)
        bool pressed;
        bool marked;
    };
    const Case cases[] = {
        {"switch with a spot list", script::ObjectKind::Switch, false, true, 0, false, 0, true, true},
        {"switch given a spot list later", script::ObjectKind::Switch, false, true, -1, true, 0, true, true},
        {"switch without spots", script::ObjectKind::Switch, false, true, -1, false, 0, true, false},
        {"switch with a grab spot of its model", script::ObjectKind::Switch, false, false, -1, false, 8, true, true},
        {"switch with a pick-up spot of its model", script::ObjectKind::Switch, false, false, -1, false, 4, true, false},
        {"loose object with a grab spot", script::ObjectKind::Other, true, false, -1, false, 8, true, true},
        {"loose object with a spot list", script::ObjectKind::Other, true, true, 0, false, 0, true, true},
        {"object with a grab spot at rest", script::ObjectKind::Other, false, false, -1, false, 8, true, false},
        {"no press", script::ObjectKind::Switch, false, true, 0, false, 0, false, false},
    };
    for (const Case& c : cases) {
        ScriptWorld w;
        script::Object& crate = *w.world.script().findObject(2);
        crate.kind = c.kind;
        crate.loose = c.loose;
        if (c.uber) {
            formats::UberObject block;
            block.sections.resize(1);
            block.sections[0].stateEntries = {{}};
            if (c.spotAction) {
                formats::UberStateEntry give;
                give.kind = 29;
                give.offset = 16;
                block.sections[0].stateEntries[0].push_back(give);
            }
            w.world.uber().blocksForTest()[2] = block;
            w.world.uber().statesForTest()[2].sections.resize(1);
            w.world.uber().statesForTest()[2].sections[0].slotList = c.slotList;
        } else {
            w.world.uber().blocksForTest()[2] = std::nullopt;
        }
        auto model = std::make_shared<physics::ObjectPhysics>();
        if (c.spot != 0) {
            physics::Spot spot;
            spot.kind = c.spot;
            model->spotSets = {physics::SpotSet{0, {spot}}};
        }
        w.world.bodies().models().setObjectPhysics("crate", model);
        Actions press;
        press.interact = c.pressed;
        w.tick(press);
        EXPECT_EQ(w.world.script().findObject(2)->targetable, c.marked) << c.what;
        EXPECT_FALSE(w.world.script().findObject(1)->targetable) << c.what; // the lamp offers nothing
    }
}

} // namespace
} // namespace qz::game
