#pragma once

// Where a run's ticks take their actions from besides live input, and the
// recording of live input: opened by the start-up (GameStart.cpp), read by
// the ticks (GameTick.cpp).

#include "app/selftest/Autopilot.h"
#include "app/selftest/run/SelfTest.h"
#include "input/InputRecording.h"
#include "input/InputScript.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

namespace qz::app {

/// The input sources of one run, each present only when its option is given.
struct InputSources {
    /// "--self-test": the self-test playing the scenario (at a fixed
    /// address: the world's call hook and damage targets point into it).
    std::unique_ptr<SelfTest> selfTest;
    std::unique_ptr<InputRecorder> recorder;       ///< "--record-input": the recording being written
    std::optional<std::vector<ScriptStep>> script; ///< "--input-script": its steps
    std::optional<ScriptCursor> scriptCursor;      ///< the position in `script`
    std::optional<Autopilot> autopilot;            ///< "--autopilot": the plan being followed
    std::vector<RecordedEvent> replayEvents;       ///< "--replay-input": the recorded events
    bool replaying = false;                        ///< a recording is replayed
    std::size_t replayNext = 0;                    ///< index of the next recorded event to feed

    /// Whether live input drives the ticks: no script, replay, autopilot or
    /// self-test.
    bool live() const { return !script && !replaying && !autopilot && !selfTest; }
};

} // namespace qz::app
