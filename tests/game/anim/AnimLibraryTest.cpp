#include "game/anim/AnimLibrary.h"
#include "game/anim/ClipNames.h"
#include "game/anim/WeaponClipLists.h"
#include "game/combat/WeaponList.h"

#include "game/GameFiles.h"
#include "game/anim/AnimFiles.h"
#include "support/archive/ErrorText.h"
#include "support/anim/Hair.h"
#include "support/anim/Ragdoll.h"

#include <glm/gtx/euler_angles.hpp>
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

namespace qz::game {
namespace {

using testkit::HairChainRecord;
using testkit::HairSection;

std::string runtimeErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "no error";
}

vrx::Drm parsedObject(const testkit::GameObjectFile& object) { return vrx::parseDrm(testkit::gameObjectBytes(object)); }

float rootX(const anim::Clip* clip) { return clip->tracks.at(0).channels[6].at(0); }

TEST(AddClips, KeysClipsByPrefixAndKeepsTheFirstOfAKey) {
    AnimLibrary lib;
    constexpr std::string_view kNames[] = {"aim", "fire"};
    lib.addClips(parsedObject(testkit::clipObject(kNames, 1, 2.0f)), kNames, "pc-w\\wp_uzi.drm", "wp_uzi:");
    lib.addClips(parsedObject(testkit::clipObject(kNames, 1, 5.0f)), kNames, "pc-w\\other.drm", "wp_uzi:");
    lib.addClips(parsedObject(testkit::clipObject(kNames, 1, 7.0f)), kNames, "pc-w\\bare.drm", "");
    EXPECT_EQ(lib.clips.size(), 4u);
    ASSERT_TRUE(lib.findClip("wp_uzi:aim"));
    EXPECT_EQ(rootX(lib.findClip("wp_uzi:aim")), 2.0f);
    EXPECT_EQ(rootX(lib.findClip("fire")), 7.0f);
    EXPECT_EQ(lib.weaponClip(1, "fire"), lib.findClip("wp_uzi:fire"));
    EXPECT_EQ(lib.weaponClip(0, "fire"), nullptr);
    EXPECT_EQ(lib.weaponClip(7, "fire"), nullptr);
    EXPECT_EQ(lib.weaponClip(-1, "fire"), nullptr);
    EXPECT_EQ(lib.findClip("Fire"), nullptr);
}

TEST(AddClips, ReportsMissingNamesAndSections) {
    AnimLibrary lib;
    constexpr std::string_view kListed[] = {"aim"};
    const vrx::Drm drm = parsedObject(testkit::clipObject(kListed));
    constexpr std::string_view kAsked[] = {"aim", "reload"};
    EXPECT_EQ(runtimeErrorOf([&] { lib.addClips(drm, kAsked, "pc-w\\wp_uzi.drm", "wp_uzi:"); }),
              "pc-w\\wp_uzi.drm: animation 'reload' not in the list");
    EXPECT_TRUE(lib.findClip("wp_uzi:aim")); // added before the throw

    testkit::GameObjectFile noSection = testkit::clipObject(kListed);
    noSection.animations[0].index = 2;
    const vrx::Drm orphan = parsedObject(noSection);
    EXPECT_EQ(runtimeErrorOf([&] { lib.addClips(orphan, kListed, "p.drm", ""); }), "p.drm: no section for 'aim'");
}

TEST(WeaponClip, AgreesWithALookUpOfTheBuiltKey) {
    AnimLibrary lib;
    for (const char* key : {"wp_uzi", "wp_uzi:", "wp_uzi:a", "wp_uzi:ab", "wp_uzi;a", "wp_uzi9a", "wp_uz", "wp_uzj:a",
                            "wp_uzi::a", "a", "wp_uzi:b", "wp_uzi\x7f:a"})
        lib.clips.emplace(key, anim::Clip{});
    for (const char* clip : {"", "a", "ab", "b", ":a", "c", "aa"})
        EXPECT_EQ(lib.weaponClip(1, clip), lib.findClip(std::string("wp_uzi:") + clip)) << clip;
}

TEST(ClipEndOffset, IsTheRootOffsetAtTheClipsDuration) {
    AnimLibrary lib;
    anim::Clip ladder;
    ladder.frameCount = 45;
    ladder.frameTicks = 100; // 45 x 100 / 3000 = 1.5 s
    ladder.tracks.resize(1);
    for (int i = 0; i < 45; ++i) {
        ladder.tracks[0].channels[6].push_back(1.0f + float(i));
        ladder.tracks[0].channels[8].push_back(-2.0f * float(i));
    }
    lib.clips.emplace("ladder_attach_M", ladder);
    anim::Clip lower;
    lower.frameCount = lower.frameTicks = 1;
    lib.clips.emplace("ladder_attach_m", lower);
    // From frame 0 to the last frame 44: x 1 -> 45, z 0 -> -88.
    EXPECT_EQ(lib.clipEndOffset("ladder_attach_M"), glm::vec3(44.0f, 0.0f, -88.0f));
    // A clip the library lacks (names compare exactly) is no offset.
    for (const char* missing : {"LADDER_ATTACH_M", "ladder_attach", ""})
        EXPECT_EQ(lib.clipEndOffset(missing), glm::vec3(0.0f)) << missing;
}

/// A player model file: a chain skeleton of `bones` bones (id 77) and the
/// given hair sections.
vrx::Drm outfitDrm(size_t bones, std::vector<HairSection> hair = {}, size_t secondChain = 0) {
    testkit::DrmFile file;
    file.sections.push_back(testkit::skeletonSection(10, 77, bones));
    if (secondChain > 0) file.sections.push_back(testkit::skeletonSection(11, 78, secondChain));
    for (const HairSection& h : hair) file.sections.push_back(testkit::hairSection(h));
    return vrx::parseDrm(testkit::writeDrm(file));
}

HairSection goodHair() {
    HairSection hair;
    hair.id = 77;
    HairChainRecord first;
    first.segments = {{1, false, 0}, {2, false, 1}, {3, false, 2}};
    // Equal lengths: the first link gives segment 1 its parent; levels two
    // apart set none; the shorter link to segment 2 wins.
    first.links = {{5, 1, 0}, {5, 0, 1}, {3, 2, 0}, {2, 2, 1}, {4, 2, 1}};
    HairChainRecord second;
    second.segments = {{4, true, 0}, {5, false, 1}};
    second.links = {{1.5f, 1, 0}};
    hair.chains = {first, second};
    return hair;
}

TEST(LoadOutfit, TakesTheLongestSkeletonTheHairAndTheRestPositions) {
    AnimLibrary lib;
    HairSection decoy = goodHair();
    decoy.chains.resize(1);
    lib.loadOutfit(outfitDrm(40, {decoy, goodHair()}, 12));
    EXPECT_EQ(lib.skeleton.bones.size(), 40u);
    EXPECT_EQ(lib.skeleton.id, 77u);
    ASSERT_EQ(lib.restPositions.size(), 40u);
    EXPECT_EQ(lib.restPositions[3], glm::vec3(3, 0, 100));

    const std::vector<HairSegment> segments = {
        {1, -1, false, 0}, {2, 0, false, 0}, {3, 1, false, 0}, {4, -1, true, 1}, {5, 3, false, 1}};
    const std::vector<HairLink> links = {{1, 0, 5}, {0, 1, 5}, {2, 0, 3}, {2, 1, 2}, {2, 1, 4}, {4, 3, 1.5f}};
    EXPECT_EQ(lib.hairSegments, segments);
    EXPECT_EQ(lib.hairLinks, links);
    EXPECT_FALSE(lib.ragdoll);

    // Equal bone counts: the earlier chain.
    lib.loadOutfit(outfitDrm(30, {}, 30));
    EXPECT_EQ(lib.skeleton.id, 77u);
    EXPECT_TRUE(lib.hairSegments.empty());
}

TEST(LoadOutfit, NoHairWithoutAUsableHeader) {
    for (uint32_t count : {0u, 65u}) {
        HairSection hair = goodHair();
        hair.chainCount = count;
        AnimLibrary lib;
        lib.loadOutfit(outfitDrm(20, {hair}));
        EXPECT_TRUE(lib.hairSegments.empty()) << count;
        EXPECT_TRUE(lib.hairLinks.empty()) << count;
    }
    HairSection otherId = goodHair();
    otherId.id = 78;
    AnimLibrary lib;
    lib.loadOutfit(outfitDrm(20, {otherId}));
    EXPECT_TRUE(lib.hairSegments.empty());
}

TEST(LoadOutfit, GripsComeFromTheHandsWithTheRootHeldAtRest) {
    AnimLibrary lib;
    constexpr std::string_view kGrip[] = {"ledgeb_idle"};
    lib.addClips(parsedObject(testkit::clipObject(kGrip, 1, 500.0f)), kGrip, "p", "");
    const glm::vec3 pole = lib.polePerpGrip;
    lib.loadOutfit(outfitDrm(80));
    EXPECT_EQ(lib.ledgeGrip, AnimLibrary().ledgeGrip); // too few bones for the hands
    lib.loadOutfit(outfitDrm(81));
    EXPECT_EQ(lib.ledgeGrip, glm::vec3(67.5f, 0, 100));
    EXPECT_EQ(lib.polePerpGrip, pole); // no clip
}

TEST(LoadOutfit, AFailureLeavesEveryMemberAsItWas) {
    AnimLibrary lib;
    constexpr std::string_view kGrip[] = {"ledgeb_idle"};
    lib.addClips(parsedObject(testkit::clipObject(kGrip)), kGrip, "p", "");
    lib.loadOutfit(outfitDrm(20, {goodHair()}));
    const AnimLibrary before = lib;

    HairSection badBone = goodHair();
    badBone.chains[1].segments[1].bone = 200;
    HairSection badLink = goodHair();
    badLink.chains[0].links[2].first = 3;
    HairSection noSegments = goodHair();
    noSegments.chains[1].segmentPointer = false;
    const std::vector<std::pair<HairSection, std::string>> cases = {
        {badBone, "hair segment bone out of range"},
        {badLink, "hair link index out of range"},
        {noSegments, "missing relocated pointer at 44"},
    };
    for (const auto& c : cases) {
        const HairSection& hair = c.first;
        const std::string& message = c.second;
        EXPECT_EQ(testkit::formatErrorOf([&] { lib.loadOutfit(outfitDrm(100, {hair})); }), message);
        EXPECT_EQ(lib.skeleton.bones.size(), 20u) << message;
        EXPECT_EQ(lib.ledgeGrip, before.ledgeGrip) << message;
        EXPECT_EQ(lib.hairSegments, before.hairSegments) << message;
        EXPECT_EQ(lib.restPositions, before.restPositions) << message;
    }
    const vrx::Drm empty = vrx::parseDrm(testkit::writeDrm(testkit::DrmFile{}));
    EXPECT_EQ(runtimeErrorOf([&] { lib.loadOutfit(empty); }), "outfit DRM: no skeleton");
    EXPECT_EQ(lib.skeleton.bones.size(), 20u);
}

/// A player model object of 20 bones with a ragdoll of the given bones.
vrx::Drm ragdollOutfit(std::vector<testkit::RagdollBoneRecord> bones) {
    testkit::GameObjectFile object;
    object.sections.push_back(testkit::skeletonSection(10, 77, 20));
    testkit::DrmFile file = testkit::gameObjectDrm(object);
    testkit::addRagdoll(file.sections[testkit::kGameBaseSection], {70.0f, 2.0f, std::move(bones)});
    return vrx::parseDrm(testkit::writeDrm(file));
}

TEST(LoadOutfit, KeepsARagdollOnlyWhenItsBonesLieInTheSkeleton) {
    AnimLibrary lib;
    lib.loadOutfit(ragdollOutfit({{.start = 0, .end = 19}, {.fallback = 7, .start = -1, .end = 3, .parent = 0}}));
    ASSERT_TRUE(lib.ragdoll);
    ASSERT_EQ(lib.ragdoll->bones.size(), 2u);
    EXPECT_EQ(lib.ragdoll->bones[1].startBone, 7); // a negative start falls back
    EXPECT_EQ(lib.ragdoll->bones[1].radius, 10.0f);

    lib.loadOutfit(ragdollOutfit({{.start = 0, .end = 20}}));
    EXPECT_FALSE(lib.ragdoll);
    lib.loadOutfit(ragdollOutfit({{.start = 0, .end = 5}}));
    ASSERT_TRUE(lib.ragdoll);
    lib.loadOutfit(ragdollOutfit({{.fallback = -1, .start = -1, .end = 5}}));
    EXPECT_FALSE(lib.ragdoll);
    EXPECT_EQ(lib.skeleton.bones.size(), 20u);
}

TEST(WeaponClipLists, HoldEachWeaponsNamesInOrder) {
    const auto& lists = weaponClipLists();
    std::vector<size_t> sizes;
    for (const auto& list : lists) sizes.push_back(list.size());
    EXPECT_EQ(sizes, (std::vector<size_t>{164, 164, 38, 36, 12, 37, 37}));
    EXPECT_EQ(std::vector<std::string>(lists[0].begin(), lists[0].begin() + 4),
              (std::vector<std::string>{"combat_pistol_poseC", "combat_pistol_poseB", "combat_pistol_poseA",
                                        "combat_pistol_poseF"}));
    EXPECT_EQ(std::vector<std::string>(lists[5].begin(), lists[5].begin() + 3),
              (std::vector<std::string>{"combat_rifle_aim_UR", "combat_rifle_fire_UR", "combat_rifle_aim_UFR"}));
    EXPECT_EQ(lists[4], (std::vector<std::string>{
                            "ground_equip", "ground_unequip", "ground_aim_right", "ground_aim_front", "ground_aim_left",
                            "ground_fire_idle", "ground_melee_idle", "swim_submerge_vuzovozivu_attack_front",
                            "combat_water_submerged_equip", "combat_water_submerged_unequip",
                            "combat_water_surface_equip", "combat_water_surface_unequip"}));
    EXPECT_EQ(lists[3].back(), "combat_speargun_reload_submerged");
    for (const std::string& name : lists[3]) EXPECT_EQ(name.find("combat_water_"), std::string::npos) << name;
    EXPECT_EQ(lists[1].back(), "combat_water_surface_reload");
    EXPECT_NE(std::find(lists[2].begin(), lists[2].end(), "combat_shotgun_pump"), lists[2].end());
    for (const auto& list : lists) EXPECT_EQ(std::set<std::string>(list.begin(), list.end()).size(), list.size());
}

TEST(ClipNameLists, HaveTheirSizesAndNoRepeats) {
    EXPECT_EQ(kPlayerClipNames.front(), "ng_idle");
    EXPECT_EQ(kPlayerClipNames.back(), "swim_surface_idle_turn_180");
    EXPECT_EQ(kPlayerActionClipNames.back(), "portable_encumbered_walk_to_idle");
    EXPECT_EQ(kMotorcycleClipNames.back(), "motorcycle_donut_right");
    std::set<std::string_view> all(kPlayerClipNames.begin(), kPlayerClipNames.end());
    all.insert(kPlayerActionClipNames.begin(), kPlayerActionClipNames.end());
    EXPECT_EQ(all.size(), 622u + 26u);
}

/// An archive with the player model, the seven weapons and a switch object;
/// `leaveOut` names a file not written.
struct LibraryFiles {
    explicit LibraryFiles(std::string_view leaveOut = {}) {
        std::vector<std::string_view> player(kPlayerClipNames.begin(), kPlayerClipNames.end());
        player.insert(player.end(), kPlayerActionClipNames.begin(), kPlayerActionClipNames.end());
        player.push_back("ledgeb_idle"); // a repeat: the first entry serves
        testkit::GameObjectFile vessra = testkit::clipObject(player, 1, 3.0f);
        vessra.sections.push_back(testkit::skeletonSection(10, 77, 90));
        testkit::PhysicsModelRecord model;
        testkit::PhysicsSegmentRecord root, arm;
        arm.parent = 0;
        root.markers = {{9, 0, {1, 2, 3}, {0.3f, -0.7f, 1.1f}}, {4, 0, {0, 0, 0}, {0, 0, 0}}};
        arm.markers = {{9, 0, {7, 7, 7}, {0, 0, 0}}, {12, 0, {0, 5, 0}, {0, 0, 0.5f}}};
        model.segments = {root, arm};
        vessra.physics.models = {model};
        add("vessra", vessra, leaveOut);
        for (size_t i = 0; i < kWeaponCount; ++i)
            add(kWeaponList[i].objectName, testkit::clipObject(weaponClipLists()[i], 2, float(i)), leaveOut);
        testkit::GameObjectFile button;
        button.animations = {{2441, 0, "obj_pushbutton"}, {2442, 0, "obj_pull_lever"}, {2443, 0, "idle"}};
        button.sections = {testkit::animationDrmSection(2441, testkit::tinyClip(9)),
                           testkit::animationDrmSection(2443, testkit::tinyClip(9))};
        add("is_cheat_button", button, leaveOut);
    }
    void add(std::string_view name, const testkit::GameObjectFile& object, std::string_view leaveOut) {
        if (name != leaveOut) files.emplace_back("pc-w\\" + std::string(name) + ".drm", testkit::gameObjectBytes(object));
    }
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
};

TEST(LoadAnimLibrary, BuildsTheLibraryFromTheArchive) {
    const testkit::GameFiles archive(LibraryFiles().files);
    const AnimLibrary lib = loadAnimLibrary(archive.set(), "vessra", formats::ObjectNames{});
    size_t weaponClips = 0;
    for (const auto& list : weaponClipLists()) weaponClips += list.size();
    EXPECT_EQ(lib.clips.size(), 622u + 26u + weaponClips + 1u);
    EXPECT_EQ(rootX(lib.findClip("ng_idle")), 3.0f);
    EXPECT_EQ(rootX(lib.weaponClip(6, "combat_rifle_equip")), 6.0f);
    EXPECT_EQ(rootX(lib.findClip("wp_handgun:combat_pistol_poseC")), 0.0f);
    ASSERT_TRUE(lib.findClip("use:2441"));
    EXPECT_FALSE(lib.findClip("use:2442")); // no section
    EXPECT_FALSE(lib.findClip("use:2443")); // not a use clip name
    EXPECT_FALSE(lib.findClip("motorcycle:motorcycle_mount_cycle"));

    // Objects the archive lacks leave the built-in values.
    EXPECT_EQ(lib.bike.topSpeed, 5008.0f);
    EXPECT_EQ(lib.grapple, GrappleTuning());
    EXPECT_EQ(lib.grenade, GrenadeTuning());
    EXPECT_EQ(lib.ikSetup, IkSetup());
    EXPECT_EQ(lib.weapons[2].objectName, "wp_shotgun");
    EXPECT_EQ(lib.skeleton.bones.size(), 90u);
    EXPECT_EQ(lib.restPositions.size(), 90u);

    // Markers: the first of an id wins; rotation Rx Ry Rz, then the position.
    ASSERT_EQ(lib.markers.size(), 3u);
    const Marker& m = lib.markers.at(9);
    EXPECT_EQ(m.bone, 0);
    glm::mat4 expected = glm::eulerAngleXYZ(0.3f, -0.7f, 1.1f);
    expected[3] = glm::vec4(1, 2, 3, 1);
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) EXPECT_NEAR(m.transform[c][r], expected[c][r], 1e-6f) << c << r;
    EXPECT_EQ(lib.markers.at(12).bone, 1);
}

TEST(LoadAnimLibrary, NeedsThePlayerModelEveryWeaponAndEveryClip) {
    EXPECT_EQ(runtimeErrorOf([] {
                  const testkit::GameFiles archive(LibraryFiles("vessra").files);
                  loadAnimLibrary(archive.set(), "vessra", formats::ObjectNames{});
              }),
              "pc-w\\vessra.drm not in bigfile");
    EXPECT_EQ(runtimeErrorOf([] {
                  const testkit::GameFiles archive(LibraryFiles("wp_tranq").files);
                  loadAnimLibrary(archive.set(), "vessra", formats::ObjectNames{});
              }),
              "pc-w\\wp_tranq.drm not in bigfile");
    EXPECT_EQ(runtimeErrorOf([] {
                  const testkit::GameFiles archive(LibraryFiles().files);
                  loadAnimLibrary(archive.set(), "vessra_outfit2", formats::ObjectNames{});
              }),
              "pc-w\\vessra_outfit2.drm not in bigfile");
}

} // namespace
} // namespace qz::game
