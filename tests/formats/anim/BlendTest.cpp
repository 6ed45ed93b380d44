#include "formats/anim/Blend.h"
#include "formats/anim/BlendQueue.h"
#include "formats/anim/BoneMatrices.h"
#include "formats/anim/QuatFromAxes.h"
#include "formats/anim/Rotation.h"

#include "support/anim/Animation.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qz::anim {
namespace {

using testkit::AnimChannel;
using testkit::AnimSection;

constexpr float kPi = 3.14159265f;
constexpr float kDegree = kPi / 180.0f;

enum Channel { kRotX, kRotY, kRotZ, kScaleX, kScaleY, kScaleZ, kPosX, kPosY, kPosZ };

void expectNear(glm::vec3 a, glm::vec3 b, float tolerance = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

/// q and −q are the same rotation.
void expectSameRotation(const glm::quat& a, const glm::quat& b, float tolerance = 1e-5f) {
    EXPECT_NEAR(std::fabs(glm::dot(a, b)), 1.0f, tolerance)
        << a.x << " " << a.y << " " << a.z << " " << a.w << " vs " << b.x << " " << b.y << " " << b.z << " " << b.w;
}

void expectNear(const glm::mat4& a, const glm::mat4& b, float tolerance = 1e-5f) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) EXPECT_NEAR(a[c][r], b[c][r], tolerance) << "column " << c << " row " << r;
}

Clip decode(const AnimSection& section) {
    const std::vector<uint8_t> bytes = testkit::writeAnimation(section);
    return decodeClip(bytes.data(), bytes.size());
}

/// A one-bone clip of `frames` frames of 100 ticks storing `channel` at `slot`.
Clip oneBoneClip(int slot, AnimChannel channel, uint16_t frames = 2) {
    AnimSection s;
    s.frameCount = frames;
    s.frameTicks = 100;
    s.bones.resize(1);
    s.bones[0].channels[slot] = std::move(channel);
    return decode(s);
}

scene::Skeleton oneBone() {
    scene::Skeleton s;
    s.bones.push_back({-1, {0, 0, 0}});
    return s;
}

TEST(RotationVectors, QuaternionsMatchGlm) {
    const glm::vec3 vectors[] = {{0.3f, 0, 0}, {0, -2.5f, 0}, {0.1f, 0.2f, -0.3f}, {1.5f, -1.0f, 2.0f}, {0, 0, 3.1f}};
    for (glm::vec3 v : vectors) {
        const glm::quat q = quatFromRotationVector(v);
        const glm::quat reference = glm::angleAxis(glm::length(v), glm::normalize(v));
        EXPECT_NEAR(q.x, reference.x, 1e-6f);
        EXPECT_NEAR(q.y, reference.y, 1e-6f);
        EXPECT_NEAR(q.z, reference.z, 1e-6f);
        EXPECT_NEAR(q.w, reference.w, 1e-6f);
        expectNear(rotationVectorFromQuat(q), v, 1e-5f);
        expectNear(rotationVectorFromQuat(-q), v, 1e-5f); // the same rotation
    }
    EXPECT_EQ(quatFromRotationVector({1e-9f, 0, 0}), glm::quat(1, 0, 0, 0));
}

TEST(RotationVectors, FromQuaternionEdges) {
    EXPECT_EQ(rotationVectorFromQuat(glm::quat(-1, 0, 0, 0)), glm::vec3(0.0f));
    EXPECT_EQ(rotationVectorFromQuat(glm::quat(1, 0, 0, 0)), glm::vec3(0.0f));
    // w = 0: half a turn about the axis.
    expectNear(rotationVectorFromQuat(glm::quat(0, 0, 1, 0)), {0, kPi, 0}, 1e-6f);
    // A rotation past π comes back as the shorter one the other way.
    const glm::quat longWay = glm::angleAxis(1.5f * kPi, glm::vec3(1, 0, 0));
    expectNear(rotationVectorFromQuat(longWay), {-0.5f * kPi, 0, 0}, 1e-5f);
    // Near the identity the vector is twice the vector part.
    expectNear(rotationVectorFromQuat(glm::quat(1.0f, 2e-8f, 0, 0)), {4e-8f, 0, 0}, 1e-12f);
}

TEST(QuatFromAxes, MatchesGlmOnScaledRotations) {
    // Each axis of the branch split: small rotations (trace), and half turns
    // about x, y and z, whose largest diagonal entry picks the branch.
    const struct { float angle; glm::vec3 axis; } rotations[] = {
        {0.4f, {1, 2, 3}}, {3.0f, {1, 0.1f, 0.2f}}, {3.0f, {0.1f, 1, -0.2f}}, {3.0f, {0.2f, -0.1f, 1}},
        {kPi, {0, 0, 1}}, {2.0f, {-1, 1, 1}},
    };
    for (const auto& r : rotations) {
        const glm::quat q = glm::angleAxis(r.angle, glm::normalize(r.axis));
        glm::mat4 m = glm::mat4_cast(q);
        m = glm::scale(m, glm::vec3(2.0f, 0.5f, 3.0f)); // columns carry scale
        m[3] = glm::vec4(5, 6, 7, 1);                   // the translation is not read
        expectSameRotation(quatFromAxes(m), q);
        expectSameRotation(quatFromAxes(m), glm::quat_cast(glm::mat3(glm::mat4_cast(q))));
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(quatFromAxes(glm::mat4(nan)), glm::quat(1, 0, 0, 0));
    EXPECT_EQ(quatFromAxes(glm::mat4(0.0f)), glm::quat(1, 0, 0, 0));
    glm::mat4 flat(1.0f);
    flat[1] = glm::vec4(0.0f); // a zero column has no direction
    EXPECT_EQ(quatFromAxes(flat), glm::quat(1, 0, 0, 0));
}

TEST(BlendBonePose, EndsAndMix) {
    const BonePose a{{0.2f, 0, 0}, {1, 2, 3}, {4, 5, 6}};
    const BonePose b{{0, 0.5f, 0}, {3, 2, 1}, {-4, 5, 0}};
    const auto same = [](const BonePose& x, const BonePose& y) {
        return x.rotation == y.rotation && x.scale == y.scale && x.translation == y.translation;
    };
    EXPECT_TRUE(same(blendBonePose(a, b, 0.0f), a));
    EXPECT_TRUE(same(blendBonePose(a, b, -1.0f), a));
    EXPECT_TRUE(same(blendBonePose(a, b, 1.0f), b));
    EXPECT_TRUE(same(blendBonePose(a, b, 2.0f), b));

    const BonePose mid = blendBonePose(a, b, 0.25f);
    const glm::quat reference = glm::slerp(glm::angleAxis(0.2f, glm::vec3(1, 0, 0)), glm::angleAxis(0.5f, glm::vec3(0, 1, 0)), 0.25f);
    expectSameRotation(quatFromRotationVector(mid.rotation), reference);
    expectNear(mid.scale, {1.5f, 2, 2.5f});
    expectNear(mid.translation, {2, 5, 4.5f});
}

TEST(BlendPoses, ShortWayAndCounts) {
    // 355° and 5° about z lie 350° apart as angles but 10° apart as rotations.
    Pose a(3), b(3);
    a[0].rotation = {0, 0, 355.0f * kDegree};
    b[0].rotation = {0, 0, 5.0f * kDegree};
    a[1].translation = {10, 0, 0};
    b[1].translation = {20, 0, 0};
    b[2].translation = {99, 0, 0};
    Pose out = a;
    blendPoses(a.data(), a.size(), b.data(), 2, out.data(), out.size(), 0.3f);
    expectNear(out[0].rotation, {0, 0, -2.0f * kDegree}, 1e-5f); // through 0°
    expectNear(out[1].translation, {13, 0, 0});
    EXPECT_EQ(out[2].translation, glm::vec3(0.0f)); // beyond nb: untouched

    // Blending in place into a; t ≥ 1 copies b.
    blendPoses(a.data(), a.size(), b.data(), b.size(), a.data(), 1, 1.0f);
    EXPECT_EQ(a[0].rotation, b[0].rotation);
    EXPECT_EQ(a[1].translation, glm::vec3(10, 0, 0));
}

class BlendQueueTest : public ::testing::Test {
protected:
    scene::Skeleton skeleton = oneBone();
    // Translation x runs 0, 10 (frames of 100 ticks: 1/15 s long).
    Clip clipA = oneBoneClip(kPosX, AnimChannel::constant(1.0f));
    Clip clipB = oneBoneClip(kPosX, AnimChannel::constant(5.0f));
    BlendQueue queue{&skeleton, {}, {}};
};

TEST_F(BlendQueueTest, PushKeepsFourEntries) {
    Clip clips[5];
    for (int i = 0; i < 5; ++i) queue.push(&clips[i], false, i == 0, nullptr, false, 0.5f, 1.0f, 0.0, 0.0f);
    ASSERT_EQ(queue.entries.size(), 4u);
    EXPECT_EQ(queue.entries.front().clip, &clips[1]); // the oldest went, though fading and additive
    EXPECT_EQ(queue.entries.back().clip, &clips[4]);

    queue.entries.clear();
    queue.push(&clipA, true, false, &clipB, true, 0.25f, 2.0f, 0.5, 0.75f);
    const BlendQueue::Entry& e = queue.entries.back();
    EXPECT_EQ(e.clip, &clipA);
    EXPECT_EQ(e.time, 0.5);
    EXPECT_EQ(e.speed, 2.0f);
    EXPECT_EQ(e.fadeIn, 0.25f);
    EXPECT_EQ(e.elapsed, 0.0f);
    EXPECT_TRUE(e.loop);
    EXPECT_FALSE(e.additive);
    EXPECT_EQ(e.next, &clipB);
    EXPECT_EQ(e.nextWeight, 0.75f);
    EXPECT_TRUE(e.mirror);
}

TEST_F(BlendQueueTest, FadeInBlendsThenDropsTheOldEntry) {
    queue.push(&clipA, true, false, nullptr, false, 0.0f, 1.0f, 0.0, 0.0f);
    queue.push(&clipB, true, false, nullptr, false, 0.2f, 1.0f, 0.0, 0.0f);
    queue.advance(0.1);
    ASSERT_EQ(queue.entries.size(), 2u);
    EXPECT_NEAR(queue.pose()[0].translation.x, 3.0f, 1e-5f); // B over A at 0.5
    queue.advance(0.1);
    ASSERT_EQ(queue.entries.size(), 1u);
    EXPECT_EQ(queue.entries[0].clip, &clipB);
    EXPECT_EQ(queue.pose()[0].translation.x, 5.0f);
}

TEST_F(BlendQueueTest, AdditiveEntriesNeverDropTheirBase) {
    queue.push(&clipA, true, false, nullptr, false, 0.0f, 1.0f, 0.0, 0.0f);
    queue.push(&clipB, true, true, nullptr, false, 0.0f, 1.0f, 0.0, 0.0f);
    queue.advance(1.0);
    EXPECT_EQ(queue.entries.size(), 2u);
    // A fully-in normal entry above an additive one drops both below it.
    queue.push(&clipB, true, false, nullptr, false, 0.0f, 1.0f, 0.0, 0.0f);
    queue.advance(0.0);
    EXPECT_EQ(queue.entries.size(), 1u);
}

TEST_F(BlendQueueTest, ClockClampsOnlyNonLoopingEntries) {
    queue.push(&clipA, false, false, nullptr, false, 0.0f, -1.0f, 0.05, 0.0f);
    queue.push(&clipA, true, false, nullptr, false, 100.0f, -1.0f, 0.05, 0.0f);
    queue.push(nullptr, false, false, nullptr, false, 100.0f, -1.0f, 0.05, 0.0f);
    queue.advance(0.5);
    EXPECT_EQ(queue.entries[0].time, 0.0);
    EXPECT_NEAR(queue.entries[1].time, -0.45, 1e-12); // wrapped only when sampled
    EXPECT_NEAR(queue.entries[2].time, -0.45, 1e-12); // no clip: no duration to clamp to
    queue.entries[0].speed = 1.0f;
    queue.advance(5.0);
    EXPECT_NEAR(queue.entries[0].time, 200.0 / 3000.0, 1e-12); // stops at the clip's length
    EXPECT_FLOAT_EQ(queue.entries[1].elapsed, 5.5f);
}

TEST(BlendQueue, EmptyQueueAndNoClipGiveTheRestPose) {
    scene::Skeleton skeleton = oneBone();
    skeleton.bones[0].offset = {1, 2, 3};
    BlendQueue queue{&skeleton, {}, {}};
    EXPECT_EQ(queue.pose()[0].translation, glm::vec3(1, 2, 3));
    queue.push(nullptr, false, false, nullptr, false, 0.0f, 1.0f, 0.0, 0.0f);
    EXPECT_EQ(queue.pose()[0].translation, glm::vec3(1, 2, 3));
}

// An additive clip adds its difference from its last frame: rotation about
// z goes 0.5 (frame 0) to 0.2 (last), translation y 3 to 1.
class AdditiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        AnimSection s;
        s.frameCount = 2;
        s.frameTicks = 100;
        s.bones.resize(1);
        s.bones[0].channels[kRotZ] = AnimChannel::raw({0.5f, 0.2f});
        s.bones[0].channels[kPosY] = AnimChannel::raw({3.0f, 1.0f});
        additive = decode(s);
        AnimSection b;
        b.frameCount = 1;
        b.bones.resize(1);
        b.bones[0].channels[kRotX] = AnimChannel::constant(0.4f);
        b.bones[0].channels[kPosX] = AnimChannel::constant(7.0f);
        base = decode(b);
    }
    scene::Skeleton skeleton = oneBone();
    Clip additive, base;
    BlendQueue queue{&skeleton, {}, {}};
};

TEST_F(AdditiveTest, AddsTheDifferenceFromTheLastFrame) {
    queue.push(&base, true, false, nullptr, false, 0.0f, 0.0f, 0.0, 0.0f);
    queue.push(&additive, false, true, nullptr, false, 0.2f, 0.0f, 0.0, 0.0f); // frame 0
    queue.advance(0.1); // fade weight 0.5; speed 0 keeps the clocks still
    const BonePose p = queue.pose()[0];
    // base × slerp(identity, R⁻¹ P, 0.5): 0.4 about x, then 0.15 about z.
    const glm::quat expected = glm::angleAxis(0.4f, glm::vec3(1, 0, 0)) * glm::angleAxis(0.15f, glm::vec3(0, 0, 1));
    expectSameRotation(quatFromRotationVector(p.rotation), expected);
    expectNear(p.translation, {7.0f, 1.0f, 0.0f}); // rest y 0 + (3 − 1) × 0.5
    EXPECT_EQ(p.scale, glm::vec3(1.0f));

    // An additive entry's next clip and mirror flag play no part.
    queue.entries[1].next = &base;
    queue.entries[1].nextWeight = 1.0f;
    queue.entries[1].mirror = true;
    const BonePose same = queue.pose()[0];
    EXPECT_EQ(same.rotation, p.rotation);
    EXPECT_EQ(same.translation, p.translation);
}

TEST_F(AdditiveTest, AtItsOwnLastFrameChangesNothing) {
    queue.push(&base, true, false, nullptr, false, 0.0f, 0.0f, 0.0, 0.0f);
    const Pose before = queue.pose();
    queue.push(&additive, false, true, nullptr, false, 0.0f, 0.0f, 1.0, 0.0f); // clamped to the end
    queue.advance(0.0);
    const Pose after = queue.pose();
    expectNear(after[0].rotation, before[0].rotation, 1e-6f);
    expectNear(after[0].translation, before[0].translation, 1e-6f);
}

TEST_F(AdditiveTest, BonesWithoutRotationChannelsKeepTheirRotation) {
    AnimSection s;
    s.frameCount = 2;
    s.bones.resize(1);
    s.bones[0].channels[kPosZ] = AnimChannel::raw({2.0f, 0.0f});
    const Clip translationOnly = decode(s);
    queue.push(&base, true, false, nullptr, false, 0.0f, 0.0f, 0.0, 0.0f);
    queue.push(&translationOnly, false, true, nullptr, false, 0.0f, 0.0f, 0.0, 0.0f);
    const BonePose p = queue.pose()[0];
    EXPECT_EQ(p.rotation, glm::vec3(0.4f, 0, 0)); // not even round-tripped through a quaternion
    expectNear(p.translation, {7, 0, 2});
}

TEST(SampleEntry, NextClipRunsAtTheSamePhase) {
    const scene::Skeleton skeleton = oneBone();
    // Clip 1: 2 frames (0 → 10) of 1500 ticks, 1 s long; clip 2: 2 frames
    // (100 → 300) of 3000 ticks, 2 s long.
    AnimSection s1;
    s1.frameCount = 2;
    s1.frameTicks = 1500;
    s1.bones.resize(1);
    s1.bones[0].channels[kPosX] = AnimChannel::raw({0.0f, 10.0f});
    AnimSection s2 = s1;
    s2.frameTicks = 3000;
    s2.bones[0].channels[kPosX] = AnimChannel::raw({100.0f, 300.0f});
    const Clip first = decode(s1), second = decode(s2);
    BlendQueue queue{&skeleton, {}, {}};
    BlendQueue::Entry e;
    e.clip = &first;
    e.next = &second;
    e.nextWeight = 0.25f;
    e.time = 0.75; // first: 2250 ticks, 0.5 of the way; second at 1.5 s: 4500 ticks, also 0.5
    EXPECT_NEAR(queue.sampleEntry(e)[0].translation.x, 5.0f * 0.75f + 200.0f * 0.25f, 1e-4f);
    e.nextWeight = 0.0f;
    EXPECT_NEAR(queue.sampleEntry(e)[0].translation.x, 5.0f, 1e-5f);
}

// A symmetric skeleton: root, centre spine, left and right arms, each arm with a hand.
scene::Skeleton symmetric() {
    scene::Skeleton s;
    s.bones = {
        {-1, {0, 0, 0}},     // 0 root
        {0, {0, 1, 0}},      // 1 spine
        {1, {0.3f, 0, 0}},   // 2 left arm
        {1, {-0.3f, 0, 0}},  // 3 right arm
        {3, {-0.2f, 0, 0}},  // 4 right hand
        {2, {0.2f, 0, 0}},   // 5 left hand
    };
    return s;
}

TEST(Mirror, SwapsLeftAndRight) {
    const scene::Skeleton skeleton = symmetric();
    AnimSection s;
    s.frameCount = 1;
    s.bones.resize(6);
    for (int bone = 0; bone < 6; ++bone) {
        const float b = float(bone);
        s.bones[bone].channels[kRotX] = AnimChannel::constant(0.1f * b);
        s.bones[bone].channels[kRotY] = AnimChannel::constant(0.2f + 0.01f * b);
        s.bones[bone].channels[kRotZ] = AnimChannel::constant(-0.3f - 0.01f * b);
        s.bones[bone].channels[kScaleX] = AnimChannel::constant(1.0f + b);
        s.bones[bone].channels[kPosX] = AnimChannel::constant(10.0f + b);
        s.bones[bone].channels[kPosY] = AnimChannel::constant(20.0f + b);
    }
    const Clip clip = decode(s);
    BlendQueue queue{&skeleton, {}, {}};
    queue.push(&clip, true, false, nullptr, true, 0.0f, 1.0f, 0.0, 0.0f);
    const Pose plain = clip.sample(skeleton, true, 0.0);
    const Pose mirrored = queue.pose();
    EXPECT_EQ(queue.mirrorMap, (std::vector<int32_t>{0, 1, 3, 2, 5, 4}));
    const int source[6] = {0, 1, 3, 2, 5, 4};
    for (int i = 0; i < 6; ++i) {
        const BonePose& src = plain[source[i]];
        EXPECT_EQ(mirrored[i].rotation, glm::vec3(src.rotation.x, -src.rotation.y, -src.rotation.z)) << i;
        EXPECT_EQ(mirrored[i].scale, src.scale) << i;
        EXPECT_EQ(mirrored[i].translation, glm::vec3(-src.translation.x, src.translation.y, src.translation.z)) << i;
    }

    // The map follows the skeleton's size.
    scene::Skeleton smaller = skeleton;
    smaller.bones.resize(4);
    queue.skeleton = &smaller;
    queue.pose();
    EXPECT_EQ(queue.mirrorMap, (std::vector<int32_t>{0, 1, 3, 2}));
}

TEST(Mirror, MapNeedsMutualPairsAndMirroredParents) {
    scene::Skeleton skeleton;
    skeleton.bones = {
        {-1, {0.2f, 0, 0}},    // 0: its image is bone 1
        {-1, {-0.2f, 0, 0}},   // 1: its image is bone 0
        {-1, {-0.22f, 0, 0}},  // 2: nearest image is bone 0, which is taken: stays itself
        {-1, {0, 5, 0}},       // 3: a root far from everything
        {3, {0.5f, 0, 0}},     // 4: (0.5, 5, 0) under bone 3
        {-1, {-0.5f, 5, 0}},   // 5: its exact image, but not under bone 3's mirror
        {3, {-0.6f, 0, 0}},    // 6: (-0.6, 5, 0) under bone 3: 0.1 away, same parent
    };
    BlendQueue queue{&skeleton, {}, {}};
    BlendQueue::Entry e;
    e.mirror = true;
    queue.sampleEntry(e); // no clip: the rest pose, not mirrored
    EXPECT_TRUE(queue.mirrorMap.empty());
    const Clip still = oneBoneClip(kPosX, AnimChannel::constant(0.0f), 1);
    e.clip = &still;
    queue.sampleEntry(e);
    // Bone 4 prefers bone 6 (0.1) over bone 5 (0 + 0.5 for the parent).
    EXPECT_EQ(queue.mirrorMap, (std::vector<int32_t>{1, 0, 2, 3, 6, 5, 4}));
}

TEST(UpdateBoneMatrices, FromABoneOnMatchesAFullRebuild) {
    scene::Skeleton skeleton = symmetric();
    Pose pose = restPose(skeleton);
    pose[1].rotation = {0.3f, 0, 0};
    pose[3].rotation = {0, 0, 0.7f};
    std::vector<glm::mat4> m = boneMatrices(skeleton, pose.data(), pose.size());
    pose[3].rotation = {0, 0.5f, 0.1f};
    pose[3].scale = {2, 1, 1};
    updateBoneMatrices(skeleton, pose.data(), pose.size(), m.data(), m.size(), 3);
    const std::vector<glm::mat4> full = boneMatrices(skeleton, pose.data(), pose.size());
    for (size_t i = 0; i < m.size(); ++i) expectNear(m[i], full[i]);
}

TEST(RotateBone, AppliesAModelSpaceRotation) {
    scene::Skeleton skeleton;
    skeleton.bones = {{-1, {0, 0, 0}}, {0, {0, 2, 0}}, {1, {0, 1, 0}}};
    Pose pose = restPose(skeleton);
    pose[0].rotation = {0, 0, 0.6f};
    pose[0].scale = {1.5f, 1.5f, 1.5f};
    pose[1].rotation = {0.4f, 0, 0};
    std::vector<glm::mat4> m = boneMatrices(skeleton, pose.data(), pose.size());
    const glm::mat4 before = m[1];
    const glm::quat q = glm::angleAxis(0.9f, glm::normalize(glm::vec3(1, 1, 0)));
    rotateBone(skeleton, pose.data(), pose.size(), m.data(), m.size(), 1, q);

    // The bone turns by q in model space about its own origin.
    expectSameRotation(quatFromAxes(m[1]), q * quatFromAxes(before));
    expectNear(glm::vec3(m[1][3]), glm::vec3(before[3]));
    // Later bones follow, exactly as a rebuild from the changed pose.
    const std::vector<glm::mat4> full = boneMatrices(skeleton, pose.data(), pose.size());
    for (size_t i = 0; i < m.size(); ++i) expectNear(m[i], full[i]);

    // A root bone takes the rotation directly.
    Pose rootPose = restPose(skeleton);
    std::vector<glm::mat4> rootM = boneMatrices(skeleton, rootPose.data(), rootPose.size());
    rotateBone(skeleton, rootPose.data(), rootPose.size(), rootM.data(), rootM.size(), 0, q);
    expectSameRotation(quatFromRotationVector(rootPose[0].rotation), q);
}

TEST(RotateBone, OutOfRangeChangesNothing) {
    scene::Skeleton skeleton;
    skeleton.bones = {{-1, {0, 0, 0}}, {0, {0, 2, 0}}};
    Pose pose = restPose(skeleton);
    std::vector<glm::mat4> m = boneMatrices(skeleton, pose.data(), pose.size());
    const glm::quat q = glm::angleAxis(0.9f, glm::vec3(0, 0, 1));
    rotateBone(skeleton, pose.data(), pose.size(), m.data(), 1, 1, q); // bone at the matrix count
    rotateBone(skeleton, pose.data(), 1, m.data(), m.size(), 1, q);    // at the pose count
    rotateBone(skeleton, pose.data(), pose.size(), m.data(), m.size(), 7, q);
    EXPECT_EQ(pose[1].rotation, glm::vec3(0.0f));
    EXPECT_EQ(m[1], glm::translate(glm::mat4(1.0f), glm::vec3(0, 2, 0)));
}

} // namespace
} // namespace qz::anim
