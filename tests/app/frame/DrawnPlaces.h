#pragma once
// Moving things are drawn where the World has them: the fixture that walks
// the tour's course through its portals as the tour walks it (so that every
// unit after the first sits at its portal offset), builds, uploads and poses
// its render scene as the game's frame does it, and plays the tour's door,
// block, plank, grunt and bike; after 60 ticks of each it checks that the
// vertices each mesh is drawn with (the uploaded model matrix times the
// vertices last handed over) lie where the World's bodies and poses put
// them, and hands the subject's meshes to drawnCheck.
//
// Both back ends are handed exactly this: the scene at its upload, then per
// posed mesh its index and vertices through updateVertices; each draws the
// mesh's uploaded model matrix times those vertices and refuses an update
// whose vertex count differs from the uploaded mesh's. The renderer below
// keeps what a back end keeps and refuses what both refuse, and hands every
// call on to the real back ends of `backEnds` (none here; see
// DrawnOnBackEndsTest.cpp, which draws them).

#include "app/frame/SceneRefresh.h"
#include "QuietInputs.h"
#include "app/selftest/Autopilot.h"
#include "app/selftest/AutopilotPlan.h"
#include "formats/anim/BoneMatrices.h"
#include "formats/anim/Pose.h"
#include "game/ai/Enemy.h"
#include "game/scene/EffectsView.h"
#include "game/scene/Gear.h"
#include "game/world/World.h"
#include "render/NullRenderer.h"
#include "support/game/SampleGame.h"
#include "support/sample/SampleEnemies.h"
#include "support/sample/SampleMelee.h"
#include "support/sample/SampleObjects.h"
#include "support/sample/SampleTrack.h"

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qz::app::drawn {

namespace sample = testkit::sample;

/// Keeps what a back end keeps of the scene: each mesh's model matrix and
/// vertex count at the upload, and the vertices of its last update; hands
/// each call on to `backEnds`.
class DrawingRenderer : public render::fakes::NullRenderer {
public:
    std::vector<glm::mat4> models;
    std::vector<size_t> counts;
    std::map<size_t, std::vector<scene::Vertex>> posed;
    size_t refused = 0;
    std::vector<render::Renderer*> backEnds;   ///< real back ends handed every call
    std::vector<std::string> backEndRefusals;  ///< the updates they refused

    std::vector<std::string> uploadScene(const scene::SceneData& scene) override {
        models.clear();
        counts.clear();
        posed.clear(); // an upload draws every mesh from its scene vertices
        for (const scene::Mesh& mesh : scene.meshes) {
            models.push_back(mesh.transform);
            counts.push_back(mesh.vertices.size());
        }
        // Their warnings name what they draw with a simpler shading; the
        // frame prints them, and nothing here depends on them.
        for (render::Renderer* r : backEnds) r->uploadScene(scene);
        return {};
    }
    bool updateVertices(size_t mesh, const scene::Vertex* vertices, size_t count) override {
        for (render::Renderer* r : backEnds)
            if (!r->updateVertices(mesh, vertices, count))
                backEndRefusals.push_back(r->describe() + ": update of mesh " + std::to_string(mesh));
        if (mesh >= counts.size() || count != counts[mesh] || (vertices == nullptr && count != 0)) {
            ++refused;
            return false;
        }
        posed[mesh].assign(vertices, vertices + count);
        return true;
    }
    void retainSource(uint64_t key, std::shared_ptr<const void> owner) override {
        for (render::Renderer* r : backEnds) r->retainSource(key, owner);
    }
    void releaseSource(uint64_t key) override {
        for (render::Renderer* r : backEnds) r->releaseSource(key);
    }
};

inline glm::vec3 apply(const glm::mat4& m, glm::vec3 p) { return glm::vec3(m * glm::vec4(p, 1.0f)); }

/// The enemy of `uid`, or null.
inline const game::ai::Enemy* enemy(const game::World& world, int uid) {
    for (const auto& e : world.enemies().enemies)
        if (e->uid == uid) return e.get();
    return nullptr;
}

class DrawnPlaces : public testing::Test {
protected:
    explicit DrawnPlaces(const std::string& level = "sample_course") : game(level) {}

    testkit::SampleGame game;
    game::World& world = game.w();
    RenderSceneState state;
    EffectsView effects;
    DrawingRenderer renderer;

    /// Called with a subject's meshes once their places are checked against
    /// the World's; `what` names the subject.
    virtual void drawnCheck(const std::vector<size_t>& meshes, const std::string& what) {
        (void)meshes;
        (void)what;
    }

    /// One drawn frame right on the last tick (alpha 1), the player's
    /// outfit and every enemy posed.
    void frame() {
        testkit::SampleData& data = testkit::SampleData::get();
        RefreshHooks hooks = fixtures::quietRefresh();
        hooks.loadOutfit = [&](StreamedScene& streamed, std::vector<std::string>& warnings) {
            return loadOutfitModel(streamed, data.archives, world, data.anims, warnings);
        };
        refreshRenderScene(state, data.archives, world, renderer, effects, hooks);
        PoseInputs in = fixtures::quietPose();
        in.alpha = 1.0;
        in.fovDeg = 360.0f;
        in.eye = world.player().current.position + glm::vec3(0.0f, -500.0f, 300.0f);
        in.target = world.player().current.position;
        poseScene(state, world, renderer, in);
    }
    void tick(const game::Actions& actions = {}) {
        world.tick(actions);
        frame();
    }
    /// Plays an autopilot plan (world positions) to its end, at most `limit` ticks.
    void walk(const std::string& plan, int limit) {
        Autopilot pilot = parseAutopilotPlan(plan);
        for (int i = 0; i < limit && pilot.current < pilot.steps.size() && !pilot.failed; ++i)
            tick(pilot.tick(world.ticks(), world));
        ASSERT_FALSE(pilot.failed) << pilot.failure;
        ASSERT_EQ(pilot.current, pilot.steps.size()) << "the plan did not end in " << limit << " ticks";
    }
    std::string unit() const { return world.units().currentUnit().name; }

    /// Where mesh `m`'s vertex `v` is drawn now, and where it was drawn
    /// from its scene vertices (at rest, as uploaded).
    glm::vec3 drawn(size_t m, size_t v) const {
        const auto p = renderer.posed.find(m);
        const scene::Vertex& vertex =
            p != renderer.posed.end() ? p->second.at(v) : state.scene.meshes.at(m).vertices.at(v);
        return apply(renderer.models.at(m), vertex.position);
    }
    glm::vec3 rest(size_t m, size_t v) const {
        return apply(renderer.models.at(m), state.scene.meshes.at(m).vertices.at(v).position);
    }

    /// Every vertex of `meshes` drawn at `expected` of its rest place, within `tolerance`.
    void expectDrawn(const std::vector<size_t>& meshes, const std::function<glm::vec3(size_t, glm::vec3)>& expected,
                     float tolerance, const std::string& what) {
        ASSERT_FALSE(meshes.empty()) << what << ": no meshes";
        float worst = 0.0f;
        std::string where;
        for (size_t m : meshes)
            for (size_t v = 0; v < state.scene.meshes.at(m).vertices.size(); ++v) {
                const float off = glm::distance(drawn(m, v), expected(m, rest(m, v)));
                if (off > worst) {
                    worst = off;
                    where = state.scene.meshes[m].name + " vertex " + std::to_string(v);
                }
            }
        EXPECT_LE(worst, tolerance) << what << ": " << where << " drawn " << worst << " units from the World's place";
    }

    /// The meshes of uber object `uid`'s section `section` drawn now.
    std::vector<size_t> sectionMeshes(int32_t uid, int32_t section) const {
        std::vector<size_t> out;
        for (const auto& [key, meshes] : state.objects.sections)
            if (key.uid == uid && key.section == section) out.insert(out.end(), meshes.begin(), meshes.end());
        return out;
    }

    /// The section whose model (model 0) the unit scene places as the
    /// object's own meshes, untagged: the first one of model 0.
    int32_t mainSection(int32_t uid) const {
        const auto block = world.uber().blocks().find(uid);
        if (block == world.uber().blocks().end() || !block->second) return -1;
        for (size_t s = 0; s < block->second->sections.size(); ++s)
            if (block->second->sections[s].model == 0) return int32_t(s);
        return -1;
    }

    /// Checks every section of uber object `uid`: its meshes drawn where the
    /// World's section transform takes them from the placement.
    void expectSectionsAtTheWorlds(int32_t uid, const std::string& what) {
        const script::Object* object = world.script().findObject(uid);
        ASSERT_NE(object, nullptr) << what;
        const std::map<int, std::vector<glm::mat4>> moving = dynamicObjects(world.dynamicObjectsView());
        ASSERT_TRUE(moving.contains(uid)) << what << " does not move";
        const glm::mat4 toObject = glm::inverse(object->placementMatrix());
        const std::vector<glm::mat4>& sections = moving.at(uid);
        size_t checked = 0;
        std::vector<size_t> all;
        for (size_t s = 0; s < sections.size(); ++s) {
            std::vector<size_t> meshes = sectionMeshes(uid, int32_t(s));
            // The first section of model 0 is drawn by the object's own
            // meshes, unless the object is gone (removed or spent).
            if (int32_t(s) == mainSection(uid) && state.objects.introMeshes.contains(uid) &&
                !state.hiddenSet.contains(uid)) {
                const std::vector<size_t>& own = state.objects.introMeshes.at(uid);
                meshes.insert(meshes.end(), own.begin(), own.end());
            }
            if (meshes.empty()) continue;
            ++checked;
            const glm::mat4 motion = sections[s] * toObject;
            expectDrawn(meshes, [&](size_t, glm::vec3 at) { return apply(motion, at); }, 0.5f,
                        what + " section " + std::to_string(s));
            all.insert(all.end(), meshes.begin(), meshes.end());
        }
        EXPECT_GT(checked, 0u) << what << ": no section is drawn";
        if (!all.empty()) drawnCheck(all, what);
    }

    /// Uber object `uid` is drawn whole: not in the hidden set, and its own
    /// meshes (its first section of model 0) drawn at their modelled size,
    /// not collapsed onto a point.
    void expectStanding(int32_t uid, const std::string& what) {
        EXPECT_FALSE(state.hiddenSet.contains(uid)) << what << " is hidden as gone";
        const auto own = state.objects.introMeshes.find(uid);
        ASSERT_NE(own, state.objects.introMeshes.end()) << what << ": no meshes of its own";
        ASSERT_FALSE(own->second.empty()) << what << ": no meshes of its own";
        for (size_t m : own->second) {
            float extent = 0.0f;
            for (size_t v = 0; v < state.scene.meshes.at(m).vertices.size(); ++v)
                extent = std::max(extent, glm::distance(drawn(m, v), drawn(m, 0)));
            EXPECT_GT(extent, 10.0f) << what << ": " << state.scene.meshes[m].name << " is drawn collapsed";
        }
    }

    /// From the course's east side through the range into sample_objects.
    void walkIntoTheObjects() {
        game.teleport(8600.0f, 0.0f, 0.0f, 0.0f);
        walk("go 9100 0 15\nface 0\nwait 1.5", 600);
        ASSERT_EQ(unit(), "sample_range");
        walk("go 14750 3000\ngo 14750 4150 20", 900);
        ASSERT_EQ(unit(), "sample_objects");
        ASSERT_EQ(renderer.refused, 0u);
    }

    /// The door swung open, the block pushed for 60 ticks and the plank's
    /// pieces fallen for 60 ticks, each checked against the World.
    void playTheDoorTheBlockAndThePlank();
    /// The arena's grunt chasing the player for 60 ticks, checked against
    /// the World's bones.
    void playTheChasingGrunt();
    /// The track's bike mounted and ridden for 60 ticks (the fixture made
    /// on "sample_track"), checked against the World's bike transform.
    void playTheRiddenBike();
    /// The grapple thrown over the course's pit and swung on, as the tour
    /// does it: the hook hidden until the throw, drawn at the grapple point
    /// while the rope holds, and hidden again once the player has let go.
    void playTheGrapple();
};

/// The fixture on the bike's track.
class DrawnPlacesOnTheTrack : public DrawnPlaces {
protected:
    DrawnPlacesOnTheTrack() : DrawnPlaces("sample_track") {}
};

inline void DrawnPlaces::playTheDoorTheBlockAndThePlank() {
    walkIntoTheObjects();
    ASSERT_GT(glm::length(world.units().currentUnit().offset), 1000.0f) << "the objects unit is placed off the origin";

    // The door stands whole from the unit's load: it is not gone, and its
    // frame, drawn by the object's own meshes, keeps its size.
    expectStanding(sample::kDoorUid, "the closed door");

    // The door: the player walks into its trigger volume and the leaf swings.
    const glm::vec3 offset = world.units().currentUnit().offset;
    game.teleport(0.0f, 800.0f, 0.0f, -90.0f);
    game::Actions use;
    use.interact = true;
    for (int i = 0; i < 6; ++i) tick(use);
    for (int i = 0; i < 240 && !dynamicObjects(world.dynamicObjectsView()).contains(sample::kDoorUid); ++i) tick();
    for (int i = 0; i < 60; ++i) tick();
    {
        const std::vector<size_t> leaf = sectionMeshes(sample::kDoorUid, 1);
        ASSERT_FALSE(leaf.empty());
        float moved = 0.0f;
        for (size_t m : leaf)
            for (size_t v = 0; v < state.scene.meshes[m].vertices.size(); ++v)
                moved = std::max(moved, glm::distance(drawn(m, v), rest(m, v)));
        EXPECT_GT(moved, 50.0f) << "the leaf has swung";
    }
    expectStanding(sample::kDoorUid, "the open door");
    expectSectionsAtTheWorlds(sample::kDoorUid, "the door");

    // The block: taken by its handle and pushed along +x for 60 ticks.
    game.teleport(sample::kBlockAt[0] - 160.0f, sample::kBlockAt[1], 0.0f, 0.0f);
    game::Actions push;
    push.interact = true;
    push.forward = 1.0f;
    for (int i = 0; i < 60; ++i) tick(push);
    for (int i = 0; i < 5; ++i) tick();
    expectSectionsAtTheWorlds(sample::kBlockUid, "the block");

    // The plank: stood on, it breaks; its pieces fall for 60 ticks.
    game.teleport(sample::kPlankAt[0], sample::kPlankAt[1], 0.0f, 0.0f);
    auto broken = [&] {
        const auto s = world.breakables().states().find(sample::kPlankUid);
        return s != world.breakables().states().end() && s->second.phase == game::BreakablePhase::Broken;
    };
    for (int i = 0; i < 300 && !broken(); ++i) tick();
    ASSERT_TRUE(broken());
    for (int i = 0; i < 60; ++i) tick();
    size_t pieces = 0;
    std::vector<size_t> all;
    for (const PieceMeshes& piece : state.streamed.breakablePieces) {
        if (piece.uid != sample::kPlankUid) continue;
        ++pieces;
        const std::optional<glm::mat4> body =
            world.bodies().scene().bodyMatrix(int(~(uint32_t(piece.uid) * 64u + uint32_t(piece.piece))));
        ASSERT_TRUE(body) << "piece " << piece.piece << " has no body";
        // A piece's model is in the object's space, as its body's frame is.
        float worst = 0.0f;
        glm::vec3 low(1e9f), high(-1e9f);
        for (size_t m : piece.meshes)
            for (size_t v = 0; v < state.scene.meshes[m].vertices.size(); ++v) {
                const glm::vec3 local = apply(state.scene.meshes[m].transform,
                                              state.scene.meshes[m].vertices[v].position);
                worst = std::max(worst, glm::distance(drawn(m, v), apply(*body, local)));
                low = glm::min(low, drawn(m, v) - offset);
                high = glm::max(high, drawn(m, v) - offset);
            }
        EXPECT_LE(worst, 0.5f) << "piece " << piece.piece << " is drawn " << worst << " units off its body";
        // And that is down the pit, not where the plank lay.
        EXPECT_LT(low.z, -200.0f) << "piece " << piece.piece;
        EXPECT_GT(low.z, -sample::kPitDepth - 50.0f) << "piece " << piece.piece;
        EXPECT_NEAR((low.x + high.x) / 2.0f, sample::kPlankAt[0], sample::kPitHalf[0] + 50.0f);
        EXPECT_NEAR((low.y + high.y) / 2.0f, sample::kPlankAt[1], sample::kPitHalf[1] + 50.0f);
        all.insert(all.end(), piece.meshes.begin(), piece.meshes.end());
    }
    EXPECT_EQ(pieces, 2u);
    EXPECT_EQ(renderer.refused, 0u);
    if (!all.empty()) drawnCheck(all, "the plank's pieces");
}

inline void DrawnPlaces::playTheChasingGrunt() {
    walkIntoTheObjects();
    game.teleport(2200.0f, -250.0f, 0.0f, 0.0f);
    walk("go 19700 6750 20", 600);
    ASSERT_EQ(unit(), "sample_arena");

    // In the gunner's line of fire, as the tour stands; the grunt on its
    // patrol sees the player and comes at him.
    game.teleport(1500.0f, 900.0f, 0.0f, 180.0f);
    auto grunt = [&] { return enemy(world, sample::kArenaGruntUid); };
    for (int i = 0; i < 1200 && !(grunt() && grunt()->state.mode == game::ai::kChase); ++i) tick();
    ASSERT_TRUE(grunt() && grunt()->state.mode == game::ai::kChase);
    const glm::vec3 from = grunt()->state.pos;
    for (int i = 0; i < 60; ++i) tick();
    const game::ai::Enemy& e = *grunt();
    ASSERT_GT(glm::distance(from, e.state.pos), 100.0f) << "the grunt has come on";

    size_t index = 0;
    while (world.enemies().enemies[index]->uid != sample::kArenaGruntUid) ++index;
    ASSERT_LT(index, state.enemies.bodyMeshes.size());
    const std::vector<size_t>& body = state.enemies.bodyMeshes[index];
    ASSERT_FALSE(body.empty());

    // Each vertex on one bone of the body model's own skeleton: the World's
    // bone of that number, placed by the enemy's place and heading.
    const glm::mat4 place = game::ai::enemyTransform(e.state.pos, e.state.yaw, e.state.tip, e.state.tilt);
    const std::vector<glm::mat4> bones = e.blendedBones(1.0);
    float worst = 0.0f;
    size_t checked = 0;
    glm::vec3 low(1e9f), high(-1e9f);
    for (size_t m : body) {
        const scene::Mesh& mesh = state.scene.meshes[m];
        ASSERT_GE(mesh.skeleton, 0) << mesh.name;
        const scene::Skeleton& skeleton = state.scene.skeletons.at(size_t(mesh.skeleton));
        ASSERT_EQ(skeleton.bones.size(), bones.size()) << mesh.name << " is skinned on another skeleton";
        const std::vector<glm::mat4> skin = anim::skinMatrices(skeleton, bones.data(), bones.size());
        for (size_t v = 0; v < mesh.vertices.size(); ++v) {
            low = glm::min(low, drawn(m, v));
            high = glm::max(high, drawn(m, v));
            const scene::SkinWeight& w = mesh.skinWeights.at(v);
            if (w.weights[0] != 255) continue;
            ++checked;
            const glm::vec3 expected = apply(place * skin.at(w.bones[0]), mesh.vertices[v].position);
            worst = std::max(worst, glm::distance(drawn(m, v), expected));
        }
    }
    EXPECT_GT(checked, 0u);
    EXPECT_LE(worst, 0.5f) << "a vertex of the grunt is drawn " << worst << " units off its World bone";
    // And the body stands on the World's place: feet at its height, round it.
    EXPECT_NEAR(low.z, e.state.pos.z, 30.0f);
    EXPECT_NEAR((low.x + high.x) / 2.0f, e.state.pos.x, 150.0f);
    EXPECT_NEAR((low.y + high.y) / 2.0f, e.state.pos.y, 150.0f);
    EXPECT_GT(high.z - low.z, 100.0f);
    EXPECT_EQ(renderer.refused, 0u);
    drawnCheck(body, "the chasing grunt");
}

inline void DrawnPlaces::playTheRiddenBike() {
    constexpr int32_t kBike = sample::kTrackBikeUid;
    for (int i = 0; i < 5; ++i) tick();
    ASSERT_NE(world.bikes().find(kBike), nullptr);
    std::vector<std::string> notes;
    world.bikes().mountBike(kBike, world.bikeView(), world.bikeRider(), world.bikeHost(), notes);
    world.outbox().addWarnings(std::move(notes));
    game::Actions throttle;
    throttle.forward = 1.0f;
    const glm::vec3 from = glm::vec3((*world.bikes().bikeTransform(kBike, 1.0, world.bikeView()))[3]);
    for (int i = 0; i < 60; ++i) tick(throttle);
    ASSERT_EQ(world.bikes().find(kBike)->phase, game::BikePhase::Ride);
    const glm::mat4 placed = *world.bikes().bikeTransform(kBike, 1.0, world.bikeView());
    ASSERT_GT(glm::distance(from, glm::vec3(placed[3])), 200.0f) << "the bike has been ridden";

    std::vector<size_t> meshes;
    for (const BikeMeshes& bike : state.streamed.bikes)
        if (bike.uid == kBike) meshes.insert(meshes.end(), bike.meshes.begin(), bike.meshes.end());
    ASSERT_FALSE(meshes.empty()) << "the bike has no meshes";

    // The steering (bone 3) and the wheels (bones 5 and 8) turn with the
    // ride; every vertex on another bone keeps its rest pose and is drawn
    // where the World's bike transform takes it.
    size_t checked = 0;
    float worst = 0.0f;
    for (size_t m : meshes) {
        const scene::Mesh& mesh = state.scene.meshes[m];
        ASSERT_GE(mesh.skeleton, 0) << mesh.name;
        const scene::Skeleton& skeleton = state.scene.skeletons.at(size_t(mesh.skeleton));
        std::vector<bool> turning(skeleton.bones.size(), false);
        for (size_t b = 0; b < skeleton.bones.size(); ++b) {
            const int32_t parent = skeleton.bones[b].parent;
            turning[b] = b == 3 || b == 5 || b == 8 || (parent >= 0 && turning[size_t(parent)]);
        }
        const anim::Pose pose = anim::restPose(skeleton);
        const std::vector<glm::mat4> bones = anim::boneMatrices(skeleton, pose.data(), pose.size());
        const std::vector<glm::mat4> skin = anim::skinMatrices(skeleton, bones.data(), bones.size());
        for (size_t v = 0; v < mesh.vertices.size(); ++v) {
            const scene::SkinWeight& w = mesh.skinWeights.at(v);
            if (w.weights[0] != 255 || turning.at(w.bones[0])) continue;
            ++checked;
            const glm::vec3 expected = apply(placed * skin.at(w.bones[0]), mesh.vertices[v].position);
            worst = std::max(worst, glm::distance(drawn(m, v), expected));
        }
    }
    EXPECT_GT(checked, 0u);
    EXPECT_LE(worst, 0.5f) << "a vertex of the bike's frame is drawn " << worst << " units off the World's bike";
    EXPECT_EQ(renderer.refused, 0u);
    drawnCheck(meshes, "the ridden bike");
}

inline void DrawnPlaces::playTheGrapple() {
    constexpr int32_t kPitGrappleUid = 501; // the "ceiling" point over the climbing corner's pit
    // The gear models, as the game loads them before its first scene.
    GearMeshes gear;
    std::vector<std::string> warnings;
    gear.load(testkit::SampleData::get().archives, state.streamed, warnings);
    ASSERT_TRUE(warnings.empty()) << warnings.front();
    game.teleport(-6750.0f, 0.0f, 0.0f, 0.0f);
    for (int i = 0; i < 10; ++i) tick();
    const std::vector<size_t> hook = state.streamed.grappleHookMeshes;
    ASSERT_FALSE(hook.empty()) << "the scene has no grapple hook";
    // A hidden mesh has every vertex at its model's origin.
    auto expectHidden = [&](const std::string& what) {
        expectDrawn(hook, [&](size_t m, glm::vec3) { return apply(renderer.models.at(m), glm::vec3(0.0f)); }, 0.0f,
                    what);
    };
    expectHidden("the hook before the throw");
    const std::optional<game::GrapplePoint> offered = world.offeredGrappleTarget();
    ASSERT_TRUE(offered && offered->uid == kPitGrappleUid) << "the pit's grapple point is not offered";

    game::Actions thrown;
    thrown.grapple = true;
    for (int i = 0; i < 3; ++i) tick(thrown);
    game::Actions swing;
    swing.forward = 1.0f;
    for (int i = 0; i < 40; ++i) tick(swing);
    const game::PlayerState& p = world.player().current;
    ASSERT_EQ(p.grappleTarget, kPitGrappleUid) << "the rope does not hold";
    ASSERT_EQ(p.state, game::player_state::kGrappleSwing);
    // The hook stands at the point, unscaled, its model's y axis along the
    // rope from the rope's end (its first bend, else the hand of the last
    // tick) towards the point.
    const glm::vec3 end =
        p.ropeBendCount > 0 ? p.ropeBends[0] : world.previousPlayer().position + glm::vec3(0.0f, 0.0f, 400.0f);
    const glm::mat4 placed = ropeMatrix(offered->position, end);
    expectDrawn(hook, [&](size_t, glm::vec3 at) { return apply(placed, at); }, 0.01f, "the hook on the rope");
    float extent = 0.0f;
    for (size_t m : hook)
        for (size_t v = 0; v < state.scene.meshes.at(m).vertices.size(); ++v)
            extent = std::max(extent, glm::distance(drawn(m, v), offered->position));
    EXPECT_GT(extent, 10.0f) << "the hook is drawn collapsed";
    EXPECT_EQ(renderer.refused, 0u);
    drawnCheck(hook, "the grapple's hook");

    // Let go over the far side: the rope is put away and the hook with it.
    for (int i = 0; i < 240 && p.position.x < -5500.0f; ++i) tick(swing);
    game::Actions jump;
    jump.jump = true;
    for (int i = 0; i < 3; ++i) tick(jump);
    for (int i = 0; i < 120; ++i) tick();
    ASSERT_EQ(p.grappleTarget, 0) << "the player still holds the rope";
    expectHidden("the hook once the rope is let go");
}

} // namespace qz::app::drawn
