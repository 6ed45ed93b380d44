// The poses of uber sections: what the World hands out equals the clip
// sampled afresh on the section's skeleton (a clip that turns, scales and
// moves its bones, one bone short of the skeleton), from every reader, in
// place or copied, after every change of what the pose rests on.
#include "formats/anim/BoneMatrices.h"
#include "game/world/objects/UberFixture.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <functional>

namespace qz::game {
namespace {

using test::UberWorld;
namespace door = testkit::door;

std::shared_ptr<const scene::Skeleton> chain(int bones, float step) {
    auto s = std::make_shared<scene::Skeleton>();
    for (int b = 0; b < bones; ++b) s->bones.push_back({b - 1, glm::vec3(0.0f, step, b ? 10.0f : 0.0f)});
    return s;
}

/// A clip as long as the door's "open" (30 frames of 100 ticks) turning each
/// of `bones` bones about all three axes and moving the first.
anim::Clip turning(int bones) {
    anim::Clip clip;
    clip.frameCount = 30;
    clip.frameTicks = 100;
    clip.tracks.resize(size_t(bones));
    for (int b = 0; b < bones; ++b)
        for (int c = 0; c < (b ? 3 : 9); ++c)
            for (int f = 0; f < clip.frameCount; ++f)
                clip.tracks[size_t(b)].channels[size_t(c)].push_back(
                    c < 3 ? 1.7f * std::sin(0.3f * float(f) + float(b + c)) : c < 6 ? 1.0f + 0.01f * float(f) : float(f));
    return clip;
}

/// The section's bones and skin matrices computed from its state directly.
std::pair<std::vector<glm::mat4>, std::vector<glm::mat4>> fresh(World& w, int uid, int section) {
    const UberState& s = w.uber().states().at(uid);
    const UberSectionState& r = s.sections.at(size_t(section));
    const auto skeleton = s.anims->skeletons.at(w.uber().uberSectionModel(uid, section));
    const bool rooted = size_t(r.clip) < s.anims->rootMotion.size() && s.anims->rootMotion[size_t(r.clip)];
    const anim::Pose pose = s.anims->clips.at(size_t(r.clip)).sample(*skeleton, r.clipLoop && !rooted, double(r.clipTime));
    std::vector<glm::mat4> bones = anim::boneMatrices(*skeleton, pose.data(), pose.size());
    if (r.baseMatrix != glm::mat4(1.0f))
        for (glm::mat4& b : bones) b = r.baseMatrix * b;
    return {bones, anim::skinMatrices(*skeleton, bones.data(), bones.size())};
}

TEST(UberPoses, AlwaysThoseOfTheSectionsStateFromEitherSide) {
    UberWorld u;
    ASSERT_TRUE(u.make(101));
    UberState& s = u.state(101);
    s.anims->skeletons[0] = chain(5, 1.0f);
    s.anims->skeletons[1] = chain(7, -2.0f);
    s.anims->setClip(0, turning(6));
    u.world.uber().startUberSectionClip(101, door::kLeaf, 0, 0, true);
    u.ticks(10);
    const World& seen = u.world;

    const auto check = [&](const char* what) {
        SCOPED_TRACE(what);
        const auto [bones, skin] = fresh(u.world, 101, door::kLeaf);
        EXPECT_EQ(seen.uber().uberSectionPose(101, door::kLeaf), skin); // computed and kept
        // A const reader (the render scene) keeps it too: a section at rest is sampled once.
        const auto kept = u.world.uber().keptPoses().find(101);
        ASSERT_NE(kept, u.world.uber().keptPoses().end());
        ASSERT_GT(kept->second.size(), size_t(door::kLeaf));
        EXPECT_TRUE(kept->second[door::kLeaf].from(*u.world.uber().uberPoseInputs(101, door::kLeaf)));
        EXPECT_EQ(seen.uber().uberSectionBones(101, door::kLeaf), bones);
        const std::vector<glm::mat4>* inPlace = seen.uber().keptUberSectionPose(101, door::kLeaf);
        ASSERT_NE(inPlace, nullptr);
        EXPECT_EQ(*inPlace, skin); // the kept one, in place
        EXPECT_EQ(seen.uber().keptUberSectionPose(101, door::kLeaf), inPlace);
        EXPECT_EQ(seen.uber().uberSectionPose(101, door::kLeaf), skin);
        EXPECT_EQ(seen.uber().uberSectionBoneSet(101, door::kLeaf).second, bones);
    };
    check("running");
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"a tick later", [&] { u.ticks(1); }},
        {"time moved by hand", [&] { u.leaf().clipTime += 0.125f; }},
        {"a root-motion base", [&] { u.leaf().baseMatrix = glm::translate(glm::mat4(1.0f), glm::vec3(5, 0, 0)); }},
        {"no longer looping", [&] { u.leaf().clipLoop = false; }},
        {"the frame's model shown", [&] { u.leaf().modelOverride = 0; }},
        {"a new skeleton for it", [&] { s.anims->skeletons[0] = chain(3, 4.0f); }},
    };
    for (const auto& [what, change] : changes) {
        change();
        check(what);
    }

    // A model without a skeleton, or no clip: no pose, none kept.
    u.leaf().modelOverride = 5;
    EXPECT_FALSE(seen.uber().uberSectionPose(101, door::kLeaf));
    EXPECT_EQ(seen.uber().keptUberSectionPose(101, door::kLeaf), nullptr);
    EXPECT_TRUE(u.world.uber().uberSectionBones(101, door::kLeaf).empty());
    u.leaf().modelOverride = -1;
    u.leaf().clip = -1;
    EXPECT_FALSE(u.world.uber().uberSectionPose(101, door::kLeaf));

    // The poses of an object gone are dropped by the next tick.
    EXPECT_FALSE(u.world.uber().keptPoses().empty());
    u.world.uber().statesForTest().erase(101);
    u.ticks(1);
    EXPECT_TRUE(u.world.uber().keptPoses().empty());
}

TEST(UberPoses, TheRootPoseReachesTheScriptObjectAndAnEqualOneLeavesItAsItIs) {
    UberWorld u;
    ASSERT_TRUE(u.make(101));
    UberState& s = u.state(101);
    s.anims->skeletons[0] = chain(5, 1.0f);
    s.anims->setClip(0, turning(6));
    u.world.uber().startUberSectionClip(101, door::kFrame, 0, 0, true);
    u.ticks(3);
    const std::vector<glm::mat4> pose = *u.world.uber().uberSectionPose(101, door::kFrame);
    std::vector<glm::mat4>& records = u.object(101).records;
    ASSERT_EQ(records, pose);

    // The clock stopped: an equal pose, in which -0 equals 0, changes
    // nothing; a NaN never equals, so the pose is taken again.
    s.sections[door::kFrame].clipRate = 0.0f;
    ASSERT_EQ(records[2][0][3], 0.0f);
    records[2][0][3] = -0.0f;
    u.ticks(1);
    EXPECT_TRUE(std::signbit(u.object(101).records[2][0][3]));
    u.object(101).records[4][3][1] = std::nanf("");
    u.ticks(1);
    EXPECT_EQ(u.object(101).records, pose);
    EXPECT_FALSE(std::signbit(u.object(101).records[2][0][3]));

    // The root switched to another model: no pose.
    s.sections[door::kFrame].modelOverride = 1;
    u.ticks(1);
    EXPECT_TRUE(u.object(101).records.empty());
}

// An object's own animation: the first clip in state 1, the second looping
// in state 2 and once in any other state; nothing in state 0 or in a state
// whose clip the object does not have.
TEST(ObjectBones, TheStatesClipOnTheObjectsSkeleton) {
    const std::shared_ptr<const scene::Skeleton> skeleton = chain(5, 1.0f);
    const anim::Clip first = turning(5), second = turning(2);
    struct Case {
        int clips;
        int state;
        const anim::Clip* clip; ///< null: nothing to pose
        bool loop;
    };
    const Case cases[] = {{1, 1, &first, false},  {1, 2, nullptr, false}, {2, 1, &first, false},
                          {2, 2, &second, true},  {2, 3, &second, false}, {2, 0, nullptr, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.clips << " clips, state " << c.state);
        UberWorld u;
        script::Object& o = u.object(101);
        o.skeleton = skeleton;
        std::vector<anim::Clip> clips{first};
        if (c.clips == 2) clips.push_back(second);
        o.clips = std::make_shared<const std::vector<anim::Clip>>(std::move(clips));
        o.state = c.state;
        o.t = 1.25; // past the clips' end (1 s): a looping one wraps, the others hold their end
        if (!c.clip) {
            EXPECT_TRUE(u.world.objectBones(101, -1).empty());
            continue;
        }
        const anim::Pose pose = c.clip->sample(*skeleton, c.loop, o.t);
        EXPECT_EQ(u.world.objectBones(101, -1), anim::boneMatrices(*skeleton, pose.data(), pose.size()));
    }
}

} // namespace
} // namespace qz::game
