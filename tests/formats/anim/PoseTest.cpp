#include "formats/anim/BoneMatrices.h"
#include "formats/anim/Clip.h"
#include "formats/anim/ClipFrames.h"
#include "formats/anim/ClipMatrices.h"
#include "formats/anim/Pose.h"
#include "formats/anim/Rotation.h"

#include "support/anim/Animation.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>
#include <limits>

namespace qz::anim {
namespace {

using testkit::AnimChannel;
using testkit::AnimSection;

constexpr float kPi = 3.14159265f;

enum Channel { kRotX, kRotY, kRotZ, kScaleX, kScaleY, kScaleZ, kPosX, kPosY, kPosZ };

void expectNear(const glm::mat4& a, const glm::mat4& b, float tolerance = 1e-5f) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) EXPECT_NEAR(a[c][r], b[c][r], tolerance) << "column " << c << " row " << r;
}

void expectNear(glm::vec3 a, glm::vec3 b, float tolerance = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

scene::Skeleton chain(std::initializer_list<glm::vec3> offsets) {
    scene::Skeleton s;
    int parent = -1;
    for (glm::vec3 offset : offsets) s.bones.push_back({parent++, offset});
    return s;
}

Clip decode(const AnimSection& section) {
    const std::vector<uint8_t> bytes = testkit::writeAnimation(section);
    return decodeClip(bytes.data(), bytes.size());
}

// Ten frames of 100 ticks; translation x of frame i is 10 i.
class SampleTiming : public ::testing::Test {
protected:
    void SetUp() override {
        AnimSection s;
        s.frameCount = 10;
        s.frameTicks = 100;
        s.bones.resize(1);
        std::vector<float> frames;
        for (int i = 0; i < 10; ++i) frames.push_back(10.0f * float(i));
        s.bones[0].channels[kPosX] = AnimChannel::raw(frames);
        clip = decode(s);
    }
    float at(bool loop, double seconds) const { return clip.sample(skeleton, loop, seconds)[0].translation.x; }

    scene::Skeleton skeleton = chain({{5.0f, 6.0f, 7.0f}});
    Clip clip;
};

TEST_F(SampleTiming, NonLooping) {
    const struct { double seconds; float x; } cases[] = {
        {0.0, 0.0f},       // frame 0 held for the first frame time
        {0.02, 0.0f},      // 60 ticks
        {0.05, 5.0f},      // 150 ticks: halfway from frame 0 to 1
        {2.0 / 30, 10.0f}, // frame i is reached at (i + 1) × 100 ticks
        {0.095, 18.5f},    // 285 ticks: 85 % from frame 1 to 2
        {0.37, 90.0f},     // past the 1000-tick end
        {0.5, 90.0f},
        {-3.0, 0.0f},
        {std::numeric_limits<double>::infinity(), 90.0f},
        {std::numeric_limits<double>::quiet_NaN(), 0.0f}, // not a number samples time 0
    };
    for (const auto& c : cases) EXPECT_NEAR(at(false, c.seconds), c.x, 1e-4f) << c.seconds;
    // The untouched channels keep the rest values.
    const Pose p = clip.sample(skeleton, false, 0.05);
    EXPECT_EQ(p[0].translation.y, 6.0f);
    EXPECT_EQ(p[0].translation.z, 7.0f);
    EXPECT_EQ(p[0].scale, glm::vec3(1.0f));
    EXPECT_EQ(p[0].rotation, glm::vec3(0.0f));
}

TEST_F(SampleTiming, Looping) {
    const struct { double seconds; float x; } cases[] = {
        {0.0, 90.0f},    // a looping clip comes from its last frame at time 0
        {-0.01, 87.0f},  // -30 ticks wraps to 970: 70 % from frame 8 to 9
        {0.05, 5.0f},
        {1.0, 90.0f},    // one whole length wraps to 0
        {1.05, 5.0f},
        {0.95, 75.0f},   // 2850 ticks wrap to 850: halfway from frame 7 to 8
        {0.005, 76.5f},  // 15 ticks: 15 % of the way from frame 9 to frame 0
        {-1e-12, 90.0f}, // just below 0 wraps to just below the length
    };
    for (const auto& c : cases) EXPECT_NEAR(at(true, c.seconds), c.x, 1e-3f) << c.seconds;
    EXPECT_NEAR(at(true, std::numeric_limits<double>::infinity()), 90.0f, 1e-4f); // wraps to NaN: time 0
}

// The same clip as a root-motion track: frame i moves x by 10 i, so one
// cycle of 10 frames (1000 ticks, a third of a second) drifts by
// 90 x 10 / 9 = 100 (ten steps of 10).
TEST_F(SampleTiming, TrackDriftsOnEachCycle) {
    const auto x = [&](bool loop, double seconds) { return clip.sampleTrack(loop, kPosX, seconds).x; };
    const struct { bool loop; double seconds; float x; } cases[] = {
        {true, 0.0, -10.0f},     // one step before frame 0: the previous cycle's last frame
        {true, 0.05, 5.0f},      // as sample() inside the first cycle
        {true, 1.0 / 3.0, 90.0f}, // one cycle: the value at 0 plus one drift
        {true, 0.35, 95.0f},     // 1050 ticks: one cycle on, halfway from frame 9 (less a drift) to 0
        {true, 0.95, 275.0f},    // 2850 ticks: two cycles on, halfway from frame 7 to 8
        {true, -0.95, -295.0f},  // -2850 ticks: 150 ticks into the cycle three cycles back
        {false, 1.0, 90.0f},     // clamped, no drift
        {false, 0.0, 0.0f},
    };
    for (const auto& c : cases) EXPECT_NEAR(x(c.loop, c.seconds), c.x, 1e-3f) << c.loop << " " << c.seconds;
    // Channels the clip does not store read 0, not the rest values; a track
    // past the bones, or one that would run past the bone's nine channels, is 0.
    EXPECT_EQ(clip.sampleTrack(true, kPosX, 0.05).y, 0.0f);
    EXPECT_EQ(clip.sampleTrack(true, 9 + kPosX, 0.05), glm::vec3(0.0f));
    EXPECT_EQ(clip.sampleTrack(true, kPosY, 0.05), glm::vec3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(clip.sampleTrack(true, -1, 0.05), glm::vec3(0.0f));
}

// The root offset is the root translation since time 0, never looped: a
// clip that starts away from the origin moves by the difference only.
TEST(RootOffset, IsTheTranslationSinceTimeZero) {
    Clip clip;
    clip.frameCount = 3;
    clip.frameTicks = 100; // a tenth of a second
    clip.tracks.resize(2);
    clip.tracks[0].channels[6] = {7.0f, 17.0f, 27.0f};
    clip.tracks[0].channels[8] = {-1.0f, -1.0f, 5.0f};
    clip.tracks[1].channels[6] = {100.0f, 200.0f, 300.0f}; // another bone: not the root
    const struct { double seconds; glm::vec3 offset; } cases[] = {
        {0.0, {0, 0, 0}},
        {0.05, {5, 0, 0}},    // halfway from frame 0 to frame 1
        {0.1, {20, 0, 6}},    // the duration: the last frame
        {0.4, {20, 0, 6}},    // clamped, no drift of a loop
        {-1.0, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        const glm::vec3 o = clip.rootOffset(c.seconds);
        EXPECT_NEAR(o.x, c.offset.x, 1e-4f) << c.seconds;
        EXPECT_EQ(o.y, c.offset.y) << c.seconds;
        EXPECT_NEAR(o.z, c.offset.z, 1e-4f) << c.seconds;
    }
    EXPECT_EQ(Clip{}.rootOffset(1.0), glm::vec3(0.0f)); // no frames: no motion
}

TEST(Sample, RotationsTakeTheShortWay) {
    AnimSection s;
    s.frameCount = 2;
    s.frameTicks = 100;
    s.bones.resize(1);
    s.bones[0].channels[kRotZ] = AnimChannel::raw({3.1f, -3.1f});
    const Clip clip = decode(s);
    const scene::Skeleton skeleton = chain({{0, 0, 0}});
    // 150 ticks: halfway from frame 0 to frame 1; frame 0 is moved one turn.
    const float from = 3.1f - 6.2831855f;
    EXPECT_NEAR(clip.sample(skeleton, false, 0.05)[0].rotation.z, (from + -3.1f) / 2.0f, 1e-5f);
    EXPECT_NEAR(clip.sample(skeleton, false, 0.0)[0].rotation.z, 3.1f, 1e-6f); // (0, 0): no move

    // Pairs less than half a turn apart are left alone.
    s.bones[0].channels[kRotZ] = AnimChannel::raw({1.0f, -2.0f});
    EXPECT_NEAR(decode(s).sample(skeleton, false, 0.05)[0].rotation.z, -0.5f, 1e-6f);
}

TEST(Sample, BonesWithoutChannelsKeepTheRestPose) {
    AnimSection s;
    s.frameCount = 3;
    s.bones.resize(2);
    s.bones[0].channels[kScaleY] = AnimChannel::constant(2.0f);
    // Bone 1 stores nothing; bone 2 has no track at all.
    const Clip clip = decode(s);
    const scene::Skeleton skeleton = chain({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    const Pose p = clip.sample(skeleton, true, 0.01);
    ASSERT_EQ(p.size(), 3u);
    expectNear(p[0].scale, glm::vec3(1.0f, 2.0f, 1.0f));
    expectNear(p[0].translation, glm::vec3(1, 2, 3));
    for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(p[i].rotation, glm::vec3(0.0f));
        EXPECT_EQ(p[i].scale, glm::vec3(1.0f));
        EXPECT_EQ(p[i].translation, skeleton.bones[i].offset);
    }
    // A skeleton with fewer bones than tracks takes what it has.
    EXPECT_EQ(clip.sample(chain({{0, 0, 0}}), false, 0.0).size(), 1u);

    // A hand-built clip without frames gives the rest pose.
    Clip empty;
    empty.tracks.resize(1);
    empty.tracks[0].channels[kPosX] = {1.0f};
    EXPECT_EQ(empty.sample(skeleton, true, 0.5)[0].translation, glm::vec3(1, 2, 3));
}

TEST(Sample, IntoAReusedPoseIsTheFreshSample) {
    // Bone 0 turns and moves, bone 1 stores nothing, bone 2 has no track.
    AnimSection s;
    s.frameCount = 4;
    s.frameTicks = 50;
    s.bones.resize(2);
    s.bones[0].channels[kRotZ] = AnimChannel::raw({0.0f, 3.0f, -3.0f, 1.0f});
    s.bones[0].channels[kPosX] = AnimChannel::raw({1.0f, 2.0f, 4.0f, 8.0f});
    const Clip clip = decode(s);
    const scene::Skeleton three = chain({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    const scene::Skeleton one = chain({{5, 5, 5}});
    // A buffer that held other values, more and fewer bones than asked.
    const auto scribbled = [](size_t bones) {
        BonePose junk;
        junk.rotation = glm::vec3(9.0f);
        junk.scale = glm::vec3(-1.0f);
        junk.translation = glm::vec3(std::numeric_limits<float>::quiet_NaN());
        return Pose(bones, junk);
    };
    Clip empty;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const Clip* c : {&clip, static_cast<const Clip*>(&empty)})
        for (const scene::Skeleton* skeleton : {&three, &one})
            for (size_t held : {size_t(0), size_t(1), size_t(5)})
                for (bool loop : {false, true})
                    for (double t : {0.0, 0.01, 0.049, 0.05, 0.123, 0.2, 0.31, -0.07, nan}) {
                        SCOPED_TRACE(testing::Message() << "bones " << skeleton->bones.size() << " held " << held
                                                        << " loop " << loop << " t " << t);
                        const Pose fresh = c->sample(*skeleton, loop, t);
                        Pose reused = scribbled(held);
                        c->sampleInto(*skeleton, loop, t, reused);
                        ASSERT_EQ(reused.size(), fresh.size());
                        for (size_t i = 0; i < fresh.size(); ++i) {
                            EXPECT_EQ(reused[i].rotation, fresh[i].rotation) << i;
                            EXPECT_EQ(reused[i].scale, fresh[i].scale) << i;
                            EXPECT_EQ(reused[i].translation, fresh[i].translation) << i;
                        }
                    }
}

TEST(Sample, MatricesInOnePassAreTheSampledPosesBoneMatricesBitForBit) {
    // Bone 0 turns about all axes, scales and moves (a frame not a number,
    // one infinite), bone 1 turns past half a turn between frames, bone 2
    // stores nothing, bone 3 has no track.
    AnimSection s;
    s.frameCount = 4;
    s.frameTicks = 50;
    s.bones.resize(3);
    s.bones[0].channels[kRotX] = AnimChannel::raw({0.3f, -0.2f, 1.1f, 0.0f});
    s.bones[0].channels[kRotY] = AnimChannel::raw({0.0f, 0.7f, -0.4f, 2.0f});
    s.bones[0].channels[kRotZ] = AnimChannel::raw({0.0f, 3.0f, -3.0f, 1.0f});
    s.bones[0].channels[kScaleY] = AnimChannel::raw({1.0f, 2.0f, std::numeric_limits<float>::quiet_NaN(), 0.5f});
    s.bones[0].channels[kPosX] = AnimChannel::raw({1.0f, 2.0f, std::numeric_limits<float>::infinity(), 8.0f});
    s.bones[1].channels[kRotZ] = AnimChannel::raw({3.1f, -3.1f, 3.1f, -3.1f});
    const Clip clip = decode(s);
    Clip empty;

    // Skeletons: a chain; one bone; a parent listed after its child, a bone
    // that is its own parent and a parent past the end; a branching tree.
    const scene::Skeleton four = chain({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {0, 1, 0}});
    const scene::Skeleton one = chain({{5, 5, 5}});
    scene::Skeleton odd = chain({{1, 0, 0}, {0, 2, 0}, {0, 0, 3}, {4, 0, 0}});
    odd.bones[0].parent = 2;
    odd.bones[1].parent = 1;
    odd.bones[3].parent = 9;
    scene::Skeleton tree = chain({{0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {0, -1, 0}, {-1, 0, 0}});
    tree.bones[2].parent = 0;
    tree.bones[4].parent = 1;

    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const Clip* c : {&clip, static_cast<const Clip*>(&empty)})
        for (const scene::Skeleton* skeleton : {&four, &one, static_cast<const scene::Skeleton*>(&odd), static_cast<const scene::Skeleton*>(&tree)})
            for (size_t held : {size_t(0), size_t(2), size_t(9)})
                for (bool loop : {false, true})
                    for (double t : {0.0, 0.01, 0.049, 0.05, 0.123, 0.2, 0.31, -0.07, 1e9, nan}) {
                        SCOPED_TRACE(testing::Message() << "bones " << skeleton->bones.size() << " held " << held
                                                        << " loop " << loop << " t " << t);
                        const Pose pose = c->sample(*skeleton, loop, t);
                        const std::vector<glm::mat4> expected = boneMatrices(*skeleton, pose.data(), pose.size());
                        // A buffer that held other matrices, fewer and more than asked.
                        std::vector<glm::mat4> matrices(held, glm::mat4(std::numeric_limits<float>::quiet_NaN()));
                        sampleBoneMatrices(ChannelTable(*c), *skeleton, loop, t, matrices);
                        ASSERT_EQ(matrices.size(), expected.size());
                        EXPECT_EQ(std::memcmp(matrices.data(), expected.data(), expected.size() * sizeof(glm::mat4)), 0);
                    }
}

TEST(Sample, MatricesInOnePassMatchAcrossTheShortWayBoundAndBlockEdges) {
    // Rotation pairs whose difference lies just inside and just past half a
    // turn (the one-pass sampler skips the short-way test only well inside
    // it), with not-a-number and infinite angles, channels shorter than the
    // clip and bones without channels, on chains of 1 to 9 bones (the
    // matrices are built four bones at a time) and across the 64-bone
    // blocks whose rotations are taken first.
    const float half = kPi; // half a turn in radians
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<std::vector<float>> rotations = {
        {0.0f, half * 0.97f, 0.0f, -half * 0.97f},
        {0.2f, 0.2f + half * 0.999f, 0.2f + 2.0f * half * 0.9995f, 0.1f},
        {1.0f, 1.0f + half * 1.001f, 1.0f - half * 1.02f, 1.0f},
        {-3.0f, 3.0f, -3.1f, 3.1f},
        {0.5f, nan, 0.5f, inf},
        {5e-7f, -5e-7f, 0.0f, 1e-6f},
        {1e30f, -1e30f, 0.0f, 2.0f},
    };
    for (const size_t bones : {1, 2, 3, 4, 5, 6, 7, 8, 9, 63, 64, 65, 67, 129}) {
        Clip clip;
        clip.frameCount = 4;
        clip.frameTicks = 50;
        clip.tracks.resize(bones);
        for (size_t b = 0; b < bones; ++b) {
            if (b % 5 == 4) continue; // no channels: the rest pose
            const std::vector<float>& r = rotations[b % rotations.size()];
            clip.tracks[b].channels[b % 3] = r;
            clip.tracks[b].channels[(b + 1) % 3] = std::vector<float>(r.rbegin(), r.rend());
            if (b % 3 == 1) clip.tracks[b].channels[2].assign(r.begin(), r.begin() + 2); // short: rest after frame 1
            if (b % 2) clip.tracks[b].channels[3 + b % 3] = {1.0f, 1.5f, -0.5f, 2.0f};
            if (b % 4 == 2) clip.tracks[b].channels[6 + b % 3] = {3.0f, -4.0f, 5.0f, 6.0f};
        }
        scene::Skeleton skeleton;
        for (size_t b = 0; b < bones; ++b)
            skeleton.bones.push_back({int(b) - 1 - int(b % 7 == 3), glm::vec3(float(b), 1.0f, -2.0f)});
        const ChannelTable table(clip);
        const std::vector<glm::vec3> rest = restPositions(skeleton);
        for (bool loop : {false, true})
            for (int step = -3; step < 48; ++step) {
                const double t = double(step) * 0.005;
                SCOPED_TRACE(testing::Message() << "bones " << bones << " loop " << loop << " t " << t);
                const Pose pose = clip.sample(skeleton, loop, t);
                const std::vector<glm::mat4> expected = boneMatrices(skeleton, pose.data(), pose.size());
                std::vector<glm::mat4> matrices;
                sampleBoneMatrices(table, skeleton, loop, t, matrices);
                ASSERT_EQ(matrices.size(), expected.size());
                ASSERT_EQ(std::memcmp(matrices.data(), expected.data(), expected.size() * sizeof(glm::mat4)), 0);
                // With the skin matrices in the same pass, over all rest
                // positions and over fewer (zero past them).
                for (const size_t held : {rest.size(), rest.size() - 1}) {
                    std::vector<glm::mat4> skin;
                    skinMatrices(rest.data(), held, expected.data(), expected.size(), skin);
                    std::vector<glm::mat4> both(3, glm::mat4(nan)), skinned(12, glm::mat4(nan));
                    sampleBoneMatrices(table, skeleton, loop, t, std::span(rest.data(), held), both, skinned);
                    ASSERT_EQ(both.size(), expected.size());
                    ASSERT_EQ(skinned.size(), skin.size());
                    ASSERT_EQ(std::memcmp(both.data(), expected.data(), expected.size() * sizeof(glm::mat4)), 0);
                    ASSERT_EQ(std::memcmp(skinned.data(), skin.data(), skin.size() * sizeof(glm::mat4)), 0) << held;
                }
            }
    }
}

TEST(Sample, LoopedTimesPairUpAsTheLongDoubleWrapGivesThem) {
    // The wrap into [0, length) of a looping clip, in long double as ever:
    // times inside the loop skip it where it changes nothing.
    const auto reference = [](uint16_t frames, uint16_t ticks, double seconds) {
        const double length = double(frames) * double(ticks);
        const long double l = length;
        double t = double(std::fmod(std::fmod(static_cast<long double>(seconds * 3000.0), l) + l, l));
        if (std::isnan(t)) t = 0.0;
        t = std::clamp(t, 0.0, length);
        const size_t last = frames - 1u;
        const size_t k = std::min(last, size_t(t / ticks));
        const float weight = float(std::min(1.0, (t - double(k) * ticks) / ticks));
        return k >= 1 ? detail::FramePair{k - 1, k, weight} : detail::FramePair{last, 0, weight};
    };
    const std::pair<uint16_t, uint16_t> clips[] = {{30, 100}, {1, 1}, {4, 50}, {7, 3}, {65535, 65535}};
    for (const auto& [frames, ticks] : clips) {
        const double length = double(frames) * double(ticks);
        std::vector<double> ticksAt = {0.0, -0.0, 1e-300, 5e-324, 1e-12, length, -length, 3.5 * length, -0.25 * length, 1e30};
        for (const double at : {length / 1024.0, length / 2048.0, length / 4096.0, length / 3.0, length})
            for (double up = at, down = at, n = 0; n < 4; ++n) {
                ticksAt.push_back(up);
                ticksAt.push_back(down);
                up = std::nextafter(up, 2.0 * length);
                down = std::nextafter(down, -1.0);
            }
        for (int k = 1; k < 1024; k += 37) ticksAt.push_back(length * k / 1024.0 * (1.0 + 1e-9));
        // Below a 1024th of the loop the long double sum rounds.
        for (double t = length * 1e-6; t < length / 512.0; t *= 1.01) ticksAt.push_back(t);
        for (const double t : ticksAt) {
            const double seconds = t / 3000.0;
            const detail::FramePair got = detail::framePair(frames, ticks, true, seconds);
            const detail::FramePair want = reference(frames, ticks, seconds);
            EXPECT_EQ(got.first, want.first) << frames << "x" << ticks << " at " << t;
            EXPECT_EQ(got.second, want.second) << frames << "x" << ticks << " at " << t;
            EXPECT_EQ(std::memcmp(&got.weight, &want.weight, sizeof(float)), 0) << frames << "x" << ticks << " at " << t;
        }
    }
}

TEST(ChannelTable, FitsUnlessTheClipStoresFewOfItsChannels) {
    // frames, bones, stored channels a bone (on every `every`-th bone)
    struct Case {
        const char* what;
        uint16_t frames;
        size_t bones;
        int channels;
        size_t every;
        bool fits;
    };
    const Case cases[] = {
        {"rotations of every bone", 30, 40, 3, 1, true},
        {"one channel a bone, long", 20000, 255, 1, 1, true},
        {"nothing stored, short", 30, 40, 0, 1, true},
        {"one channel of one bone in four, long", 20000, 255, 1, 4, false},
        {"one channel of one bone, longest", 65535, 255, 1, 255, false},
    };
    for (const Case& c : cases) {
        Clip clip;
        clip.frameCount = c.frames;
        clip.frameTicks = 100;
        clip.tracks.resize(c.bones);
        for (size_t b = 0; b < c.bones; b += c.every)
            for (int k = 0; k < c.channels; ++k) clip.tracks[b].channels[size_t(k)].assign(c.frames, 0.5f);
        EXPECT_EQ(ChannelTable::fits(clip), c.fits) << c.what;
    }
}

TEST(RotationMatrix, MatchesGlm) {
    const glm::vec3 vectors[] = {{0.3f, 0, 0}, {0, -1.2f, 0}, {0, 0, 3.0f}, {0.4f, -0.5f, 0.8f}, {-2.0f, 1.0f, 0.5f}};
    for (glm::vec3 v : vectors) {
        const glm::mat3 reference(glm::rotate(glm::mat4(1.0f), glm::length(v), glm::normalize(v)));
        expectNear(glm::mat4(rotationMatrix(v)), glm::mat4(reference));
    }
    EXPECT_EQ(rotationMatrix({1e-7f, 0, 0}), glm::mat3(1.0f));
    EXPECT_EQ(rotationMatrix({0, 0, 0}), glm::mat3(1.0f));
}

TEST(BoneMatrices, ChainMatchesGlm) {
    const scene::Skeleton skeleton = chain({{0, 0, 0}, {0, 2, 0}, {1, 0, 0}});
    Pose pose = restPose(skeleton);
    pose[0] = {{0, 0, kPi / 2}, {1, 1, 1}, {10, 0, 0}};
    pose[1] = {{0.3f, 0, 0}, {2, 1, 0.5f}, {0, 2, 0}};
    pose[2] = {{0, -0.7f, 0.2f}, {1, 1, 1}, {1, 0, 0}};
    const auto local = [](const BonePose& p) {
        glm::mat4 m = glm::translate(glm::mat4(1.0f), p.translation);
        const float angle = glm::length(p.rotation);
        if (angle > 0) m = glm::rotate(m, angle, p.rotation / angle);
        return glm::scale(m, p.scale);
    };
    const std::vector<glm::mat4> m = boneMatrices(skeleton, pose.data(), pose.size());
    ASSERT_EQ(m.size(), 3u);
    expectNear(m[0], local(pose[0]));
    expectNear(m[1], local(pose[0]) * local(pose[1]));
    expectNear(m[2], local(pose[0]) * local(pose[1]) * local(pose[2]));

    // Bones at or beyond count keep the identity.
    const std::vector<glm::mat4> partial = boneMatrices(skeleton, pose.data(), 1);
    expectNear(partial[0], local(pose[0]));
    EXPECT_EQ(partial[1], glm::mat4(1.0f));
    EXPECT_EQ(partial[2], glm::mat4(1.0f));
    for (const glm::mat4& identity : boneMatrices(skeleton, nullptr, 0)) EXPECT_EQ(identity, glm::mat4(1.0f));
}

TEST(BoneMatrices, BadParentsAreNotFollowedPastTheEnd) {
    scene::Skeleton skeleton = chain({{1, 0, 0}, {0, 1, 0}});
    skeleton.bones[0].parent = 1;  // at or after itself: that entry is still the identity
    skeleton.bones[1].parent = 99; // beyond the bones: treated as a root
    const Pose pose = restPose(skeleton);
    const std::vector<glm::mat4> m = boneMatrices(skeleton, pose.data(), pose.size());
    EXPECT_EQ(m[0], glm::translate(glm::mat4(1.0f), glm::vec3(1, 0, 0)));
    EXPECT_EQ(m[1], glm::translate(glm::mat4(1.0f), glm::vec3(0, 1, 0)));
    const std::vector<glm::vec3> rest = restPositions(skeleton);
    EXPECT_EQ(rest[0], glm::vec3(1, 0, 0));
    EXPECT_EQ(rest[1], glm::vec3(0, 1, 0));
}

TEST(SkinMatrices, RestPoseGivesIdentities) {
    scene::Skeleton skeleton = chain({{0, 1, 0}, {0, 2, 0}, {3, 0, 0}});
    skeleton.bones.push_back({0, {0, 0, -4}}); // a second child of the root
    const std::vector<glm::vec3> rest = restPositions(skeleton);
    EXPECT_EQ(rest, (std::vector<glm::vec3>{{0, 1, 0}, {0, 3, 0}, {3, 3, 0}, {0, 1, -4}}));

    const Pose pose = restPose(skeleton);
    const std::vector<glm::mat4> bones = boneMatrices(skeleton, pose.data(), pose.size());
    const std::vector<glm::mat4> skin = skinMatrices(skeleton, bones.data(), bones.size());
    ASSERT_EQ(skin.size(), 4u);
    for (const glm::mat4& m : skin) expectNear(m, glm::mat4(1.0f));
}

TEST(SkinMatrices, BoneTimesInverseRest) {
    const scene::Skeleton skeleton = chain({{1, 2, 3}, {0, 1, 0}});
    const glm::mat4 bones[3] = {
        glm::rotate(glm::translate(glm::mat4(1.0f), glm::vec3(4, 5, 6)), 0.8f, glm::normalize(glm::vec3(1, 2, 3))),
        glm::scale(glm::mat4(1.0f), glm::vec3(2, 3, 4)),
        glm::mat4(7.0f),
    };
    const std::vector<glm::mat4> skin = skinMatrices(skeleton, bones, 3);
    ASSERT_EQ(skin.size(), 3u);
    expectNear(skin[0], bones[0] * glm::translate(glm::mat4(1.0f), -glm::vec3(1, 2, 3)));
    expectNear(skin[1], bones[1] * glm::translate(glm::mat4(1.0f), -glm::vec3(1, 3, 3)));
    EXPECT_EQ(skin[2], glm::mat4(0.0f)); // beyond the bones
    EXPECT_EQ(skinMatrices(skeleton, bones, 1).size(), 1u);
}

} // namespace
} // namespace qz::anim
