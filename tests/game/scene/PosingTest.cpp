#include "game/scene/MeshIndices.h"
#include "game/scene/SceneState.h"

#include "SceneFixtures.h"

#include "base/Angles.h"

#include <glm/gtc/matrix_transform.hpp>

#include "script/RuntimeFixture.h"
#include "support/ai/EnemyRoster.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qz::app {
namespace {

using fixtures::mesh;

glm::dmat4 toDouble(const glm::mat4& m) { return glm::dmat4(m); }

/// Skinning in double precision, written from the rules: the weighted mean
/// of bone x translate(-rest position) over the usable slots, then the model.
glm::dvec3 skinReference(const scene::Mesh& m, size_t v, const std::vector<glm::mat4>& bones,
                         const std::vector<glm::dvec3>& rest, const glm::mat4& model) {
    glm::dmat4 sum(0.0);
    double total = 0.0;
    if (m.skinWeights.size() == m.vertices.size())
        for (int k = 0; k < 4; ++k) {
            const unsigned b = m.skinWeights[v].bones[k];
            const double w = m.skinWeights[v].weights[k];
            if (w == 0.0 || b >= bones.size()) continue;
            sum += w * (toDouble(bones[b]) * glm::translate(glm::dmat4(1.0), -rest[b]));
            total += w;
        }
    const glm::dmat4 skin = total > 0.0 ? sum / total : glm::dmat4(1.0);
    return glm::dvec3(toDouble(model) * skin * glm::dvec4(glm::dvec3(m.vertices[v].position), 1.0));
}

void expectNear(glm::vec3 actual, glm::dvec3 expected, const std::string& what) {
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(actual[k], expected[k], 1e-3 * (1.0 + std::abs(expected[k]))) << what << " axis " << k;
}

/// Three bones in a column, a skinned body of two meshes, a gun mesh and a
/// part mesh, and two enemies: one in front of the camera, one behind it.
struct EnemyPosing : ::testing::Test {
    std::unique_ptr<game::World> world = fixtures::emptyWorld();
    game::ai::EnemyType type;
    game::ai::Enemy* front = nullptr;
    game::ai::Enemy* behind = nullptr;
    scene::SceneData scene;
    scene::Mesh partSource = mesh("part source", 0, 3);
    EnemyMeshes meshes;
    std::vector<glm::mat4> bones;
    const std::vector<glm::dvec3> rest = {{0, 0, 0}, {0, 0, 10}, {0, 0, 20}};

    void SetUp() override {
        type.skeleton.bones = {{-1, {0, 0, 0}}, {0, {0, 0, 10}}, {1, {0, 0, 10}}};
        type.muzzleBone = 2;
        type.muzzleMatrix = glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 3.0f, 0.0f));
        bones = {glm::rotate(glm::mat4(1.0f), 0.3f, glm::vec3(0, 0, 1)),
                 glm::translate(glm::mat4(1.0f), glm::vec3(1, 2, 10)) * glm::rotate(glm::mat4(1.0f), -0.7f, glm::vec3(1, 0, 0)),
                 glm::translate(glm::mat4(1.0f), glm::vec3(0, 5, 20))};
        const auto shared = std::make_shared<const game::ai::EnemyType>(type);
        front = &testkit::addEnemy(world->enemies(), shared, 1, {300.0f, 0.0f, 0.0f}, 10.0f);
        behind = &testkit::addEnemy(world->enemies(), shared, 2, {-2000.0f, 0.0f, 0.0f}, 10.0f);
        for (game::ai::Enemy* e : {front, behind}) e->bones = e->prevBones = bones;
        front->prev.pos = glm::vec3(100.0f, 0.0f, 0.0f);
        front->prev.yaw = 6.2f;
        front->state.yaw = 0.1f;

        scene.meshes = {mesh("body0", 0, 6), mesh("body1", 0, 3), mesh("gun", 0, 3), mesh("part", 0, 3)};
        for (size_t m = 0; m < 2; ++m)
            for (size_t v = 0; v < scene.meshes[m].vertices.size(); ++v) {
                scene::SkinWeight w;
                w.bones = {uint16_t(v % 3), uint16_t((v + 1) % 3), 7, 0};
                w.weights = {uint8_t(100 + 20 * v), uint8_t(60), 90, 0}; // bone 7 is outside the skeleton
                scene.meshes[m].skinWeights.push_back(w);
            }
        for (scene::Vertex& v : partSource.vertices) v.position += glm::vec3(0.5f);
        meshes.bodyMeshes = {{0, 1}, {}};
        meshes.gunMeshes = {2, -1};
        meshes.sectionMeshes = {{{1, 3, &partSource}}, {}};
    }

    fixtures::RecordingRenderer pose(unsigned threads, float fov = 60.0f, double alpha = 0.5) {
        fixtures::RecordingRenderer renderer;
        meshes.pose(*world, alpha, scene, renderer, glm::vec3(0.0f), glm::vec3(1.0f, 0.0f, 0.0f), fov, 16.0f / 9.0f,
                    threads);
        return renderer;
    }
};

TEST_F(EnemyPosing, SkinsAgainstADoublePrecisionReferenceOnAnyThreadCount) {
    const fixtures::RecordingRenderer one = pose(1);
    // Interpolated: halfway position, yaw the short way through 2 pi.
    const float yaw = 6.2f + (std::fmod(0.1f - 6.2f + 3.1415927f, 6.2831855f) + 6.2831855f - 3.1415927f) * 0.5f;
    const glm::mat4 model = game::ai::enemyTransform(glm::vec3(200.0f, 0.0f, 0.0f), yaw, 0.0f, glm::vec2(0.0f));
    ASSERT_EQ(one.updates.size(), 3u); // two body meshes and the gun; the enemy behind is culled
    for (size_t u = 0; u < 2; ++u) {
        const scene::Mesh& m = scene.meshes[one.updates[u].mesh];
        ASSERT_EQ(one.updates[u].vertices.size(), m.vertices.size());
        for (size_t v = 0; v < m.vertices.size(); ++v)
            expectNear(one.updates[u].vertices[v].position, skinReference(m, v, bones, rest, model), m.name);
    }
    EXPECT_EQ(one.updates[2].mesh, 2u);
    const glm::mat4 gunModel = model * bones[2] * type.muzzleMatrix;
    expectNear(one.updates[2].vertices[1].position,
               glm::dvec3(toDouble(gunModel) * glm::dvec4(glm::dvec3(scene.meshes[2].vertices[1].position), 1.0)),
               "gun");

    for (unsigned threads : {2u, 3u, 4u, 16u, 32u}) {
        const fixtures::RecordingRenderer many = pose(threads);
        ASSERT_EQ(many.updates.size(), one.updates.size());
        for (size_t u = 0; u < one.updates.size(); ++u) {
            EXPECT_EQ(many.updates[u].mesh, one.updates[u].mesh);
            for (size_t v = 0; v < one.updates[u].vertices.size(); ++v)
                EXPECT_EQ(many.updates[u].vertices[v].position, one.updates[u].vertices[v].position) << threads;
        }
    }
}

TEST_F(EnemyPosing, CullsFarEnemiesOutsideTheViewCone) {
    meshes.bodyMeshes = {{}, {1}};
    meshes.gunMeshes = {-1, -1};
    EXPECT_TRUE(pose(1).updates.empty()); // 2000 behind
    behind->state.pos = behind->prev.pos = glm::vec3(-1400.0f, 0.0f, 0.0f);
    EXPECT_EQ(pose(1).updates.size(), 1u);
    behind->state.pos = behind->prev.pos = glm::vec3(-2000.0f, 0.0f, 0.0f);
    EXPECT_EQ(pose(1, 180.0f).updates.size(), 1u);
    // Far ahead, inside the cone.
    behind->state.pos = behind->prev.pos = glm::vec3(5000.0f, 0.0f, 0.0f);
    EXPECT_EQ(pose(1).updates.size(), 1u);
}

TEST_F(EnemyPosing, BrokenBodyShrinksAndPartsFollowTheirBonesUntilThePiecesArrive) {
    front->state.ragdollPhase = 4;
    const fixtures::RecordingRenderer r = pose(1, 60.0f, 1.0);
    const glm::mat4 model =
        game::ai::enemyTransform(front->state.pos, blendAngle(6.2f, 0.1f, 1.0f), 0.0f, glm::vec2(0.0f));
    ASSERT_EQ(r.updates.size(), 4u); // body0, body1, part, gun
    // Unskinned and scaled by a ten-thousandth about the enemy's origin.
    const glm::dmat4 shrink = toDouble(model) * glm::scale(glm::dmat4(1.0), glm::dvec3(0.0001));
    const glm::dvec3 origin(toDouble(model) * glm::dvec4(0, 0, 0, 1));
    for (size_t u = 0; u < 2; ++u) {
        const scene::Mesh& m = scene.meshes[r.updates[u].mesh];
        ASSERT_EQ(r.updates[u].vertices.size(), m.vertices.size());
        for (size_t v = 0; v < m.vertices.size(); ++v) {
            const glm::dvec3 expected(shrink * glm::dvec4(glm::dvec3(m.vertices[v].position), 1.0));
            expectNear(r.updates[u].vertices[v].position, expected, "shrunk body");
            EXPECT_LT(glm::distance(glm::dvec3(r.updates[u].vertices[v].position), origin), 0.01);
        }
    }
    EXPECT_EQ(r.updates[2].mesh, 3u);
    expectNear(r.updates[2].vertices[2].position,
               glm::dvec3(toDouble(model * bones[1]) * glm::dvec4(glm::dvec3(partSource.vertices[2].position), 1.0)),
               "part");
    EXPECT_EQ(r.updates[3].mesh, 2u);

    // Once the physics has handed its pieces over, part 1 sits at piece 1.
    const glm::mat4 piece = glm::translate(glm::mat4(1.0f), glm::vec3(40.0f, -7.0f, 3.0f));
    front->state.pieces = {glm::mat4(1.0f), piece};
    const fixtures::RecordingRenderer moved = pose(1, 60.0f, 1.0);
    ASSERT_EQ(moved.updates.size(), 4u);
    expectNear(moved.updates[2].vertices[2].position,
               glm::dvec3(toDouble(model * piece) * glm::dvec4(glm::dvec3(partSource.vertices[2].position), 1.0)),
               "piece");
}

TEST(PoseThreads, WorkerCountsFollowTheWorkAndTheMachine) {
    struct Case {
        size_t work;
        unsigned hardware;
        unsigned enemies;
        unsigned bend;
    };
    const Case cases[] = {{0, 8, 1, 1},   {1, 8, 1, 1},    {5, 0, 1, 1},   {15, 32, 8, 1}, {16, 32, 8, 1},
                          {32, 1, 1, 1},  {32, 2, 2, 2},   {32, 3, 3, 2},  {32, 4, 4, 2},  {64, 16, 8, 4},
                          {200, 16, 8, 8}, {200, 32, 8, 8}, {200, 3, 3, 3}};
    for (const Case& c : cases) {
        EXPECT_EQ(enemyPoseThreads(c.work, c.hardware), c.enemies) << c.work << " " << c.hardware;
        EXPECT_EQ(bendPoseThreads(c.work, c.hardware), c.bend) << c.work << " " << c.hardware;
    }
}

TEST(AngleBlend, ShortWayThroughTwoPi) {
    EXPECT_NEAR(blendAngle(6.2f, 0.1f, 0.5f), 6.2f + 0.0915927f, 1e-4f);
    EXPECT_NEAR(blendAngle(0.1f, 6.2f, 1.0f), 0.1f - 0.1831853f, 1e-4f);
    EXPECT_NEAR(wrapAngle(-0.5f), 6.2831855f - 0.5f, 1e-6f);
    EXPECT_TRUE(std::isnan(wrapAngle(std::nanf(""))));
}

struct BikePosing : ::testing::Test {
    std::unique_ptr<game::World> world = fixtures::emptyWorld();
    scene::SceneData scene;
    std::vector<BikeMeshes> bikes = {{7, {0}}};
    std::vector<scene::Vertex> buffer;

    void setBones(size_t count) {
        scene.skeletons.assign(1, {});
        for (size_t b = 0; b < count; ++b)
            scene.skeletons[0].bones.push_back({int32_t(b) - 1, glm::vec3(0.0f, 0.0f, b == 0 ? 0.0f : 10.0f)});
        scene.meshes = {mesh("bike", 0, 9)};
        for (size_t v = 0; v < 9; ++v) {
            scene::SkinWeight w;
            w.bones = {uint16_t(v % count), 0, 0, 0};
            w.weights = {255, 0, 0, 0};
            scene.meshes[0].skinWeights.push_back(w);
        }
        scene.meshes[0].skeleton = 0;
    }
};

TEST_F(BikePosing, RestPoseBelowNineBonesAndSteeringAndWheelsFromNine) {
    game::Bike bike;
    bike.prevWheelAngle = 6.2f;
    bike.wheelAngle = 0.1f;
    bike.prevSteer = 0.2f;
    bike.steer = 0.4f;
    bike.rearWheelAngle = bike.prevRearWheelAngle = 1.0f;
    // At 50 along x in a loaded unit, heading -y: the model matrix is a
    // plain translation.
    bike.uid = 7;
    bike.unit = "u";
    bike.position = bike.prevPosition = glm::vec3(50.0f, 0.0f, 0.0f);
    bike.yaw = bike.prevYaw = -kHalfPi;
    world->bikes().bikeForTest(7) = bike;
    game::LoadedUnit unit;
    unit.name = "u";
    world->units().loadedForTest() = {unit};
    const glm::mat4 placed = glm::translate(glm::mat4(1.0f), glm::vec3(50.0f, 0.0f, 0.0f));
    ASSERT_EQ(world->bikes().bikeTransform(7, 0.5, world->bikeView()), placed);

    setBones(8);
    fixtures::RecordingRenderer rest;
    poseMotorcycles(*world, bikes, scene, rest, buffer, 0.5);
    ASSERT_EQ(rest.updates.size(), 1u);
    for (size_t v = 0; v < 9; ++v)
        expectNear(rest.updates[0].vertices[v].position, glm::dvec3(scene.meshes[0].vertices[v].position) + glm::dvec3(50, 0, 0),
                   "rest");

    setBones(9);
    fixtures::RecordingRenderer posed;
    poseMotorcycles(*world, bikes, scene, posed, buffer, 0.5);
    ASSERT_EQ(posed.updates.size(), 1u);
    // Reference: the bone chain in double precision with bone 3 turned
    // about the steering axis and bones 5 and 8 about x.
    const double front = 6.2 + (0.1 - 6.2 + 2 * 3.14159265358979) * 0.5 - 2 * 3.14159265358979;
    const double steer = 0.3;
    std::vector<glm::dmat4> model(9);
    for (size_t b = 0; b < 9; ++b) {
        glm::dmat4 local = glm::translate(glm::dmat4(1.0), glm::dvec3(0, 0, b == 0 ? 0 : 10));
        if (b == 3) local = glm::rotate(local, steer, glm::dvec3(0, 0.5878755, 0.80895144));
        if (b == 5) local = glm::rotate(local, front, glm::dvec3(1, 0, 0));
        if (b == 8) local = glm::rotate(local, 1.0, glm::dvec3(1, 0, 0));
        model[b] = b == 0 ? local : model[b - 1] * local;
    }
    for (size_t v = 0; v < 9; ++v) {
        const glm::dmat4 skin = model[v] * glm::translate(glm::dmat4(1.0), glm::dvec3(0, 0, -10.0 * double(v)));
        const glm::dvec3 expected =
            glm::dvec3(toDouble(placed) * skin * glm::dvec4(glm::dvec3(scene.meshes[0].vertices[v].position), 1.0));
        expectNear(posed.updates[0].vertices[v].position, expected, "bone " + std::to_string(v));
    }

    // No transform, or an empty table: nothing posed.
    world = fixtures::emptyWorld(); // no bikes at all
    fixtures::RecordingRenderer none;
    poseMotorcycles(*world, bikes, scene, none, buffer, 0.5);
    EXPECT_TRUE(none.updates.empty());
}

struct BendPosing : ::testing::Test {
    std::unique_ptr<game::World> world = fixtures::emptyWorld();
    scene::SceneData scene;
    BendMeshes bend;

    void SetUp() override {
        scene.meshes = {mesh("tree @intro 5", 0, 6), mesh("far @intro 6", 0, 3)};
        for (scene::Mesh& m : scene.meshes) {
            for (size_t v = 0; v < m.vertices.size(); ++v)
                m.extraInputs.push_back({glm::vec4(0.1f * v, 0.2f, 0.3f, 0.4f), glm::vec4(0.5f, 0.6f, 0.7f, 0.8f),
                                         glm::vec4(0.9f, 1.0f, 1.1f, 1.2f)});
            for (size_t v = 0; v < m.vertices.size(); ++v) {
                scene::SkinWeight w;
                w.bones = {uint16_t(v % 3), 0, 0, 0}; // bone 2 has no parameters
                m.skinWeights.push_back(w);
            }
        }
        scene.meshes[1].transform[3] = glm::vec4(30000.0f, 0.0f, 0.0f, 1.0f);
        world->water().bendForTest().instances_.resize(2);
        world->water().bendForTest().instances_[0].bones = {glm::vec4(0.5f, 0.25f, 1.0f, -2.0f), glm::vec4(-1.0f, 2.0f, 0.5f, 0.5f)};
        world->water().bendForTest().instances_[1].bones = {glm::vec4(1.0f)};
        world->water().bendForTest().instanceIndex_ = {{5, 0}, {6, 1}};
        bend.rebuild(scene.meshes);
    }
};

TEST_F(BendPosing, BendsOncePerTickWithinTheLimit) {
    fixtures::RecordingRenderer r;
    bend.pose(*world, scene, r, glm::vec3(0.0f));
    ASSERT_EQ(r.updates.size(), 1u); // the far mesh waits
    const scene::Mesh& m = scene.meshes[0];
    for (size_t v = 0; v < m.vertices.size(); ++v) {
        const glm::dvec3 p(m.vertices[v].position);
        glm::dvec3 expected = p;
        if (v % 3 != 2) {
            const glm::dvec4 q(world->water().bend().instances_[0].bones[v % 3]);
            const std::array<glm::vec4, 3>& e = m.extraInputs[v];
            const glm::dvec4 r0(e[0]), r1(e[1]), r2(e[2]);
            const double l = q.x * p.x + q.z, n = q.y * p.y + q.w;
            expected.x += r0.x * l + r1.x * l * l + r2.x * n + r0.w * n * n;
            expected.y += r0.y * l + r1.y * l * l + r2.y * n + r1.w * n * n;
            expected.z += r0.z * l + r1.z * l * l + r2.z * n + r2.w * n * n;
        }
        expectNear(r.updates[0].vertices[v].position, expected, "vertex " + std::to_string(v));
    }

    bend.pose(*world, scene, r, glm::vec3(0.0f)); // same tick
    EXPECT_EQ(r.updates.size(), 1u);
    world->setTicks(world->ticks() + 1); // parameters unchanged: nothing
    bend.pose(*world, scene, r, glm::vec3(0.0f));
    EXPECT_EQ(r.updates.size(), 1u);
    world->setTicks(world->ticks() + 1); // the far mesh is tried again, now in reach
    bend.pose(*world, scene, r, glm::vec3(20000.0f, 0.0f, 0.0f));
    ASSERT_EQ(r.updates.size(), 2u);
    EXPECT_EQ(r.updates[1].mesh, 1u);
}

TEST_F(BendPosing, ManyMeshesGiveTheSameVerticesOnAnyThreadCount) {
    for (int i = 0; i < 40; ++i) {
        scene.meshes.push_back(scene.meshes[0]);
        scene.meshes.back().name = "t @intro 5";
    }
    std::vector<std::vector<scene::Vertex>> reference;
    for (unsigned threads : {1u, 2u, 3u, 4u, 16u, 32u}) {
        bend.rebuild(scene.meshes);
        fixtures::RecordingRenderer r;
        bend.pose(*world, scene, r, glm::vec3(0.0f), threads);
        ASSERT_EQ(r.updates.size(), 41u);
        if (reference.empty())
            for (const auto& u : r.updates) reference.push_back(u.vertices);
        for (size_t u = 0; u < r.updates.size(); ++u)
            for (size_t v = 0; v < reference[u].size(); ++v)
                EXPECT_EQ(r.updates[u].vertices[v].position, reference[u][v].position) << threads;
    }
}

struct SectionPosing : ::testing::Test {
    testkit::TempDir dir;
    std::unique_ptr<vrx::BigfileSet> archive;
    std::unique_ptr<game::World> world = fixtures::emptyWorld();
    scene::SceneData scene;
    ObjectMeshes objects;
    void SetUp() override {
        // The object list names object 1, so that intro 9 becomes a script object.
        const std::string list = testkit::writeObjectList({{1u, "door"}});
        testkit::writeArchive(dir / "bigfile.000",
                              {{"\\cr8\\pc-w\\objectlist.txt", std::vector<uint8_t>(list.begin(), list.end())}});
        archive = std::make_unique<vrx::BigfileSet>(dir.path(), 1u);
        world->script().loadPlayerScript(archive.get());
        scene.meshes = {mesh("door @intro 9 @section 0", 0, 3), mesh("door @intro 9 @section 0 @model 2", 0, 3),
                        mesh("door @intro 9 @section 0 @model 3", 0, 3), mesh("empty @intro 4 @section 1", 0, 0)};
        // Script object 9 at the origin; a slider engaged on its section 0
        // has moved it 100 up.
        namespace sa = testkit::script;
        sa::ScriptUnit unit;
        unit.classes = {script::test::scriptClass(101, "door")};
        unit.intros = {script::test::intro(9, 1, 101)};
        world->script().syncUnits({script::test::unitRef("u1", unit, *world->script().archive())});
        ASSERT_NE(world->script().findObject(9), nullptr);
        formats::UberObject definition;
        definition.sections.resize(1);
        definition.sections[0].model = 2;
        definition.joints.resize(1);
        definition.joints[0].kind = 2;
        definition.joints[0].bodyB = 0;
        world->uber().blocksForTest()[9] = definition;
        game::UberState& state = world->uber().statesForTest()[9];
        state.sections.resize(1);
        state.joints[0].hinge = false;
        state.joints[0].axis = {0, 0, 1};
        state.joints[0].amount = 100.0f;
        objects.rebuild(scene.meshes);
    }
    std::vector<size_t> posed(fixtures::RecordingRenderer& r) {
        std::vector<size_t> out;
        for (const auto& u : r.updates) out.push_back(u.mesh);
        return out;
    }
};

TEST_F(SectionPosing, LiveModelDecidesWhichMeshesAreShown) {
    struct Case {
        int live;
        std::vector<bool> shown; // untagged, model 2, model 3
    };
    const Case cases[] = {{-1, {true, true, false}}, {2, {true, true, false}}, {3, {false, false, true}}};
    for (const Case& c : cases) {
        world->uber().statesForTest()[9].sections[0].modelOverride = c.live;
        objects.rebuild(scene.meshes);
        fixtures::RecordingRenderer r;
        objects.pose(*world, scene, r);
        // Section order: uid 4 first (the empty mesh, shown and written with
        // no vertices), then uid 9's untagged, model 2 and model 3 meshes.
        ASSERT_EQ(posed(r), (std::vector<size_t>{3, 0, 1, 2})) << c.live;
        EXPECT_TRUE(r.updates[0].vertices.empty());
        for (size_t i = 1; i < 4; ++i) {
            const auto& u = r.updates[i];
            const bool collapsed = u.vertices[1].position == u.vertices[0].position;
            EXPECT_EQ(!collapsed, c.shown[u.mesh]) << "live " << c.live << " mesh " << u.mesh;
            if (!collapsed)
                EXPECT_EQ(u.vertices[1].position, scene.meshes[u.mesh].vertices[1].position + glm::vec3(0, 0, 100));
        }
    }
}

TEST_F(SectionPosing, HiddenSectionsCollapseOnceUntilTheirMatricesChange) {
    world->uber().statesForTest()[9].sections[0].hidden = true;
    world->uber().statesForTest()[4].sections.resize(2);
    world->uber().statesForTest()[4].sections[1].hidden = true;
    fixtures::RecordingRenderer r;
    objects.pose(*world, scene, r);
    // The hidden empty mesh is skipped: it has no vertex 0 to collapse onto.
    ASSERT_EQ(posed(r), (std::vector<size_t>{0, 1, 2}));
    for (size_t i = 0; i < 3; ++i)
        for (const scene::Vertex& v : r.updates[i].vertices) EXPECT_EQ(v.position, scene.meshes[i].vertices[0].position);
    objects.pose(*world, scene, r);
    EXPECT_EQ(r.updates.size(), 3u);
    world->uber().statesForTest()[9].sections[0].hidden = false;
    objects.pose(*world, scene, r);
    EXPECT_GT(r.updates.size(), 3u);

    // Without uber data only untagged meshes are shown.
    world->uber().blocksForTest().clear();
    objects.rebuild(scene.meshes);
    fixtures::RecordingRenderer plain;
    objects.pose(*world, scene, plain);
    for (const auto& u : plain.updates)
        if (u.mesh < 3) EXPECT_EQ(u.vertices[1].position != u.vertices[0].position, u.mesh == 0) << u.mesh;
}

} // namespace
} // namespace qz::app
