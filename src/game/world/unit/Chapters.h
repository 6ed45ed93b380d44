#pragma once

#include <array>
#include <string_view>

namespace qz::game {

/// The first unit of a chapter and its title in the localized text.
struct ChapterStart {
    std::string_view unit;
    int titleIndex = 0; ///< entry of the localized text holding the chapter title
};

/// The game's nine chapters, by chapter number. The unit loader reads the
/// unit names (cinematic identifiers), the World starts chapters with them.
inline constexpr std::array<ChapterStart, 9> kChapterStarts{{
    {"l3_main_bedroom", 54},
    {"l1_seatop", 52},
    {"l2_cliffclimb", 53},
    {"l3_caverns_start", 54},
    {"l4_trailstart", 55},
    {"l5_startsnow", 56},
    {"l6_ship_exterior", 57},
    {"l7_thin_ice", 58},
    {"l7_himalaya_end", 58},
}};

} // namespace qz::game
