#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace qz::formats {

/// One language of the game's localized data.
struct Language {
    std::string_view code; ///< short code, as on the command line ("en", "en-gb")
    std::string_view name; ///< the game's name for it ("lang_english"), always "lang_" + a word
};

/// The game's languages in index order. The index is the language number
/// used by the settings and the archive: language i selects the archive
/// records whose spec mask holds bit i.
inline constexpr std::array<Language, 13> kLanguages = {{
    {"en", "lang_english"},
    {"fr", "lang_french"},
    {"de", "lang_german"},
    {"it", "lang_italian"},
    {"es", "lang_spanish"},
    {"ja", "lang_japanese"},
    {"pt", "lang_portugese"},
    {"pl", "lang_polish"},
    {"en-gb", "lang_ukenglish"},
    {"ru", "lang_russian"},
    {"cs", "lang_czech"},
    {"nl", "lang_dutch"},
    {"hu", "lang_hungarian"},
}};

/// Number of languages; valid indices are 0 to kLanguageCount - 1.
inline constexpr unsigned kLanguageCount = unsigned(kLanguages.size());

/// The code of language `index`; an empty view for an index outside the table.
std::string_view languageCode(unsigned index);

/// The name of language `index`; an empty view for an index outside the table.
std::string_view languageName(unsigned index);

/// The archive spec mask that selects language `index`: 1 << (index & 31).
constexpr uint32_t languageSpecMask(unsigned index) { return uint32_t(1) << (index & 31); }

/// The language index named by `text`: a code, a name, a name without its
/// "lang_" prefix (case-sensitive, whole text), or a decimal index 0 to 12
/// with an optional leading '-' ("-0" is 0). Empty for anything else.
std::optional<int> parseLanguage(std::string_view text);

} // namespace qz::formats
