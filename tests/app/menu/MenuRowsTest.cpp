#include "app/menu/Menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qz::app {
namespace {

/// A row in a few characters: caption (text id or 'label'), then >target,
/// !action, ?confirm text, =popup text, a value mark (toggle T on/off,
/// choice C and its count, slider S, level L) and ~ when greyed.
std::string describe(const MenuRow& r) {
    std::string s = r.text != 0 ? std::to_string(r.text) : "'" + r.label + "'";
    if (r.target) s += ">" + std::to_string(r.target);
    if (r.action != MenuAction::None) s += "!" + std::to_string(int(r.action));
    if (r.confirmText) s += "?" + std::to_string(r.confirmText);
    if (r.popupText) s += "=" + std::to_string(r.popupText);
    if (r.toggle) s += " T" + std::to_string(r.onText) + "/" + std::to_string(r.offText) + (r.bothLabels ? "b" : "");
    if (r.choice) s += " C" + std::to_string(r.choices.size());
    if (r.level10) s += " S";
    if (r.level3) s += " L" + std::to_string(r.levelLabels);
    if (r.disabled) s += "~";
    return s;
}

std::vector<std::string> describe(const Menu& menu, MenuScreen id) {
    std::vector<std::string> out;
    for (const MenuRow& r : menu.rows(id)) out.push_back(describe(r));
    return out;
}

using Rows = std::vector<std::string>;

save::SlotInfo slot(const std::string& name) {
    save::SlotInfo s;
    s.name = name;
    s.autosave = name == "autosave";
    return s;
}

TEST(MenuRows, RingMenusFollowTheSlotsAndTheProfile) {
    Menu menu;
    EXPECT_EQ(describe(menu, screen::kMainMenu),
              (Rows{"123!1", "124>8", "125>5", "126>3", "127>10=161", "128>6", "129>10=456", "131!8?494"}));
    menu.slots_ = {slot("autosave")};
    ExtrasLists extras;
    menu.extras_ = &extras;
    EXPECT_EQ(describe(menu, screen::kMainMenu),
              (Rows{"122!1", "124>8?157", "125>5", "126>3", "127>10=161", "128>6", "129>17", "131!8?494"}));
    menu.gameFinished_ = true;
    EXPECT_EQ(describe(menu, screen::kMainMenu)[0], "49!13");
    EXPECT_EQ(describe(menu, screen::kPauseMenu),
              (Rows{"122!3", "124>8?154", "125>5", "126>3", "127>4", "128>6", "129>17", "131!7?494"}));
    std::vector<int32_t> icons;
    for (const MenuRow& r : menu.rows(screen::kPauseMenu)) icons.push_back(r.icon);
    EXPECT_EQ(icons, (std::vector<int32_t>{18, 19, 20, 21, 22, 23, 24, 26}));
}

TEST(MenuRows, SlotPagesOfSixSlots) {
    Menu menu;
    menu.slots_ = {slot("autosave"), slot("savegame-1"), slot("b"), slot("c"), slot("d"), slot("e")};
    EXPECT_EQ(describe(menu, screen::kLoadGame),
              (Rows{"''", "'autosave'!5?12", "'savegame-1'!5?12", "'b'!5?12", "'c'!5?12", "''"}));
    EXPECT_EQ(describe(menu, screen::kSaveGame),
              (Rows{"''", "'autosave'>10=17", "'savegame-1'!4?16", "'b'!4?16", "'c'!4?16", "''"}));
    menu.slotPage_ = 1;
    EXPECT_EQ(describe(menu, screen::kLoadGame), (Rows{"''", "'d'!5?12", "'e'!5?12", "''", "''", "''"}));
    EXPECT_EQ(describe(menu, screen::kSaveGame), (Rows{"''", "'d'!4?16", "'e'!4?16", "''!4", "''!4", "''"}));
    const std::vector<MenuRow> rows = menu.rows(screen::kSaveGame);
    EXPECT_EQ(rows[0].icon, 27);
    EXPECT_EQ(rows[1].icon, 30);
    EXPECT_EQ(rows[3].icon, 29);
    EXPECT_EQ(rows[5].icon, 28);
}

TEST(MenuRows, OptionPages) {
    Menu menu;
    menu.languages_ = {"English", "Deutsch"};
    menu.stickLayouts_ = {"DEFAULT", "SOUTHPAW", "MOVE STICK ONLY", "LOOK STICK ONLY"};
    menu.options_.resolutions = {{1280, 720}, {1920, 1080}};
    struct Case {
        MenuScreen screen;
        Rows rows;
    };
    const Case cases[] = {
        {screen::kGameOptions,
         {"132 T133/134", "135 T133/134", "136 T133/134", "492>30", "138 T45/46b", "140>21", "493>28", "469"}},
        {screen::kOptionsMenu, {"145 C2", "144 T45/46b", "142>7", "143 S", "498>22", "499>23", "469"}},
        {screen::kAudioOptions, {"487 S", "488 S", "489 S", "469"}},
        {screen::kDifficulty, {"481!2", "482!2", "483!2"}},
        {screen::kPda, {"1074>10=1093", "1075", "1076>13", "1077>14", "1078!9", "1081>20~", "1082>16~", "122!3"}},
        {screen::kMessage, {"383"}},
        {screen::kConfirm, {"384", "385"}},
        {screen::kCollectibles, {"1101>15", "1235>15", "1100>15", "1251>15", "469"}},
        {screen::kTailoring, {"368 L0", "370 L1", "371 L0", "372 L1", "469"}},
        {screen::kDisplayOptions,
         {"'RENDERER' C3", "'RESOLUTION' C2", "'FULLSCREEN' T45/46", "1027 T45/46", "'FIELD OF VIEW' C19", "469"}},
        {screen::kGraphicsOptions, {"'QUALITY'>24", "'RAY TRACING'>25", "'WATER & SKY'>26", "'UPSCALING'>27", "469"}},
        {screen::kQualityOptions,
         {"'PRESET' C2", "1018 C5", "1025 C3", "'ORIGINAL SHADERS' T45/46", "'PARTICLE EFFECTS' T45/46",
          "'TONE MAPPING' C2", "469"}},
        {screen::kRayTracingOptions,
         {"'RAY TRACING' C4", "'RT QUALITY' C3", "'LOCAL LIGHT SHADOWS' C3", "1022 C3", "'AMBIENT OCCLUSION' C3",
          "'SUN BOUNCE' C3", "469"}},
        {screen::kWaterSkyOptions,
         {"1023 C3", "'WATER DETAIL' C3", "'WATER COLOUR' C8", "'OCEAN WAVES' C2", "'ATMOSPHERE' C5",
          "'SUN SHAFTS' C3", "'CUTSCENE DEPTH OF FIELD' C3", "'WEATHER' C4", "469"}},
        {screen::kUpscalingOptions,
         {"'AMD FSR' T45/46", "'FSR QUALITY' C5~", "'SHARPNESS' S~", "'FRAME GENERATION' T45/46~",
          "'AMD ANTI-LAG' T45/46", "469"}},
        {screen::kControls, {"1009 S", "1010>29", "1011!19", "469"}},
        {screen::kControllerOptions, {"1014 C1", "137 T45/46b", "1015 C4", "501 T384/385b", "502 T384/385b", "469"}},
        {screen::kChapterSelect, {"52!14=60", "53!14=61", "54!14=62", "55!14=63", "56!14=64", "57!14=65", "58!14=66"}},
        {screen::kExtras, {"146>18", "147>18", "148>18", "149>18", "151>18", "'OUTFITS'>18"}},
        {screen::kExtrasPicture, {"''"}},
    };
    for (const Case& c : cases) EXPECT_EQ(describe(menu, c.screen), c.rows) << int(c.screen);
    for (MenuScreen none : {MenuScreen(0), MenuScreen(12), MenuScreen(32), MenuScreen(255)})
        EXPECT_TRUE(menu.rows(none).empty()) << int(none);
}

TEST(MenuRows, GreyedRowsFollowTheOptions) {
    Menu menu;
    EXPECT_EQ(describe(menu, screen::kOptionsMenu)[0], "145 C0~"); // no languages
    EXPECT_EQ(describe(menu, screen::kDisplayOptions)[1], "'RESOLUTION' C0~");
    menu.options_.preset = 1;
    for (size_t i = 0; i < 6; ++i) EXPECT_TRUE(menu.rows(screen::kRayTracingOptions)[i].disabled) << i;
    menu.options_.preset = 0;
    menu.options_.rt = 1;
    const std::vector<MenuRow> rt = menu.rows(screen::kRayTracingOptions);
    EXPECT_FALSE(rt[0].disabled);
    for (size_t i = 1; i < 6; ++i) EXPECT_TRUE(rt[i].disabled) << i;
    menu.options_.water = 1;
    menu.options_.ocean = 1;
    const MenuRow ocean = menu.rows(screen::kWaterSkyOptions)[3];
    EXPECT_TRUE(ocean.disabled);
    EXPECT_EQ(ocean.choiceIndex().index, 1); // greyed but keeps its value
    menu.options_.fsr = true;
    menu.options_.fsrAvailable = false;
    menu.options_.antiLagAvailable = false;
    EXPECT_EQ(describe(menu, screen::kUpscalingOptions),
              (Rows{"'AMD FSR' T45/46~", "'FSR QUALITY' C5", "'SHARPNESS' S", "'FRAME GENERATION' T45/46",
                    "'AMD ANTI-LAG' T45/46~", "469"}));
    menu.journalCount_ = 2;
    menu.treasureHunt_ = true;
    menu.hasMap_ = true;
    EXPECT_EQ(describe(menu, screen::kPda)[0], "1074>12");
    EXPECT_EQ(describe(menu, screen::kPda)[5], "1081>20");
    EXPECT_EQ(describe(menu, screen::kPda)[6], "1082>16");
    EXPECT_EQ(describe(menu, screen::kJournal), (Rows{"1145=1190", "1146=1191"}));
}

TEST(MenuRows, ListsOfWeaponsItemsBindingsAndExtras) {
    Menu menu;
    menu.weapons_ = {PdaWeaponRow{.weapon = 1, .nameText = 900}, PdaWeaponRow{.weapon = 4, .nameText = 901}};
    menu.collectibles_[2] = {PdaItemRow{.nameText = 950, .countSuffix = " [3]"}};
    menu.collectibleCategory_ = 2;
    menu.bindingRows_ = {BindingRow{.textId = 1038, .value = "W", .action = "forward"},
                         BindingRow{.label = "MANUAL AIM", .value = "", .action = "manual_aim"}};
    EXPECT_EQ(describe(menu, screen::kWeapons), (Rows{"900!11", "901!11", "469"}));
    EXPECT_EQ(describe(menu, screen::kChapterWeapon), (Rows{"900!14", "901!14"}));
    EXPECT_EQ(describe(menu, screen::kChapterSelect)[0], "52>31!14=60");
    EXPECT_EQ(describe(menu, screen::kCollectibleList), (Rows{"950", "469"}));
    EXPECT_EQ(menu.rows(screen::kCollectibleList)[0].label, " [3]");
    EXPECT_EQ(describe(menu, screen::kBindingList), (Rows{"1038!17", "'MANUAL AIM'!17", "469"}));

    menu.extrasCategory_ = 5;
    Rows outfits = describe(menu, screen::kExtrasList);
    EXPECT_EQ(outfits, (Rows{"'DEFAULT'", "470", "470", "470", "470", "470", "470", "470", "470", "470"}));
    menu.profile_.chapters = 1; // condition 4: the casual outfit
    EXPECT_EQ(describe(menu, screen::kExtrasList)[1], "74");
    menu.extrasCategory_ = 2;
    EXPECT_TRUE(menu.rows(screen::kExtrasList).empty()); // no extras data
    ExtrasLists extras;
    extras[2] = {ExtrasEntry{.nameText = 300, .condition = -1}, ExtrasEntry{.nameText = 301, .condition = 12}};
    menu.extras_ = &extras;
    EXPECT_EQ(describe(menu, screen::kExtrasList), (Rows{"300", "470"}));
}

TEST(MenuRows, RowsEditTheMenu) {
    Menu menu;
    std::vector<MenuRow> audio = menu.rows(screen::kAudioOptions);
    *audio[1].level10 = 3;
    EXPECT_EQ(menu.musicVolume_, 3);
    std::vector<MenuRow> display = menu.rows(screen::kDisplayOptions);
    EXPECT_EQ(display[4].choiceBase, 30);
    EXPECT_EQ(display[4].choiceStep, 5);
    display[4].stepChoice(1, false);
    EXPECT_EQ(menu.options_.fov, 75);
}

} // namespace
} // namespace qz::app
