#pragma once

// The labels that stand for the controller buttons named inside the game's
// texts.

#include <array>
#include <cstddef>
#include <string>

namespace qz::app {

/// Number of button label slots.
inline constexpr size_t kButtonLabelCount = 28;

/// One UTF-8 label per slot 0..27 (a key name or a pad glyph), owned by main
/// and rebuilt whenever bindings, language or the input device change. Text
/// drawing puts a slot's label, highlighted, in place of the button code
/// points U+1800..U+182C that map to it (ui/TextMarkup.h); an empty label
/// shows as "<Unknown>".
struct ButtonLabels {
    std::array<std::string, kButtonLabelCount> labels{};
};

} // namespace qz::app
