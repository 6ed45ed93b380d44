#pragma once

// Movie subtitle files (`.sch`).

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qz::testkit {

/// One timed cue of a subtitle script.
struct SchCue {
    double seconds = 0.0;
    std::string text; ///< line feeds become "\n"; '"' and '\' are escaped
};

/// A script of time markers "\(<seconds>)" (written with %g) and the cues'
/// escaped texts.
std::string schScript(const std::vector<SchCue>& cues);

/// A subtitle file: one line per (prefix, script) pair, written as
/// `prefix` + `separator` + '"' + script + '"' + `lineEnd`.
std::vector<uint8_t> writeSch(const std::vector<std::pair<std::string, std::string>>& lines,
                              const std::string& separator = " = ", const std::string& lineEnd = "\r\n");

} // namespace qz::testkit
