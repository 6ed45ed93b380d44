#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qz::formats {

/// The lines of a subtitle text with their speaker labels dropped: the text
/// is split at '\n', empty lines are dropped ('\r' is kept), and a line
/// holding ": " after at least one character and before at least one more
/// keeps only what follows its first ": ". Never throws for bad input.
std::vector<std::string> subtitleLines(std::string_view text);

/// One timed text cue.
struct TextCue {
    int tag = 0;      ///< supplied by the caller, the same for every cue of one text
    int number = 0;   ///< the number on the cue's first line; 0 when there is none or it does not fit an int
    std::string text; ///< the cue's second line, at most kMaxCueText bytes

    friend bool operator==(const TextCue&, const TextCue&) = default;
};

/// Bytes of a cue's text that are kept; the rest of its line is passed over.
inline constexpr size_t kMaxCueText = 255;

/// Appends the cues of `text` to `cues`. A cue is a number line ended by
/// '\r' and a text line ended by '\r', NUL or the end; white space between
/// cues is skipped and a NUL ends the text. Never throws for bad input.
void parseTextCues(std::string_view text, int tag, std::vector<TextCue>& cues);

} // namespace qz::formats
