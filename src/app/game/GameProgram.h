#pragma once

// The state of one qz-game run, shared by its start-up (GameStart.cpp,
// DisplayStart.cpp), its frame loop and ticks (GameLoop.cpp, GameTick.cpp),
// the calls into the frame drawing (FrameCalls.cpp) and its end
// (ExitReport.cpp). Used by runGame only.
//
// Members are declared in the order the start-up creates them, so that
// every exit destroys them in the reverse order: the loop's records and the
// front end first, then the renderer and the window, the sound, the
// platform session, the scene side, the localized text and UI art, the
// world with its unit streamer, the archive set, the input sources and the
// options.

#include "app/cine/CinematicHook.h"
#include "app/game/CallReport.h"
#include "app/game/FrameLoop.h"
#include "app/game/FrontEnd.h"
#include "app/game/GameAudio.h"
#include "app/game/GameScene.h"
#include "app/game/InputSources.h"
#include "app/game/LoopInput.h"
#include "app/game/StartPlan.h"
#include "app/settings/ApplySettings.h"
#include "app/settings/InputHandler.h"
#include "formats/text/LocalText.h"
#include "game/anim/AnimLibrary.h"
#include "game/scene/StreamedUnits.h"
#include "game/world/World.h"
#include "input/Actions.h"
#include "render/DisplayStart.h"
#include "render/Renderer.h"
#include "save/SlotListing.h"
#include "render/RendererChoice.h"
#include "sdl/SdlSession.h"
#include "settings/Options.h"
#include "ui/UiResources.h"
#include "vrx/BigfileSet.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qz::app {

/// Why start-up ended the run early: the exit code and nothing more to do.
struct StartExit {
    int code = 0;
};

/// One run of the game program.
class GameProgram {
public:
    GameProgram(Options options, render::RendererFactory factory);
    ~GameProgram();
    GameProgram(const GameProgram&) = delete;
    GameProgram& operator=(const GameProgram&) = delete;

    /// Start-up from phase 2 on (the options are parsed), the loop and the
    /// end; the process exit code. An input recording or a recorded script
    /// that could not be written makes a run that would end with 0 end with 1.
    int run();
    /// The start-up of a run without a display, for measuring the game's
    /// ticks in process (the benchmarks): run()'s phases without the
    /// platform session, the window and renderer, the first upload and the
    /// cinematic mode; no audio device ("--no-audio" is set). Every world
    /// tick's time is then kept in `loop.tickTimesMs`. The exit code when
    /// start-up ends the run (its reason on standard error).
    std::optional<int> startHeadless();
    /// One tick of the loop after startHeadless, as a frame of runLoop runs
    /// it; the frame's drawing and its end-of-run checks are not made.
    void tickHeadless() { runTick(); }

private:
    /// run() before the input recording is closed.
    int runPhases();
    /// Closes the input recording, if one is made: `code`, or 1 instead of 0
    /// when the recording, or the autopilot's recorded script, could not be
    /// written.
    int closeRecordings(int code);

    // --- Start-up without a display (GameStart.cpp) ---
    /// The scenario and the phases up to the first render scene; the exit
    /// code when start-up ends the run.
    std::optional<int> startWithoutDisplay();
    std::optional<int> loadScenarioPhase();
    void openInputSources();
    void openGameData();
    void makeWorld();
    void setUpWorld();
    void loadModels();
    void buildFirstScene();

    // --- Start-up of display, sound and front end (DisplayStart.cpp) ---
    std::optional<int> startDisplay();
    void startSound();
    void startAudio();
    void startGameSound();
    void uploadFirstScene();
    void logStart();
    void loadGeneralBank();
    void startFrontEnd();
    int runCinematic();
    std::optional<int> enterLoop();
    /// What the ticks need before the loop's first frame: the cinematic
    /// hook, the self-test attached with its fixtures applied, the autosave
    /// and chapter banner state; the exit code when a fixture fails.
    std::optional<int> armTicks();
    /// The cinematic view of the game's current state: the renderer, window,
    /// mixer and volumes beside makeCinematicView's fields.
    CinematicView cinematicView();

    // --- Frame loop and ticks (GameLoop.cpp, GameTick.cpp) ---
    int runLoop();
    /// The renderer hot swap of this frame; true when it replaced the renderer.
    bool swapPendingRenderer();
    /// Asks for renderer `name` as the graphics options do: the setting
    /// changes and the swap of the next frame keeps the old one to restore.
    void requestRenderer(const std::string& name);
    void pumpEvents();
    void runTick();
    game::Actions tickActions();
    void frontEndTick();
    void gameTick();
    void holdWorldSound();
    void openPauseMenu();
    void openPda();
    void quickLoad();
    void autosaveCheck();
    void worldMovies();
    void returnToMainMenu();
    /// Arms the HUD's chapter title card when the world's chapter changed.
    void chapterTitleCard(const std::string& title);
    /// The localized title of chapter `chapter` (0..8; empty outside).
    std::string chapterTitle(int chapter) const;
    std::string scriptName(int uid) const;
    InputContext inputContext();

public:
    // --- Front-end operations (FrontCalls.cpp) ---
    /// Starts chapter `chapter` from the front end: loading screen, title
    /// music off, audio reset, progress reset unless `keepProgress`, an
    /// empty script state, the chapter entered, title card and autosave
    /// armed.
    void startGame(int chapter, bool keepProgress, int weapon, bool useWeapon);
    /// Draws and presents the loading screen of chapter `chapter` at once;
    /// nothing without a window, renderer, UI art or text.
    void showLoadingScreen(int chapter);
    /// The profile's calls (the menus' and the cinematic hook's).
    int32_t chapterOfSlot(const std::string& slot) const;
    void setProfile(const save::Profile& wanted);
    void updateProfile(int32_t chapterBits, bool finished);
    /// Copies what the PDA pages show out of the world into the menu.
    void refreshPda();

private:

    // --- The menus (FrontEndMenu.cpp) ---
    /// Fills the menu from the settings, the profile and the slot list.
    void fillMenu();
    /// Copies the controller settings and the sensitivity step into the menu.
    void syncOptionsMenu();
    /// Applies the menu's values to the game and its settings file.
    void applySettings();
    /// Runs menu input 0..7 on the top screen.
    void runMenuAction(int input);
    SettingsContext settingsContext();
    MenuActionContext menuActionContext();

    // --- Drawing and the end of a run (FrameCalls.cpp, ExitReport.cpp) ---
    /// The rest of the frame after the ticks; false when the run must end
    /// now with `exitCode` (a failed screenshot).
    FrameOutcome finishFrame(uint64_t nowNs, double frameSeconds);
    /// The frame-rate meter's step and this frame's status lines (none
    /// while the overlay is off or in the front end) (StatusOverlay.cpp).
    const std::vector<std::string>& statusOverlay(double alpha, uint64_t nowNs);
    void hudMarkers(const OverlayMoment& moment);
    void menuScreens(OverlayBatch& batch, std::array<render::UiImage, 3>& images);
    render::UiImage levelMapImage(render::Viewport viewport);
    /// The level map's mesh of `unit` (its PDA map) and icon model `name`;
    /// null when there is none. Read once, then kept.
    const MapMesh* unitMapMesh(const game::UnitData& unit);
    const MapMesh* iconMapMesh(const std::string& name);
    /// The closing steps of a "--frames" run after the last frame is drawn;
    /// false when a failed screenshot ends the run at once.
    bool finishFrameLimit(render::Viewport viewport);
    void finishSelfTest();
    /// The "--self-test-shots" files of the steps that ended since the
    /// last shot, in step order.
    std::vector<std::filesystem::path> stepShotsDue() const;
    /// The subject of the last step whose frame is due; none when it names none.
    std::optional<StepSubject> stepShotSubject() const;
    int commonEnd(bool afterFailedScreenshot);
    std::string finalLine() const;
    std::string portablesLine() const;
    void reportObjects() const;

public:
    /// The status lines and the 2D overlay of a drawn frame (FrameOverlay.cpp).
    FrameOverlay frameOverlay(const OverlayMoment& moment, uint64_t nowNs);

    // --- Movies, cinematics and the sound hand-over (CinematicCalls.cpp) ---
    /// The title music and the menu movie's sound on or off (AudioHandOver).
    void setTitleMusic(bool on, const std::string& reason);
    /// Stops all music and game sound and forgets the world's saved music.
    void resetAudio(const std::string& reason);
    /// Requests the world's saved music again and re-applies its reverb.
    void resumeSavedMusic(const std::string& reason);
    /// Plays a full-screen movie ("intro.bik") with the program's movie
    /// context: the options, the UI resources once loaded, the archive set
    /// and the language.
    void playMovie(const std::string& file);
    /// Plays a movie from the menus or for the world, the menu sound handed
    /// over around it.
    void playMovieFromMenu(const std::string& file);
    /// Starts the main menu's background movie unless it runs or
    /// "--no-movies" was given.
    void startMenuMovie();
    /// The world's cinematic hook: plays `name` once a run (see
    /// CinematicHook), drawn with the view of the game's state then.
    void launchCinematic(const std::string& name, bool endsChapter);
    /// The program's sound owners as they stand now.
    AudioOwners audioOwners();

    // The members are public so that the program's parts and their tests
    // reach them; the order of declaration is the order of creation.

    /// The options and the renderer factory.
    Options options;
    render::RendererFactory factory;
    /// The start values derived from the options.
    StartValues start;
    /// The self-test scenario, the input script, autopilot and replay, and
    /// the input recording.
    InputSources sources;
    /// The script calls "--report-objects" reports.
    CallList calls;

    /// The archive set.
    std::unique_ptr<vrx::BigfileSet> archives;

    /// The world, its animation library and its unit streamer's inputs.
    std::atomic<int> rendererKind{kWarmNone}; ///< the unit streamer's warm-up mode (rendererKindOf); none before a renderer
    std::unique_ptr<game::AnimLibrary> anims; ///< the world keeps a pointer to it
    std::unique_ptr<game::World> world;

    /// The localized text and the UI art (filled before the world is made,
    /// destroyed before it).
    std::optional<formats::LocalText> text;
    std::optional<UiResources> ui;

    /// The scene side: the render scene, the effects view, the targets, the gear.
    GameScene scene;

    /// The platform session; the mixer's device needs it, so it comes first.
    std::unique_ptr<sdl::SdlSession> session;
    /// The mixer, the music, game sound and the music capture.
    GameAudio sound;
    /// The window and the renderer.
    render::RenderWindow display;

    /// The menus and the screens' state besides the world.
    FrontEnd front;
    /// The per-tick input: gamepads, input state, actions, mouse look.
    LoopInput input;
    /// What the game ticks keep between them.
    GameTickState tickState;
    /// The loop's clock, frames and exit code.
    FrameLoop loop;
    /// The world's cinematic hook with its shown names; made at its first
    /// call and kept for the run.
    std::optional<CinematicHook> cinematicHook;
};

/// The save slots as the menus list them: `list` (`qz::save::listSlots`),
/// or an empty list with one "qz-game: save slots: ..." line when the saves
/// directory cannot be read.
std::vector<save::SlotInfo> menuSlots(const std::function<std::vector<save::SlotInfo>()>& list = [] {
    return save::listSlots();
});

/// The whole program: parses the command line (usage text and exit code 2
/// when it is refused or "--help" is asked for), then runs the game with
/// renderers from `factory`. Returns the process exit code.
int runGame(int argc, char** argv, const render::RendererFactory& factory);

} // namespace qz::app
