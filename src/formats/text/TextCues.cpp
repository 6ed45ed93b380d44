#include "formats/text/TextCues.h"

#include <climits>
#include <cstdint>

namespace qz::formats {
namespace {

/// The white space of the C locale's isspace.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

/// The line without a speaker label: what follows the first ": " when that
/// has at least one character before and after it, else the whole line.
std::string_view dropLabel(std::string_view line) {
    const size_t colon = line.find(": ");
    if (colon == std::string_view::npos || colon == 0 || colon + 2 >= line.size()) return line;
    return line.substr(colon + 2);
}

/// The int written at `at`: an optional '-' and decimal digits, read up to
/// the first non-digit. 0 when there are no digits or the value does not fit.
int readNumber(std::string_view text, size_t at) {
    const bool negative = at < text.size() && text[at] == '-';
    if (negative) ++at;
    int64_t value = 0;
    bool fits = true;
    size_t digits = 0;
    for (; at < text.size() && isDigit(text[at]); ++at, ++digits) {
        if (!fits) continue;
        value = value * 10 + (text[at] - '0');
        if (value > int64_t(INT_MAX) + 1) fits = false;
    }
    if (digits == 0 || !fits) return 0;
    if (negative) value = -value;
    return value < INT_MIN || value > INT_MAX ? 0 : int(value);
}

/// The first position at or after `at` holding one of the ending bytes
/// ('\r' or NUL), or the text's size.
size_t lineEnd(std::string_view text, size_t at) {
    while (at < text.size() && text[at] != '\r' && text[at] != '\0') ++at;
    return at;
}

size_t skipSpace(std::string_view text, size_t at) {
    while (at < text.size() && isSpace(text[at])) ++at;
    return at;
}

} // namespace

std::vector<std::string> subtitleLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        if (!line.empty()) lines.emplace_back(dropLabel(line));
        start = end + 1;
    }
    return lines;
}

void parseTextCues(std::string_view text, int tag, std::vector<TextCue>& cues) {
    size_t at = skipSpace(text, 0);
    while (at < text.size() && text[at] != '\0') {
        const int number = readNumber(text, at);
        at = lineEnd(text, at);
        if (at < text.size() && text[at] == '\r') ++at;
        const size_t end = lineEnd(text, at);
        const size_t kept = end - at < kMaxCueText ? end - at : kMaxCueText;
        cues.push_back(TextCue{tag, number, std::string(text.substr(at, kept))});
        at = skipSpace(text, end);
    }
}

} // namespace qz::formats
