// The PDA's copies of a hand-built World: the statistics, the map flag, the
// weapon rows and the four collectible lists.
#include "app/front/PdaContents.h"

#include "app/front/MapScreens.h"
#include "app/menu/Menu.h"
#include "formats/text/LocalText.h"
#include "game/world/World.h"
#include "game/world/progress/LevelRewards.h"
#include "support/archive/Archive.h"
#include "support/archive/LocalText.h"
#include "support/ui/PdaMap.h"
#include "vrx/BigfileSet.h"

#include <gtest/gtest.h>

#include <memory>

namespace qz::app {
namespace {

struct Rig {
    Rig() {
        testkit::PdaMapSpec square;
        square.vertices = {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}};
        square.triangles = {{0, 1, 2}};
        testkit::writeArchive(dir.path() / "bigfile.000", {{"pc-w\\l4_pool_map.drm", testkit::pdaMapFile(square)}});
        archives = std::make_unique<vrx::BigfileSet>(dir.path(), 1u);
        maps = std::make_unique<MapScreens>(*archives);
        world->units().loadedForTest().emplace_back().name = "l4_pool";
        testkit::LocalsFile file;
        file.strings.resize(1260);
        file.strings[1251] = "Treasures";
        file.strings[1252] = "Relics";
        text = formats::parseLocalText(testkit::writeLocals(file));
    }
    void refresh() { refreshPda(menu, *world, maps.get(), text); }

    testkit::TempDir dir;
    std::unique_ptr<vrx::BigfileSet> archives;
    std::unique_ptr<MapScreens> maps;
    std::unique_ptr<game::World> world =
        std::make_unique<game::World>(collision::CollisionMesh{}, nullptr, game::Spawn{}, game::PlayerTuning{});
    formats::LocalText text;
    Menu menu;
};

std::vector<std::string> models(const std::vector<PdaItemRow>& list) {
    std::vector<std::string> out;
    for (const PdaItemRow& r : list) out.push_back(r.modelName);
    return out;
}

TEST(RefreshPda, ANewGameListsEveryWeaponRowTheSuppliesAndTheGear) {
    Rig rig;
    rig.world->combat().state().reserve = {0, 30, 6, 4, 0, 60, 9};
    rig.world->combat().state().secondary = 2;
    rig.world->combat().health().tailoring[1] = 5; // clamped to level 2
    rig.refresh();
    const auto& tuning = rig.world->weaponTuning();
    struct Row {
        int32_t weapon;
        int16_t name;
        const char* object;
    };
    const Row rows[] = {{1, 76, "wp_uzi"}, {2, 77, "wp_shotgun"}, {5, 78, "wp_assault_rifle"},
                        {6, 80, "wp_tranq"}, {3, 79, "wp_speargun"}};
    ASSERT_EQ(rig.menu.weapons_.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        const PdaWeaponRow& w = rig.menu.weapons_[i];
        EXPECT_EQ(w.weapon, rows[i].weapon) << i;
        EXPECT_EQ(w.nameText, rows[i].name) << i;
        EXPECT_EQ(w.objectName, rows[i].object) << i;
        EXPECT_EQ(w.reserve, rig.world->combat().state().reserve[size_t(rows[i].weapon)]) << i;
        EXPECT_EQ(w.reserveCap, tuning[size_t(rows[i].weapon)].maxReserve[2]) << i;
        EXPECT_EQ(w.current, rows[i].weapon == 2) << i;
    }
    EXPECT_TRUE(rig.menu.hasMap_);

    // No health packs still lists them; no grenades lists none.
    ASSERT_EQ(rig.menu.collectibles_[0].size(), 1u);
    const PdaItemRow& health = rig.menu.collectibles_[0][0];
    EXPECT_EQ(health.nameText, 1274);
    EXPECT_EQ(health.countSuffix, " [0]");
    EXPECT_EQ(health.descText, 1275);
    EXPECT_EQ(health.spriteId, 706);
    EXPECT_TRUE(health.modelName.empty());
    EXPECT_EQ(models(rig.menu.collectibles_[1]),
              (std::vector<std::string>{"g_grapple", "g_personal_light", "g_binoculars", "g_tanks", "g_pda"}));
    EXPECT_EQ(rig.menu.collectibles_[1][2].nameText, 1264);
    EXPECT_EQ(rig.menu.collectibles_[1][2].descText, 1265);
    EXPECT_EQ(models(rig.menu.collectibles_[2]),
              (std::vector<std::string>{"wp_handgun", "wp_uzi", "wp_shotgun", "wp_assault_rifle", "wp_tranq",
                                        "wp_speargun"}));
    EXPECT_EQ(rig.menu.collectibles_[2][0].nameText, 1241);
    EXPECT_EQ(rig.menu.collectibles_[2][4].descText, 1246);
    for (const auto& list : {rig.menu.collectibles_[1], rig.menu.collectibles_[2]})
        for (const PdaItemRow& r : list) {
            EXPECT_EQ(r.spriteId, 0);
            EXPECT_TRUE(r.countSuffix.empty() && r.summary.empty());
        }
}

TEST(RefreshPda, OwnedItemsAndCountsAddRowsAndTheNextOpeningRebuildsFromScratch) {
    Rig rig;
    rig.world->progress().findsForTest().found[2] = 4;
    rig.world->combat().grenades() = 2;
    rig.world->setOwnedItems({"g_belt", "g_gauntletleft", "wp_vuzovozivu"});
    rig.world->combat().state().secondary = 4; // the vuzovozivu is never a weapon row
    rig.refresh();
    EXPECT_EQ(rig.menu.collectibles_[0][0].countSuffix, " [4]");
    ASSERT_EQ(rig.menu.collectibles_[0].size(), 2u);
    const PdaItemRow& grenades = rig.menu.collectibles_[0][1];
    EXPECT_EQ(grenades.nameText, 1248);
    EXPECT_EQ(grenades.countSuffix, " [2]");
    EXPECT_EQ(grenades.descText, 1249);
    EXPECT_EQ(grenades.modelName, "pr_grenade");
    EXPECT_EQ(grenades.spriteId, 0);
    ASSERT_EQ(rig.menu.collectibles_[1].size(), 7u);
    EXPECT_EQ(rig.menu.collectibles_[1][5].modelName, "g_gauntletleft"); // before the belt
    EXPECT_EQ(rig.menu.collectibles_[1][5].descText, 1272);
    EXPECT_EQ(rig.menu.collectibles_[1][6].nameText, 1271);
    ASSERT_EQ(rig.menu.collectibles_[2].size(), 7u);
    EXPECT_EQ(rig.menu.collectibles_[2][6].modelName, "wp_vuzovozivu");
    EXPECT_EQ(rig.menu.collectibles_[2][6].nameText, 81);
    EXPECT_EQ(rig.menu.collectibles_[2][6].descText, 1250);
    for (const PdaWeaponRow& w : rig.menu.weapons_) EXPECT_FALSE(w.current);

    rig.world->combat().grenades() = 0;
    rig.world->setOwnedItems({});
    rig.world->combat().state().secondary = 6;
    rig.refresh();
    EXPECT_EQ(rig.menu.collectibles_[0].size(), 1u);
    EXPECT_EQ(rig.menu.collectibles_[1].size(), 5u);
    EXPECT_EQ(rig.menu.collectibles_[2].size(), 6u);
    ASSERT_EQ(rig.menu.weapons_.size(), 5u);
    EXPECT_EQ(std::count_if(rig.menu.weapons_.begin(), rig.menu.weapons_.end(), [](auto& w) { return w.current; }), 1);
    EXPECT_TRUE(rig.menu.weapons_[3].current);
}

TEST(RefreshPda, StatisticsAndChapterRowsCountTheCollectedSet) {
    Rig rig;
    const game::LevelRewards& one = game::levelRewards(1);
    const game::LevelRewards& seven = game::levelRewards(7);
    ASSERT_GE(one.items.size(), 3u);
    ASSERT_NE(one.rewardId, 0);
    rig.world->progress().findsForTest().collected = {one.rewardId, one.items[0], one.items[2], seven.items[0]};
    rig.world->progress().setChapter(1);
    rig.refresh();
    EXPECT_EQ(rig.menu.pdaStats_, (std::array<int32_t, 5>{1, 1, 1, 2, int32_t(one.items.size())}));

    const std::vector<PdaItemRow>& chapters = rig.menu.collectibles_[3];
    ASSERT_EQ(chapters.size(), 7u);
    for (int c = 1; c <= 7; ++c) {
        EXPECT_EQ(chapters[size_t(c - 1)].nameText, 1252 + c);
        EXPECT_EQ(chapters[size_t(c - 1)].spriteId, 680 + c);
        EXPECT_EQ(chapters[size_t(c - 1)].descText, 0);
    }
    const std::string total1 = std::to_string(one.items.size());
    EXPECT_EQ(chapters[0].summary, "Treasures  2/" + total1 + "      Relics  1/1");
    // Chapter 6's slot is empty: both pairs read 0/0.
    EXPECT_EQ(chapters[5].summary, "Treasures  0/0      Relics  0/0");
    EXPECT_EQ(chapters[6].summary,
              "Treasures  1/" + std::to_string(seven.items.size()) + "      Relics  0/1");

    // Chapter 8 takes slot 7; chapter 0 has neither reward nor items.
    rig.world->progress().setChapter(8);
    rig.refresh();
    EXPECT_EQ(rig.menu.pdaStats_, (std::array<int32_t, 5>{8, 0, 1, 1, int32_t(seven.items.size())}));
    rig.world->progress().setChapter(0);
    rig.refresh();
    EXPECT_EQ(rig.menu.pdaStats_, (std::array<int32_t, 5>{0, 0, 0, 0, 0}));
}

TEST(RefreshPda, AUnitWithoutAMapAndNoUnitAtAll) {
    Rig rig;
    rig.world->units().loadedForTest()[0].name = "l4_cave";
    rig.refresh();
    EXPECT_FALSE(rig.menu.hasMap_);
    refreshPda(rig.menu, *rig.world, nullptr, rig.text);
    EXPECT_FALSE(rig.menu.hasMap_);

    // No unit: the statistics are set, the lists emptied, and the error leaves.
    rig.world->units().loadedForTest().clear();
    rig.world->progress().setChapter(1);
    rig.menu.hasMap_ = true;
    EXPECT_THROW(rig.refresh(), std::out_of_range);
    EXPECT_EQ(rig.menu.pdaStats_[0], 1);
    EXPECT_FALSE(rig.menu.hasMap_);
    EXPECT_TRUE(rig.menu.weapons_.empty());
    for (const auto& list : rig.menu.collectibles_) EXPECT_TRUE(list.empty());
}

} // namespace
} // namespace qz::app
