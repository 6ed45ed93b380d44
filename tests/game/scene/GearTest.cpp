#include "game/scene/Gear.h"

#include "game/scene/WorldScene.h"
#include "support/archive/ErrorText.h"

#include "support/scene/GearLightFile.h"
#include "ModelFiles.h"
#include "SceneFixtures.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace qz::app {
namespace {

using Strings = std::vector<std::string>;

constexpr const char* kLightPath = "pc-w\\g_personal_light.drm";
constexpr const char* kDark = "pc-w\\g_personal_light.drm: no spot / omni light decoded; the flashlight is dark";

std::vector<uint8_t> lightFile(const std::vector<uint32_t>& ids, const std::vector<testkit::GearLight>& lights) {
    return testkit::writeDrm(testkit::gearLightFile(ids, lights));
}

TEST(GearMeshes, FlashlightFromTheSpotAndTheOmniLight) {
    // The list names 5 twice and an id without a section; the omni light
    // comes first in the list, the spot second.
    const auto bytes = lightFile({0, 6, 5, 5, 8, 7},
                                 {{5, testkit::lightRecord(1, 300.0f)}, {6, testkit::lightRecord(0, 40.0f)},
                                  {7, testkit::lightRecord(0, 99.0f)}});
    fixtures::Install install(fixtures::Install::files({{kLightPath, bytes}}));
    GearMeshes gear;
    StreamedScene state;
    Strings warnings;
    gear.load(install.set(), state, warnings);

    ASSERT_EQ(gear.lights.size(), 3u);
    EXPECT_EQ(gear.lights[0].kind, 1);
    EXPECT_EQ(gear.lights[0].radius, 300.0f);
    EXPECT_EQ(gear.lights[1].kind, 0);
    EXPECT_EQ(gear.lights[1].radius, 40.0f); // the first omni light
    for (const scene::Light& l : gear.lights) EXPECT_EQ(l.position, glm::vec3(1e9f));
    // The third light differs from the second only in colour, radius, ramp scale and curve.
    scene::Light third = gear.lights[2];
    EXPECT_EQ(third.colour, glm::vec3(3.0f, 1.8f, 0.7f));
    EXPECT_EQ(third.radius, 2500.0f);
    EXPECT_EQ(third.rampScale, 0.0f);
    EXPECT_TRUE(third.curve.empty());
    EXPECT_FALSE(gear.lights[1].curve.empty());
    third.colour = gear.lights[1].colour;
    third.radius = gear.lights[1].radius;
    third.rampScale = gear.lights[1].rampScale;
    third.curve = gear.lights[1].curve;
    EXPECT_EQ(third.ramp, gear.lights[1].ramp);
    EXPECT_EQ(third.params, gear.lights[1].params);
    EXPECT_EQ(third.kind, gear.lights[1].kind);
    EXPECT_EQ(gear.workingLights.size(), 3u);
    EXPECT_EQ(state.gearLights.size(), 3u);

    // No gear models in this install.
    EXPECT_EQ(warnings, (Strings{"pc-w\\pr_grapplinghook.drm: no mesh decoded; no grapple hook drawn",
                                 "pc-w\\pr_grenade.drm: no mesh decoded"}));
}

TEST(GearMeshes, DarkFlashlightCases) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    testkit::DrmFile noReference = testkit::gearLightFile({5, 6}, {{5, testkit::lightRecord(1, 1)}, {6, testkit::lightRecord(0, 1)}});
    noReference.sections[0].fifthList.clear();
    testkit::DrmFile noPointer = testkit::gearLightFile({5, 6}, {{5, testkit::lightRecord(1, 1)}, {6, testkit::lightRecord(0, 1)}});
    noPointer.sections[1].localPointers.clear();
    testkit::LightRecord shortRecord = testkit::lightRecord(0, 1);
    shortRecord.size = 100;
    const std::vector<Case> cases = {
        {"spot only", lightFile({5}, {{5, testkit::lightRecord(1, 1)}})},
        {"omni only", lightFile({6}, {{6, testkit::lightRecord(0, 1)}})},
        {"no id reference", testkit::writeDrm(noReference)},
        {"no list pointer", testkit::writeDrm(noPointer)},
        {"short light record", lightFile({5, 6}, {{5, testkit::lightRecord(1, 1)}, {6, shortRecord}})},
        {"not a section file", {1, 2, 3}},
    };
    for (const Case& c : cases) {
        fixtures::Install install(fixtures::Install::files({{kLightPath, c.bytes}}));
        GearMeshes gear;
        StreamedScene state;
        state.gearLights.resize(2);
        Strings warnings;
        gear.load(install.set(), state, warnings);
        EXPECT_TRUE(gear.lights.empty()) << c.what;
        EXPECT_EQ(state.gearLights.size(), 2u) << c.what; // unchanged
        ASSERT_FALSE(warnings.empty()) << c.what;
        EXPECT_EQ(warnings[0], kDark) << c.what;
    }
}

TEST(GearMeshes, GrenadeAndGrappleHookTakeTheFirstMesh) {
    fixtures::Install install(fixtures::Install::files({{"pc-w\\pr_grenade.drm", fixtures::objectFile({500}, 3)},
                                                        {"pc-w\\pr_grapplinghook.drm", fixtures::objectFile({501}, 2)}}));
    GearMeshes gear;
    StreamedScene state;
    Strings warnings;
    gear.load(install.set(), state, warnings);
    EXPECT_EQ(warnings, Strings{kDark});
    ASSERT_EQ(state.grenade.meshes.size(), 5u);
    for (const scene::Mesh& m : state.grenade.meshes) {
        EXPECT_NE(m.name.find("#section 500 batch 0"), std::string::npos) << m.name;
        EXPECT_EQ(m.skeleton, -1);
        EXPECT_EQ(m.transform, glm::mat4(1.0f));
    }
    ASSERT_EQ(state.grappleHook.meshes.size(), 1u);
    EXPECT_NE(state.grappleHook.meshes[0].name.find("#section 501 batch 0"), std::string::npos);
}

struct OutfitTest : ::testing::Test {
    /// The player's library: a two-bone skeleton, so that a pose has bones.
    game::AnimLibrary anims = [] {
        game::AnimLibrary lib;
        lib.skeleton.bones = {{-1, {0, 0, 0}}, {0, {0, 0, 10}}};
        return lib;
    }();
    std::unique_ptr<game::World> world =
        std::make_unique<game::World>(collision::CollisionMesh{}, &anims, game::Spawn{}, game::PlayerTuning{});
    StreamedScene state;
    Strings warnings;
    Strings calls;
    std::function<void(const vrx::Drm&)> loadOutfit = [this](const vrx::Drm& drm) {
        calls.push_back("outfit " + std::to_string(drm.sections.size()));
    };
    /// Bones no pose makes: a snapped pose replaces them in both lists.
    const std::vector<glm::mat4> unposed{glm::mat4(2.0f)};
    void SetUp() override { world->pose().playerBonesForTest() = world->pose().previousPlayerBonesForTest() = unposed; }
    bool posedBySnap() const {
        const game::PlayerPose& pose = world->pose();
        return pose.playerBones() != unposed && pose.previousPlayerBones() == pose.playerBones();
    }
};

TEST_F(OutfitTest, MissingOutfitFallsBackToVessraOnce) {
    fixtures::Install install(fixtures::Install::files({{"pc-w\\vessra.drm", fixtures::objectFile({500})}}));
    world->appearance().chooseOutfit("vessra_gone");
    const std::optional<vrx::Drm> loaded = loadOutfitModel(state, install.set(), *world, loadOutfit, warnings);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(world->appearance().outfit(), "vessra");
    EXPECT_EQ(state.outfitName, "vessra");
    EXPECT_EQ(warnings[0], "pc-w\\vessra_gone.drm not in bigfile: Vessra wears vessra.drm");
    // The rigid meshes of the file are no outfit.
    EXPECT_TRUE(state.outfit.meshes.empty());
    EXPECT_EQ(warnings[1], "pc-w\\vessra.drm: no skinned mesh decoded");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(posedBySnap());

    // Asking for the missing outfit again while vessra is worn loads nothing.
    warnings.clear();
    calls.clear();
    world->appearance().chooseOutfit("vessra_gone");
    EXPECT_FALSE(loadOutfitModel(state, install.set(), *world, loadOutfit, warnings));
    EXPECT_EQ(warnings, Strings{"pc-w\\vessra_gone.drm not in bigfile: Vessra wears vessra.drm"});
    EXPECT_TRUE(calls.empty());
    warnings.clear();
    EXPECT_FALSE(loadOutfitModel(state, install.set(), *world, loadOutfit, warnings));
    EXPECT_TRUE(warnings.empty());
}

TEST_F(OutfitTest, NoFallbackThrows) {
    fixtures::Install install;
    world->appearance().chooseOutfit("vessra_wetsuit");
    try {
        loadOutfitModel(state, install.set(), *world, loadOutfit, warnings);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "pc-w\\vessra.drm not in bigfile");
    }
    EXPECT_TRUE(calls.empty());
}

} // namespace
} // namespace qz::app
