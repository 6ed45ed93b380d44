#include "input/InputRecording.h"

#include "base/AtomicWrite.h"
#include "input/TextFile.h"
#include "input/TextLines.h"

#include <charconv>
#include <cmath>
#include <locale>
#include <sstream>
#include <stdexcept>

namespace qz::app {
namespace {

using textlines::nextWord;

/// A double as a default-formatted stream writes it (six significant digits).
std::string shortReal(double value) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << value;
    return out.str();
}

std::string tickText(uint64_t tick) { return std::to_string(tick); }

/// A whole word as a number of type T; nothing when the word holds anything else.
template <typename T>
std::optional<T> wholeNumber(std::string_view word) {
    T value{};
    const char* end = word.data() + word.size();
    const auto [ptr, ec] = std::from_chars(word.data(), end, value);
    if (word.empty() || ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

std::optional<int64_t> integer(std::string_view& rest) { return wholeNumber<int64_t>(nextWord(rest)); }

bool inRange(const std::optional<int64_t>& v, int64_t low, int64_t high) { return v && *v >= low && *v <= high; }

struct BadLine {
    const char* what;
};

InputEvent keyEvent(std::string_view rest) {
    const auto scancode = integer(rest);
    const auto down = integer(rest);
    if (!inRange(scancode, 1, 511) || !down) throw BadLine{"key <scancode> <0|1> [repeat]"};
    InputEvent e;
    e.type = *down != 0 ? InputEventType::KeyDown : InputEventType::KeyUp;
    e.scancode = int32_t(*scancode);
    e.down = *down != 0;
    e.repeat = nextWord(rest) == "repeat";
    return e;
}

InputEvent mouseEvent(std::string_view rest) {
    const auto button = integer(rest);
    const auto down = integer(rest);
    if (!inRange(button, 1, 32) || !down) throw BadLine{"mouse <button> <0|1>"};
    InputEvent e;
    e.type = *down != 0 ? InputEventType::MouseButtonDown : InputEventType::MouseButtonUp;
    e.mouseButton = int32_t(*button);
    e.down = *down != 0;
    return e;
}

InputEvent motionEvent(std::string_view rest) {
    const auto dx = wholeNumber<float>(nextWord(rest));
    const auto dy = wholeNumber<float>(nextWord(rest));
    // A motion that is not a finite number would poison the look for the rest of the run.
    if (!dx || !dy || !std::isfinite(*dx) || !std::isfinite(*dy)) throw BadLine{"motion <dx> <dy>"};
    InputEvent e;
    e.type = InputEventType::MouseMotion;
    e.xrel = *dx;
    e.yrel = *dy;
    return e;
}

InputEvent deviceEvent(std::string_view rest, InputEventType type) {
    const auto id = integer(rest);
    if (!inRange(id, 1, UINT32_MAX)) throw BadLine{"padadd|padremove <id>"};
    InputEvent e;
    e.type = type;
    e.gamepad = uint32_t(*id);
    return e;
}

InputEvent buttonEvent(std::string_view rest) {
    const auto id = integer(rest);
    const auto button = integer(rest);
    const auto down = integer(rest);
    if (!inRange(id, 1, UINT32_MAX) || !inRange(button, 0, 25) || !down)
        throw BadLine{"button <id> <button> <0|1>"};
    InputEvent e;
    e.type = *down != 0 ? InputEventType::GamepadButtonDown : InputEventType::GamepadButtonUp;
    e.gamepad = uint32_t(*id);
    e.button = int32_t(*button);
    e.down = *down != 0;
    return e;
}

InputEvent axisEvent(std::string_view rest) {
    const auto id = integer(rest);
    const auto axis = integer(rest);
    const auto value = integer(rest);
    if (!inRange(id, 1, UINT32_MAX) || !inRange(axis, 0, 5) || !inRange(value, -32768, 32767))
        throw BadLine{"axis <id> <axis> <value>"};
    InputEvent e;
    e.type = InputEventType::GamepadAxis;
    e.gamepad = uint32_t(*id);
    e.axis = int32_t(*axis);
    e.value = int32_t(*value);
    return e;
}

InputEvent parseEvent(std::string_view word, std::string_view rest) {
    if (word == "key") return keyEvent(rest);
    if (word == "mouse") return mouseEvent(rest);
    if (word == "motion") return motionEvent(rest);
    if (word == "padadd") return deviceEvent(rest, InputEventType::GamepadAdded);
    if (word == "padremove") return deviceEvent(rest, InputEventType::GamepadRemoved);
    if (word == "button") return buttonEvent(rest);
    if (word == "axis") return axisEvent(rest);
    throw BadLine{"unknown event"};
}

} // namespace

std::optional<std::string> recordingLine(uint64_t tick, const InputEvent& e) {
    const std::string t = tickText(tick) + " ";
    const auto flag = [](bool b) { return b ? std::string("1") : std::string("0"); };
    switch (e.type) {
    case InputEventType::None: return std::nullopt;
    case InputEventType::KeyDown:
    case InputEventType::KeyUp:
        return t + "key " + std::to_string(e.scancode) + " " + flag(e.down) + (e.repeat ? " repeat" : "");
    case InputEventType::MouseMotion: return t + "motion " + shortReal(e.xrel) + " " + shortReal(e.yrel);
    case InputEventType::MouseButtonDown:
    case InputEventType::MouseButtonUp: return t + "mouse " + std::to_string(e.mouseButton) + " " + flag(e.down);
    case InputEventType::GamepadAxis:
        return t + "axis " + std::to_string(e.gamepad) + " " + std::to_string(e.axis) + " " + std::to_string(e.value);
    case InputEventType::GamepadButtonDown:
    case InputEventType::GamepadButtonUp:
        return t + "button " + std::to_string(e.gamepad) + " " + std::to_string(e.button) + " " + flag(e.down);
    case InputEventType::GamepadAdded: return t + "padadd " + std::to_string(e.gamepad);
    case InputEventType::GamepadRemoved: return t + "padremove " + std::to_string(e.gamepad);
    }
    return std::nullopt;
}

std::vector<RecordedEvent> parseInputRecording(const std::string& text) {
    std::vector<RecordedEvent> events;
    textlines::forEachLine(text, [&](std::size_t number, std::string_view line) {
        line = textlines::cutComment(line);
        if (textlines::isBlank(line)) return;
        try {
            const auto tick = wholeNumber<uint64_t>(nextWord(line));
            const std::string_view word = nextWord(line);
            if (!tick || word.empty()) throw BadLine{"expected '<tick> <event> ...'"};
            if (!events.empty() && *tick < events.back().tick) throw BadLine{"ticks go backwards"};
            events.push_back({*tick, parseEvent(word, line)});
        } catch (const BadLine& bad) {
            throw std::runtime_error("input recording line " + std::to_string(number) + ": " + bad.what);
        }
    });
    return events;
}

std::vector<RecordedEvent> readInputRecording(const std::filesystem::path& path) {
    const auto text = readWholeFile(path);
    if (!text) throw std::runtime_error("cannot read input recording " + path.string());
    return parseInputRecording(*text);
}

namespace {

/// Gathered lines are written once they reach this size.
constexpr std::size_t kBlockBytes = 1 << 16;

} // namespace

InputRecorder::InputRecorder(const std::filesystem::path& path, std::ostream& log) : path_(path), log_(log) {
    file_ = std::make_unique<AtomicFile>(path); // throws "cannot write <path>"
    pending_.append(kRecordingHeader).push_back('\n');
}

InputRecorder::~InputRecorder() { close(); }

void InputRecorder::record(uint64_t tick, const InputEvent& event) {
    if (!recording()) return;
    const auto line = recordingLine(tick, event);
    if (!line) return;
    pending_.append(*line).push_back('\n');
    if (pending_.size() >= kBlockBytes) flush();
}

void InputRecorder::close() {
    if (!file_) return;
    flush();
    if (!file_) return;
    try {
        file_->commit();
        file_.reset();
    } catch (const std::runtime_error&) {
        fail();
    }
}

void InputRecorder::flush() {
    try {
        file_->write(pending_);
        pending_.clear();
    } catch (const std::runtime_error&) {
        fail();
    }
}

void InputRecorder::fail() {
    file_.reset(); // removes the temporary file
    pending_.clear();
    failed_ = true;
    log_ << "qz-game: cannot write " << path_.string() << "\n";
    log_.flush();
}

} // namespace qz::app
