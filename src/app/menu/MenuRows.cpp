#include "app/menu/Menu.h"

#include <algorithm>
#include <initializer_list>
#include <string>

namespace qz::app {
namespace {

using Labels = std::vector<std::string>;

const Labels kRendererLabels{"AUTO", "VULKAN", "OPENGL"};
const Labels kPresetLabels{"ENHANCED", "ORIGINAL"};
const Labels kRtLabels{"AUTO", "OFF", "SHADOWS", "FULL"};
const Labels kRtQualityLabels{"LOW", "MEDIUM", "HIGH"};
const Labels kTriStateLabels{"DEFAULT", "ON", "OFF"};
const Labels kMsaaLabels{"DEFAULT", "1X", "2X", "4X", "8X"};
const Labels kTonemapLabels{"ORIGINAL", "AGX"};
const Labels kWaterLabels{"AUTO", "ORIGINAL", "ENHANCED"};
const Labels kWaterDetailLabels{"AUTO", "STANDARD", "HIGH"};
const Labels kWaterColourLabels{"AUTO",           "ORIGINAL",     "EMERALD COAST",  "CORAL LAGOON",
                                "PELAGIC COBALT", "MINERAL JADE", "SUBPOLAR SLATE", "CLEAR POOL"};
const Labels kOceanLabels{"FFT", "PROCEDURAL"};
const Labels kAtmosphereLabels{"AUTO", "OFF", "LOW", "MEDIUM", "HIGH"};
const Labels kWeatherLabels{"AUTO", "OFF", "RAIN", "SNOW"};
const Labels kFsrQualityLabels{"NATIVE", "QUALITY", "BALANCED", "PERFORMANCE", "ULTRA PERFORMANCE"};

Labels fovLabels() {
    Labels labels;
    for (int deg = 30; deg <= 120; deg += 5) labels.push_back(std::to_string(deg));
    return labels;
}

constexpr int16_t kBackText = 469;

MenuRow textRow(int16_t text) {
    MenuRow row;
    row.text = text;
    return row;
}

MenuRow literalRow(const char* label) {
    MenuRow row;
    row.label = label;
    return row;
}

MenuRow backRow() { return textRow(kBackText); }

MenuRow targetRow(int16_t text, MenuScreen target) {
    MenuRow row = textRow(text);
    row.target = target;
    return row;
}

MenuRow actionRow(int16_t text, MenuAction action) {
    MenuRow row = textRow(text);
    row.action = action;
    return row;
}

MenuRow withToggle(MenuRow row, bool* value, int16_t on, int16_t off, bool both = false) {
    row.toggle = value;
    row.onText = on;
    row.offText = off;
    row.bothLabels = both ? 1 : 0;
    return row;
}

MenuRow withChoice(MenuRow row, int32_t* value, Labels labels) {
    row.choice = value;
    row.choices = std::move(labels);
    return row;
}

MenuRow withSlider(MenuRow row, int32_t* value) {
    row.level10 = value;
    return row;
}

MenuRow disabledIf(MenuRow row, bool disabled) {
    row.disabled = disabled ? 1 : 0;
    return row;
}

MenuRow messageRow(int16_t text, int16_t popup) {
    MenuRow row = targetRow(text, screen::kMessage);
    row.popupText = popup;
    return row;
}

bool hasAutosave(const std::vector<save::SlotInfo>& slots) {
    return std::any_of(slots.begin(), slots.end(), [](const save::SlotInfo& s) { return s.autosave; });
}

} // namespace

std::vector<MenuRow> Menu::rows(MenuScreen id) const {
    // Rows point into the menu: editing a row's value edits the menu.
    Menu& self = const_cast<Menu&>(*this);
    OptionChoices& o = self.options_;
    std::vector<MenuRow> out;
    switch (id) {
    case screen::kMainMenu:
    case screen::kPauseMenu: {
        const bool pause = id == screen::kPauseMenu;
        const bool autosave = hasAutosave(slots_);
        MenuRow centre;
        if (pause) centre = actionRow(122, MenuAction::Resume);
        else if (gameFinished_) centre = actionRow(49, MenuAction::TreasureHunt);
        else centre = actionRow(autosave ? 122 : 123, MenuAction::Continue);
        centre.icon = 18;
        out.push_back(centre);
        MenuRow newGame = targetRow(124, screen::kDifficulty);
        newGame.confirmText = pause ? 154 : autosave ? 157 : 0;
        out.push_back(newGame);
        out.push_back(targetRow(125, screen::kGameOptions));
        out.push_back(targetRow(126, screen::kLoadGame));
        out.push_back(pause ? targetRow(127, screen::kSaveGame) : messageRow(127, 161));
        out.push_back(targetRow(128, screen::kOptionsMenu));
        out.push_back(extras_ ? targetRow(129, screen::kExtras) : messageRow(129, 456));
        MenuRow quit = actionRow(131, pause ? MenuAction::QuitToMenu : MenuAction::QuitGame);
        quit.confirmText = 494;
        out.push_back(quit);
        static constexpr std::array<int32_t, 8> kIcons{18, 19, 20, 21, 22, 23, 24, 26};
        for (size_t i = 0; i < out.size(); ++i) out[i].icon = kIcons[i];
        break;
    }
    case screen::kLoadGame:
    case screen::kSaveGame: {
        const bool save = id == screen::kSaveGame;
        MenuRow header;
        header.icon = 27;
        out.push_back(header);
        for (int32_t k = 0; k < 4; ++k) {
            const size_t index = size_t(slotPage_) * 4 + size_t(k);
            MenuRow row;
            if (index < slots_.size()) {
                const save::SlotInfo& slot = slots_[index];
                row.label = slot.name;
                row.icon = 30;
                if (!save) {
                    row.action = MenuAction::Load;
                    row.confirmText = 12;
                } else if (slot.autosave) {
                    row.target = screen::kMessage;
                    row.popupText = 17;
                } else {
                    row.action = MenuAction::Save;
                    row.confirmText = 16;
                }
            } else {
                row.icon = 29;
                if (save) row.action = MenuAction::Save;
            }
            out.push_back(row);
        }
        MenuRow footer;
        footer.icon = 28;
        out.push_back(footer);
        break;
    }
    case screen::kGameOptions:
        out.push_back(withToggle(textRow(132), &self.reticles_, 133, 134));
        out.push_back(withToggle(textRow(135), &self.helperButtons_, 133, 134));
        out.push_back(withToggle(textRow(136), &self.trainingText_, 133, 134));
        out.push_back(targetRow(492, screen::kControllerOptions));
        out.push_back(withToggle(textRow(138), &self.invertY_, 45, 46, true));
        out.push_back(targetRow(140, screen::kTailoring));
        out.push_back(targetRow(493, screen::kControls));
        out.push_back(backRow());
        break;
    case screen::kOptionsMenu:
        out.push_back(disabledIf(withChoice(textRow(145), &self.language_, languages_), languages_.empty()));
        out.push_back(withToggle(textRow(144), &self.subtitles_, 45, 46, true));
        out.push_back(targetRow(142, screen::kAudioOptions));
        out.push_back(withSlider(textRow(143), &self.brightness_));
        out.push_back(targetRow(498, screen::kDisplayOptions));
        out.push_back(targetRow(499, screen::kGraphicsOptions));
        out.push_back(backRow());
        break;
    case screen::kAudioOptions:
        out.push_back(withSlider(textRow(487), &self.sfxVolume_));
        out.push_back(withSlider(textRow(488), &self.musicVolume_));
        out.push_back(withSlider(textRow(489), &self.cinematicVolume_));
        out.push_back(backRow());
        break;
    case screen::kDifficulty:
        for (int16_t text : {481, 482, 483}) out.push_back(actionRow(text, MenuAction::NewGame));
        break;
    case screen::kPda:
        out.push_back(hasMap_ ? targetRow(1074, screen::kMapView) : messageRow(1074, 1093));
        out.push_back(textRow(1075));
        out.push_back(targetRow(1076, screen::kWeapons));
        out.push_back(targetRow(1077, screen::kCollectibles));
        out.push_back(actionRow(1078, MenuAction::Hint));
        out.push_back(disabledIf(targetRow(1081, screen::kJournal), journalCount_ == 0));
        out.push_back(disabledIf(targetRow(1082, screen::kChapterSelect), !treasureHunt_));
        out.push_back(actionRow(122, MenuAction::Resume));
        break;
    case screen::kMessage: out.push_back(textRow(383)); break;
    case screen::kConfirm:
        out.push_back(textRow(384));
        out.push_back(textRow(385));
        break;
    case screen::kWeapons:
        for (const PdaWeaponRow& w : weapons_) out.push_back(actionRow(w.nameText, MenuAction::EquipWeapon));
        out.push_back(backRow());
        break;
    case screen::kCollectibles:
        for (int16_t text : {1101, 1235, 1100, 1251}) out.push_back(targetRow(text, screen::kCollectibleList));
        out.push_back(backRow());
        break;
    case screen::kCollectibleList:
        for (const PdaItemRow& item : collectibles_[size_t(std::clamp(collectibleCategory_, 0, 3))]) {
            MenuRow row = textRow(item.nameText);
            row.label = item.countSuffix;
            out.push_back(row);
        }
        out.push_back(backRow());
        break;
    case screen::kChapterSelect:
        for (int16_t i = 0; i < 7; ++i) {
            MenuRow row = actionRow(int16_t(52 + i), MenuAction::StartChapter);
            row.popupText = int16_t(60 + i);
            if (!weapons_.empty()) row.target = screen::kChapterWeapon;
            out.push_back(row);
        }
        break;
    case screen::kExtras: {
        static constexpr std::array<int16_t, 5> kTexts{146, 147, 148, 149, 151};
        static constexpr std::array<int32_t, 6> kIcons{43, 44, 45, 46, 48, 44};
        for (size_t i = 0; i < 6; ++i) {
            MenuRow row = i < 5 ? targetRow(kTexts[i], screen::kExtrasList) : literalRow("OUTFITS");
            row.target = screen::kExtrasList;
            row.icon = kIcons[i];
            out.push_back(row);
        }
        break;
    }
    case screen::kExtrasList:
        if (extrasCategory_ == 5) {
            out.push_back(literalRow("DEFAULT"));
            for (const Outfit& outfit : kOutfits)
                out.push_back(textRow(isUnlocked(outfit.condition, profile_) ? outfit.nameText : int16_t(470)));
        } else if (extras_ != nullptr) {
            for (const ExtrasEntry& e : (*extras_)[size_t(std::clamp(extrasCategory_, 0, 4))])
                out.push_back(textRow(isUnlocked(e.condition, profile_) ? e.nameText : int16_t(470)));
        }
        break;
    case screen::kExtrasPicture: out.emplace_back(); break;
    case screen::kJournal:
        for (int32_t i = 0; i < journalCount_; ++i) {
            MenuRow row = textRow(int16_t(1145 + i));
            row.popupText = int16_t(1190 + i);
            out.push_back(row);
        }
        break;
    case screen::kTailoring: {
        static constexpr std::array<int16_t, 4> kTexts{368, 370, 371, 372};
        for (size_t i = 0; i < 4; ++i) {
            MenuRow row = textRow(kTexts[i]);
            row.level3 = &self.tailoring_[i];
            row.levelLabels = uint8_t(i % 2);
            out.push_back(row);
        }
        out.push_back(backRow());
        break;
    }
    case screen::kDisplayOptions: {
        Labels sizes;
        for (const WindowSize& s : o.resolutions)
            sizes.push_back(std::to_string(s.width) + " X " + std::to_string(s.height));
        const bool noSizes = sizes.empty();
        out.push_back(withChoice(literalRow("RENDERER"), &o.renderer, kRendererLabels));
        out.push_back(disabledIf(withChoice(literalRow("RESOLUTION"), &o.resolution, std::move(sizes)), noSizes));
        out.push_back(withToggle(literalRow("FULLSCREEN"), &o.fullscreen, 45, 46));
        out.push_back(withToggle(textRow(1027), &o.vsync, 45, 46));
        MenuRow fov = withChoice(literalRow("FIELD OF VIEW"), &o.fov, fovLabels());
        fov.choiceBase = 30;
        fov.choiceStep = 5;
        out.push_back(fov);
        out.push_back(backRow());
        break;
    }
    case screen::kGraphicsOptions: {
        MenuRow quality = targetRow(0, screen::kQualityOptions);
        quality.label = "QUALITY";
        MenuRow rt = targetRow(0, screen::kRayTracingOptions);
        rt.label = "RAY TRACING";
        MenuRow water = targetRow(0, screen::kWaterSkyOptions);
        water.label = "WATER & SKY";
        MenuRow upscaling = targetRow(0, screen::kUpscalingOptions);
        upscaling.label = "UPSCALING";
        out = {quality, rt, water, upscaling, backRow()};
        break;
    }
    case screen::kQualityOptions:
        out.push_back(withChoice(literalRow("PRESET"), &o.preset, kPresetLabels));
        out.push_back(withChoice(textRow(1018), &o.msaa, kMsaaLabels));
        out.push_back(withChoice(textRow(1025), &o.shadows, kTriStateLabels));
        out.push_back(withToggle(literalRow("ORIGINAL SHADERS"), &o.originalShaders, 45, 46));
        out.push_back(withToggle(literalRow("PARTICLE EFFECTS"), &o.effects, 45, 46));
        out.push_back(withChoice(literalRow("TONE MAPPING"), &o.tonemap, kTonemapLabels));
        out.push_back(backRow());
        break;
    case screen::kRayTracingOptions: {
        const bool off = o.preset == 1 || !o.rtAvailable;
        const bool rtOff = off || o.rt == 1;
        out.push_back(disabledIf(withChoice(literalRow("RAY TRACING"), &o.rt, kRtLabels), off));
        out.push_back(disabledIf(withChoice(literalRow("RT QUALITY"), &o.rtQuality, kRtQualityLabels), rtOff));
        out.push_back(disabledIf(withChoice(literalRow("LOCAL LIGHT SHADOWS"), &o.rtLights, kTriStateLabels), rtOff));
        out.push_back(disabledIf(withChoice(textRow(1022), &o.rtReflections, kTriStateLabels), rtOff));
        out.push_back(disabledIf(withChoice(literalRow("AMBIENT OCCLUSION"), &o.rtAo, kTriStateLabels), rtOff));
        out.push_back(disabledIf(withChoice(literalRow("SUN BOUNCE"), &o.rtGi, kTriStateLabels), rtOff));
        out.push_back(backRow());
        break;
    }
    case screen::kWaterSkyOptions:
        out.push_back(withChoice(textRow(1023), &o.water, kWaterLabels));
        out.push_back(withChoice(literalRow("WATER DETAIL"), &o.waterDetail, kWaterDetailLabels));
        out.push_back(withChoice(literalRow("WATER COLOUR"), &o.waterColor, kWaterColourLabels));
        out.push_back(disabledIf(withChoice(literalRow("OCEAN WAVES"), &o.ocean, kOceanLabels), o.water == 1));
        out.push_back(withChoice(literalRow("ATMOSPHERE"), &o.atmosphere, kAtmosphereLabels));
        out.push_back(withChoice(literalRow("SUN SHAFTS"), &o.lightShafts, kTriStateLabels));
        out.push_back(withChoice(literalRow("CUTSCENE DEPTH OF FIELD"), &o.cineDof, kTriStateLabels));
        out.push_back(withChoice(literalRow("WEATHER"), &o.weather, kWeatherLabels));
        out.push_back(backRow());
        break;
    case screen::kUpscalingOptions:
        out.push_back(disabledIf(withToggle(literalRow("AMD FSR"), &o.fsr, 45, 46), !o.fsrAvailable));
        out.push_back(disabledIf(withChoice(literalRow("FSR QUALITY"), &o.fsrQuality, kFsrQualityLabels), !o.fsr));
        out.push_back(disabledIf(withSlider(literalRow("SHARPNESS"), &o.sharpness), !o.fsr));
        out.push_back(disabledIf(withToggle(literalRow("FRAME GENERATION"), &o.frameGeneration, 45, 46), !o.fsr));
        out.push_back(disabledIf(withToggle(literalRow("AMD ANTI-LAG"), &o.antiLag, 45, 46), !o.antiLagAvailable));
        out.push_back(backRow());
        break;
    case screen::kControls:
        out.push_back(withSlider(textRow(1009), &self.sensitivity_));
        out.push_back(targetRow(1010, screen::kBindingList));
        out.push_back(actionRow(1011, MenuAction::DefaultControls));
        out.push_back(backRow());
        break;
    case screen::kBindingList:
        for (const BindingRow& b : bindingRows_) {
            MenuRow row = actionRow(b.textId, MenuAction::Rebind);
            row.label = b.label;
            out.push_back(row);
        }
        out.push_back(backRow());
        break;
    case screen::kControllerOptions:
        out.push_back(withChoice(textRow(1014), &self.padChoice_, Labels{padName_}));
        out.push_back(withToggle(textRow(137), &self.vibration_, 45, 46, true));
        out.push_back(withChoice(textRow(1015), &self.stickLayout_, stickLayouts_));
        out.push_back(withToggle(textRow(501), &self.invertX_, 384, 385, true));
        out.push_back(withToggle(textRow(502), &self.invertY_, 384, 385, true));
        out.push_back(backRow());
        break;
    case screen::kChapterWeapon:
        for (const PdaWeaponRow& w : weapons_) out.push_back(actionRow(w.nameText, MenuAction::StartChapter));
        break;
    default: break;
    }
    return out;
}

} // namespace qz::app
