#pragma once

#include "app/settings/GraphicsChoices.h"
#include "app/menu/Menu.h"
#include "input/ControlSettings.h"
#include "formats/text/LocalText.h"
#include "settings/Options.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>

namespace qz::vrx {
class BigfileSet;
}
namespace qz::audio {
struct Mixer;
class SoundPlayer;
}

namespace qz::app {

/// Refills the menu's language names (localized entries 110 to 119, one per
/// kMenuLanguages entry; empty names without a text) and points its
/// language row at `currentLanguage`.
void rebuildLanguageLabels(Menu& menu, const std::optional<formats::LocalText>& text, int32_t currentLanguage);

/// What applySettings reads and writes, held by reference (owned by the
/// game application unless noted).
struct SettingsContext {
    GraphicsContext graphics;      ///< the options, the menu and everything the graphics choices need
    int32_t& currentLanguage;      ///< a language index, one of kMenuLanguages
    std::optional<formats::LocalText>& text; ///< the localized text in force
    std::filesystem::path gameDir; ///< where the archives are
    vrx::BigfileSet& archives;     ///< its language mask
    audio::SoundPlayer* soundPlayer; ///< game sound's player, whose voices take the language; null while game sound does not run
    bool& textChanged;             ///< read and cleared by the menu action
    audio::Mixer& mixer;           ///< the music and effects bus gains
    ControlSettings& appliedControls; ///< the controls last compiled
    bool& controlsChanged;         ///< read and cleared by the menu action
    int32_t& sensitivityMemo;      ///< the sensitivity step last applied
    int32_t& brightnessMemo;       ///< the brightness step last applied
    const std::array<int32_t, 4>& tailoring; ///< the current tailoring levels
};

/// Brings the running game in line with the menu's option fields, in this
/// order: language, volumes, controls, brightness, graphics, game values;
/// then rewrites the settings file when anything it records changed and
/// the game has one. Logs what it applied; failures go to the log and stop
/// nothing already applied (a failed save stops later saves).
void applySettings(SettingsContext& context);

} // namespace qz::app
