#pragma once

// The calls the game program makes into parts of the game that are not
// built yet, under the callees' own names. Each is a SeamCall: it does
// nothing (and returns a value-initialised result) until its part fills
// it; tests install fakes. The program's start-up fills the ones that are
// built. One record, owned by the program, so every such call site reads as
// the final call.

#include "app/frame/CinematicView.h"
#include "app/log/EventLog.h"
#include "game/world/seams/SeamCall.h"
#include "game/world/unit/UnitData.h"
#include "input/Actions.h"
#include "render/RenderCommon.h"
#include "render/camera/Camera.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qz::game {
class World;
}

namespace qz::app {

struct Menu;

/// Menus, HUD and front end.
struct MenuSeams {
    /// Runs menu input 0..7 on the top screen.
    game::SeamCall<void(int input)> runMenuAction;
    /// Rebuilds the PDA pages from the world.
    game::SeamCall<void(const game::World& world)> refreshPda;
    /// Starts the main menu's background movie.
    game::SeamCall<void()> startMenuMovie;
    /// Plays the current help condition's hint (0) or answer (1) line.
    game::SeamCall<void(const game::World& world, int which)> playHelpHint;
    /// Fills the option-menu state from the settings, the option choices
    /// and the renderer's capabilities, rebuilds the action labels and
    /// applies the settings once (start-up).
    game::SeamCall<void()> syncOptionsMenu;
    /// The localized title of a chapter (the chapter table's text).
    game::SeamCall<std::string(int chapter)> chapterTitle;
    /// Applies the menu's option fields (the input handler's F-keys and
    /// the options screens); needs the option-menu state the menus keep.
    game::SeamCall<void()> applySettings;
    /// Rebuilds the binding labels the menus show.
    game::SeamCall<void()> refreshBindingLabels;
    /// A pickup's HUD text (its localized name and the found count).
    game::SeamCall<std::string(const game::UnitData::Reward& reward)> pickupText;
    /// Shows a pickup's notice on the HUD for `seconds`.
    game::SeamCall<void(const std::string& text, double seconds)> showPickupNotice;
    /// Replaces the HUD's current training popup: its text and the seconds
    /// it has left.
    game::SeamCall<void(const std::string& text, double seconds)> showPopup;
    /// One game tick of the HUD's countdowns, snapshot and groups.
    game::SeamCall<void(const game::World& world)> hudTick;
};

/// Music, cinematics and movies.
struct CinematicSeams {
    /// Switches the title music on or off, with the reason for the log.
    game::SeamCall<void(bool on, const std::string& reason)> setTitleMusic;
    /// Stops every game sound and music for `reason`.
    game::SeamCall<void(const std::string& reason)> resetAudio;
    /// Resumes the music a loaded save or snapshot names.
    game::SeamCall<void(const std::string& reason)> resumeSavedMusic;
    /// Plays a movie file ("intro.bik") to its end.
    game::SeamCall<void(const std::string& file)> playMovie;
    /// Plays one in-game cinematic in its own loop, drawn with `view`; the
    /// last frame drawn, when any.
    game::SeamCall<std::optional<render::Image>(const std::string& name, const CinematicView& view)> playCinematic;
    /// What the effects view holds for a cinematic's look: the look's draw
    /// distance, the current unit's under-water look, the effects frame
    /// lists of one frame and the tie of the effects view to the world.
    game::SeamCall<CinematicLookInputs()> cinematicLook;
    /// The world's cinematic hook: plays a named cinematic once (or reports
    /// it not shown with "--no-cinematics"), drawing with the record that
    /// `makeView` builds once it has decided to play.
    game::SeamCall<void(const std::string& name, bool chapterChange,
                        const std::function<CinematicView()>& makeView)>
        launchCinematic;
};

/// Save games and the profile.
struct SaveSeams {
    /// Writes the world to save slot `slot`; false when refused or failed
    /// (the save code reports why).
    game::SeamCall<bool(game::World& world, const std::string& slot)> saveToSlot;
    /// Loads save slot `slot` into the world; false when it failed.
    game::SeamCall<bool(game::World& world, const std::string& slot)> loadFromSlot;
    /// Sets chapter bits and the finished flag in the profile.
    game::SeamCall<void(uint32_t chapterBits, bool finished)> updateProfile;
};

/// Self-test and autopilot.
struct SelfTestSeams {
    /// Whether a self-test runs and how far it is.
    game::SeamCall<bool()> loaded;
    game::SeamCall<bool()> finished;
    /// The actions of the running step at this tick (zero with none left).
    game::SeamCall<game::Actions(const game::World& world)> stepActions;
    /// The self-test's evaluation after each world tick.
    game::SeamCall<void(const game::World& world)> tick;
    /// A front-end tick while a step runs (the stall rule).
    game::SeamCall<void()> pausedTick;
    /// Applies the scenario's fixtures to the world (start-up).
    game::SeamCall<void(game::World& world)> applyFixtures;
    /// The report's summary text, its JSON text and whether every step passed.
    game::SeamCall<std::string()> summary;
    game::SeamCall<std::string()> reportJson;
    game::SeamCall<bool()> passed;
    /// The autopilot's actions for this tick.
    game::SeamCall<game::Actions(uint64_t inputTick, const game::World& world)> autopilotTick;
};

/// Game sound, effects and feedback data.
struct WorldSeams {
    /// Game sound: attaches to the world and runs once per game tick.
    game::SeamCall<bool(game::World& world)> startGameSound;
    game::SeamCall<void(const game::World& world)> gameSoundTick;
    /// The effects view: its units, per-tick events, effect runtime tick,
    /// weather, and the live particle count of the final line.
    game::SeamCall<void(game::World& world, std::vector<std::string>& warnings)> loadEffectUnits;
    game::SeamCall<void(game::World& world)> effectEvents;
    game::SeamCall<void(glm::vec3 listener)> effectsTick;
    /// The weather step; it stores the weather state it decides in the world.
    game::SeamCall<void(game::World& world, const render::Camera& camera)> weatherTick;
    /// The movie names and music requests the world's scripts made this
    /// tick, taken out of the world.
    game::SeamCall<std::vector<std::string>(game::World& world)> takeMovieRequests;
    game::SeamCall<std::vector<MusicRequest>(game::World& world)> takeMusicRequests;
    /// The scripts' 256 music variables the music slots read each tick;
    /// null when the world keeps none.
    game::SeamCall<uint8_t*(game::World& world)> musicVariables;
    game::SeamCall<std::size_t()> liveParticles;
    /// Starts the picked object's effect named "pickup" at the object, when
    /// its effects have one.
    game::SeamCall<void(game::World& world, const game::UnitData::Reward& reward)> startPickupEffect;
    /// The world's chapter-start script event and "--weapon".
    game::SeamCall<void(game::World& world, int chapter)> queueChapterStartEvent;
    game::SeamCall<void(game::World& world, int weapon, int ammo)> giveWeapon;
    /// The ridden motorcycle's state (0 parked, 1 mount, 2 ride, 3 dismount).
    game::SeamCall<int(const game::World& world)> bikeState;
    /// Kills the player for "--die" (damage of kind 6 equal to the health).
    game::SeamCall<void(game::World& world)> killPlayer;
};

/// Every seam of the game program.
struct GameSeams {
    MenuSeams menus;
    CinematicSeams cinematics;
    SaveSeams saves;
    SelfTestSeams selfTest;
    WorldSeams world;
};

} // namespace qz::app
