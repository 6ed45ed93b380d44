#include "ui/TextMarkup.h"

#include <array>

namespace qz::app {
namespace {

constexpr char32_t kFirstButton = 0x1800;
constexpr char32_t kLastButton = 0x182C;
constexpr int8_t kNone = -1;

/// Label slot per button code point U+1800..U+182C.
constexpr std::array<int8_t, kLastButton - kFirstButton + 1> kSlots = {
    1,  0,  2,  3,  6,  4,  7,  5,  12, 13, 15, 14, kNone, kNone, 8,  9,  // U+1800..U+180F
    10, 11, kNone, kNone, 19, 18, 17, 16,                                  // U+1810..U+1817
    kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone,                // U+1818..U+181F
    kNone, kNone, kNone, kNone, kNone, kNone,                              // U+1820..U+1825
    21, 22, 23, 24, 25, 26, 27,                                            // U+1826..U+182C
};

bool continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

} // namespace

namespace detail {

size_t decodeUtf8Step(const unsigned char* at, size_t remaining, char32_t& code) {
    const unsigned char lead = at[0];
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    size_t extra = 0;
    char32_t value = 0;
    if (lead >= 0xC0 && lead <= 0xDF) {
        extra = 1;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2;
        value = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF7) {
        extra = 3;
        value = lead & 0x07;
    } else {
        code = kReplacementCharacter;
        return 1;
    }
    if (remaining <= extra) {
        code = kReplacementCharacter;
        return 1;
    }
    for (size_t i = 1; i <= extra; ++i) {
        if (!continuation(at[i])) {
            code = kReplacementCharacter;
            return 1;
        }
        value = value << 6 | (at[i] & 0x3F);
    }
    code = value;
    return extra + 1;
}

std::vector<std::string> paragraphs(std::string_view text) {
    std::vector<std::string> out(1);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' || (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n')) {
            if (text[i] == '\\') ++i;
            out.emplace_back();
        } else {
            out.back().push_back(text[i]);
        }
    }
    return out;
}

std::vector<std::string_view> splitAtSpaces(std::string_view paragraph) {
    std::vector<std::string_view> words;
    size_t start = 0;
    for (size_t space = paragraph.find(' '); space != std::string_view::npos; space = paragraph.find(' ', start)) {
        words.push_back(paragraph.substr(start, space - start));
        start = space + 1;
    }
    words.push_back(paragraph.substr(start));
    return words;
}

} // namespace detail

std::u32string decodeUtf8(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    const auto* at = reinterpret_cast<const unsigned char*>(text.data());
    size_t remaining = text.size();
    while (remaining > 0) {
        char32_t code = 0;
        const size_t used = detail::decodeUtf8Step(at, remaining, code);
        out.push_back(code);
        at += used;
        remaining -= used;
    }
    return out;
}

std::optional<size_t> buttonLabelSlot(char32_t code) {
    if (code < kFirstButton || code > kLastButton) return std::nullopt;
    const int8_t slot = kSlots[code - kFirstButton];
    if (slot == kNone) return std::nullopt;
    return size_t(slot);
}

std::string expandButtonGlyphs(std::string_view text, const ButtonLabels& labels) {
    std::string out;
    out.reserve(text.size());
    size_t at = 0;
    while (at < text.size()) {
        const size_t length = std::min(detail::markupCharLength(static_cast<unsigned char>(text[at])), text.size() - at);
        const std::string_view character = text.substr(at, length);
        char32_t code = 0;
        const auto* bytes = reinterpret_cast<const unsigned char*>(character.data());
        const bool single = detail::decodeUtf8Step(bytes, length, code) == length;
        const std::optional<size_t> slot = single ? buttonLabelSlot(code) : std::nullopt;
        if (slot) {
            const std::string& label = labels.labels[*slot];
            out.push_back(char(kHighlightToggle));
            out.append(label.empty() ? kUnknownLabel : std::string_view(label));
            out.push_back(char(kHighlightToggle));
        } else {
            out.append(character);
        }
        at += length;
    }
    return out;
}

std::vector<std::string> wrapByChars(std::string_view text, size_t maxChars) {
    std::vector<std::string> lines;
    for (const std::string& paragraph : detail::paragraphs(text)) {
        std::vector<std::string_view> words;
        if (!paragraph.empty()) {
            words = detail::splitAtSpaces(paragraph);
            if (paragraph.back() == ' ') words.pop_back(); // a final space adds no word
        }
        std::string line;
        for (std::string_view word : words) {
            if (line.empty()) {
                line = word;
            } else if (line.size() + 1 + word.size() > maxChars) {
                lines.push_back(std::move(line));
                line = word;
            } else {
                line.append(1, ' ').append(word);
            }
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

} // namespace qz::app
