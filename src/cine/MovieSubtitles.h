#pragma once

// The game's movie subtitle files (`.sch`): one line per language holding
// that language's whole subtitle script between double quotes.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qz::app {

/// One movie subtitle cue.
struct SubtitleCue {
    double seconds = 0.0; ///< movie time at which the cue is shown
    std::string text;     ///< the cue's text; a line feed between its lines

    friend bool operator==(const SubtitleCue&, const SubtitleCue&) = default;
};

/// The cues of `language` (0 to 12, the game's language number) in script
/// order. The file's lines end at line feeds; the first line that starts
/// with the language's key ("lang_english", formats::kLanguages, compared
/// without regard to ASCII case) and holds two different double quotes is
/// the only one used: its script is the text between its first and last
/// double quote. In the script, a backslash and "(" start a time marker
/// ("\(1.5)": the text after it starts at 1.5 s; a number that does not
/// parse is 0; without ")" the rest is the number and the script ends),
/// a backslash and "n" is a line feed, a backslash and any other character
/// is that character, and a backslash at the very end stays. Text before the
/// first marker starts at 0 s; empty cues are not made. No such line gives
/// no cues. Throws std::out_of_range for a language outside 0 to 12.
std::vector<SubtitleCue> parseMovieSubtitles(std::span<const uint8_t> bytes, int language);

} // namespace qz::app
