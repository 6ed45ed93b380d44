#pragma once

#include "sdl/InputEvent.h"

#include <cstdint>
#include <filesystem>
#include <cstddef>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace qz {
class AtomicFile;
}

namespace qz::app {

/// One event line of an input recording: the event and the input tick it
/// reached the handler at.
struct RecordedEvent {
    uint64_t tick = 0; ///< input ticks formed before the event arrived
    InputEvent event;  ///< the members of its type filled, the others 0

    friend bool operator==(const RecordedEvent&, const RecordedEvent&) = default;
};

/// The first line of every recording (without its newline).
inline constexpr std::string_view kRecordingHeader =
    "# qz-game input recording (docs/GAMEPLAY.md \"Recorded input\"): <tick> <event> <args>";

/// The recording line of `event` at `tick` (without its newline): "<tick>
/// key <scancode> <0|1>[ repeat]", "<tick> motion <xrel> <yrel>" (six
/// significant digits), "<tick> mouse <button> <0|1>", "<tick> axis <id>
/// <axis> <value>", "<tick> button <id> <button> <0|1>", "<tick> padadd
/// <id>", "<tick> padremove <id>". Nothing for `InputEventType::None`.
std::optional<std::string> recordingLine(uint64_t tick, const InputEvent& event);

/// Parses a whole recording into its events, in file order. "#" starts a
/// comment; blank lines are skipped. Throws std::runtime_error "input
/// recording line <n>: <what>" for the first bad line (lines counted from 1).
std::vector<RecordedEvent> parseInputRecording(const std::string& text);

/// Reads and parses the recording at `path` (`--replay-input`). Throws
/// std::runtime_error "cannot read input recording <path>" when it cannot
/// be read, else as parseInputRecording.
std::vector<RecordedEvent> readInputRecording(const std::filesystem::path& path);

/// Replay: gives every event of `events` from `next` on whose tick is not
/// greater than `inputTick` to `handle`, in order, and advances `next` past
/// them. Called once per tick before the tick's input is formed.
template <typename Handle>
void feedRecordedEvents(const std::vector<RecordedEvent>& events, std::size_t& next, uint64_t inputTick,
                        Handle&& handle) {
    while (next < events.size() && events[next].tick <= inputTick) handle(events[next++].event);
}

/// The file an input recording is written to. It replaces the file at its
/// path as a whole (AtomicFile): the lines go to the path's temporary file
/// and reach the path when the recording is closed, so a recording that
/// cannot be written leaves the file that was there (or none), never a
/// part of one. Every write is checked: the first failure (a full disk,
/// say) writes "qz-game: cannot write <path>" to the log once and ends the
/// recording; the run then ends with exit status 1 (`failed`).
class InputRecorder {
public:
    /// Starts the replacement of `path` and writes the header line. Throws
    /// std::runtime_error "cannot write <path>" when it cannot be created.
    InputRecorder(const std::filesystem::path& path, std::ostream& log);
    /// Closes the file as `close` does.
    ~InputRecorder();
    InputRecorder(const InputRecorder&) = delete;
    InputRecorder& operator=(const InputRecorder&) = delete;

    /// Whether events are still being written (open and nothing failed).
    bool recording() const { return file_ != nullptr; }
    /// Whether a write or the close failed: the run must end with exit
    /// status 1.
    bool failed() const { return failed_; }

    /// Writes the line of `event` at `tick` (events without a line are not
    /// written). Lines are gathered and written a block at a time.
    void record(uint64_t tick, const InputEvent& event);

    /// Writes what is gathered and puts the file in place of the one at the
    /// path, checking both; nothing after that is written. Safe to call more
    /// than once.
    void close();

private:
    /// Writes the gathered lines; on failure reports it and gives the file up.
    void flush();
    void fail();

    std::filesystem::path path_;
    std::ostream& log_;
    std::unique_ptr<AtomicFile> file_; ///< null once closed or given up
    std::string pending_;              ///< lines not yet written
    bool failed_ = false;
};

} // namespace qz::app
