// An enemy's body transform, pose update, blending and the ragdoll
// hand-over, against double-precision references.
#include "game/ai/Enemy.h"

#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace qz::game::ai {
namespace {

using glm::dmat4;
using glm::dvec3;

dmat4 rotX(double a) {
    dmat4 m(1.0);
    m[1][1] = std::cos(a), m[1][2] = std::sin(a), m[2][1] = -std::sin(a), m[2][2] = std::cos(a);
    return m;
}
dmat4 rotY(double a) {
    dmat4 m(1.0);
    m[0][0] = std::cos(a), m[0][2] = -std::sin(a), m[2][0] = std::sin(a), m[2][2] = std::cos(a);
    return m;
}
dmat4 rotZ(double a) {
    dmat4 m(1.0);
    m[0][0] = std::cos(a), m[0][1] = std::sin(a), m[1][0] = -std::sin(a), m[1][1] = std::cos(a);
    return m;
}
dmat4 move(dvec3 t) {
    dmat4 m(1.0);
    m[3] = glm::dvec4(t, 1.0);
    return m;
}

void expectNear(const glm::mat4& actual, const dmat4& expected, double tol, const char* what) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) EXPECT_NEAR(actual[c][r], expected[c][r], tol) << what << " [" << c << "][" << r << "]";
}

TEST(EnemyTransform, MatchesTheDoubleReference) {
    struct Case {
        glm::vec3 pos;
        float yaw, pitch;
        glm::vec2 tilt;
    };
    const Case cases[] = {{{0, 0, 0}, 0.0f, 0.0f, {0, 0}},
                          {{100, -50, 7}, 1.2f, 0.0f, {0, 0}},
                          {{-3, 4, 5}, -2.5f, 0.7f, {0.3f, -0.4f}},
                          {{9, 9, 9}, 3.0f, 1.5707964f, {1.5707964f, 0}}};
    for (const Case& c : cases) {
        const dmat4 expected = move(dvec3(c.pos)) * rotX(c.tilt.x) * rotY(c.tilt.y) *
                               rotZ(double(c.yaw) + 3.14159265358979323846 / 2) * rotY(c.pitch);
        expectNear(enemyTransform(c.pos, c.yaw, c.pitch, c.tilt), expected, 1e-5, "transform");
    }
    // Yaw 0 turns the model's +X to +Y.
    const glm::vec4 x = enemyTransform({}, 0.0f, 0.0f, {}) * glm::vec4(1, 0, 0, 0);
    EXPECT_NEAR(x.x, 0.0f, 1e-6f);
    EXPECT_NEAR(x.y, 1.0f, 1e-6f);
}

/// Three bones in a column (root, spine at 90, head at 70 above it) and a
/// ragdoll of two parts: the root's and the spine's.
std::shared_ptr<EnemyType> columnType() {
    auto t = std::make_shared<EnemyType>();
    t->skeleton.bones = {{-1, {0, 0, 0}}, {0, {0, 0, 90}}, {1, {0, 0, 70}}};
    t->idleClip = "idle";
    physics::RagdollBone root, spine;
    root.startBone = 0;
    root.endBone = 1;
    spine.startBone = 1;
    spine.endBone = 2;
    spine.parent = 0;
    t->ragdoll.bones = {root, spine};
    t->hasRagdoll = true;
    return t;
}

TEST(EnemyPose, SnapLeavesNoHistoryAndAClipChangeFadesIn) {
    Enemy e(columnType(), 1);
    e.playClip("idle", true);
    e.updatePose(true, 0.0f);
    ASSERT_EQ(e.bones.size(), 3u);
    EXPECT_EQ(e.prevBones, e.bones);
    EXPECT_EQ(e.blendedBones(0.5), e.bones);
    EXPECT_NEAR(e.bones[2][3].z, 160.0f, 1e-4f); // the rest pose: no clip decoded

    // The same looping clip again: no new layer; a new clip: a 0.1 s fade.
    e.playClip("idle", true);
    e.updatePose(false, 1.0f / 60.0f);
    EXPECT_EQ(e.anim.entries.size(), 1u);
    e.playClip("walk", true);
    e.updatePose(false, 1.0f / 60.0f);
    ASSERT_EQ(e.anim.entries.size(), 2u);
    EXPECT_EQ(e.anim.entries.back().fadeIn, 0.1f);
    EXPECT_EQ(e.seenClipChanges, e.clipChanges);
}

TEST(EnemyPose, BlendingIsElementWise) {
    Enemy e(columnType(), 1);
    e.prevBones = {glm::mat4(1.0f)};
    e.bones = {glm::rotate(glm::translate(glm::mat4(1.0f), {10, 0, 0}), 1.0f, glm::vec3(0, 0, 1))};
    EXPECT_EQ(e.blendedBones(0.0), e.prevBones);
    EXPECT_EQ(e.blendedBones(1.0), e.bones);
    const glm::mat4 half = e.blendedBones(0.25)[0];
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            EXPECT_NEAR(half[c][r], double(e.prevBones[0][c][r]) + (double(e.bones[0][c][r]) - e.prevBones[0][c][r]) * 0.25,
                        1e-6);
    Enemy none(columnType(), 2);
    EXPECT_TRUE(none.blendedBones(0.5).empty());
}

TEST(EnemyPose, RagdollPartsCarryTheirBonesRigidly) {
    Enemy e(columnType(), 1);
    e.updatePose(true, 0.0f);
    // Bend the animated pose a little so the offsets are not plain translations.
    e.bones[1] = e.bones[1] * glm::rotate(glm::mat4(1.0f), 0.4f, glm::vec3(1, 0, 0));
    e.bones[2] = e.bones[1] * glm::translate(glm::mat4(1.0f), {0, 0, 70});
    const std::vector<glm::mat4> animated = e.bones;
    // The ragdoll starts: offsets captured, parts at their bones' matrices.
    e.captureRagdollOffsets(e.bones.data());
    e.state.ragdoll = {e.bones[0], e.bones[1]};
    e.state.ragdollPhase = 1;
    EXPECT_EQ(e.partOfBone, (std::vector<int>{0, 1, 1}));
    e.updatePose(false, 1.0f / 60.0f);
    for (size_t i = 0; i < 3; ++i) expectNear(e.bones[i], dmat4(animated[i]), 1e-3, "unchanged");

    // Move part 1 only: bones 1 and 2 follow it, bone 0 stays.
    const dmat4 shift = move({5, -3, 8}) * rotZ(0.5);
    e.state.ragdoll[1] = glm::mat4(shift * dmat4(e.state.ragdoll[1]));
    e.updatePose(false, 1.0f / 60.0f);
    expectNear(e.bones[0], dmat4(animated[0]), 1e-3, "bone 0");
    expectNear(e.bones[1], shift * dmat4(animated[1]), 1e-3, "bone 1");
    expectNear(e.bones[2], shift * dmat4(animated[2]), 1e-3, "bone 2");
}

TEST(EnemyPose, ALoadedSettledRagdollIsCapturedAgainFromTheClipPose) {
    Enemy e(columnType(), 1);
    e.state.ragdollPhase = 3;
    const glm::mat4 lifted = glm::translate(glm::mat4(1.0f), {0, 0, 40});
    e.state.ragdoll = {lifted, lifted * glm::translate(glm::mat4(1.0f), {0, 0, 90})};
    e.updatePose(true, 0.0f);
    ASSERT_EQ(e.boneOffsets.size(), 3u);
    EXPECT_NEAR(e.bones[0][3].z, 40.0f, 1e-4f);
    EXPECT_NEAR(e.bones[2][3].z, 200.0f, 1e-3f); // the head rides on the spine's part
}

TEST(EnemyRagdoll, HandOverIsRelativeToTheBodyAndSettlesAfterTwentySeconds) {
    Enemy e(columnType(), 1);
    e.state.pos = {100, 200, 0};
    e.state.yaw = 0.6f;
    const glm::mat4 body = enemyTransform(e.state.pos, e.state.yaw, 0.0f, {});
    const glm::mat4 world = body * glm::translate(glm::mat4(1.0f), {1, 2, 3});
    e.state.modeTime = 20.0f;
    e.setRagdollPose(&world, 1, false);
    EXPECT_EQ(e.state.ragdollPhase, 2);
    expectNear(e.state.ragdoll[0], move({1, 2, 3}), 1e-3, "relative");
    e.state.modeTime = 20.5f;
    e.setRagdollPose(&world, 1, false);
    EXPECT_EQ(e.state.ragdollPhase, 3);
    e.state.modeTime = 1.0f;
    e.setRagdollPose(nullptr, 0, true);
    EXPECT_EQ(e.state.ragdollPhase, 3);
    EXPECT_TRUE(e.state.ragdoll.empty());

    const glm::vec3 velocity(1, 2, 3);
    e.state.ragdollPhase = 4;
    e.setPieces(&world, 1, &velocity, 1);
    expectNear(e.state.pieces[0], move({1, 2, 3}), 1e-3, "piece");
    EXPECT_EQ(e.state.pieceVel, std::vector<glm::vec3>{velocity});
    EXPECT_EQ(e.state.ragdollPhase, 4);
}

} // namespace
} // namespace qz::game::ai
