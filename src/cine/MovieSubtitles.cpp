#include "cine/MovieSubtitles.h"

#include "formats/text/Language.h"

#include <charconv>
#include <optional>
#include <string_view>

namespace qz::app {
namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool startsWithKey(std::string_view line, std::string_view key) {
    if (line.empty() || line.size() < key.size()) return false;
    for (size_t i = 0; i < key.size(); ++i)
        if (lower(line[i]) != lower(key[i])) return false;
    return true;
}

/// The script of the first usable line of `key`, if any.
std::optional<std::string_view> findScript(std::string_view file, std::string_view key) {
    size_t start = 0;
    while (start <= file.size()) {
        const size_t end = std::min(file.find('\n', start), file.size());
        const std::string_view line = file.substr(start, end - start);
        if (startsWithKey(line, key)) {
            const size_t first = line.find('"'), last = line.rfind('"');
            if (first != std::string_view::npos && first != last) return line.substr(first + 1, last - first - 1);
        }
        if (end == file.size()) break;
        start = end + 1;
    }
    return std::nullopt;
}

/// The seconds of a time marker's number; 0 when it does not parse.
double markerSeconds(std::string_view number) {
    double value = 0.0;
    const auto result = std::from_chars(number.data(), number.data() + number.size(), value, std::chars_format::general);
    return result.ec == std::errc() ? value : 0.0;
}

std::vector<SubtitleCue> parseScript(std::string_view script) {
    std::vector<SubtitleCue> cues;
    double seconds = 0.0;
    std::string text;
    const auto endCue = [&] {
        if (!text.empty()) cues.push_back({seconds, std::move(text)});
        text.clear();
    };
    size_t i = 0;
    while (i < script.size()) {
        const char c = script[i];
        if (c != '\\' || i + 1 == script.size()) {
            text += c;
            ++i;
            continue;
        }
        const char escaped = script[i + 1];
        if (escaped == '(') {
            endCue();
            const size_t close = script.find(')', i + 2);
            if (close == std::string_view::npos) {
                seconds = markerSeconds(script.substr(i + 2));
                i = script.size();
            } else {
                seconds = markerSeconds(script.substr(i + 2, close - i - 2));
                i = close + 1;
            }
            continue;
        }
        text += escaped == 'n' ? '\n' : escaped;
        i += 2;
    }
    endCue();
    return cues;
}

} // namespace

std::vector<SubtitleCue> parseMovieSubtitles(std::span<const uint8_t> bytes, int language) {
    const std::string_view key = formats::kLanguages.at(size_t(language)).name;
    const std::string_view file(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const std::optional<std::string_view> script = findScript(file, key);
    return script ? parseScript(*script) : std::vector<SubtitleCue>{};
}

} // namespace qz::app
