#include "formats/text/Language.h"

namespace qz::formats {
namespace {

/// Length of the "lang_" prefix that every language name carries.
constexpr size_t kNamePrefix = 5;

/// The value of `text` when it is an optional '-' and one or more ASCII
/// digits and lies in 0 to kLanguageCount - 1; empty otherwise.
std::optional<int> parseIndex(std::string_view text) {
    const bool negative = !text.empty() && text.front() == '-';
    if (negative) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    unsigned value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        // Anything past the table is refused anyway, so stop growing there
        // instead of risking overflow.
        if (value < kLanguageCount) value = value * 10 + unsigned(c - '0');
    }
    if (value >= kLanguageCount || (negative && value != 0)) return std::nullopt;
    return int(value);
}

} // namespace

std::string_view languageCode(unsigned index) {
    return index < kLanguageCount ? kLanguages[index].code : std::string_view();
}

std::string_view languageName(unsigned index) {
    return index < kLanguageCount ? kLanguages[index].name : std::string_view();
}

std::optional<int> parseLanguage(std::string_view text) {
    for (unsigned i = 0; i < kLanguageCount; ++i) {
        const Language& language = kLanguages[i];
        if (text == language.code || text == language.name || text == language.name.substr(kNamePrefix))
            return int(i);
    }
    return parseIndex(text);
}

} // namespace qz::formats
