// Enemies in the physics step: the chunk pieces of a torn-apart enemy (where
// they start, how fast, and how they follow their free bodies) and enemy
// ragdolls from request to rest; water volumes with current data.
#include "game/world/World.h"
#include "game/world/objects/bodies/EnemyChunks.h"
#include "game/world/unit/WaterVolume.h"
#include "support/ai/EnemyRoster.h"
#include "support/collision/CollisionMeshes.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>

namespace qz::game {
namespace {

constexpr float kDt = 1.0f / 60.0f;

/// A solid box of `size` with `mass`, its bounding box from `low` to `high`.
physics::ObjectPhysics chunkModel(glm::vec3 size, uint16_t mass, glm::vec3 low, glm::vec3 high) {
    physics::ObjectPhysics m;
    m.segments = {glm::mat4(1.0f)};
    physics::ObjectPhysics::Primitive box;
    box.kind = 1;
    box.size = size;
    box.mass = mass;
    box.attributes[1] = 1;
    m.primitives = {box};
    m.boundsMin = low;
    m.boundsMax = high;
    return m;
}

glm::mat4 pose(float turn, glm::vec3 axis, glm::vec3 at) {
    return glm::translate(glm::mat4(1.0f), at) * glm::rotate(glm::mat4(1.0f), turn, axis);
}

// The reference in double precision, written from the rules: the two bones'
// orientations slerped by the weight (linearly when nearly equal), the
// positions mixed, the model centred; velocities from one tick's change.
struct Reference {
    glm::dmat4 transform;
    glm::dvec3 linear, angular;
};

glm::dquat orientationOf(const glm::mat4& m) { return glm::normalize(glm::quat_cast(glm::dmat3(glm::mat3(m)))); }

Reference reference(const ai::ChunkPiece& p, double strength, double mass, glm::dvec3 low, glm::dvec3 high,
                    const glm::mat4& body, const std::vector<glm::mat4>& now, const std::vector<glm::mat4>& before,
                    glm::dvec3 hit) {
    const int n = int(now.size());
    const size_t a = size_t(std::min(std::max(p.a, 0), n - 1)), b = size_t(std::min(std::max(p.b, 0), n - 1));
    const double t = p.c;
    glm::dquat qa = orientationOf(now[a]), qb = orientationOf(now[b]);
    double d = glm::dot(qa, qb);
    if (d < 0) qa = -qa, d = -d;
    glm::dquat q;
    if (d > 0.99999988) {
        q = qb * (1 - t) + qa * t;
    } else {
        const double h = std::acos(d);
        q = qb * (std::sin((1 - t) * h) / std::sin(h)) + qa * (std::sin(t * h) / std::sin(h));
    }
    glm::dmat4 local = glm::mat4_cast(q);
    local[3] = glm::dvec4(t * glm::dvec3(now[a][3]) + (1 - t) * glm::dvec3(now[b][3]), 1.0);
    Reference r;
    r.transform = glm::dmat4(body) * local * glm::translate(glm::dmat4(1.0), -(low + high) / 2.0);
    const glm::dmat3 turn{glm::mat3(body)};
    const glm::dvec3 moved = (glm::dvec3(now[a][3]) - glm::dvec3(before[a][3]) + glm::dvec3(now[b][3]) - glm::dvec3(before[b][3])) / 2.0;
    r.linear = turn * moved / (1.0 / 60.0);
    if (strength > 0) r.linear += hit * (strength * 2.5 / (mass > 0 ? mass : 666.0));
    glm::dquat c = glm::normalize(orientationOf(now[b]) * glm::inverse(orientationOf(before[b])));
    if (c.w < 0) c = -c;
    const double angle = 2.0 * std::acos(std::min(1.0, c.w));
    const double s = std::sqrt(std::max(0.0, 1.0 - c.w * c.w));
    const glm::dvec3 axis = s > 0 ? glm::dvec3(c.x, c.y, c.z) / s : glm::dvec3(0.0);
    r.angular = turn * (axis * angle) / (1.0 / 60.0);
    return r;
}

void expectNear(const glm::mat4& got, const glm::dmat4& want, double tol) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) EXPECT_NEAR(got[c][r], want[c][r], tol) << c << "," << r;
}

void expectNear(glm::vec3 got, glm::dvec3 want, double tol) {
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], tol) << k;
}

TEST(EnemyChunks, PiecesStartBetweenTheirBonesWithTheBonesMotion) {
    const std::vector<glm::mat4> now{pose(0.3f, {0, 0, 1}, {0, 0, 40}), pose(1.1f, {1, 0, 0}, {10, 0, 90}),
                                     pose(-2.9f, {0, 1, 0}, {0, 20, 150})};
    const std::vector<glm::mat4> before{pose(0.2f, {0, 0, 1}, {0, 0, 38}), pose(1.0f, {1, 0, 0}, {10, -3, 90}),
                                        pose(-2.9f, {0, 1, 0}, {0, 20, 150})};
    const glm::mat4 body = pose(0.7f, {0, 0, 1}, {500, -200, 30});
    const glm::vec3 hit = glm::normalize(glm::vec3(1, 2, 0.5f));
    const physics::ObjectPhysics heavy = chunkModel({20, 20, 20}, 40, {-5, -5, 0}, {15, 5, 30});
    const physics::ObjectPhysics massless = chunkModel({20, 20, 20}, 0, {0, 0, 0}, {10, 10, 10});
    struct Case {
        const char* what;
        ai::ChunkPiece piece;
        float strength;
        const physics::ObjectPhysics* model;
    } cases[] = {
        {"on bone A at weight 1", {0, 0, 1, 1.0f, 0}, 0.0f, &heavy},
        {"on bone B at weight 0", {0, 0, 1, 0.0f, 0}, 0.0f, &heavy},
        {"between, slerped", {0, 0, 1, 0.35f, 0}, 0.0f, &heavy},
        {"across a half turn (negated)", {0, 2, 0, 0.5f, 0}, 0.0f, &heavy},
        {"bones past the skeleton clamp", {0, -4, 9, 0.25f, 0}, 0.0f, &heavy},
        {"equal bones mix linearly", {0, 1, 1, 0.6f, 0}, 0.0f, &heavy},
        {"a hit boosts by its mass", {0, 0, 1, 0.5f, 0}, 300.0f, &heavy},
        {"a massless chunk counts 666", {0, 0, 1, 0.5f, 0}, 300.0f, &massless},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ai::EnemyType type;
        type.deathImpulse = c.strength;
        const ChunkStart got = chunkStart(type, c.piece, *c.model, body, now, before, hit);
        const double mass = c.model->massProperties().mass;
        const Reference want = reference(c.piece, c.strength, mass, c.model->boundsMin, c.model->boundsMax, body, now, before, hit);
        expectNear(got.transform, want.transform, 2e-3);
        expectNear(got.linearVelocity, want.linear, 0.05);
        expectNear(got.angularVelocity, want.angular, 2e-3);
    }
    // Weight 1 puts the (uncentred) piece on bone A, weight 0 on bone B.
    ai::EnemyType type;
    const physics::ObjectPhysics centred = chunkModel({20, 20, 20}, 40, {-5, -5, -5}, {5, 5, 5});
    const ChunkStart onA = chunkStart(type, {0, 0, 1, 1.0f, 0}, centred, glm::mat4(1.0f), now, now, glm::vec3(0));
    const ChunkStart onB = chunkStart(type, {0, 0, 1, 0.0f, 0}, centred, glm::mat4(1.0f), now, now, glm::vec3(0));
    expectNear(glm::vec3(onA.transform[3]), glm::dvec3(now[0][3]), 1e-4);
    expectNear(glm::vec3(onB.transform[3]), glm::dvec3(now[1][3]), 1e-4);
    expectNear(onA.linearVelocity, glm::dvec3(0.0), 1e-6); // no motion, no hit: at rest
    expectNear(onA.angularVelocity, glm::dvec3(0.0), 1e-6);
}

/// A World on a floor with one enemy type: four bones standing up, two
/// chunk pieces, a three-bone ragdoll.
struct EnemyWorld {
    World world{collision::CollisionMesh{}, nullptr, Spawn{}, PlayerTuning{}};
    std::shared_ptr<ai::EnemyType> type = testkit::plainEnemyType();

    EnemyWorld() {
        LoadedUnit floor;
        floor.name = "u1";
        floor.collision = testkit::meshOf({{glm::vec3(-3000, -3000, 0), glm::vec3(3000, -3000, 0), glm::vec3(3000, 3000, 0)},
                                           {glm::vec3(-3000, -3000, 0), glm::vec3(3000, 3000, 0), glm::vec3(-3000, 3000, 0)}});
        world.units().loadedForTest().push_back(std::move(floor));
        world.player().current.state = player_state::kDead; // no capsule in the way
        for (int i = 0; i < 4; ++i) {
            type->skeleton.bones.push_back({i - 1, glm::vec3(0, 0, i ? 40.0f : 20.0f)});
            type->restPositions.push_back(glm::vec3(0, 0, 20.0f + 40.0f * float(i)));
        }
        type->chunkSet.models = {chunkModel({30, 30, 30}, 10, {-15, -15, -15}, {15, 15, 15})};
        type->chunkSet.pieces = {{0, 0, 1, 0.5f, 0}, {0, 1, 2, 0.5f, 0}};
        type->hasPieces = true;
        type->ragdoll.totalMass = 50.0f;
        for (int i = 0; i < 3; ++i)
            type->ragdoll.bones.push_back({.startBone = i, .endBone = i + 1, .parent = i - 1, .massPercent = 30.0f,
                                           .radius = 8.0f, .jointKind = i == 2 ? 3 : 1, .limits = {-20, 40, 0, 0, -30}});
        type->hasRagdoll = true;
    }

    ai::Enemy& enemy(int uid, glm::vec3 at) {
        ai::Enemy& e = testkit::addEnemy(world.enemies(), type, uid, at, 0.0f);
        for (const glm::vec3& p : type->restPositions) e.bones.push_back(glm::translate(glm::mat4(1.0f), p));
        e.prevBones = e.bones;
        return e;
    }
};

TEST(EnemyChunks, ATornEnemysPiecesFlyAsFreeBodiesAndComeBackOnlyTogether) {
    EnemyWorld w;
    ai::Enemy& e = w.enemy(7, {100, 0, 200});
    e.state.ragdollPhase = 4;
    e.bones[1] = glm::translate(glm::mat4(1.0f), glm::vec3(0, 5, 60)); // bone 1 moved 5 along y this tick
    syncRagdolls(w.world.bodies().scene(), false, w.world.ragdollContext());
    ASSERT_EQ(e.state.pieces.size(), 2u);
    ASSERT_EQ(e.state.pieceVel.size(), 4u);
    // Piece 0 between bones 0 and 1, in body space: half way up, half the move.
    EXPECT_NEAR(e.state.pieces[0][3].z, 40.0f, 1e-3f);
    const glm::vec3 moved = glm::mat3(ai::enemyTransform(e.state.pos, e.state.yaw, 0.0f, e.state.tilt)) * glm::vec3(0, 2.5f, 0);
    expectNear(e.state.pieceVel[0], glm::dvec3(moved) * 60.0, 1e-2);
    const std::vector<glm::mat4> started = e.state.pieces;
    syncRagdolls(w.world.bodies().scene(), false, w.world.ragdollContext()); // once only
    EXPECT_EQ(e.state.pieces, started);

    // The step hands them over with those velocities; after it they follow
    // their bodies (falling) and lose the start velocities.
    stepPhysics(kDt, w.world.physicsStepContext());
    EXPECT_TRUE(e.state.pieceVel.empty());
    ASSERT_TRUE(w.world.bodies().scene().bodyMatrix(int(~(7u * 64u))).has_value());
    for (int i = 0; i < 30; ++i) stepPhysics(kDt, w.world.physicsStepContext());
    EXPECT_LT(e.state.pieces[0][3].z, started[0][3].z - 10.0f);
    EXPECT_GT(e.state.pieces[0][3].y, started[0][3].y); // carried along by the bone's motion
    const glm::mat4 world0 = ai::enemyTransform(e.state.pos, e.state.yaw, 0.0f, e.state.tilt) * e.state.pieces[0];
    expectNear(world0, glm::dmat4(*w.world.bodies().scene().bodyMatrix(int(~(7u * 64u)))), 1e-3);

    // A piece without its body: none is carried back that tick.
    const std::vector<glm::mat4> held = e.state.pieces;
    e.state.pieces.push_back(glm::mat4(1.0f));
    syncRagdolls(w.world.bodies().scene(), true, w.world.ragdollContext());
    EXPECT_TRUE(std::equal(held.begin(), held.end(), e.state.pieces.begin()));
}

TEST(EnemyRagdolls, StartWithTheHitRunAndEndWhenSettledOrLate) {
    EnemyWorld w;
    w.type->deathImpulse = 400.0f; // a hit of 1000
    ai::Enemy& hit = w.enemy(3, {0, 0, 0});
    ai::Enemy& late = w.enemy(5, {600, 0, 0});
    ai::Enemy& alive = w.enemy(9, {-600, 0, 0});
    hit.state.ragdollPhase = late.state.ragdollPhase = 1;
    hit.state.killDir = {1, 0, 0};
    late.state.modeTime = 25.0f; // past the ragdoll's time: over at once
    syncRagdolls(w.world.bodies().scene(), false, w.world.ragdollContext());
    EXPECT_EQ(hit.state.ragdollPhase, 2);
    EXPECT_EQ(late.state.ragdollPhase, 3);
    EXPECT_EQ(alive.state.ragdollPhase, 0);
    for (const int uid : {3, 5}) EXPECT_TRUE(w.world.bodies().scene().ragdollPose(uid).has_value()) << uid;
    EXPECT_FALSE(w.world.bodies().scene().ragdollPose(9).has_value());
    ASSERT_EQ(hit.state.ragdoll.size(), 3u);
    EXPECT_NEAR(hit.state.ragdoll[1][3].z, 60.0f, 1e-3f); // part 1 starts on its start bone

    // Over: destroyed at the next sync. The hit at its feet knocks the
    // ragdoll over.
    stepPhysics(kDt, w.world.physicsStepContext());
    EXPECT_FALSE(w.world.bodies().scene().ragdollPose(5).has_value());
    for (int i = 0; i < 60; ++i) stepPhysics(kDt, w.world.physicsStepContext());
    const glm::vec3 top = glm::vec3(ai::enemyTransform(hit.state.pos, hit.state.yaw, 0.0f, hit.state.tilt) * hit.state.ragdoll[2][3]);
    EXPECT_LT(top.z, 80.0f);
    EXPECT_EQ(hit.state.ragdollPhase, 2);
    // An unsettled ragdoll ends once its time passes.
    hit.state.modeTime = 21.0f;
    stepPhysics(kDt, w.world.physicsStepContext());
    EXPECT_EQ(hit.state.ragdollPhase, 3);
    const std::vector<glm::mat4> last = hit.state.ragdoll;
    stepPhysics(kDt, w.world.physicsStepContext());
    EXPECT_FALSE(w.world.bodies().scene().ragdollPose(3).has_value());
    EXPECT_EQ(hit.state.ragdoll, last); // keeps its last pose

    // Without a hit it stays standing, comes to rest and ends.
    EnemyWorld v;
    ai::Enemy& still = v.enemy(7, {0, 0, 0});
    still.state.ragdollPhase = 1;
    for (int i = 0; i < 1800 && still.state.ragdollPhase != 3; ++i) stepPhysics(kDt, v.world.physicsStepContext());
    EXPECT_EQ(still.state.ragdollPhase, 3);
    EXPECT_GT(still.state.ragdoll[0][3].z, -1.0f);
    stepPhysics(kDt, v.world.physicsStepContext());
    EXPECT_FALSE(v.world.bodies().scene().ragdollPose(7).has_value());
}

TEST(WaterInTheStep, OnlyVolumesWithCurrentDataAreHandedOverWithTheirRecords) {
    World world{collision::CollisionMesh{}, nullptr, Spawn{}, PlayerTuning{}};
    formats::MarkupItem still, flowing, other;
    still.kind = flowing.kind = WaterVolume::kKind;
    other.kind = 1;
    still.points.resize(16);   // 192 bytes: no current
    flowing.points.resize(17); // 204 bytes
    other.points.resize(20);
    for (size_t i = 0; i < 17 * 3; ++i) WaterVolume::setRecordFloat(flowing, i, float(i) + 0.5f);
    world.units().collision().markups = {still, flowing, other};
    const std::span<const physics::WaterVolume> volumes =
        world.water().collectWaterVolumes(world.units().collision().markups);
    ASSERT_EQ(volumes.size(), 1u);
    const physics::WaterVolume& v = volumes[0];
    EXPECT_EQ(v.surfaceHeight, 5.5f); // byte 20
    EXPECT_EQ(v.centre, glm::vec3(6.5f, 7.5f, 8.5f));
    EXPECT_EQ(glm::vec3(v.halfLength, v.halfWidth, v.halfHeight), glm::vec3(9.5f, 10.5f, 11.5f));
    EXPECT_EQ(glm::vec2(v.directionX, v.directionY), glm::vec2(12.5f, 13.5f));
    EXPECT_EQ(v.user, &world.units().collision().markups[1]);
    EXPECT_EQ(v.flow, &WaterVolume::flow);
}

} // namespace
} // namespace qz::game
