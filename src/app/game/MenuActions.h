#pragma once

// The front end's dispatcher: one menu input handled by the menu, the menu
// sound it makes, the settings applied, the difficulty kept in step with the
// world, and the returned action carried out against the world, the save
// slots, the profile, the audio and the movies.

#include "app/game/FrameLoop.h"
#include "app/game/MapView.h"
#include "app/menu/Menu.h"
#include "save/Profile.h"
#include "save/SlotListing.h"

#include <glm/vec2.hpp>

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qz::audio {
class SoundTable;
struct Mixer;
}
namespace qz::game {
class World;
}
namespace qz::formats {
struct LocalText;
}

namespace qz::app {

struct ControlSettings;

/// The map camera for a focus position (x, y), height `z` and heading
/// (radians): 2200 units back along the heading's yaw and 25 degrees above.
CameraPose mapCameraPose(glm::vec2 focus, float z, float heading);

/// What runMenuAction works on, held by reference (owned by the game
/// program), and the front-end calls it makes.
struct MenuActionContext {
    Menu& menu;
    std::unique_ptr<game::World>& world;
    std::array<int32_t, 4>& tailoring;     ///< the settings' four tailoring levels
    ControlSettings& controls;             ///< the settings' controls (bindings, sticks, ...)
    bool noMovies = false;                 ///< "--no-movies"
    const bool& labelGamepad;              ///< the binding labels show gamepad inputs
    bool& textChanged;                     ///< raised by applySettings; read and cleared here
    bool& controlsChanged;                 ///< raised by applySettings; read and cleared here
    bool& running;                         ///< false ends the main loop after this frame
    int32_t& lastChapter;                  ///< the chapter the title card last saw; -2 none
    std::optional<AutosaveKey>& autosaveKey; ///< the key of the last autosave
    CameraPose& mapPose;                   ///< the map view's camera
    audio::SoundTable* sounds = nullptr;   ///< game sound's table; null while game sound does not run
    audio::Mixer* mixer = nullptr;         ///< the mixer the menu sounds play on
    std::filesystem::path savesDir;        ///< where the save slots are
    std::function<void(const std::string& line)> log; ///< one diagnostic line

    // --- Calls into the rest of the game ---
    std::function<void()> applySettings;
    std::function<void()> syncOptionsMenu;
    std::function<void()> refreshBindingLabels;
    std::function<void()> refreshPda;
    std::function<void(int chapter)> showLoadingScreen;
    std::function<int(const std::string& slot)> chapterOfSlot;
    std::function<void(const save::Profile& profile)> setProfile;
    std::function<void(int which)> playHelpHint;
    std::function<void(int chapter, bool keepProgress, int weapon, bool useWeapon)> startGame;
    std::function<void(bool on, const std::string& reason)> setTitleMusic;
    std::function<void(const std::string& reason)> resetAudio;
    std::function<void(const std::string& reason)> resumeSavedMusic;
    std::function<void()> startMenuMovie;
    std::function<void(const std::string& file)> playMovieFromMenu;
    std::function<bool(const std::string& slot)> saveToSlot;
    std::function<bool(const std::string& slot)> loadFromSlot;
    std::function<std::vector<save::SlotInfo>()> listSlots;
    std::function<void(int textId, double seconds)> showNotice; ///< the HUD's pickup notice
};

/// Handles menu input `input` (0..7) with the menu open: the menu's own
/// change, its sound, the settings, the difficulty and the action.
void runMenuAction(MenuActionContext& context, MenuInput input);

/// Plays menu sound `dtp` (an Assignment over a Wave) on the mixer and logs
/// it; a sound of another shape is logged and not played.
void playMenuSound(MenuActionContext& context, uint32_t dtp);

/// The name of a new numbered save: "savegame-" and the smallest N from 1
/// that no listed slot has.
std::string newSaveName(const std::vector<save::SlotInfo>& slots);

} // namespace qz::app
