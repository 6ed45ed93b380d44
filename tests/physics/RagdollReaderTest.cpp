// Ragdoll descriptions read from synthetic object files written by the test
// kit from the format's tables.
#include "physics/model/Ragdoll.h"

#include "support/archive/ErrorText.h"
#include "support/physics/PhysicsRagdoll.h"

#include <gtest/gtest.h>

namespace qz::physics {
namespace {

using namespace testkit;

std::optional<RagdollDesc> load(const PhysicsRagdollRecord& record) {
    return loadRagdoll(vrx::parseDrm(writeDrm(ragdollDrm(record))));
}

std::string errorOf(const PhysicsRagdollRecord& record) {
    const vrx::Drm drm = vrx::parseDrm(writeDrm(ragdollDrm(record)));
    return formatErrorOf([&] { loadRagdoll(drm); });
}

PhysicsRagdollBoneRecord bone(int32_t parent) {
    PhysicsRagdollBoneRecord b;
    b.parent = parent;
    b.startBone = 1;
    b.endBone = 2;
    b.radius = 4.0f;
    b.massPercent = 10.0f;
    b.jointFriction = 0.5f;
    return b;
}

TEST(RagdollReader, ReadsEveryFieldOfABone) {
    PhysicsRagdollRecord record;
    record.totalMass = 80.0f;
    record.radiusScale = 1.5f;
    PhysicsRagdollBoneRecord root = bone(-1);
    PhysicsRagdollBoneRecord arm{.fallbackBone = 7, .startBone = -1, .startOffset = {1, 2, 3}, .endBone = -1,
                                 .endOffset = {4, 5, 6}, .parent = 0, .massPercent = 12.5f, .radius = 4.0f,
                                 .jointKind = 2, .jointPivot = {7, 8, 9}, .twistAxis = {1, 0, 0},
                                 .planeAxis = {0, 1, 0}, .limits = {-10, 20, -30, 40, 50}, .jointFriction = 0.0f};
    record.bones = {root, arm};
    const std::optional<RagdollDesc> desc = load(record);
    ASSERT_TRUE(desc.has_value());
    EXPECT_EQ(desc->totalMass, 80.0f);
    EXPECT_EQ(desc->radiusScale, 1.5f);
    ASSERT_EQ(desc->bones.size(), 2u);
    const RagdollBone& b = desc->bones[1];
    EXPECT_EQ(b.startBone, 7) << "a negative bone takes the fallback";
    EXPECT_EQ(b.endBone, 7);
    EXPECT_EQ(b.startOffset, glm::vec3(1, 2, 3));
    EXPECT_EQ(b.endOffset, glm::vec3(4, 5, 6));
    EXPECT_EQ(b.parent, 0);
    EXPECT_EQ(b.massPercent, 12.5f);
    EXPECT_EQ(b.radius, 6.0f);
    EXPECT_EQ(b.jointKind, 2);
    EXPECT_EQ(b.jointPivot, glm::vec3(7, 8, 9));
    EXPECT_EQ(b.twistAxis, glm::vec3(1, 0, 0));
    EXPECT_EQ(b.planeAxis, glm::vec3(0, 1, 0));
    EXPECT_EQ(b.limits, (std::array<float, 5>{-10, 20, -30, 40, 50}));
    EXPECT_EQ(b.jointFriction, 0.01f);
    EXPECT_EQ(desc->bones[0].startBone, 1);
    EXPECT_EQ(desc->bones[0].jointFriction, 0.5f);
    EXPECT_EQ(desc->bones[0].parent, -1);

    // The bone array may follow the header in its own section.
    record.bonesWithHeader = true;
    const std::optional<RagdollDesc> local = load(record);
    ASSERT_TRUE(local.has_value());
    EXPECT_EQ(local->bones.size(), 2u);
    EXPECT_EQ(local->bones[1].limits[4], 50.0f);
}

TEST(RagdollReader, NoRagdollIsNoError) {
    struct Case {
        const char* what;
        PhysicsRagdollRecord record;
    };
    PhysicsRagdollRecord unflagged{.flag = 0, .bones = {bone(-1)}};
    PhysicsRagdollRecord noHeader{.headerPointer = false, .bones = {bone(-1)}};
    PhysicsRagdollRecord noArray{.bones = {bone(-1)}, .boneArrayPointer = false};
    PhysicsRagdollRecord empty{.bones = {}, .boneArrayPointer = false};
    for (const Case& c : {Case{"flag 0", unflagged}, Case{"no header slot", noHeader}, Case{"no bone array", noArray},
                          Case{"no bones", empty}})
        EXPECT_FALSE(load(c.record).has_value()) << c.what;
    EXPECT_FALSE(loadRagdoll(vrx::Drm{}).has_value());
}

TEST(RagdollReader, ErrorsCarryTheirTexts) {
    std::vector<PhysicsRagdollBoneRecord> bones{bone(-1)};
    for (int i = 1; i < 24; ++i) bones.push_back(bone(i - 1));
    PhysicsRagdollRecord most{.bones = bones};
    ASSERT_TRUE(load(most).has_value());
    EXPECT_EQ(load(most)->bones.size(), 24u);

    struct Case {
        PhysicsRagdollRecord record;
        std::string error;
    };
    bones.push_back(bone(23));
    std::vector<Case> cases = {
        {{.bones = bones}, "physics: ragdoll of 25 bones"},
        {{.bones = {bone(0)}}, "physics: ragdoll bone parent out of order"},
        {{.bones = {bone(-1), bone(0), bone(2)}}, "physics: ragdoll bone parent out of order"},
        {{.bones = {bone(-1), bone(0)}, .missingBytes = 1}, "physics: read past section end"},
        {{.bones = {bone(-1)}, .boneCount = 2}, "physics: read past section end"},
        {{.bones = {}, .boneCount = 0xFFFFFFFFu, .boneArrayPointer = false}, "physics: ragdoll of 4294967295 bones"},
    };
    for (const Case& c : cases) EXPECT_EQ(errorOf(c.record), c.error);
}

} // namespace
} // namespace qz::physics
