// UTF-8 decoding (valid text against glibc's iconv, malformed text against
// the decoder's rules), the button markup and word wrap by bytes.
#include "ui/TextMarkup.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <map>
#include <random>
#include <stdexcept>

namespace qz::app {
namespace {

/// Converts `in` with glibc's iconv from `from` to `to`; throws when iconv
/// refuses the input.
std::string iconvConvert(const char* to, const char* from, const std::string& in) {
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1)) throw std::runtime_error("iconv_open");
    std::string out(in.size() * 4 + 16, '\0');
    char* inPtr = const_cast<char*>(in.data());
    size_t inLeft = in.size();
    char* outPtr = out.data();
    size_t outLeft = out.size();
    const size_t result = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (result == size_t(-1)) throw std::runtime_error("iconv refused the input");
    out.resize(out.size() - outLeft);
    return out;
}

std::string utf32le(const std::u32string& codes) {
    std::string bytes;
    for (char32_t c : codes)
        for (int i = 0; i < 4; ++i) bytes.push_back(char((c >> (8 * i)) & 0xFF));
    return bytes;
}

std::u32string fromUtf32le(const std::string& bytes) {
    std::u32string codes;
    for (size_t i = 0; i + 3 < bytes.size(); i += 4)
        codes.push_back(char32_t(uint8_t(bytes[i])) | char32_t(uint8_t(bytes[i + 1])) << 8 |
                        char32_t(uint8_t(bytes[i + 2])) << 16 | char32_t(uint8_t(bytes[i + 3])) << 24);
    return codes;
}

// Random scalar values of every encoded length, encoded by iconv; the
// decoder must give back what iconv reads from the same bytes.
TEST(Utf8, ValidTextMatchesIconv) {
    std::mt19937 random(17);
    const auto pick = [&]() -> char32_t {
        switch (random() % 4) {
        case 0: return char32_t(random() % 0x80);
        case 1: return char32_t(0x80 + random() % (0x800 - 0x80));
        case 2: {
            char32_t c = char32_t(0x800 + random() % (0x10000 - 0x800));
            return c >= 0xD800 && c <= 0xDFFF ? c - 0x800 : c; // no surrogates: not valid UTF-8
        }
        default: return char32_t(0x10000 + random() % (0x110000 - 0x10000));
        }
    };
    for (int round = 0; round < 200; ++round) {
        std::u32string codes;
        const size_t length = random() % 40;
        for (size_t i = 0; i < length; ++i) codes.push_back(pick());
        const std::string utf8 = iconvConvert("UTF-8", "UTF-32LE", utf32le(codes));
        const std::u32string reference = fromUtf32le(iconvConvert("UTF-32LE", "UTF-8", utf8));
        ASSERT_EQ(reference, codes);
        ASSERT_EQ(decodeUtf8(utf8), reference) << "round " << round;
    }
    // The boundaries of each length.
    const std::u32string edges = {0x0, 0x7F, 0x80, 0x7FF, 0x800, 0xD7FF, 0xE000, 0xFFFD, 0xFFFF, 0x10000, 0x10FFFF};
    EXPECT_EQ(decodeUtf8(iconvConvert("UTF-8", "UTF-32LE", utf32le(edges))), edges);
}

TEST(Utf8, MalformedBytes) {
    constexpr char32_t R = kReplacementCharacter;
    const std::pair<std::string, std::u32string> cases[] = {
        {"\xE2\x82\xAC", {0x20AC}},
        {"\xE2\x82\x41", {R, R, 'A'}},          // two bad bytes, then the letter
        {"\xC3", {R}},                          // a lone lead byte at the end
        {"a\xC3", {'a', R}},
        {"\x80", {R}},                          // a stray continuation byte
        {"\xBF\xBF", {R, R}},
        {"\xF8\x88\x80\x80\x80", {R, R, R, R, R}}, // no 5-byte forms
        {"\xFF", {R}},
        {"\xF0\x9F\x98", {R, R, R}},            // truncated 4-byte form
        {"\xF0\x9F\x98\x80", {0x1F600}},
        {"\xC0\x80", {0x0}},                    // overlong forms are not refused
        {"\xE0\x80\xAF", {0x2F}},
        {"\xED\xA0\x80", {0xD800}},             // nor surrogates
        {"\xF4\x90\x80\x80", {0x110000}},       // nor values past U+10FFFF
        {"\xF7\xBF\xBF\xBF", {0x1FFFFF}},
        {"\xE1\xA0", {R, R}},
        {"\xC3\xC3\xA9", {R, 0xE9}},
        {std::string("\x00", 1), {0x0}},
        {"", {}},
    };
    for (const auto& [bytes, expected] : cases) EXPECT_EQ(decodeUtf8(bytes), expected) << testing::PrintToString(bytes);
}

TEST(ButtonMarkup, SlotTable) {
    const std::map<char32_t, size_t> slots = {
        {0x1800, 1},  {0x1801, 0},  {0x1802, 2},  {0x1803, 3},  {0x1804, 6},  {0x1805, 4},  {0x1806, 7},
        {0x1807, 5},  {0x1808, 12}, {0x1809, 13}, {0x180A, 15}, {0x180B, 14}, {0x180E, 8},  {0x180F, 9},
        {0x1810, 10}, {0x1811, 11}, {0x1814, 19}, {0x1815, 18}, {0x1816, 17}, {0x1817, 16}, {0x1826, 21},
        {0x1827, 22}, {0x1828, 23}, {0x1829, 24}, {0x182A, 25}, {0x182B, 26}, {0x182C, 27},
    };
    for (char32_t code = 0x17F0; code <= 0x1840; ++code) {
        const auto found = slots.find(code);
        EXPECT_EQ(buttonLabelSlot(code), found == slots.end() ? std::nullopt : std::optional<size_t>(found->second))
            << std::hex << uint32_t(code);
    }
    EXPECT_FALSE(buttonLabelSlot(0x18AF));
}

TEST(ButtonMarkup, Expansion) {
    ButtonLabels labels;
    labels.labels[0] = "E";
    labels.labels[3] = "Space";
    labels.labels[27] = "\xE1\xA0\x82"; // a label may itself be a glyph
    const std::pair<std::string, std::string> cases[] = {
        {"use \xE1\xA0\x81 now", "use \x1B" "E\x1B now"},
        {"\xE1\xA0\x83\xE1\xA0\x81", "\x1BSpace\x1B\x1B" "E\x1B"},
        {"\xE1\xA0\xAC", "\x1B\xE1\xA0\x82\x1B"},
        {"\xE1\xA0\x80", "\x1B<Unknown>\x1B"},    // slot 1 is empty
        {"\xE1\xA0\x8C", "\xE1\xA0\x8C"},         // U+180C has no slot
        {"\xE1\xA0\xAD", "\xE1\xA0\xAD"},         // past U+182C
        {"\xE1\xA0", "\xE1\xA0"},                 // cut short by the end: unchanged
        {"\xE1\xA0\x41", "\xE1\xA0\x41"},         // malformed: unchanged
        {"\xF0\xE1\xA0\x81", "\xF0\xE1\xA0\x81"}, // the F0 character swallows the button
        {"\xF0\x81\xA0\x81", "\x1B" "E\x1B"},     // an overlong U+1801 is still U+1801
        {"\x80\xE1\xA0\x81", "\x80\xE1\xA0\x81"}, // a stray byte walks as two bytes
        {"", ""},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(expandButtonGlyphs(text, labels), expected) << testing::PrintToString(text);
}

TEST(WrapByChars, Lines) {
    using Lines = std::vector<std::string>;
    struct Case {
        std::string text;
        size_t maxChars;
        Lines lines;
    };
    const Case cases[] = {
        {"a\\nb", 10, {"a", "b"}},
        {"abc def ghi", 7, {"abc def", "ghi"}},
        {"", 5, {""}},
        {"x\n", 5, {"x", ""}},
        {"averyverylongword is here", 5, {"averyverylongword", "is", "here"}},
        {"a  b", 10, {"a  b"}},       // consecutive spaces keep their empty word
        {"a b ", 10, {"a b"}},        // a final space adds no word
        {" a", 10, {"a"}},            // a leading empty word gives way to the next
        {"ab cd", 3, {"ab", "cd"}},
        {"ab c", 4, {"ab c"}},        // exactly the budget
        {"a\\\\nb", 10, {"a\\", "b"}},
        {"a\\", 10, {"a\\"}},
        {"\n\n", 10, {"", "", ""}},
    };
    for (const Case& c : cases) EXPECT_EQ(wrapByChars(c.text, c.maxChars), c.lines) << testing::PrintToString(c.text);
}

} // namespace
} // namespace qz::app
