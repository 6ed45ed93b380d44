// Fuzzes the input recording reader: a bad line gives the reader's message
// with a line number inside the text; a good file gives events in tick order
// whose lines, written again, read back as the same events (motion aside).
#include "Check.h"
#include "input/InputRecording.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using qz::fuzz::check;
void checkMessage(const std::string& message, const std::string& text) {
    const std::string prefix = "input recording line ";
    check(message.rfind(prefix, 0) == 0);
    const size_t colon = message.find(": ", prefix.size());
    check(colon != std::string::npos);
    const unsigned long line = std::stoul(message.substr(prefix.size(), colon - prefix.size()));
    check(line >= 1 && line <= size_t(std::count(text.begin(), text.end(), '\n')) + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<qz::app::RecordedEvent> events;
    try {
        events = qz::app::parseInputRecording(text);
    } catch (const std::runtime_error& e) {
        checkMessage(e.what(), text);
        return 0;
    }
    // Motion is written with six significant digits, so only the other
    // events must come back exactly.
    std::string again;
    std::vector<qz::app::RecordedEvent> exact;
    for (size_t i = 0; i < events.size(); ++i) {
        check(i == 0 || events[i - 1].tick <= events[i].tick);
        const auto line = qz::app::recordingLine(events[i].tick, events[i].event);
        check(line.has_value());
        if (events[i].event.type == qz::app::InputEventType::MouseMotion) continue;
        again += *line + "\n";
        exact.push_back(events[i]);
    }
    check(qz::app::parseInputRecording(again) == exact);
    return 0;
}
