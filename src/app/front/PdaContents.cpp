#include "app/front/PdaContents.h"

#include "app/front/MapScreens.h"
#include "app/menu/Menu.h"
#include "formats/text/LocalText.h"
#include "game/world/World.h"
#include "game/world/progress/LevelRewards.h"

#include <algorithm>
#include <string>

namespace qz::app {
namespace {

constexpr std::array<std::string_view, 7> kWeaponObjects{"wp_handgun",  "wp_uzi",           "wp_shotgun", "wp_speargun",
                                                         "wp_vuzovozivu", "wp_assault_rifle", "wp_tranq"};

struct Gear {
    std::string_view name;
    int16_t nameText, descText;
};
constexpr std::array<Gear, 5> kGear{{{"g_grapple", 1260, 1261},
                                     {"g_personal_light", 1262, 1263},
                                     {"g_binoculars", 1264, 1265},
                                     {"g_tanks", 1266, 1267},
                                     {"g_pda", 1268, 1269}}};

int32_t countCollected(const std::vector<int>& items, const std::set<int>& collected) {
    return int32_t(std::count_if(items.begin(), items.end(), [&](int id) { return collected.contains(id); }));
}

bool rewardFound(const game::LevelRewards& r, const std::set<int>& collected) {
    return r.rewardId != 0 && collected.contains(r.rewardId);
}

PdaItemRow modelRow(std::string_view model, int16_t nameText, int16_t descText) {
    return PdaItemRow{.nameText = nameText, .descText = descText, .modelName = std::string(model)};
}

std::vector<PdaItemRow> supplies(const game::World& w) {
    std::vector<PdaItemRow> list;
    list.push_back(PdaItemRow{.nameText = 1274,
                              .countSuffix = " [" + std::to_string(w.progress().healthPacks()) + "]",
                              .descText = 1275,
                              .spriteId = 706});
    if (w.combat().grenades() >= 1) {
        PdaItemRow grenades = modelRow("pr_grenade", 1248, 1249);
        grenades.countSuffix = " [" + std::to_string(w.combat().grenades()) + "]";
        list.push_back(std::move(grenades));
    }
    return list;
}

std::vector<PdaItemRow> gear(const std::set<std::string>& owned) {
    std::vector<PdaItemRow> list;
    for (const Gear& g : kGear) list.push_back(modelRow(g.name, g.nameText, g.descText));
    if (owned.contains("g_gauntletleft")) list.push_back(modelRow("g_gauntletleft", 1270, 1272));
    if (owned.contains("g_belt")) list.push_back(modelRow("g_belt", 1271, 1273));
    return list;
}

std::vector<PdaItemRow> weaponItems(const std::set<std::string>& owned) {
    std::vector<PdaItemRow> list{modelRow(kWeaponObjects[0], 1241, 1242)};
    for (const PdaWeaponEntry& e : kPdaWeapons)
        list.push_back(modelRow(weaponObjectName(e.weapon), e.nameText, e.descText));
    if (owned.contains("wp_vuzovozivu")) list.push_back(modelRow(kWeaponObjects[4], 81, 1250));
    return list;
}

std::vector<PdaItemRow> chapters(const std::set<int>& collected, const formats::LocalText& text) {
    std::vector<PdaItemRow> list;
    for (int c = 1; c <= 7; ++c) {
        const game::LevelRewards& r = game::levelRewards(c);
        const std::string summary = std::string(text.get(1251)) + "  " + std::to_string(countCollected(r.items, collected)) +
                                    "/" + std::to_string(r.items.size()) + "      " + std::string(text.get(1252)) +
                                    "  " + (rewardFound(r, collected) ? "1" : "0") + "/" +
                                    (r.rewardId != 0 ? "1" : "0");
        list.push_back(PdaItemRow{.nameText = int16_t(1252 + c), .summary = summary, .spriteId = 680 + c});
    }
    return list;
}

} // namespace

std::string_view weaponObjectName(int32_t weapon) {
    return weapon >= 0 && weapon < int32_t(kWeaponObjects.size()) ? kWeaponObjects[size_t(weapon)] : std::string_view();
}

void refreshPda(Menu& menu, const game::World& world, MapScreens* maps, const formats::LocalText& text) {
    const std::set<int>& collected = world.progress().collected();
    const game::LevelRewards& slot = game::levelRewards(world.progress().chapter());
    menu.pdaStats_ = {world.progress().chapter(), rewardFound(slot, collected) ? 1 : 0, slot.rewardId != 0 ? 1 : 0,
                      countCollected(slot.items, collected), int32_t(slot.items.size())};
    menu.hasMap_ = false;
    menu.weapons_ = {};
    for (std::vector<PdaItemRow>& list : menu.collectibles_) list = {};

    const game::UnitData& unit = world.units().currentUnit();
    menu.hasMap_ = maps != nullptr && maps->get(unit) != nullptr;

    // The carried non-pistol weapon is the one the weapon page marks (and
    // equipping from the page changes).
    const game::PlayerCombat& combat = world.combat().state();
    const size_t level = size_t(std::clamp(world.combat().health().tailoring[1], 0, 2));
    for (const PdaWeaponEntry& e : kPdaWeapons) {
        const size_t i = size_t(e.weapon);
        menu.weapons_.push_back(PdaWeaponRow{.weapon = e.weapon,
                                             .nameText = e.nameText,
                                             .reserve = combat.reserve[i],
                                             .reserveCap = world.weaponTuning()[i].maxReserve[level],
                                             .current = combat.secondary == e.weapon,
                                             .objectName = std::string(weaponObjectName(e.weapon))});
    }

    const std::set<std::string>& owned = world.script().gameState().playerFlags;
    menu.collectibles_[0] = supplies(world);
    menu.collectibles_[1] = gear(owned);
    menu.collectibles_[2] = weaponItems(owned);
    menu.collectibles_[3] = chapters(collected, text);
}

} // namespace qz::app
