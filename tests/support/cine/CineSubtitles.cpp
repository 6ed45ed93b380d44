#include "support/cine/CineSubtitles.h"

#include <cstdio>

namespace qz::testkit {

std::string schScript(const std::vector<SchCue>& cues) {
    std::string script;
    for (const SchCue& cue : cues) {
        char marker[64];
        std::snprintf(marker, sizeof marker, "\\(%g)", cue.seconds);
        script += marker;
        for (char c : cue.text) {
            if (c == '\n') script += "\\n";
            else if (c == '"' || c == '\\') script += std::string("\\") + c;
            else script += c;
        }
    }
    return script;
}

std::vector<uint8_t> writeSch(const std::vector<std::pair<std::string, std::string>>& lines,
                              const std::string& separator, const std::string& lineEnd) {
    std::string file;
    for (const auto& [prefix, script] : lines) file += prefix + separator + "\"" + script + "\"" + lineEnd;
    return {file.begin(), file.end()};
}

} // namespace qz::testkit
