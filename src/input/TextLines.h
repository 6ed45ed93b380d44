#pragma once

// Line handling shared by the readers of the input recording and the input
// script: both count every line from 1, cut comments at the first "#" and
// skip lines of only spaces, tabs and carriage returns.

#include <cstddef>
#include <string_view>

namespace qz::app::textlines {

/// White space inside a line: space, tab, carriage return, vertical tab, form feed.
constexpr bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

/// `line` cut at its first "#".
constexpr std::string_view cutComment(std::string_view line) { return line.substr(0, line.find('#')); }

/// Whether `line` holds only spaces, tabs and carriage returns (or nothing).
constexpr bool isBlank(std::string_view line) {
    return line.find_first_not_of(" \t\r") == std::string_view::npos;
}

/// Calls `visit(lineNumber, line)` for every line of `text` (split at "\n",
/// numbered from 1; a last line without "\n" counts, the empty piece after a
/// final "\n" does not).
template <typename Visit>
void forEachLine(std::string_view text, Visit&& visit) {
    std::size_t number = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        const std::size_t stop = end == std::string_view::npos ? text.size() : end;
        visit(++number, text.substr(start, stop - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
}

/// Removes and returns the next white-space-delimited word of `rest` (empty
/// when there is none).
constexpr std::string_view nextWord(std::string_view& rest) {
    std::size_t i = 0;
    while (i < rest.size() && isSpace(rest[i])) ++i;
    std::size_t j = i;
    while (j < rest.size() && !isSpace(rest[j])) ++j;
    const std::string_view word = rest.substr(i, j - i);
    rest.remove_prefix(j);
    return word;
}

} // namespace qz::app::textlines
