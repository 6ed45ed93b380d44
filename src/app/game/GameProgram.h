#pragma once

// The state of one qz-game run, shared by its start-up (GameStart.cpp,
// DisplayStart.cpp), its frame loop and ticks (GameLoop.cpp, GameTick.cpp),
// the calls into the frame drawing (FrameCalls.cpp) and its end
// (ExitReport.cpp). Used by runGame only.
//
// Members are declared in the order the start-up creates them, so that
// every exit destroys them in the reverse order: the front-end records
// first, then the renderer and the window, the sound, the platform
// session, the scene side, the localized text and UI art, the world with
// its unit streamer, the archive set, the input sources and the options.

#include "app/game/CallReport.h"
#include "app/game/GameSeams.h"
#include "app/game/MapView.h"
#include "app/game/StartPlan.h"
#include "app/game/TickClock.h"
#include "app/Music.h"
#include "app/selftest/Autopilot.h"
#include "app/selftest/Scenario.h"
#include "app/settings/InputHandler.h"
#include "app/settings/seams/GameSound.h"
#include "app/settings/seams/SaveSlots.h"
#include "app/settings/seams/Menu.h"
#include "audio/Mixer.h"
#include "formats/BankList.h"
#include "formats/text/LocalText.h"
#include "game/anim/AnimLibrary.h"
#include "app/frame/FrameDraw.h"
#include "app/frame/SceneRefresh.h"
#include "app/log/EventLog.h"
#include "game/scene/EffectsView.h"
#include "game/scene/Gear.h"
#include "game/scene/SceneState.h"
#include "app/tables/DummyTarget.h"
#include "game/world/World.h"
#include "input/Actions.h"
#include "input/InputRecording.h"
#include "input/InputScript.h"
#include "input/InputState.h"
#include "render/Renderer.h"
#include "render/RendererChoice.h"
#include "scene/model/SceneData.h"
#include "sdl/SdlGameEvents.h"
#include "sdl/SdlSession.h"
#include "sdl/SdlWindow.h"
#include "settings/Options.h"
#include "ui/UiResources.h"
#include "vrx/BigfileSet.h"

#include <glm/vec2.hpp>

#include <atomic>
#include <cstdint>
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
    GameProgram(Options options, render::RendererFactory factory, GameSeams seams);
    ~GameProgram();
    GameProgram(const GameProgram&) = delete;
    GameProgram& operator=(const GameProgram&) = delete;

    /// Start-up from phase 2 on (the options are parsed), the loop and the
    /// end; the process exit code.
    int run();

private:
    // --- Start-up without a display (GameStart.cpp) ---
    std::optional<int> loadScenarioPhase();
    void openInputSources();
    void openGameData();
    void makeWorld();
    void setUpWorld();
    void loadModels();
    void buildFirstScene();

    // --- Start-up of display, sound and front end (DisplayStart.cpp) ---
    std::optional<int> startDisplay();
    void startAudio();
    void startGameSound();
    std::optional<int> startRenderer();
    void uploadFirstScene();
    void logStart();
    void loadGeneralBank();
    void startFrontEnd();
    int runCinematic();
    std::optional<int> enterLoop();

    // --- Frame loop and ticks (GameLoop.cpp, GameTick.cpp) ---
    int loop();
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
    void chapterBanner(const std::string& title);
    std::string scriptName(int uid) const;
    InputContext inputContext();

    // --- Drawing and the end of a run (FrameCalls.cpp, ExitReport.cpp) ---
    /// The rest of the frame after the ticks; false when the run must end
    /// now with `exitCode` (a failed screenshot).
    FrameOutcome finishFrame(uint64_t nowNs, double frameSeconds);
    /// The closing steps of a "--frames" run after the last frame is drawn;
    /// false when a failed screenshot ends the run at once.
    bool finishFrameLimit(render::Viewport viewport);
    void finishSelfTest();
    int commonEnd(bool afterFailedScreenshot);
    std::string finalLine() const;
    std::string portablesLine() const;
    void reportObjects() const;
    bool writeScreenshot();
    bool menuShown() const { return menu.showing(); }
    bool frontEndBase() const { return !menu.screens.empty() && menu.screens.front() == 1; }
    bool liveInput() const;

public:
    // The members are public so that the program's parts and their tests
    // reach them; the order of declaration is the order of creation.

    // 1. options and the run's start values
    Options options;
    render::RendererFactory factory;
    GameSeams seams;
    StartMode mode = StartMode::Game;
    bool frontEnd = false;
    int32_t language = 0;
    std::string unitName;
    int32_t chapter = 0;
    std::optional<game::Spawn> spawn;
    bool playerIntro = false;
    int exitCode = 0;

    // 2-3, 8-10. the self-test scenario, the input sources and the call list
    std::optional<Scenario> scenario;
    std::unique_ptr<InputRecorder> recorder;
    std::optional<std::vector<ScriptStep>> inputScript;
    std::optional<ScriptCursor> scriptCursor;
    std::optional<Autopilot> autopilot;
    std::vector<RecordedEvent> replayEvents;
    bool replaying = false;
    std::size_t replayNext = 0;
    CallList calls;

    // 11. the archive set
    std::unique_ptr<vrx::BigfileSet> archives;

    // 14-16. the world, its animation library and its unit streamer's inputs
    std::atomic<int> rendererKind{0}; ///< 0 OpenGL or none, 1 Vulkan, 2 Vulkan with ray tracing
    std::unique_ptr<game::AnimLibrary> anims; ///< the world keeps a pointer to it
    std::unique_ptr<game::World> world;

    // 12-13. the localized text and the UI art (filled before the world is
    // made, destroyed before it)
    std::optional<formats::LocalText> text;
    std::optional<UiResources> ui;

    // 4-7, 16-19. the scene side: the render scene with the streamed-scene
    // queue and the load warnings, the practice targets, the gear
    EffectsView effects;
    RenderSceneState sceneState;
    std::vector<std::unique_ptr<game::DummyTarget>> targets;
    GearMeshes gear;
    std::vector<scene::Light> fixtureLights;

    // 20-22. sound (the platform session first: the mixer's device needs it)
    std::unique_ptr<sdl::SdlSession> session;
    std::unique_ptr<audio::Mixer> mixer;
    bool audioActive = false;
    uint64_t musicTick = 0;             ///< the tick the music log's lines carry
    std::unique_ptr<Music> music;       ///< the music slots; only with audio
    GameSound gameSound;
    std::vector<float> capture; ///< "--music-wav": interleaved stereo, 800 frames a tick

    // 23-24. the window and the renderer
    std::unique_ptr<sdl::SdlWindow> window;
    std::unique_ptr<render::Renderer> renderer;
    std::string rendererName;

    // 25-29. front-end records
    std::map<uint16_t, std::string> objectNames;
    formats::GeneralBankLists generalBank;
    Menu menu;
    MapView mapView; ///< the level map screen's camera
    FrameState frameState;
    GameEventLog eventLog{-1};

    // The loop's state.
    bool running = false;
    uint64_t prevTicksNs = 0;
    TickClock clock;
    int32_t ticksThisFrame = 0;
    uint64_t inputTick = 0;
    std::vector<double> frameTimesMs;
    std::vector<double> tickTimesMs;
    sdl::GamepadSet gamepads;
    InputState input;
    game::Actions actions;
    game::Actions previousActions;
    glm::vec2 mouseLook{0.0f};
    int64_t dieAt = -1;
    bool worldSoundHeld = false;
    bool overlayVisible = true;
    int32_t waterDebug = 0;
    bool labelGamepad = false;
    bool autosaveEnabled = false;
    int32_t lastChapter = -1;
    struct AutosaveKey {
        int32_t chapter = 0;
        bool checkpoint = false;
        std::string checkpointName;
        int32_t checkpointNumber = 0;
        int32_t requests = 0;
        friend bool operator==(const AutosaveKey&, const AutosaveKey&) = default;
    };
    std::optional<AutosaveKey> autosaveKey;
    struct Banner {
        std::string title, subtitle;
        double seconds = 0.0;
    } banner;
    bool selfTestDone = false;
};

/// The save slots as the menus list them.
std::vector<MenuSlot> menuSlots();

/// The whole program: parses the command line (usage text and exit code 2
/// when it is refused or "--help" is asked for), then runs the game with
/// renderers from `factory`. Returns the process exit code.
int runGame(int argc, char** argv, const render::RendererFactory& factory);

} // namespace qz::app
