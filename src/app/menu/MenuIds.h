#pragma once

// The front end's vocabulary: screen ids, the actions the menu input returns
// for runMenuAction to carry out, and the eight menu inputs.

#include <cstdint>

namespace qz::app {

// The number of menu inputs is input/ActionNames.h's kMenuInputCount.

/// A menu screen id, 0..31 (0 is no menu and is never pushed).
using MenuScreen = uint8_t;

namespace screen {
inline constexpr MenuScreen kNone = 0;
inline constexpr MenuScreen kMainMenu = 1;
inline constexpr MenuScreen kPauseMenu = 2;
inline constexpr MenuScreen kLoadGame = 3;
inline constexpr MenuScreen kSaveGame = 4;
inline constexpr MenuScreen kGameOptions = 5;
inline constexpr MenuScreen kOptionsMenu = 6;
inline constexpr MenuScreen kAudioOptions = 7;
inline constexpr MenuScreen kDifficulty = 8;
inline constexpr MenuScreen kPda = 9;
inline constexpr MenuScreen kMessage = 10;
inline constexpr MenuScreen kConfirm = 11;
inline constexpr MenuScreen kMapView = 12;
inline constexpr MenuScreen kWeapons = 13;
inline constexpr MenuScreen kCollectibles = 14;
inline constexpr MenuScreen kCollectibleList = 15;
inline constexpr MenuScreen kChapterSelect = 16;
inline constexpr MenuScreen kExtras = 17;
inline constexpr MenuScreen kExtrasList = 18;
inline constexpr MenuScreen kExtrasPicture = 19;
inline constexpr MenuScreen kJournal = 20;
inline constexpr MenuScreen kTailoring = 21;
inline constexpr MenuScreen kDisplayOptions = 22;
inline constexpr MenuScreen kGraphicsOptions = 23;
inline constexpr MenuScreen kQualityOptions = 24;
inline constexpr MenuScreen kRayTracingOptions = 25;
inline constexpr MenuScreen kWaterSkyOptions = 26;
inline constexpr MenuScreen kUpscalingOptions = 27;
inline constexpr MenuScreen kControls = 28;
inline constexpr MenuScreen kBindingList = 29;
inline constexpr MenuScreen kControllerOptions = 30;
inline constexpr MenuScreen kChapterWeapon = 31;
} // namespace screen

/// What a confirmed row asks runMenuAction to do (0 = nothing).
enum class MenuAction : uint8_t {
    None = 0,
    Continue = 1,
    NewGame = 2,
    Resume = 3,
    Save = 4,
    Load = 5,
    DeleteSave = 6,
    QuitToMenu = 7,
    QuitGame = 8,
    Hint = 9,
    Answer = 10,
    EquipWeapon = 11,
    RecentreMap = 12,
    TreasureHunt = 13,
    StartChapter = 14,
    PlayMovie = 15,
    WearOutfit = 16,
    Rebind = 17,
    ClearBinding = 18,
    DefaultControls = 19,
};

/// One menu input, in the order of the bindable actions "menu_up" ..
/// "menu_alt".
enum class MenuInput : uint8_t {
    Up = 0,
    Down = 1,
    Left = 2,
    Right = 3,
    Accept = 4,
    Back = 5,
    Delete = 6,
    Alt = 7,
};

} // namespace qz::app
