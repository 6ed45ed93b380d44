#pragma once

// The frame loop of a run and what its game ticks keep between them
// (GameLoop.cpp, GameTick.cpp, FrameCalls.cpp, ExitReport.cpp).

#include "app/frame/FrameDraw.h"
#include "app/game/OverlayState.h"
#include "app/game/TickClock.h"
#include "app/log/EventLog.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qz::app {

/// What decides whether an autosave is due: a change of any of it since
/// the last autosave.
struct AutosaveKey {
    int32_t chapter = 0;
    bool checkpoint = false;    ///< the world has a restart point
    std::string checkpointName; ///< the restart point's unit
    int32_t checkpointNumber = 0; ///< the restart point's intro
    int32_t requests = 0;       ///< the world's autosave requests so far
    friend bool operator==(const AutosaveKey&, const AutosaveKey&) = default;
};

/// What the game ticks keep from one tick to the next: the event log, the
/// chapter last seen, the "--die" tick, the world sound hold and the
/// autosave state.
struct GameTickState {
    GameEventLog eventLog{-1};
    /// The chapter the banner last saw: -2 in the front end (no banner), -1
    /// when a "--chapter" run's first game tick is still to show its banner.
    int32_t lastChapter = -1;
    int64_t dieAt = -1;          ///< the tick "--die" kills the player at; -1 never
    bool worldSoundHeld = false; ///< the world's sounds are held (a menu over the game)
    bool autosaveEnabled = false; ///< autosaves are made (a front-end run with live input)
    std::optional<AutosaveKey> autosaveKey; ///< the key of the last autosave
};

/// The loop's clock and frames and the run's end.
struct FrameLoop {
    bool running = false;       ///< the loop runs another frame
    uint64_t prevTicksNs = 0;   ///< the previous frame's clock reading, ns
    TickClock clock;
    int32_t ticksThisFrame = 0; ///< ticks the current frame runs
    FrameState frameState;      ///< what the frame drawing keeps between frames
    FrameOverlayState overlay;  ///< the status text and 2D overlay between frames
    /// Engaged by the graphics options when they change the renderer: the
    /// setting to restore when the swap fails (RendererSwap.h).
    std::optional<std::string> pendingRenderer;
    bool rendererReplaced = false; ///< the swap replaced the renderer this frame
    std::vector<double> frameTimesMs; ///< sampled frame times of a "--frames" run, ms
    std::vector<double> tickTimesMs;  ///< sampled world tick times of a "--frames" run, ms
    bool sampleEveryTick = false; ///< every world tick's time is sampled (a run without a display)
    bool selfTestDone = false;  ///< the self-test's steps ended and its report was written
    std::size_t stepShots = 0;  ///< self-test steps whose "--self-test-shots" frame was taken
    bool stepShotFailed = false; ///< a "--self-test-shots" frame could not be written
    int exitCode = 0;           ///< the run's exit code
};

} // namespace qz::app
