// The saved scene state: its header of names, restores that fail and leave
// no object bodies, the pending recording applied once the scene is
// rebuilt alike, and the guarantees of a restored run.
#include "collision/CollisionMesh.h"
#include "physics/BreakablePieces.h"
#include "physics/DrivenBodies.h"
#include "physics/Ragdolls.h"
#include "physics/Scene.h"
#include "physics/Vehicles.h"
#include "physics/model/Ragdoll.h"

#include "support/collision/CollisionMeshes.h"
#include "support/physics/PhysicsScene.h"
#include "support/physics/PhysicsWorld.h"

#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

namespace qz::physics {
namespace {

using Access = SceneTestAccess;

constexpr float kDt = 1.0f / 60.0f;

uint32_t wordAt(const std::string& s, size_t at) {
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k) v |= uint32_t(uint8_t(s[at + size_t(k)])) << (8 * k);
    return v;
}

/// The header of a state string, read independently of the scene.
struct Header {
    std::vector<std::pair<std::string, uint32_t>> bodies;
    std::vector<std::pair<std::string, float>> joints;
    uint32_t constraints = 0;
    size_t end = 0; ///< where the recording starts
};

Header readHeader(const std::string& s) {
    Header h;
    size_t at = 0;
    EXPECT_EQ(wordAt(s, at), 1u);
    const uint32_t bodies = wordAt(s, at + 4);
    at += 8;
    for (uint32_t i = 0; i < bodies; ++i) {
        const uint32_t length = wordAt(s, at);
        h.bodies.emplace_back(s.substr(at + 4, length), wordAt(s, at + 4 + length));
        at += 8 + length;
    }
    const uint32_t joints = wordAt(s, at);
    at += 4;
    for (uint32_t i = 0; i < joints; ++i) {
        const uint32_t length = wordAt(s, at);
        h.joints.emplace_back(s.substr(at + 4, length), std::bit_cast<float>(wordAt(s, at + 4 + length)));
        at += 8 + length;
    }
    h.constraints = wordAt(s, at);
    h.end = at + 4;
    return h;
}

TEST(SceneState, AnEmptySceneSavesItsCountsAndAnEmptyRecording) {
    Scene scene;
    const std::string s = scene.saveState();
    const std::string expected("\x01\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0QZPB\x01\0\0\0\0\0\0\0\0\0\0\0", 32);
    EXPECT_EQ(s, expected);
}

TEST(SceneState, TheHeaderNamesEveryBodyAndJoint) {
    PhysicsWorld world;
    Scene scene;
    PhysicsWorld::addHinges(scene);
    world.sync(scene);
    const collision::CollisionMesh unbuilt = world.floor;
    scene.step(kDt);
    std::vector<UnitMeshRequest> units = {{"floor", &world.floor, {0, 0, 0}}, {"late", &unbuilt, {9000, 0, 0}}};
    scene.setUnitMeshes(units); // "late" has no body until the next step
    const Header h = readHeader(scene.saveState());
    std::vector<std::string> names;
    for (const auto& [name, id] : h.bodies) names.push_back(name);
    const std::vector<std::string> expected = {"h0", "j1", "j2", "f9", "l-449", "l-450", "l-451", "l-452",
                                               "v12", "r3.0", "r3.1", "tfloor", "p0", "a"};
    EXPECT_EQ(names, expected);
    ASSERT_EQ(h.joints.size(), 3u);
    EXPECT_EQ(h.joints[0].first, "h0");
    EXPECT_EQ(h.joints[0].second, Access::impl(scene).hingeJointHandles_[0]->offset);
    EXPECT_EQ(h.joints[2].first, "j2");
    // 1 hinge, 2 part joints, 1 driven, 1 link, 1 vehicle, 1 ragdoll joint, 1 piece hinge.
    EXPECT_EQ(h.constraints, 8u);
    EXPECT_EQ(scene.saveState().substr(h.end, 4), "QZPB");

    // Without actor the "a" entry goes.
    scene.setActor(nullptr);
    scene.step(kDt);
    EXPECT_NE(readHeader(scene.saveState()).bodies.back().first, "a");
}

TEST(SceneState, FailedRestoresKeepNothing) {
    PhysicsWorld world;
    Scene source;
    PhysicsWorld::addHinges(source);
    world.run(source, 0, 3);
    const std::string good = source.saveState();
    const Header h = readHeader(good);

    struct Case {
        const char* what;
        std::string state;
    };
    std::string version2 = good;
    version2[0] = 2;
    std::string outOfRange = good;
    const size_t firstId = 8 + 4 + h.bodies[0].first.size();
    outOfRange.replace(firstId, 4, std::string("\0\x10\0\0", 4)); // index 4096
    std::string invalid = good;
    invalid.replace(firstId, 4, std::string("\xff\xff\xff\xff", 4));
    const size_t jointsAt = h.end - 4 - (8 + h.joints.back().first.size()) - 2; // inside the last joint entry
    std::string nanOffset = good;
    size_t bodiesEnd = 8;
    for (const auto& body : h.bodies) bodiesEnd += 8 + body.first.size();
    const uint32_t nanBits = std::bit_cast<uint32_t>(std::numeric_limits<float>::quiet_NaN());
    const char nanBytes[4] = {char(nanBits), char(nanBits >> 8), char(nanBits >> 16), char(nanBits >> 24)};
    nanOffset.replace(bodiesEnd + 4 + 4 + h.joints[0].first.size(), 4, std::string(nanBytes, 4));
    ASSERT_TRUE(std::isnan(readHeader(nanOffset).joints[0].second));
    // The last body named with the first body's identifier.
    std::string sharedId = good;
    sharedId.replace(bodiesEnd - 4, 4, good.substr(firstId, 4));
    ASSERT_EQ(readHeader(sharedId).bodies.back().second, h.bodies[0].second);
    const Case cases[] = {{"version 2", version2},
                          {"a joint offset that is not a number", nanOffset},
                          {"header ends inside the joints", good.substr(0, jointsAt)},
                          {"index 4096", outOfRange},
                          {"two bodies with one identifier", sharedId},
                          {"the invalid identifier", invalid},
                          {"nothing", ""}};
    for (const Case& c : cases) {
        Scene scene;
        PhysicsWorld::addHinges(scene);
        world.run(scene, 0, 2);
        EXPECT_FALSE(scene.restoreState(c.state)) << c.what;
        const Scene::Impl& impl = Access::impl(scene);
        EXPECT_TRUE(impl.savedIds_.empty() && impl.reservedIndices_.empty() && impl.savedJointOffsets_.empty()) << c.what;
        EXPECT_FALSE(impl.pendingState_.has_value()) << c.what;
        int bodies = 0;
        const_cast<Scene::Impl&>(impl).bodies_.forEach([&](Body&) { ++bodies; });
        EXPECT_EQ(bodies, 0) << c.what << ": every object body is torn down";
        EXPECT_EQ(impl.bullet_.world->getNumConstraints(), 0) << c.what;
        EXPECT_EQ(impl.units_.size(), 1u) << "the unit list stays";
    }
}

TEST(SceneState, RebuiltBodiesGetTheirIdsBack) {
    PhysicsWorld world;
    Scene scene;
    // A body made before the objects shifts every index by one.
    Access::addProbe(scene, {.name = "x", .position = {0, 0, 3000}, .gravityFactor = 0});
    PhysicsWorld::addHinges(scene);
    world.run(scene, 0, 5);
    const std::string saved = scene.saveState();
    const Header before = readHeader(saved);

    Scene fresh;
    ASSERT_TRUE(fresh.restoreState(saved));
    PhysicsWorld::addHinges(fresh);
    world.sync(fresh, 5);
    testing::internal::CaptureStderr();
    fresh.step(0.0f);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(readHeader(fresh.saveState()).bodies, before.bodies);
    // A name the saved scene did not have gets a fresh index: not a reserved one.
    const BodyId extra = Access::addProbe(fresh, {.name = "x", .gravityFactor = 0});
    for (const auto& [name, id] : before.bodies) EXPECT_NE(extra.value, id);
}

TEST(SceneState, ASavedIdentifierAnotherBodyHoldsStillGetsItsBody) {
    PhysicsWorld world;
    Scene source;
    PhysicsWorld::addHinges(source);
    world.run(source, 0, 3);
    const std::string saved = source.saveState();
    const Header before = readHeader(saved);
    ASSERT_EQ(before.bodies[0].second, 0u);

    // The probe takes index 0 before the restore; the body saved there is
    // made on a free index, nothing goes missing, and the state is dropped.
    Scene scene;
    Access::addProbe(scene, {.name = "x", .position = {0, 0, 3000}, .gravityFactor = 0});
    ASSERT_TRUE(scene.restoreState(saved));
    PhysicsWorld::addHinges(scene);
    world.sync(scene, 3);
    testing::internal::CaptureStderr();
    scene.step(0.0f);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "physics: saved scene not rebuilt alike (1 bodies missing), state not restored\n");
    const Header after = readHeader(scene.saveState());
    ASSERT_EQ(after.bodies.size(), before.bodies.size());
    for (size_t i = 0; i < after.bodies.size(); ++i) {
        EXPECT_EQ(after.bodies[i].first, before.bodies[i].first);
        EXPECT_NE(after.bodies[i].second, 0u) << after.bodies[i].first << " is not on the probe's index";
    }
}

TEST(SceneState, ASceneNotRebuiltAlikeIsReported) {
    PhysicsWorld world;
    Scene source;
    PhysicsWorld::addHinges(source);
    world.run(source, 0, 3);
    const std::string saved = source.saveState();

    // One ragdoll body less: one name left over.
    {
        Scene scene;
        ASSERT_TRUE(scene.restoreState(saved));
        PhysicsWorld::addHinges(scene);
        world.doll.bones.pop_back();
        world.sync(scene, 3);
        world.doll.bones.push_back(world.doll.bones.back());
        testing::internal::CaptureStderr();
        scene.step(kDt);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "physics: saved scene not rebuilt alike (1 bodies missing), state not restored\n");
        EXPECT_FALSE(Access::impl(scene).pendingState_.has_value());
        EXPECT_TRUE(Access::impl(scene).reservedIndices_.empty());
    }
    // Every body back but one joint short: the same message with 0.
    {
        PhysicsWorld other;
        Scene scene;
        ASSERT_TRUE(scene.restoreState(saved));
        PhysicsWorld::addHinges(scene);
        other.sync(scene, 3);
        scene.syncMultibodies({{1, &other.wheel}, {2, &other.gate}}, {}); // no link
        testing::internal::CaptureStderr();
        scene.step(kDt);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "physics: saved scene not rebuilt alike (0 bodies missing), state not restored\n");
    }
}

TEST(SceneState, ABadRecordingAppliesNothing) {
    PhysicsWorld world;
    Scene source;
    PhysicsWorld::addHinges(source);
    world.run(source, 0, 30);
    const std::string saved = source.saveState();
    const Header h = readHeader(saved);

    // A scene rebuilt alike whose recording is missing: reported, nothing applied.
    const auto rebuilt = [&](Scene& scene, const std::string& state) {
        EXPECT_TRUE(scene.restoreState(state));
        PhysicsWorld::addHinges(scene);
        PhysicsWorld again;
        again.wheel = world.wheel;
        again.gate = world.gate;
        again.lift = world.lift;
        again.sync(scene, 30);
        testing::internal::CaptureStderr();
        scene.step(0.0f);
        return testing::internal::GetCapturedStderr();
    };
    Scene plain;
    EXPECT_EQ(rebuilt(plain, saved.substr(0, h.end)), "physics: recorded state did not apply\n");

    struct Case {
        const char* what;
        std::string state;
    };
    std::string kind = saved;
    kind[saved.size() - 2] ^= 0x7F; // the last constraint's kind
    std::string magic = saved;
    magic[h.end] = 'X';
    std::string bodies = saved;
    bodies[h.end + 8] ^= 1; // the body count
    // The first body's record follows magic, version and count: its
    // position, then the rows of its rotation.
    const auto withFloat = [&](size_t at, float value) {
        std::string s = saved;
        const uint32_t bits = std::bit_cast<uint32_t>(value);
        for (int k = 0; k < 4; ++k) s[at + size_t(k)] = char(bits >> (8 * k));
        return s;
    };
    const size_t firstBody = h.end + 12;
    const Case cases[] = {{"truncated", saved.substr(0, saved.size() - 3)},
                          {"a byte too many", saved + "!"},
                          {"another constraint kind", kind},
                          {"no magic", magic},
                          {"another body count", bodies},
                          {"a position that is not a number", withFloat(firstBody, NAN)},
                          {"a position out of reach", withFloat(firstBody + 8, 1e30f)},
                          {"a rotation that is not one", withFloat(firstBody + 12, 2.0f)}};
    for (const Case& c : cases) {
        Scene damaged;
        EXPECT_EQ(rebuilt(damaged, c.state), "physics: recorded state did not apply\n") << c.what;
        EXPECT_EQ(Access::digest(damaged), Access::digest(plain)) << c.what << ": nothing of it was written";
    }
    Scene good;
    EXPECT_EQ(rebuilt(good, saved), "");
    EXPECT_NE(Access::digest(good), Access::digest(plain));
}

TEST(SceneState, ARestoredSceneSavesTheSameAndTwoRestoresStayAlike) {
    PhysicsWorld world;
    Scene first;
    PhysicsWorld::addHinges(first);
    world.run(first, 0, 90);
    const std::string saved = first.saveState();
    const std::string digest = Access::digest(first);

    // Restored into itself, rebuilt from the same requests, step(0): the same
    // bytes and the same bodies.
    ASSERT_TRUE(first.restoreState(saved));
    PhysicsWorld::addHinges(first);
    world.sync(first, 90);
    first.step(0.0f);
    EXPECT_EQ(first.saveState(), saved);
    EXPECT_EQ(Access::digest(first), digest);

    // Another scene with another history (other pieces came and went, the
    // objects ran from another tick): restored from the string and driven
    // alike, the two stay bit-identical.
    PhysicsWorld otherWorld;
    Scene second;
    std::vector<PieceRequest> strangers;
    for (uint32_t k = 100; k < 110; ++k) {
        PieceRequest r;
        r.key = k;
        r.model = &otherWorld.crate;
        r.transform = glm::translate(glm::mat4(1.0f), glm::vec3(40.0f * float(k - 100), -200, 30));
        strangers.push_back(r);
    }
    second.syncBreakablePieces(strangers);
    for (int i = 0; i < 20; ++i) second.step(kDt);
    PhysicsWorld::addHinges(second);
    otherWorld.run(second, 7, 40);
    ASSERT_TRUE(second.restoreState(saved));
    PhysicsWorld::addHinges(second);
    otherWorld.wheel = world.wheel;
    otherWorld.gate = world.gate;
    otherWorld.lift = world.lift;
    otherWorld.sync(second, 90);
    second.step(0.0f);
    for (int i = 91; i < 151; ++i) {
        world.sync(first, i);
        first.step(kDt);
        otherWorld.sync(second, i);
        second.step(kDt);
        if (i % 20 == 0) {
            ASSERT_EQ(first.saveState(), second.saveState()) << "step " << i;
        }
    }
    EXPECT_EQ(first.saveState(), second.saveState());
    EXPECT_EQ(Access::digest(first), Access::digest(second));
    EXPECT_NE(first.saveState(), saved) << "they did move on";
}

// A state saved relative to a frame away from the origin (a saved game's
// unit streamed in beside the entered one) restores into a scene that has
// the frame at the origin and its units streamed in another order: the
// bodies stand where they stood relative to the frame, a unit's static body
// stays with its shape (which carries the unit's place), a driven body at
// rest keeps its offset, and the state saves again to the same bytes.
TEST(SceneState, AStateSavedInAFrameRestoresWhereTheFrameLiesAndSavesTheSame) {
    PhysicsWorld kit;
    const glm::vec3 frame(13000.0f, -750.0f, 0.0f);
    const auto build = [&](Scene& scene, glm::vec3 at, bool unitsReversed, DrivenBodyTarget& lift) {
        std::vector<UnitMeshRequest> units = {{"range", &kit.floor, at}, {"course", &kit.floor, at - frame}};
        if (unitsReversed) std::swap(units[0], units[1]);
        scene.setUnitMeshes(units);
        const PieceRequest pieces[] = {pieceRequest(5, &kit.crate, at + glm::vec3(0, 0, 40)),
                                       pieceRequest(6, &kit.crate, at + glm::vec3(200, 100, 40))};
        scene.syncBreakablePieces(pieces);
        lift.placement = glm::translate(glm::mat4(1.0f), at + glm::vec3(0, -400, 100));
        scene.syncJoints3Bodies({{9, &lift}});
    };
    const auto piecePlace = [](const Scene& scene, int key) { return glm::vec3(scene.bodyMatrix(key).value()[3]); };

    Scene saved;
    DrivenBodyTarget savedLift = kit.lift;
    // Long enough for the pieces to come to rest on the floor.
    for (int i = 0; i < 300; ++i) {
        build(saved, frame, false, savedLift);
        saved.step(kDt);
    }
    const std::string state = saved.saveState(frame);
    const Header h = readHeader(state);
    ASSERT_GE(h.bodies.size(), 5u);
    EXPECT_EQ(h.bodies[3].first, "tcourse") << "the units' bodies by name";
    EXPECT_EQ(h.bodies[4].first, "trange");

    Scene loaded;
    DrivenBodyTarget loadedLift = kit.lift;
    loadedLift.offset = savedLift.offset;
    loadedLift.velocity = savedLift.velocity;
    ASSERT_TRUE(loaded.restoreState(state, glm::vec3(0.0f)));
    build(loaded, glm::vec3(0.0f), true, loadedLift);
    testing::internal::CaptureStderr();
    loaded.step(0.0f);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(loaded.saveState(), state);
    EXPECT_EQ(loadedLift.offset, savedLift.offset);
    for (const int key : {5, 6}) {
        const glm::vec3 d = piecePlace(loaded, key) - (piecePlace(saved, key) - frame);
        EXPECT_LT(glm::length(d), 0.01f) << "piece " << key << " moved by " << d.x << " " << d.y << " " << d.z;
    }

    // Played on, both rest on their floors at one height (a floor moved by
    // the frame would let the loaded pieces fall). Far from the origin a
    // piece creeps by the float's rounding, so only heights are compared.
    for (int i = 0; i < 60; ++i) {
        build(saved, frame, false, savedLift);
        saved.step(kDt);
        build(loaded, glm::vec3(0.0f), true, loadedLift);
        loaded.step(kDt);
    }
    for (const int key : {5, 6})
        EXPECT_NEAR(piecePlace(loaded, key).z, piecePlace(saved, key).z, 0.05f) << "piece " << key;
    EXPECT_LT(glm::length(loadedLift.offset - savedLift.offset), 0.05f);
}

} // namespace
} // namespace qz::physics
