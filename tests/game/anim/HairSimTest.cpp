#include "game/anim/HairSim.h"

#include "formats/anim/BoneMatrices.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

namespace qz::game {
namespace {

/// A head (bone 1 on root 0) with one strand: bone 2 (anchored), 3 and 4
/// hanging below it 20 units apart.
struct Strand {
    scene::Skeleton skeleton;
    std::vector<HairSegment> segments{{2, -1, true, 0}, {3, 0, false, 0}, {4, 1, false, 0}};
    std::vector<HairLink> links{{1, 0, 20.0f}, {2, 1, 20.0f}};
    std::vector<glm::mat4> bones;
    Strand() {
        skeleton.bones = {{-1, {0, 0, 0}}, {0, {0, 0, 300}}, {1, {0, 50, 0}}, {2, {0, 0, -20}}, {3, {0, 0, -20}}};
        const anim::Pose rest = anim::restPose(skeleton);
        bones = anim::boneMatrices(skeleton, rest.data(), rest.size());
    }
    HairSim sim(HairSettings settings = noColliders()) const { return HairSim(segments, links, skeleton, std::move(settings)); }
    static HairSettings noColliders() {
        HairSettings s;
        s.colliders.clear();
        return s;
    }
};

TEST(HairSim, DefaultSettings) {
    const HairSettings s;
    EXPECT_EQ(s.gravity, 5151.9873f);
    EXPECT_EQ(s.iterations, 16);
    EXPECT_EQ(s.chainParams.size(), 3u);
    EXPECT_EQ(s.chainParams[1], (HairChainParams{3792.6f, 0.1339746f, 0.0f}));
    EXPECT_EQ(s.colliders[0], (HairCollider{14, 16, {0, 0, -20}, 38}));
}

// A bone outside the skeleton: no hair, and the bones are left untouched.
TEST(HairSim, ABoneOutsideTheSkeletonGivesNoHair) {
    Strand s;
    s.segments[2].bone = 5;
    HairSim sim = s.sim();
    EXPECT_TRUE(sim.segments.empty());
    EXPECT_TRUE(sim.links.empty());
    std::vector<glm::mat4> bones = s.bones;
    sim.reset(bones, glm::mat4(1.0f));
    sim.step(bones, glm::mat4(1.0f), 1.0f / 60.0f);
    sim.applyToBones(bones, glm::mat4(1.0f));
    EXPECT_EQ(bones, s.bones);
}

// Reset hangs the hair as animated; at rest with dt 0 nothing moves; the
// bone matrices come back with the points' positions and rotations that
// only turn them onto the simulated directions (here: none).
TEST(HairSim, AtRestItStaysAndGivesTheAnimatedBones) {
    Strand s;
    HairSim sim = s.sim();
    const glm::mat4 model = glm::translate(glm::mat4(1.0f), glm::vec3(100, 200, 0));
    sim.reset(s.bones, model);
    EXPECT_EQ(sim.positions[1], glm::vec3(100, 250, 280));
    EXPECT_EQ(sim.previousPositions, sim.positions);
    sim.step(s.bones, model, 0.0f);
    EXPECT_EQ(sim.positions[1], glm::vec3(100, 250, 280));
    std::vector<glm::mat4> bones = s.bones;
    sim.applyToBones(bones, model);
    for (size_t b = 0; b < bones.size(); ++b)
        for (int c = 0; c < 4; ++c)
            EXPECT_LT(glm::length(bones[b][c] - s.bones[b][c]), 1e-4f) << b << " " << c;
}

// Gravity pulls the free points down; the links hold them 20 units apart
// (to within what 16 passes of the constraints give).
TEST(HairSim, GravityAndLinks) {
    Strand s;
    HairSim sim = s.sim();
    sim.reset(s.bones, glm::mat4(1.0f));
    // Swing the head sideways: the strand trails and then hangs again.
    std::vector<glm::mat4> moved = s.bones;
    for (glm::mat4& m : moved) m[3].x += 30.0f;
    for (int i = 0; i < 120; ++i) sim.step(moved, glm::mat4(1.0f), 1.0f / 60.0f);
    EXPECT_EQ(sim.positions[0], glm::vec3(moved[2][3]));
    EXPECT_NEAR(glm::length(sim.positions[1] - sim.positions[0]), 20.0f, 0.5f);
    EXPECT_NEAR(glm::length(sim.positions[2] - sim.positions[1]), 20.0f, 0.5f);
    EXPECT_LT(sim.positions[2].z, sim.positions[1].z);
    EXPECT_NEAR(sim.positions[2].x, 30.0f, 1.0f);
}

// A capsule round the strand: the constructor shrinks it to 0.9 of the
// nearest free rest point; a point pushed into it is moved out to its
// surface; a point on its axis stays; an anchored link pair is ignored.
TEST(HairSim, CapsulesPushPointsOut) {
    Strand s;
    HairSettings settings = Strand::noColliders();
    settings.iterations = 1;
    settings.chainParams = {{0.0f, 0.0f, 0.0f}};
    settings.carry = 0.0f;
    settings.colliders = {{1, 1, {0, 0, 100}, 1000.0f}, {1, 9, {0, 0, 0}, 10.0f}};
    HairSim sim = s.sim(settings);
    // Free rest points at (0, 50, 280) and (0, 50, 260); the capsule runs up
    // the z axis from (0, 0, 300): the nearest is 50.99 away.
    EXPECT_NEAR(sim.colliders[0].radius, 0.9f * std::sqrt(50.0f * 50.0f + 20.0f * 20.0f), 1e-3f);
    EXPECT_EQ(sim.colliders[1].radius, 0.0f); // bone 9 is not in the skeleton
    sim.links.clear();
    sim.reset(s.bones, glm::mat4(1.0f));
    const float radius = sim.colliders[0].radius;
    sim.positions[1] = sim.previousPositions[1] = {0, 10, 350};
    sim.positions[2] = sim.previousPositions[2] = {0, 0, 350};
    sim.step(s.bones, glm::mat4(1.0f), 0.0f);
    EXPECT_NEAR(glm::length(sim.positions[1] - glm::vec3(0, 0, 350)), radius, 1e-3f);
    EXPECT_EQ(sim.positions[2], glm::vec3(0, 0, 350));
}

TEST(HairSim, LinksBetweenAnchoredPointsAndLoneSegments) {
    Strand s;
    s.segments[1].anchored = true;
    HairSim sim = s.sim();
    sim.reset(s.bones, glm::mat4(1.0f));
    sim.step(s.bones, glm::mat4(1.0f), 0.0f);
    EXPECT_EQ(sim.positions[1], glm::vec3(s.bones[3][3])); // both ends anchored: the link does nothing

    // A segment with neither child nor parent keeps its rotation and takes
    // the point's position only.
    Strand lone;
    lone.segments = {{4, -1, false, 0}};
    lone.links.clear();
    HairSim one = lone.sim();
    std::vector<glm::mat4> bones = lone.bones;
    bones[4] = glm::rotate(glm::mat4(1.0f), 0.5f, glm::vec3(1, 0, 0));
    one.reset(bones, glm::mat4(1.0f));
    one.positions[0] = {1, 2, 3};
    one.applyToBones(bones, glm::mat4(1.0f));
    const glm::mat4 turned = glm::rotate(glm::mat4(1.0f), 0.5f, glm::vec3(1, 0, 0));
    for (int c = 0; c < 3; ++c) EXPECT_EQ(bones[4][c], turned[c]);
    EXPECT_EQ(bones[4][3], glm::vec4(1, 2, 3, 1));
}

} // namespace
} // namespace qz::game
