#include "app/frame/SceneRefresh.h"

#include "FrameFakes.h"
#include "QuietInputs.h"
#include "game/anim/AnimLibrary.h"
#include "game/world/World.h"
#include "transform/Transforms.h"

#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace qz::app {
namespace {

using fixtures::FrameRenderer;
using fixtures::Lines;

class SceneRefreshTest : public testing::Test {
protected:
    fixtures::Install install;
    std::unique_ptr<game::World> world = fixtures::emptyWorld();
    FrameRenderer renderer;
    EffectsView effects;
    RenderSceneState state;
    Lines log;
    RefreshHooks hooks{.loadOutfit = nullptr, .loadOutfitBank = nullptr, .loadUnitEffects = nullptr, .log = log.sink()};

    bool refresh() { return refreshRenderScene(state, install.set(), *world, renderer, effects, hooks); }
};

TEST_F(SceneRefreshTest, AnUnchangedWorldBuildsOnceOnly) {
    EXPECT_TRUE(refresh());
    EXPECT_FALSE(refresh());
    EXPECT_FALSE(refresh());
    EXPECT_EQ(renderer.uploads, 1);
    EXPECT_EQ(log.count("qz-game: tick 0 stream scene "), 1u);
}

TEST_F(SceneRefreshTest, EachKeyValueRebuildsInTheSameFrame) {
    const struct {
        const char* what;
        std::function<void(game::World&, EffectsView&)> change;
    } cases[] = {
        {"unit set", [](game::World& w, EffectsView&) { w.units().setGenerationForTest(w.units().generation() + 1); }},
        // An enemy spawned or removed must not leave another's meshes drawn.
        {"enemy set", [](game::World& w, EffectsView&) { ++w.enemies().generation; }},
        {"light health",
         [](game::World& w, EffectsView&) {
             w.lightSwitches().switchLight("a", 0, !w.lightSwitches().lightEnabled("a", 0));
         }},
        {"portables", [](game::World& w, EffectsView&) { w.portables().countChange(); }},
        {"born object", [](game::World& w, EffectsView&) { w.progress().findsForTest().born.insert(17); }},
        {"wetsuit out of the water",
         [](game::World& w, EffectsView&) {
             w.appearance().chooseOutfit("vessra_wetsuit");
             w.player().current.waterIndex = -1;
         }},
        {"back into water", [](game::World& w, EffectsView&) { w.player().current.waterIndex = 2; }},
        {"effect light",
         [](game::World&, EffectsView& e) {
             fx::ObjectFx o;
             fx::LightDef endless;
             endless.lifeFrames2 = -1;
             endless.startRadius = 50.0f;
             o.lights_ = {endless};
             fx::Command c;
             c.type = 17;
             e.runtime_.runCommand(std::make_shared<const fx::ObjectFx>(std::move(o)), c, glm::mat4(1.0f), 9, false);
         }},
    };
    ASSERT_TRUE(refresh());
    int uploads = renderer.uploads;
    for (const auto& c : cases) {
        c.change(*world, effects);
        EXPECT_TRUE(refresh()) << c.what;
        EXPECT_EQ(renderer.uploads, ++uploads) << c.what;
        EXPECT_FALSE(refresh()) << c.what;
    }
}

TEST_F(SceneRefreshTest, AFailedRebuildIsReportedOnceAndNotRetried) {
    int attempts = 0;
    hooks.loadUnitEffects = [&](std::vector<std::string>&) {
        ++attempts;
        throw std::runtime_error("effects broke");
    };
    EXPECT_TRUE(refresh());
    EXPECT_FALSE(refresh());
    EXPECT_FALSE(refresh());
    EXPECT_EQ(attempts, 1);
    EXPECT_EQ(renderer.uploads, 0);
    EXPECT_EQ(log.count("qz-game: streaming the render scene failed: effects broke\n"), 1u);
    // The next change of the world tries again.
    world->units().setGenerationForTest(world->units().generation() + 1);
    EXPECT_TRUE(refresh());
    EXPECT_EQ(attempts, 2);
}

TEST_F(SceneRefreshTest, UploadWarningsAccumulateAndWorldWarningsPrintOnRequest) {
    renderer.uploadWarnings = {"texture 9: too large"};
    refresh();
    world->units().setGenerationForTest(world->units().generation() + 1);
    refresh();
    EXPECT_EQ(state.loadWarnings, (std::vector<std::string>{"texture 9: too large", "texture 9: too large"}));

    world->outbox().warn("stream a: bad portal");
    world->outbox().warn("two");
    printWorldWarnings(*world, log.sink());
    EXPECT_TRUE(world->outbox().messages().empty());
    EXPECT_EQ(log.count("qz-game: warning: stream a: bad portal\n"), 1u);
    EXPECT_EQ(log.count("qz-game: warning: two\n"), 1u);
}

TEST_F(SceneRefreshTest, AnOutfitThatFailsIsReportedAndNotTriedAgain) {
    int calls = 0;
    hooks.loadOutfit = [&](StreamedScene& streamed, std::vector<std::string>&) -> std::optional<vrx::Drm> {
        if (streamed.outfitName == world->appearance().outfit()) return std::nullopt;
        ++calls;
        throw std::runtime_error("no such model");
    };
    world->appearance().chooseOutfit("vessra_gala");
    refresh();
    refresh();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(log.count("qz-game: outfit vessra_gala: no such model\n"), 1u);
}

// Posing: meshes set up by hand in the uploaded scene with their index lists.
class PosingTest : public SceneRefreshTest {
protected:
    void SetUp() override {
        for (int i = 0; i < 6; ++i) state.scene.meshes.push_back(fixtures::mesh("m" + std::to_string(i), 0, 3));
    }
    const std::vector<scene::Vertex>* lastUpdate(size_t mesh) const {
        for (auto it = renderer.updates.rbegin(); it != renderer.updates.rend(); ++it)
            if (it->mesh == mesh) return &it->vertices;
        return nullptr;
    }
    size_t updatesOf(size_t mesh) const {
        size_t n = 0;
        for (const auto& u : renderer.updates) n += u.mesh == mesh ? 1 : 0;
        return n;
    }
};

TEST_F(PosingTest, WeaponsOnAMissingBoneAreHidden) {
    state.streamed.weaponMeshes = {0, 1};
    state.streamed.weaponMounts = {{0, 0}, {0, 1}};
    world->pose().playerBonesForTest() = world->pose().previousPlayerBonesForTest() = {glm::mat4(1.0f), glm::mat4(1.0f)};
    // The model's heading is yaw + 90 degrees: none here, on both ticks.
    world->player().current.yaw = world->previousPlayerForTest().yaw = -float(M_PI / 2);
    PoseInputs in = fixtures::quietPose();
    in.weaponMount = [](int32_t, int32_t hand) -> std::optional<std::pair<int32_t, glm::mat4>> {
        glm::mat4 local(1.0f);
        local[3] = glm::vec4(5.0f, 0.0f, 0.0f, 1.0f);
        return std::pair{hand == 0 ? 1 : 2, local};
    };
    poseScene(state, *world, renderer, in);
    const auto* shown = lastUpdate(0);
    const auto* hidden = lastUpdate(1);
    ASSERT_TRUE(shown && hidden);
    EXPECT_NEAR((*shown)[1].position.x, state.scene.meshes[0].vertices[1].position.x + 5.0f, 1e-4f);
    EXPECT_NEAR((*shown)[1].position.y, state.scene.meshes[0].vertices[1].position.y, 1e-4f);
    for (const scene::Vertex& v : *hidden) EXPECT_EQ(v.position, glm::vec3(0.0f));
}

TEST_F(PosingTest, GrenadeMeshesFollowTheGrenadesInFlight) {
    state.streamed.grenadeMeshes = {2, 3, 4};
    PoseInputs in = fixtures::quietPose();
    in.grenadePositions = [] { return std::vector<glm::vec3>{{100.0f, 200.0f, 300.0f}}; };
    poseScene(state, *world, renderer, in);
    const auto* first = lastUpdate(2);
    ASSERT_TRUE(first);
    EXPECT_EQ((*first)[1].position, state.scene.meshes[2].vertices[1].position + glm::vec3(100.0f, 200.0f, 300.0f));
    for (size_t mesh : {3u, 4u}) {
        ASSERT_TRUE(lastUpdate(mesh));
        for (const scene::Vertex& v : *lastUpdate(mesh)) EXPECT_EQ(v.position, glm::vec3(0.0f));
    }
}

TEST_F(PosingTest, ScriptObjectsRepostOnlyOnChangeAndReturnToRestOnce) {
    state.objects.introMeshes[4] = {1};
    glm::mat4 moved(1.0f);
    moved[3] = glm::vec4(0.0f, 0.0f, 50.0f, 1.0f);
    EXPECT_FALSE(poseScriptObject(state, renderer, 4, {}));          // never posed, no matrices
    EXPECT_TRUE(poseScriptObject(state, renderer, 4, {moved}));
    EXPECT_EQ((*lastUpdate(1))[0].position, state.scene.meshes[1].vertices[0].position + glm::vec3(0, 0, 50));
    EXPECT_FALSE(poseScriptObject(state, renderer, 4, {moved}));     // unchanged
    moved[3].z = 50.0001f;
    EXPECT_TRUE(poseScriptObject(state, renderer, 4, {moved}));      // any float change
    EXPECT_TRUE(poseScriptObject(state, renderer, 4, {}));           // back to rest
    EXPECT_EQ((*lastUpdate(1))[0].position, state.scene.meshes[1].vertices[0].position);
    EXPECT_FALSE(poseScriptObject(state, renderer, 4, {}));          // and then left alone
    EXPECT_EQ(updatesOf(1), 3u);
    EXPECT_FALSE(poseScriptObject(state, renderer, 99, {moved}));    // no meshes
    // An uber object leaving the uber set gets a zero matrix that no pose equals.
    state.poseCache[4] = {glm::mat4(0.0f)};
    EXPECT_TRUE(poseScriptObject(state, renderer, 4, {moved}));
}

TEST_F(PosingTest, PlayerVerticesCarryTheWetnessOfTheirBones) {
    game::AnimLibrary anims;
    world = std::make_unique<game::World>(collision::CollisionMesh{}, &anims, game::Spawn{}, game::PlayerTuning{});
    scene::Mesh& body = state.scene.meshes[0];
    body.skinWeights = {{{0, 160, 1, 2}, {100, 255, 50, 0}}, {{0, 1, 2, 3}, {255, 255, 255, 255}}, {{7, 7, 7, 7}, {255, 0, 0, 0}}};
    state.playerMeshes = {0};
    world->water().wetnessForTest().bones = {1.0f, 0.5f, 1.0f, 1.0f};
    poseScene(state, *world, renderer, fixtures::quietPose());
    const auto* posed = lastUpdate(0);
    ASSERT_TRUE(posed);
    ASSERT_EQ(posed->size(), 3u);
    EXPECT_EQ((*posed)[0].vertexColour, 125u); // 100 x 1 + 50 x 0.5; bone 160 does not count
    EXPECT_EQ((*posed)[1].vertexColour, 255u); // at most 255
    EXPECT_EQ((*posed)[2].vertexColour, 0u);   // a bone without a wetness value
}

// The drawn player lies between its last two ticks: bones and model
// matrix at the frame's alpha, the heading turning the short way.
TEST_F(PosingTest, ThePlayerIsDrawnBetweenItsLastTwoTicks) {
    game::AnimLibrary anims;
    anims.skeleton.bones = {{-1, {0, 0, 0}}, {0, {0, 0, 100}}};
    world = std::make_unique<game::World>(collision::CollisionMesh{}, &anims, game::Spawn{}, game::PlayerTuning{});
    scene::Mesh& body = state.scene.meshes[0];
    body.skinWeights.assign(body.vertices.size(), {{1, 0, 0, 0}, {255, 0, 0, 0}});
    state.playerMeshes = {0};
    // A step of the walk: bone 1 swings a quarter turn about x and moves.
    glm::mat4 swung = glm::rotate(glm::mat4(1.0f), float(M_PI / 2), glm::vec3(1, 0, 0));
    swung[3] = glm::vec4(10.0f, 0.0f, 100.0f, 1.0f);
    glm::mat4 rest(1.0f);
    rest[3] = glm::vec4(0.0f, 0.0f, 100.0f, 1.0f);
    world->pose().previousPlayerBonesForTest() = {glm::mat4(1.0f), rest};
    world->pose().playerBonesForTest() = {glm::mat4(1.0f), swung};
    world->previousPlayerForTest().yaw = float(179.0 * M_PI / 180.0);
    world->player().current.yaw = float(-179.0 * M_PI / 180.0);
    world->previousPlayerForTest().position = world->player().current.position = glm::vec3(0.0f);
    const auto drawnAt = [&](double alpha) {
        PoseInputs in = fixtures::quietPose();
        in.alpha = alpha;
        poseScene(state, *world, renderer, in);
        return *lastUpdate(0);
    };
    const auto expected = [&](const glm::mat4& bone, float yaw, size_t vertex) {
        const glm::mat4 skin = bone * glm::translate(glm::mat4(1.0f), -glm::vec3(0, 0, 100));
        const glm::mat4 model = transform::worldMatrix(glm::vec3(0.0f), yaw, 0.0f, 0.0f);
        return glm::vec3(model * skin * glm::vec4(body.vertices[vertex].position, 1.0f));
    };
    const std::vector<scene::Vertex> atStart = drawnAt(0.0), quarter = drawnAt(0.25), threeQuarters = drawnAt(0.75);
    const std::vector<scene::Vertex> atEnd = drawnAt(1.0), halfway = drawnAt(0.5);
    for (size_t v = 0; v < body.vertices.size(); ++v) {
        EXPECT_LT(glm::length(atStart[v].position - expected(rest, world->previousPlayer().yaw, v)), 1e-3f) << v;
        EXPECT_LT(glm::length(atEnd[v].position - expected(swung, world->player().current.yaw, v)), 1e-3f) << v;
        EXPECT_GT(glm::length(quarter[v].position - threeQuarters[v].position), 1.0f) << v;
    }
    // Halfway the model faces 180 degrees (through 180, not back through 0):
    // the drawn bones at alpha 0.5 under that heading.
    const std::vector<glm::mat4> bones = world->pose().playerBonesAt(0.5);
    for (size_t v = 0; v < body.vertices.size(); ++v)
        EXPECT_LT(glm::length(halfway[v].position - expected(bones[1], float(M_PI), v)), 1e-2f) << v;
}

TEST_F(PosingTest, RemovedObjectsCollapseOnceTheirFadeIsOver) {
    state.objects.introMeshes[9] = {5};
    bool fading = true;
    int stopped = 0;
    PoseInputs in = fixtures::quietPose();
    in.removedObjects = [] { return std::set<int32_t>{9, 10}; };
    in.fading = [&](int32_t) { return fading; };
    in.removeOwner = [&](int32_t uid) {
        EXPECT_EQ(uid, 9);
        ++stopped;
    };
    poseScene(state, *world, renderer, in);
    EXPECT_EQ(updatesOf(5), 0u);
    fading = false;
    poseScene(state, *world, renderer, in);
    poseScene(state, *world, renderer, in);
    EXPECT_EQ(updatesOf(5), 1u);
    EXPECT_EQ(stopped, 1);
    EXPECT_TRUE(state.hiddenSet.contains(9));
    for (const scene::Vertex& v : *lastUpdate(5)) EXPECT_EQ(v.position, state.scene.meshes[5].vertices[0].position);
}

TEST_F(PosingTest, BreakablePiecesHideUntilTheObjectBreaksThenFollowTheirBodies) {
    // Breakable 30 of two pieces: its own mesh 0, its pieces' meshes 1 and 2.
    constexpr int32_t kUid = 30;
    auto data = std::make_shared<game::BreakableData>();
    data->pieces.resize(2);
    glm::mat4 placed(1.0f);
    placed[3] = glm::vec4(100.0f, 0.0f, 0.0f, 1.0f);
    world->breakables().instancesForTest()[kUid] = game::BreakableInstance{"u", "plank", placed, data};
    world->breakables().statesForTest()[kUid] = game::BreakableState{};
    state.objects.introMeshes[kUid] = {0};
    state.streamed.breakablePieces = {{kUid, 0, {1}}, {kUid, 1, {2}}};
    const auto collapsed = [&](size_t mesh) {
        const auto* v = lastUpdate(mesh);
        ASSERT_TRUE(v);
        for (const scene::Vertex& vertex : *v) EXPECT_EQ(vertex.position, state.scene.meshes[mesh].vertices[0].position);
    };
    PoseInputs in = fixtures::quietPose();
    poseScene(state, *world, renderer, in);
    collapsed(1);
    collapsed(2);
    EXPECT_EQ(updatesOf(0), 0u) << "the whole object is drawn while it is whole";
    poseScene(state, *world, renderer, in);
    EXPECT_EQ(updatesOf(1), 1u) << "collapsed once";

    // Broken: each piece where the World has its body (here, without one
    // in the physics scene yet, where the object stood), the object's own
    // mesh gone.
    world->breakables().statesForTest()[kUid].phase = game::BreakablePhase::Broken;
    poseScene(state, *world, renderer, in);
    for (size_t mesh : {1u, 2u}) {
        ASSERT_TRUE(lastUpdate(mesh));
        EXPECT_EQ((*lastUpdate(mesh))[1].position, state.scene.meshes[mesh].vertices[1].position + glm::vec3(100, 0, 0));
    }
    collapsed(0);
    EXPECT_TRUE(state.hiddenSet.contains(kUid));
    poseScene(state, *world, renderer, in);
    EXPECT_EQ(updatesOf(1), 2u) << "posed again only when its body moves";
    EXPECT_EQ(updatesOf(0), 1u);
}

TEST_F(PosingTest, TheRopeStandsAtTheWorldsAnchorOnlyWhileTheGrappleIsOut) {
    namespace ps = game::player_state;
    state.streamed.grappleHookMeshes = {5};
    const glm::vec3 anchor(-6000.0f, 0.0f, 1500.0f), hand(-6300.0f, 40.0f, 750.0f);
    const glm::vec3 bend(-6100.0f, 20.0f, 1100.0f), lastTick(-6350.0f, 50.0f, 300.0f);
    const glm::vec3 raised = lastTick + glm::vec3(0.0f, 0.0f, 400.0f);
    const struct {
        const char* what;
        int32_t target;
        int32_t playerState;
        uint8_t bends;
        std::optional<glm::vec3> end; ///< none: hidden
    } cases[] = {
        {"swinging over a bend", 501, ps::kGrappleSwing, 2, bend},
        {"thrown, no bend yet: towards the hand of the last tick", 501, ps::kGrappleThrow, 0, raised},
        {"rappelling", 501, ps::kGrappleRappel, 1, bend},
        {"pulling a mounted target", 501, ps::kGrapplePull, 0, std::nullopt},
        {"put away", 0, ps::kIdle, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        game::PlayerState& p = world->player().current;
        p.grappleTarget = c.target;
        p.state = c.playerState;
        p.grappleAnchor = anchor;
        p.position = hand - glm::vec3(0.0f, 0.0f, 400.0f);
        p.ropeBendCount = c.bends;
        p.ropeBends = {bend, hand, hand, hand, hand, hand, hand, hand};
        world->previousPlayerForTest().position = lastTick;
        poseScene(state, *world, renderer, fixtures::quietPose());
        const std::vector<scene::Vertex>* posed = lastUpdate(5);
        ASSERT_TRUE(posed) << c.what;
        const std::vector<scene::Vertex>& rest = state.scene.meshes[5].vertices;
        ASSERT_EQ(posed->size(), rest.size()) << c.what;
        const glm::mat4 model = c.end ? ropeMatrix(anchor, *c.end) : glm::mat4(0.0f);
        for (size_t v = 0; v < rest.size(); ++v) {
            const glm::vec3 expected = glm::vec3(model * glm::vec4(rest[v].position, 1.0f));
            EXPECT_LT(glm::distance((*posed)[v].position, expected), 1e-3f) << c.what << ", vertex " << v;
        }
    }
}

TEST(RopeMatrix, StandsAtTheAnchorPointingAwayFromTheEndUnscaled) {
    const struct {
        glm::vec3 anchor, end;
    } cases[] = {{{0, 0, 1000}, {0, 0, 0}}, {{100, 0, 0}, {0, 0, 0}}, {{5, 5, 5}, {1000, -300, 20}}};
    for (const auto& c : cases) {
        const glm::mat4 m = ropeMatrix(c.anchor, c.end);
        EXPECT_EQ(glm::vec3(m[3]), c.anchor);
        const glm::vec3 y = glm::vec3(m[1]);
        EXPECT_NEAR(glm::dot(y, glm::normalize(c.anchor - c.end)), 1.0f, 1e-4f);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(glm::length(glm::vec3(m[i])), 1.0f, 1e-5f);
            EXPECT_NEAR(glm::dot(glm::vec3(m[i]), glm::vec3(m[(i + 1) % 3])), 0.0f, 1e-5f);
        }
    }
    // Straight above: the side axis comes from +X.
    EXPECT_NEAR(std::fabs(ropeMatrix({0, 0, 1000}, {0, 0, 0})[0].y), 1.0f, 1e-5f);
}

} // namespace
} // namespace qz::app
