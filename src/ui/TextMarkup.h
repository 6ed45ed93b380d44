#pragma once

// UTF-8 decoding of front-end text, the button-label markup and word wrap by
// bytes.

#include "ui/ButtonLabels.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qz::app {

/// Switches the highlight colour on and off inside a text.
inline constexpr char32_t kHighlightToggle = 0x1B;
/// Replaces a malformed byte.
inline constexpr char32_t kReplacementCharacter = 0xFFFD;
/// Put in place of a button whose label is empty.
inline constexpr std::string_view kUnknownLabel = "<Unknown>";

/// Lenient UTF-8 decoding, one code point per step: a byte below 0x80 is
/// itself; a lead byte 0xC0..0xDF, 0xE0..0xEF or 0xF0..0xF7 takes 1, 2 or 3
/// continuation bytes (10xxxxxx) and gives their assembled payload (overlong
/// forms, surrogates and values above U+10FFFF included); when bytes are
/// missing or one is not a continuation, U+FFFD and only the lead byte is
/// consumed. Any other byte gives U+FFFD. Never reads outside `text`.
std::u32string decodeUtf8(std::string_view text);

/// The label slot that button code point `code` stands for, or none (codes
/// outside U+1800..U+182C, U+180C, U+180D, U+1812, U+1813 and U+1818..U+1825
/// have none; no code reaches slot 20).
std::optional<size_t> buttonLabelSlot(char32_t code);

/// Replaces each character that is one button code point with a slot by ESC,
/// the slot's label ("<Unknown>" when empty) and ESC. Characters are walked
/// by their first byte's length (below 0x80: 1, below 0xE0: 2, below 0xF0: 3,
/// else 4; cut at the end of the text); any other character, malformed ones
/// included, is copied unchanged.
std::string expandButtonGlyphs(std::string_view text, const ButtonLabels& labels);

/// Word wrap with a byte budget per line: backslash + "n" and newline
/// characters break paragraphs; each paragraph is split at every space
/// (a final space adds no word) and words are joined by one space while the
/// line stays within `maxChars` bytes. A longer word stands alone. Every
/// paragraph gives at least one line (an empty text gives one empty line).
std::vector<std::string> wrapByChars(std::string_view text, size_t maxChars);

namespace detail {

/// One step of decodeUtf8 at `at` (`remaining` > 0 bytes left): stores the
/// code point in `code` and returns the bytes consumed (1 to 4).
size_t decodeUtf8Step(const unsigned char* at, size_t remaining, char32_t& code);

/// Length in bytes of the character starting with `lead`, as the markup
/// walk counts it (before cutting at the end of the text).
inline size_t markupCharLength(unsigned char lead) {
    return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

/// The paragraphs of `text` after backslash + "n" became newline characters.
std::vector<std::string> paragraphs(std::string_view text);

/// `paragraph` split at every space character.
std::vector<std::string_view> splitAtSpaces(std::string_view paragraph);

} // namespace detail

} // namespace qz::app
