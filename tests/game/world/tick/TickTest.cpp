#include "ScriptWorld.h"
#include "scene/UnitLevel.h"
#include "game/anim/AnimLibrary.h"
#include "game/playerstate/PlayerStateKind.h"

#include "support/collision/CollisionMeshes.h"
#include "support/ai/EnemyRoster.h"
#include "support/level/UberDoor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace qz::game {
namespace {

using test::fmt;
using test::TickWorld;

/// Records the player step through a fake; the restore shows by the
/// restore count, the combat step (which is real) by the time its health
/// clock moved after the player step, and the snapshot by the held
/// snapshot's tick count.
struct Recorder {
    std::vector<std::string> log;
    double clock = 0.0; ///< the health clock when the player step ran
    World& world;
    int restores = 0;

    explicit Recorder(TickWorld& t) : world(t.world), restores(t.world.progress().restoreCount()) {
        const auto jump = [](const Actions& a) { return std::string(a.jump ? " jump" : ""); };
        World& w = t.world;
        t.playerStep.install(w.player(), [=, this, &w](const Actions& a, glm::vec2, float dt) {
            noteRestore();
            log.push_back("Player::tick" + jump(a) + " " + fmt(dt));
            clock = w.combat().health().clock;
        });
    }
    void noteRestore() {
        if (world.progress().restoreCount() == restores) return;
        log.push_back("restoreSnapshot");
        restores = world.progress().restoreCount();
    }
    /// What the tick did after the player step.
    void afterTick() {
        noteRestore();
        log.push_back("combat " + fmt(float(world.combat().health().clock - clock)));
        const nlohmann::json& held = world.progress().heldSnapshot();
        if (held.is_object() && held.value("ticks", std::uint64_t(0)) == world.ticks()) log.push_back("snapshot");
    }
};

// dt = 1/60 x 0.5, worldDt = dt x 0.5; cameras and feedback 1/60 s.
const std::string kDt = "0.00833333", kWorldDt = "0.00416667";

TEST(WorldTick, StepsRunInOrderWithTheirActionsAndTimeSteps) {
    TickWorld t;
    t.placeOne();
    Recorder r(t);
    t.world.combat().state().timeScale = 0.5f;
    t.world.combat().state().worldScale = 0.5f;
    t.world.progress().requestRestore();
    t.world.bodies().recordRebuild(3, t.world.bodies().activeObjectCount(), t.world.bodies().attachmentCount()); // differs from the runtime's object count
    Actions jump;
    jump.jump = true;
    t.tick(jump);
    r.afterTick();
    // Restoring without a snapshot resets the combat state, its time scales with it.
    const std::string fullDt = "0.0166667";
    EXPECT_EQ(r.log, (std::vector<std::string>{"restoreSnapshot", "Player::tick jump " + fullDt, "combat " + fullDt,
                                               "snapshot"}));
    EXPECT_FALSE(t.world.progress().restorePending());
    r.log.clear();
    t.world.combat().state().timeScale = 0.5f;
    t.world.combat().state().worldScale = 0.5f;
    t.world.progress().requestSnapshot();
    t.tick(jump);
    r.afterTick();
    const std::vector<std::string> expected{
        "Player::tick jump " + kDt,
        "combat " + kDt,
        "snapshot",
    };
    EXPECT_EQ(r.log, expected);
    EXPECT_EQ(t.world.ticks(), 2u);
    EXPECT_EQ(t.world.units().syncedGeneration(), t.world.units().generation());
    EXPECT_EQ(t.world.water().bendGeneration(), t.world.units().generation());
    EXPECT_EQ(t.world.water().bend().winds_.size(), 1u); // the loaded unit's wind, ticked once a tick
    EXPECT_EQ(t.world.water().bend().winds_.begin()->second.ticks, 2u);
}

TEST(WorldTick, TheEnemiesStepByTheWorldTimeStepWithThePlayerAsTarget) {
    TickWorld t;
    t.placeOne();
    t.world.combat().state().timeScale = 0.5f;
    t.world.combat().state().worldScale = 0.5f;
    auto type = testkit::plainEnemyType();
    type->alertVision.senseRadius = 1.0e6f; // keeps track of the player in every alert mode
    ai::Enemy& e = testkit::addEnemy(t.world.enemies(), type, 7, {0, 0, 0}, 50.0f);
    e.state.mode = ai::kAlert; // waits 0.4 s before it chases
    t.world.tick({});
    EXPECT_NEAR(e.state.modeTime, 1.0 / 240.0, 1e-7);
    EXPECT_EQ(e.state.lastSeen, t.world.player().current.position);
    EXPECT_EQ(e.prev.mode, ai::kAlert);
}

TEST(WorldTick, RidingSkipsThePlayerStepsAndLaterStepsGetTheEditedActions) {
    TickWorld t;
    t.placeOne();
    Recorder r(t);
    t.tick({}); // synchronises and writes the first snapshot
    r.log.clear();
    // A bike in ride phase under a player in the vehicle state.
    const AnimLibrary library;
    t.world.setAnimsForTest(&library);
    t.world.bikes().bikeForTest(3) = Bike{.uid = 3, .phase = BikePhase::Ride};
    t.world.bikes().setRidingForTest(3);
    t.world.player().current.state = player_state::kVehicle;
    Actions jump;
    jump.jump = true;
    r.clock = t.world.combat().health().clock;
    t.tick(jump);
    // The motorcycle saw the unedited actions: the brake button holds the hand brake.
    EXPECT_GT(t.world.bikes().table().at(3).controls.handBrake, 0.0f);
    EXPECT_EQ(t.world.player().current.state, player_state::kVehicle);
    t.world.setAnimsForTest(nullptr);
    const std::string unit = "0.0166667";
    EXPECT_TRUE(r.log.empty()); // no player step while riding
    EXPECT_EQ(fmt(float(t.world.combat().health().clock - r.clock)), unit); // the combat step ran
}

TEST(WorldTick, WithoutUnitsTheUnitStepsAndTheSnapshotAreSkipped) {
    TickWorld t;
    Recorder r(t);
    t.world.bodies().recordRebuild(0, t.world.bodies().activeObjectCount(), t.world.bodies().attachmentCount());
    for (int i = 0; i < 3; ++i) {
        t.tick({});
        r.afterTick();
    }
    for (const std::string& entry : r.log) {
        EXPECT_EQ(entry.find("syncUnits"), std::string::npos) << entry;
        EXPECT_EQ(entry.find("syncRuntimeCarried"), std::string::npos) << entry;
        EXPECT_EQ(entry.find("BendSim"), std::string::npos) << entry;
        EXPECT_NE(entry, "snapshot");
    }
    EXPECT_EQ(t.world.ticks(), 3u);
    EXPECT_TRUE(t.world.progress().heldSnapshot().is_null());
    EXPECT_TRUE(t.world.progress().reveal().empty());
}

TEST(WorldTick, SnapshotWaitsWhileThePlayerIsDead) {
    TickWorld t;
    t.placeOne();
    const auto heldAt = [&t] { return t.world.progress().heldSnapshot().at("ticks").get<std::uint64_t>(); };
    t.world.tick({});
    EXPECT_EQ(heldAt(), 1u); // the first tick with units writes one
    t.world.tick({});
    EXPECT_EQ(heldAt(), 1u);
    t.world.progress().requestSnapshot();
    t.world.combat().health().health = 0.0f;
    t.ticks(2);
    EXPECT_EQ(heldAt(), 1u);
    EXPECT_TRUE(t.world.progress().snapshotWanted());
    t.world.combat().health().health = 10.0f;
    t.world.player().current.state = 19; // alive again but still in the dead state
    t.world.tick({});
    EXPECT_EQ(heldAt(), 1u);
    t.world.player().current.state = 0;
    t.world.tick({});
    EXPECT_EQ(heldAt(), 6u);
    EXPECT_FALSE(t.world.progress().snapshotWanted());
}

/// The eased ramp in double precision: from + (target - from) x e(t).
double eased(double from, double target, double t) {
    const double e = t < 0.5 ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
    return from + (target - from) * e;
}

TEST(WorldTick, TimeScaleRampEasesToItsTargetAndGoesIdle) {
    TickWorld t;
    t.world.rampTimeScale(false, 0.5f, 1.0f);
    for (int k = 1; k <= 59; ++k) {
        t.world.tick({});
        ASSERT_NEAR(t.world.combat().state().timeScale, eased(1.0, 0.5, k / 60.0), 2e-6) << k;
        if (k < 30) {
            ASSERT_NEAR(t.world.combat().state().timeScale, 1.0 - (k / 60.0) * (k / 60.0), 2e-6) << k;
        }
    }
    t.world.tick({});
    EXPECT_EQ(t.world.combat().state().timeScale, 0.5f); // the 60th tick
    EXPECT_GE(t.world.combat().state().ramps[0].duration, 0.0f);
    t.world.tick({});
    EXPECT_EQ(t.world.combat().state().timeScale, 0.5f);
    EXPECT_EQ(t.world.combat().state().ramps[0].duration, -1.0f);

    t.world.rampTimeScale(true, 2.0f, 0.0f); // duration 0: the target on the next tick
    t.world.tick({});
    EXPECT_EQ(t.world.combat().state().worldScale, 2.0f);
    EXPECT_EQ(t.world.combat().state().ramps[1].duration, -1.0f);
}

/// Two units "a" and "b" (and "c"), "a" with portals at x = 1000 facing +x.
struct PortalWorld : TickWorld {
    glm::vec3 to{0.0f};
    PortalWorld() {
        const auto portal = [](const char* unit) {
            formats::StreamPortal p;
            p.unitName = unit;
            p.corners[0] = {1000, 0, 0};
            p.normal = {1, 0, 0};
            p.boxLow = {1000, -100, 0};
            p.boxHigh = {1000, 100, 300};
            return p;
        };
        LoadedUnit a, b, c;
        a.name = "a";
        a.portals = {portal("b"), portal("c")};
        b.name = "b";
        b.portals = {portal("a")};
        c.name = "c";
        c.portals = {portal("a")};
        place({a, b, c});
        playerStep.install(world.player(), [this](const Actions&, glm::vec2, float) { world.player().current.position = to; });
    }
    std::string after(glm::vec3 from, glm::vec3 now) {
        world.player().current.position = from;
        to = now;
        tick({});
        return world.units().currentUnit().name;
    }
};

TEST(WorldTick, PortalCrossingNeedsASideChangeInsideTheBoxMargin) {
    struct Case {
        glm::vec3 from, to;
        const char* unit;
    };
    const Case cases[] = {
        {{900, 0, 0}, {1100, 0, 0}, "b"},     // straight through; the first of two crossed portals wins
        {{900, 149, 0}, {1100, 149, 0}, "b"}, // 49 outside the box
        {{900, 151, 0}, {1100, 151, 0}, "a"}, // 51 outside
        {{1000, 0, 0}, {1100, 0, 0}, "b"},    // from on the plane to the positive side
        {{1000, 0, 0}, {900, 0, 0}, "a"},     // from on the plane to the negative side
        {{1000, -50, 0}, {1000, 50, 0}, "a"}, // along the plane
        {{1100, 0, 0}, {900, 0, 0}, "b"},     // backwards counts as well
        {{900, 0, 0}, {950, 0, 0}, "a"},      // not reached
        {{900, 0, 200}, {1100, 0, 200}, "a"}, // 250 above the feet is above the box (300 + 50)
    };
    for (const Case& c : cases) {
        PortalWorld w;
        EXPECT_EQ(w.after(c.from, c.to), c.unit) << c.from.x << "," << c.from.y << " -> " << c.to.x << "," << c.to.y
                                                 << " z " << c.from.z;
    }
}

TEST(WorldTick, RevealTrailAddsAPointPer1000Units) {
    TickWorld line;
    line.placeOne();
    line.playerStep.install(line.world.player(), [&](const Actions&, glm::vec2, float) { line.world.player().current.position.x += 100.0f; });
    line.ticks(25); // 100 .. 2500
    const std::vector<glm::vec3> expected{{100, 0, 0}, {1100, 0, 0}, {2100, 0, 0}};
    EXPECT_EQ(line.world.progress().reveal().at("l2_a"), expected);

    TickWorld circle;
    circle.placeOne();
    int k = 0;
    circle.playerStep.install(circle.world.player(), [&](const Actions&, glm::vec2, float) {
        const double a = 0.1 * ++k;
        circle.world.player().current.position = {float(400 * std::cos(a)), float(400 * std::sin(a)), 0.0f};
    });
    circle.ticks(70);
    EXPECT_EQ(circle.world.progress().reveal().at("l2_a").size(), 1u);
}

TEST(WorldTick, JumpingOffAMovingPlatformKeepsItsSpeedBelow6000) {
    for (const float speed : {5000.0f, 7000.0f}) {
        // The lamp (1) is a platform sliding along x on its own joint: its
        // collision piece follows the joint's value along the slide axis.
        test::ScriptWorld t;
        LoadedUnit u1;
        u1.name = "u1";
        u1.drm = t.unitDrm;
        u1.level = std::make_shared<const qz::formats::Level>(qz::scene::loadUnitLevel(*u1.drm));
        u1.objectNames = t.objectNames;
        t.place({u1});
        t.tick({}); // the unit set's first tick rebuilds the bodies
        script::Object& lamp = *t.world.script().findObject(1);
        lamp.joint = script::JointState{.active = 1, .second = speed / 30.0f}; // per 1/30 s
        collision::CollisionPiece platform;
        platform.id = 1;
        platform.mesh = std::make_shared<const collision::CollisionMesh>(
            testkit::meshOf({{glm::vec3(-500, -500, 0), glm::vec3(500, -500, 0), glm::vec3(0, 500, 0)}}));
        t.world.units().collision().pieces.push_back(platform);
        t.world.bodies().addPieceSource({.uid = 1});
        t.world.bodies().setSlideAxes(1, {glm::vec3(1, 0, 0), glm::vec3(0.0f)});
        t.world.bodies().recordRebuild(int64_t(t.world.script().objects().size()), 1, t.world.bodies().attachmentCount());
        t.world.player().current.position = {0, 0, 0};
        t.playerStep.install(t.world.player(), [&](const Actions&, glm::vec2, float) { t.world.player().current.state = 6; });
        t.tick({});
        ASSERT_EQ(t.world.units().collision().pieces.size(), 1u);
        ASSERT_NEAR(t.world.units().collision().pieces[0].transform[3].x, speed / 60.0f, 1e-2)
            << "the joint moved the piece";
        const double expected = speed < 6000.0f ? speed : 0.0;
        EXPECT_NEAR(t.world.player().current.velocity.x, expected, 0.5) << speed;
        EXPECT_EQ(t.world.player().current.velocity.y, 0.0f);
    }
}

/// The sample door (101) at the origin of the loaded unit "u1", its leaf
/// carrying a ledge along its top edge: markup id 100 (model 1, item 0).
struct DoorLedgeWorld : TickWorld {
    testkit::TempDir dir;
    std::unique_ptr<vrx::BigfileSet> archive;
    static constexpr std::pair<int, int> kLedge{101, 100};

    explicit DoorLedgeWorld(const AnimLibrary* anims = nullptr) : TickWorld(anims) {
        namespace door = testkit::door;
        const std::string list =
            testkit::writeObjectList({{door::kObjectId, door::kName}, {door::kBlastObjectId, door::kBlastName}});
        testkit::PhysicsPieceRecord ledge;
        ledge.kind = 1;
        ledge.outline = {{door::kHingeX, 0, 200}, {50, 0, 200}};
        testkit::writeArchive(dir / "bigfile.000",
                              {{"\\cr8\\pc-w\\objectlist.txt", std::vector<uint8_t>(list.begin(), list.end())},
                               {door::kFile, testkit::writeDrm(testkit::sampleDoorFile({ledge}))},
                               {door::kBlastFile, testkit::writeDrm(testkit::sampleDoorBlastFile())}});
        archive = std::make_unique<vrx::BigfileSet>(dir.path(), 1u);
        world.script().loadPlayerScript(archive.get());
        LoadedUnit u1;
        u1.name = "u1";
        const test::sa::ScriptUnit unit = test::scriptUnit({test::scriptIntro(101, uint16_t(door::kObjectId))});
        u1.drm = std::make_shared<const vrx::Drm>(vrx::parseDrm(test::sa::writeScriptUnit(unit)));
        u1.level = std::make_shared<const qz::formats::Level>(qz::scene::loadUnitLevel(*u1.drm));
        u1.objectNames = std::make_shared<const qz::formats::ObjectNames>(*qz::formats::readObjectList(*archive));
        script::UnitRef ref;
        ref.name = u1.name;
        ref.drm = u1.drm;
        ref.level = u1.level;
        ref.objectNames = u1.objectNames;
        world.script().syncUnits({ref});
        place({u1});
        world.player().current.position = {0, 2000, 0}; // away from the door
    }
    glm::mat4 carrier() const { return world.markup().sectionTransforms().at(kLedge); }
};

TEST(WorldTick, JumpingOffAMovingObjectSectionTakesItsMotionThroughTheMarkupCarrier) {
    // The player hangs from the ledge of the door's leaf and lets go (or
    // not) while the hinge swings the leaf open (or after it halted).
    struct Case {
        const char* what;
        int wait; ///< ticks after the door was told to open
        bool jumps;
        bool moves; ///< the leaf turns in the tick
    };
    const Case cases[] = {
        {"swinging", 75, true, true},
        {"halted", 300, true, false},
        {"holding on", 75, false, true},
    };
    for (const Case& c : cases) {
        DoorLedgeWorld t;
        ASSERT_TRUE(t.world.uber().runUberCommand(101, 0, t.world.uberContext()));
        t.ticks(c.wait);
        ASSERT_TRUE(t.world.markup().objectMarkup().contains(DoorLedgeWorld::kLedge)) << c.what;
        const glm::mat4 before = t.carrier();
        // Hanging off the leaf's face, clear of the leaf below.
        const glm::vec3 p = glm::vec3(before * glm::vec4(0, 30, 200, 1));
        t.world.player().current.position = p;
        t.world.player().current.velocity = glm::vec3(0.0f);
        t.world.player().current.attachMarkup = t.world.markup().objectMarkup().at(DoorLedgeWorld::kLedge);
        t.world.player().current.state = player_state::kHang;
        // A segment the ledge does not have is no hold: the hang lets go
        // into a fall in this tick.
        t.world.player().current.attachSegment = c.jumps ? 5 : 0;
        t.world.tick({});
        const glm::mat4 after = t.carrier();
        EXPECT_EQ(after != before, c.moves) << c.what;
        // (moved - position) x 60, worked out in double.
        const glm::dmat4 motion = glm::dmat4(after) * glm::inverse(glm::dmat4(before));
        const glm::dvec3 moved(motion * glm::dvec4(glm::dvec3(p), 1.0));
        const glm::dvec3 expected = c.jumps ? (moved - glm::dvec3(p)) * 60.0 : glm::dvec3(0.0);
        const glm::vec3 v = t.world.player().current.velocity;
        EXPECT_NEAR(v.x, expected.x, 0.5) << c.what;
        EXPECT_NEAR(v.y, expected.y, 0.5) << c.what;
        EXPECT_NEAR(v.z, expected.z, 0.5) << c.what;
        if (c.jumps && c.moves) EXPECT_GT(glm::length(v), 10.0f) << c.what; // a leaf turning 60 degrees a second
    }
}

TEST(WorldTick, ASteeredMoveOnATurningLedgeRidesAlongWithTheLeaf) {
    // The player on the leaf's ledge falls off a beam toward a hang: the
    // beam's fall clip steers him from one point of the ledge to another.
    // While the hinge swings the leaf open the move must stay where it is
    // on the leaf, as it does on the leaf halted at its limit.
    AnimLibrary library;
    anim::Clip fall;
    fall.frameCount = 30; // one second
    fall.frameTicks = 100;
    fall.tracks.resize(1);
    library.clips["bbeam_fall_left"] = fall;
    constexpr int kTicks = 40; // short of the clip's end, which snaps to the hang
    struct Path {
        std::vector<glm::vec3> points; ///< the feet in the leaf's frame, per tick
        std::vector<float> headings;   ///< the yaw less the leaf's heading, per tick
        std::vector<glm::vec3> normals;
        float turned = 0.0f; ///< how far the leaf turned meanwhile, radians
    };
    const auto heading = [](const glm::mat4& m) { return std::atan2(m[0].y, m[0].x); };
    const auto run = [&](int wait) {
        DoorLedgeWorld t(&library);
        EXPECT_TRUE(t.world.uber().runUberCommand(101, 0, t.world.uberContext()));
        t.ticks(wait);
        const glm::mat4 start = t.carrier();
        PlayerState& p = t.world.player().current;
        p.state = player_state::kBeam;
        p.clip.clear();
        t.world.player().playClip("bbeam_fall_left", false, false, 1.0f);
        p.attachMarkup = t.world.markup().objectMarkup().at(DoorLedgeWorld::kLedge);
        p.attachSegment = 0;
        p.moveFrom = glm::vec3(start * glm::vec4(-40, 30, 200, 1));
        p.moveTo = glm::vec3(start * glm::vec4(40, 30, 150, 1));
        p.moveFromYaw = heading(start) + 0.5f;
        p.moveToYaw = heading(start) + 1.5f;
        p.position = p.moveFrom;
        p.yaw = p.moveFromYaw;
        p.attachNormal = glm::mat3(start) * glm::vec3(0, 1, 0);
        Path path;
        for (int k = 0; k < kTicks; ++k) {
            t.tick();
            EXPECT_EQ(p.state, player_state::kBeam) << wait << " " << k;
            const glm::mat4 now = t.carrier();
            path.points.push_back(glm::vec3(glm::inverse(now) * glm::vec4(p.position, 1.0f)));
            path.headings.push_back(std::remainder(p.yaw - heading(now), 2.0f * glm::pi<float>()));
            path.normals.push_back(glm::inverse(glm::mat3(now)) * p.attachNormal);
        }
        path.turned = std::fabs(std::remainder(heading(t.carrier()) - heading(start), 2.0f * glm::pi<float>()));
        return path;
    };
    const Path swinging = run(75), halted = run(300);
    EXPECT_GT(swinging.turned, 0.3f);
    EXPECT_EQ(halted.turned, 0.0f);
    for (int k = 0; k < kTicks; ++k) {
        SCOPED_TRACE(k);
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_NEAR(swinging.points[size_t(k)][axis], halted.points[size_t(k)][axis], 0.05f);
            EXPECT_NEAR(swinging.normals[size_t(k)][axis], halted.normals[size_t(k)][axis], 1e-4f);
        }
        EXPECT_NEAR(swinging.headings[size_t(k)], halted.headings[size_t(k)], 1e-4f);
    }
    // On the halted leaf the move runs from one point toward the other.
    EXPECT_GT(halted.points.back().x - halted.points.front().x, 50.0f);
}

TEST(WorldTick, AClimbUpsPoseJumpLastsOnlyItsMovementStep) {
    TickWorld t;
    t.placeOne();
    bool climbs = true;
    t.playerStep.install(t.world.player(), [&](const Actions&, glm::vec2, float) {
        if (climbs) t.world.player().poseJumped = true;
    });
    t.tick();
    EXPECT_FALSE(t.world.player().poseJumped);
    climbs = false;
    t.tick();
    EXPECT_FALSE(t.world.player().poseJumped);
}

TEST(WorldTick, TheLeafsLedgeFollowsTheLeafAndIsRemadeAfterACollisionRebuild) {
    DoorLedgeWorld t;
    ASSERT_TRUE(t.world.uber().runUberCommand(101, 0, t.world.uberContext()));
    const auto ledgePoints = [&] {
        return t.world.units().collision().markups.at(size_t(t.world.markup().objectMarkup().at(DoorLedgeWorld::kLedge))).points;
    };
    const auto expected = [&] {
        const glm::mat4 m = t.carrier();
        return std::vector<glm::vec3>{glm::vec3(m * glm::vec4(testkit::door::kHingeX, 0, 200, 1)),
                                      glm::vec3(m * glm::vec4(50, 0, 200, 1))};
    };
    for (const int wait : {75, 300}) { // swinging, then halted at the limit
        t.ticks(wait - int(t.world.ticks()));
        EXPECT_EQ(ledgePoints(), expected()) << wait;
    }
    // The merged collision is rebuilt from the units: the ledge is made
    // again from the model, in place although its carrier did not move.
    t.world.rebuildCollision();
    t.world.rebuildObjectCollision();
    EXPECT_EQ(ledgePoints(), expected());
    EXPECT_EQ(t.world.units().collision().markups.at(size_t(t.world.markup().objectMarkup().at(DoorLedgeWorld::kLedge))).kind, 1);
}

/// A world whose player swims under a water volume reaching z = 1000.
struct WaterWorld : TickWorld {
    WaterWorld() {
        placeOne();
        formats::MarkupItem volume;
        volume.kind = 10;
        volume.points = {{-10000, -10000, -10000}, {10000, 10000, 1000}};
        world.units().collision().markups = {volume};
        world.player().current.waterIndex = 0;
        world.player().current.state = 16; // swimunder
    }
};

TEST(WorldTick, DrowningStartsWhenTheAirRunsOutThenEveryFiveThousandths) {
    WaterWorld w;
    // Hit reactions end at once, so that no drowning hit falls in the
    // reaction window of the one before.
    w.world.combat().health().reactionTime = 0.0f;
    std::vector<int> hits;
    for (int k = 1; k <= 8200 && hits.size() < 2; ++k) {
        const float before = w.world.combat().health().health;
        w.world.tick({});
        if (w.world.combat().health().health < before) hits.push_back(k);
    }
    // Air falls by (1/60) / 133.33333 a tick; damage when it reaches -0.005.
    const double rate = (1.0 / 60.0) / 133.33333;
    const double first = std::ceil(1.005 / rate);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_NEAR(hits[0], first, 1.0);
    EXPECT_NEAR(hits[1] - hits[0], 0.005 / rate, 1.0); // 40 ticks, 0.67 s
    EXPECT_FLOAT_EQ(w.world.combat().health().health, 800.0f);    // a tenth of the maximum each
    EXPECT_EQ(w.world.water().wetness().inWater, 127);
    EXPECT_TRUE(w.world.water().submerged());

    WaterWorld suit;
    suit.world.appearance().chooseOutfit("vessra_wetsuit_b");
    suit.ticks(600);
    EXPECT_EQ(suit.world.water().air(), 1.0f);

    WaterWorld dead;
    dead.world.water().restoreBreath(0.2f, dead.world.water().submerged());
    dead.world.combat().health().health = 0.0f;
    dead.world.tick({});
    EXPECT_EQ(dead.world.water().air(), 1.0f);
}

TEST(WorldTick, AirRefillsAtHalfAUnitPerSecondOutOfWater) {
    TickWorld t;
    t.world.water().restoreBreath(-0.25f, t.world.water().submerged()); // a negative rest counts as empty
    t.ticks(60);
    EXPECT_NEAR(t.world.water().air(), 0.5, 1e-5);
    t.ticks(120);
    EXPECT_EQ(t.world.water().air(), 1.0f);
    EXPECT_EQ(t.world.water().wetness().inWater, 0);
}

TEST(WorldTick, QueuedBlastsFireAfterTheirDelay) {
    TickWorld t;
    t.world.player().current.position = {0, 0, 0};
    const auto queue = [&](int delay, float x) {
        t.world.combat().pendingBlasts().push_back({BlastDefinition{100, 0, 50, 0, 0, 45}, delay, 0, glm::vec3(x, 1e5f, 0)});
    };
    queue(2, 2);
    queue(0, 0);
    queue(1, 1);
    std::vector<std::vector<float>> fired;
    for (int k = 0; k < 4; ++k) {
        t.world.tick({});
        // The grenade step empties the list: it holds this tick's blasts only.
        std::vector<float> now;
        for (const glm::vec3& at : t.world.combat().blastPoints()) now.push_back(at.x);
        fired.push_back(now);
    }
    const std::vector<std::vector<float>> expected{{0}, {1}, {2}, {}};
    EXPECT_EQ(fired, expected);
    EXPECT_TRUE(t.world.combat().pendingBlasts().empty());
}

TEST(WorldTick, SameActionsGiveTheSameStateTickForTick) {
    const auto run = [] {
        PortalWorld w;
        w.playerStep.install(w.world.player(), [&](const Actions& a, glm::vec2 move, float dt) {
            w.world.player().current.position += glm::vec3(move * 600.0f * dt, 0.0f);
            if (a.jump) w.world.player().current.velocity.z += 1.0f;
        });
        w.world.player().current.position = {500, 0, 0};
        std::vector<std::string> states;
        for (int k = 0; k < 120; ++k) {
            Actions a;
            a.forward = std::sin(0.05f * float(k));
            a.right = 0.3f;
            a.jump = k % 7 == 0;
            a.camera = k % 40 == 3;
            w.tick(a);
            const PlayerState& p = w.world.player().current;
            states.push_back(fmt(p.position.x) + "," + fmt(p.position.y) + "," + fmt(p.velocity.z) + "," +
                             w.world.units().currentUnit().name + "," + fmt(w.world.cameras().camera().pitch) + "," +
                             std::to_string(w.world.cameras().zoom()) + "," +
                             std::to_string(w.world.progress().reveal().size()));
        }
        return states;
    };
    EXPECT_EQ(run(), run());
}

// A tap of interact beside a pickup takes it and does nothing else: the
// button still down when the short pickup clip has ended is the same press,
// which starts no kick; a later press kicks.
TEST(WorldTick, APressThatTookAPickupStartsNoMeleeMove) {
    AnimLibrary library;
    anim::Clip clip;
    clip.frameCount = 1; // 1/30 s: the use clip is over after two ticks
    clip.frameTicks = 100;
    for (const char* name : {"gear_weapon_pickup", "ng_idle"}) library.clips.emplace(name, clip);
    clip.frameCount = 30;
    library.clips.emplace("melee_kick_mid", clip);
    for (const int taps : {6, 12}) {
        World world{collision::CollisionMesh{}, &library, Spawn{}, PlayerTuning{}};
        LoadedUnit unit;
        unit.name = "l2_a";
        unit.rewards = {{.uid = 22, .kind = 1, .position = {100, 0, 0}}}; // a treasure beside the player
        world.units().loadedForTest() = {unit};
        world.units().setCurrentForTest(0);
        world.rebuildCollision();
        world.units().setGenerationForTest(world.units().generation() + 1);
        world.units().collision() = testkit::meshOf({{glm::vec3(-5000, -5000, 0), glm::vec3(5000, -5000, 0), glm::vec3(0, 5000, 0)}});
        world.tick({});
        Actions press;
        press.interact = true;
        std::vector<std::string> clips;
        const auto note = [&] {
            if (clips.empty() || clips.back() != world.player().current.clip) clips.push_back(world.player().current.clip);
        };
        for (int i = 0; i < taps; ++i) {
            world.tick(press);
            note();
        }
        for (int i = 0; i < 30; ++i) {
            world.tick({});
            note();
        }
        EXPECT_TRUE(world.progress().collected().contains(22)) << taps;
        EXPECT_EQ(clips, (std::vector<std::string>{"gear_weapon_pickup", "ng_idle"})) << taps;
        EXPECT_EQ(world.combat().melee().move, MeleeMove::none) << taps;
        // Nothing left to take: the next press is the kick's.
        world.tick(press);
        EXPECT_EQ(world.player().current.clip, "melee_kick_mid") << taps;
        EXPECT_EQ(world.combat().melee().move, MeleeMove::kick) << taps;
    }
}

TEST(TickEnemies, ARestoreEndsWithTheCheckpointRuleAndRefusalsBecomeMessages) {
    TickWorld t;
    t.placeOne();
    const auto type = testkit::plainEnemyType();
    testkit::addEnemy(t.world.enemies(), type, 3, {0, 0, 0}, 10.0f);            // from an intro: stays
    testkit::addEnemy(t.world.enemies(), type, 4, {0, 0, 0}, 10.0f, 40);        // spawned, alive: goes
    ai::Enemy& body = testkit::addEnemy(t.world.enemies(), type, 5, {0, 0, 0}, 10.0f, 41);
    body.state.health = 0.0f;
    t.world.enemies().recordCheckpointDeaths();
    // Far from the player, so that the enemies' step does not spawn it again.
    t.world.enemies().placements.push_back({.uid = 40, .unit = "l2_a", .type = "x", .pos = {1.0e5f, 0, 0}, .spawned = true});
    t.world.enemies().warnings = {"enemy x: refused"};
    t.world.progress().requestRestore();
    t.ticks(1);
    ASSERT_EQ(t.world.enemies().enemies.size(), 2u);
    EXPECT_EQ(t.world.enemies().enemies[0]->uid, 3);
    EXPECT_EQ(t.world.enemies().enemies[1]->uid, 5); // dead at the checkpoint: kept
    EXPECT_FALSE(t.world.enemies().placements[0].spawned);
    EXPECT_TRUE(t.world.enemies().warnings.empty());
    const std::vector<std::string>& messages = t.world.outbox().messages();
    EXPECT_NE(std::find(messages.begin(), messages.end(), "enemy x: refused"), messages.end());
}

} // namespace
} // namespace qz::game
