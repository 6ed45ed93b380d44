// The profile's calls on a temporary saves directory: the slot chapter, a
// wanted profile, and merging the progress with the outfit notice.
#include "app/front/ProfileStore.h"

#include "game/scene/SceneFixtures.h"
#include "game/world/World.h"
#include "game/world/progress/LevelRewards.h"
#include "save/Profile.h"
#include "save/SaveFile.h"
#include "save/SaveStorage.h"
#include "support/archive/Archive.h"

#include <gtest/gtest.h>

#include <fstream>

namespace qz::app {
namespace {

/// The menus' unlock test for the conditions the outfits use: 3..10 a
/// chapter bit or the finished game, 11 the finished game.
bool unlocked(int32_t condition, const save::Profile& p) {
    if (condition < 0) return true;
    if (condition >= 3 && condition <= 10) {
        const int bit = condition == 3 ? 1 : condition == 4 ? 0 : condition - 3;
        return ((p.chapters >> bit) & 1) || p.finished;
    }
    return condition == 11 && p.finished;
}

class ProfileStoreTest : public testing::Test {
protected:
    testkit::TempDir dir;
    std::unique_ptr<game::World> world = fixtures::emptyWorld();
    Hud hud;
    std::vector<std::string> lines;
    std::vector<save::Profile> menuCopies;

    ProfileStore store(save::Profile held = {}) {
        ProfileContext c;
        c.world = world.get();
        c.hud = &hud;
        c.dir = [this] { return dir.path(); };
        c.isUnlocked = unlocked;
        c.menuCopy = [this](const save::Profile& p) { menuCopies.push_back(p); };
        c.log = [this](const std::string& line) { lines.push_back(line); };
        return ProfileStore(std::move(c), std::move(held));
    }
    bool written() const { return std::filesystem::exists(dir.path() / "profile.json"); }
    void writeSlot(const std::string& name, const std::string& body) {
        std::ofstream(dir.path() / (name + ".qzsave"), std::ios::binary) << save::saveFileBytes(body);
    }
};

TEST_F(ProfileStoreTest, TheSlotChapterFallsBackOnTheWorldsChapter) {
    world->progress().setChapter(5);
    writeSlot("deep", R"({"unit":"l2_a","chapter":12,"player":{"state":"idle","pos":[1,2,3],"yaw":0.5}})");
    writeSlot("two", R"({"unit":"l2_a","chapter":2,"player":{"state":"idle","pos":[1,2,3],"yaw":0.5}})");
    std::ofstream(dir.path() / "broken.qzsave") << "not a save";
    const ProfileStore s = store();
    // The save reader refuses a chapter past 8, so such a slot answers the
    // world's chapter like any unreadable one.
    EXPECT_EQ(s.chapterOfSlot("deep"), 5);
    EXPECT_EQ(s.chapterOfSlot("two"), 2);
    EXPECT_EQ(s.chapterOfSlot("bad name"), 5) << "a space is not allowed in a slot name";
    EXPECT_EQ(s.chapterOfSlot("absent"), 5);
    EXPECT_EQ(s.chapterOfSlot("broken"), 5);
}

TEST_F(ProfileStoreTest, AWantedProfileIsWrittenOnlyWhenItDiffers) {
    ProfileStore s = store();
    s.setProfile(save::Profile{});
    EXPECT_FALSE(written());
    EXPECT_TRUE(menuCopies.empty());
    save::Profile wanted;
    wanted.outfit = "vessra_casual";
    s.setProfile(wanted);
    ASSERT_TRUE(written());
    EXPECT_EQ(save::readProfile(dir.path()).outfit, "vessra_casual");
    ASSERT_EQ(menuCopies.size(), 1u);
    EXPECT_EQ(menuCopies[0], wanted);
}

TEST_F(ProfileStoreTest, MergingChapterBitsAndTheFinishedGame) {
    save::Profile held;
    held.chapters = 1 << 3;
    ProfileStore s = store(held);
    s.updateProfile(1 << 3, false);
    EXPECT_FALSE(written()) << "nothing new";
    EXPECT_EQ(hud.pickupTime, 0.0);

    // Bit 0 unlocks the outfit of condition 4.
    s.updateProfile(1 << 0, false);
    EXPECT_TRUE(written());
    EXPECT_EQ(s.held().chapters, (1 << 3) | 1);
    EXPECT_EQ(hud.pickupTime, 6.0);
    hud.pickupTime = 0.0;
    s.updateProfile(1 << 0, false);
    EXPECT_EQ(hud.pickupTime, 0.0) << "no new outfit, no notice";

    s.updateProfile(384, true);
    EXPECT_TRUE(s.held().finished);
    EXPECT_EQ(s.held().chapters, (1 << 3) | 1 | 384);
    EXPECT_EQ(hud.pickupTime, 6.0);
    EXPECT_EQ(save::readProfile(dir.path()), s.held());
    EXPECT_FALSE(s.held().treasures);
    EXPECT_FALSE(s.held().relics);
}

TEST_F(ProfileStoreTest, TreasuresAndRelicsAreCompleteOverChaptersOneToSeven) {
    std::set<int> all;
    for (int c = 1; c <= 7; ++c) {
        const game::LevelRewards& r = game::levelRewards(c);
        all.insert(r.items.begin(), r.items.end());
        if (r.rewardId != 0) all.insert(r.rewardId);
    }
    EXPECT_EQ(rewardsComplete(all), std::make_pair(true, true));
    std::set<int> noRelic = all;
    noRelic.erase(game::levelRewards(1).rewardId);
    EXPECT_EQ(rewardsComplete(noRelic), std::make_pair(true, false));
    std::set<int> oneShort = all;
    oneShort.erase(game::levelRewards(1).items.front());
    EXPECT_EQ(rewardsComplete(oneShort), std::make_pair(false, true));

    world->progress().findsForTest().collected = all;
    ProfileStore s = store();
    s.updateProfile(0, false);
    EXPECT_TRUE(s.held().treasures);
    EXPECT_TRUE(s.held().relics);
}

TEST_F(ProfileStoreTest, AnUnwritableProfileIsLoggedAndKeptInMemory) {
    ProfileContext c;
    c.world = world.get();
    c.dir = [this] { return dir.path() / "file"; };
    c.log = [this](const std::string& line) { lines.push_back(line); };
    std::ofstream(dir.path() / "file") << "a file where the directory should be";
    ProfileStore s(std::move(c), {});
    s.updateProfile(1 << 2, false);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("qz-game: profile: ", 0), 0u) << lines[0];
    EXPECT_EQ(s.held().chapters, 1 << 2);
}

} // namespace
} // namespace qz::app
