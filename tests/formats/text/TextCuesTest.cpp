#include "formats/text/TextCues.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace qz::formats {

// Found by argument-dependent lookup, so outside the unnamed namespace.
static void PrintTo(const TextCue& c, std::ostream* os) {
    *os << "{" << c.tag << ", " << c.number << ", " << testing::PrintToString(c.text) << "}";
}

namespace {

using namespace std::string_literals;

TEST(SubtitleLines, DropsSpeakerLabelsAndEmptyLines) {
    struct Case {
        std::string text;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"Guide: Hello\n\nBye", {"Hello", "Bye"}},
        {"Note: ", {"Note: "}},          // a label alone stays whole
        {": Hello", {": Hello"}},        // no label before the colon
        {"A: B: C", {"B: C"}},           // only the first label goes
        {"Time:12\nA:B", {"Time:12", "A:B"}},
        {"one\n", {"one"}},              // a trailing newline adds no line
        {"x\r\ny\r\n", {"x\r", "y\r"}}, // carriage returns stay
        {"\n\n\n", {}},
        {"", {}},
        {"Guide: \xC3\xA9t\xC3\xA9", {"\xC3\xA9t\xC3\xA9"}},
    };
    for (const Case& c : cases) EXPECT_EQ(subtitleLines(c.text), c.expected) << c.text;
}

TEST(TextCues, Parse) {
    const std::string longLine(300, 'L');
    struct Case {
        std::string text;
        std::vector<TextCue> expected;
    };
    const Case cases[] = {
        {"12\rHello\r3\rWorld", {{7, 12, "Hello"}, {7, 3, "World"}}},
        {"5\r\nHi\r\n6\r\nYo", {{7, 5, "\nHi"}, {7, 6, "\nYo"}}}, // the line feed after CR starts the text
        {"  \n\t4\r", {{7, 4, ""}}},
        {"9", {{7, 9, ""}}},                                       // ends inside the number line
        {"x\rText", {{7, 0, "Text"}}},
        {"12abc\rT", {{7, 12, "T"}}},
        {"-17\rNeg", {{7, -17, "Neg"}}},
        {"-\rDash", {{7, 0, "Dash"}}},
        {"2147483647\rMax", {{7, INT_MAX, "Max"}}},
        {"-2147483648\rMin", {{7, INT_MIN, "Min"}}},
        {"2147483648\rBig", {{7, 0, "Big"}}},
        {"99999999999999999999999\rHuge", {{7, 0, "Huge"}}},
        {"1 and\nmore\rT", {{7, 1, "T"}}},                        // a line feed does not end the number line
        {"1\rA\0 2\rB"s, {{7, 1, "A"}}},                         // a NUL ends the text
        {"1\0\rA"s, {{7, 1, ""}}},
        {"1\r" + longLine + "\r2\rB", {{7, 1, longLine.substr(0, 255)}, {7, 2, "B"}}},
        {"", {}},
        {" \r\n\t", {}},
        {"\0 1\rA"s, {}},
    };
    for (const Case& c : cases) {
        std::vector<TextCue> cues;
        parseTextCues(c.text, 7, cues);
        EXPECT_EQ(cues, c.expected) << testing::PrintToString(c.text);
    }
}

TEST(TextCues, AppendsToTheCallersList) {
    std::vector<TextCue> cues{{1, 1, "kept"}};
    parseTextCues("8\rNew", 2, cues);
    ASSERT_EQ(cues.size(), 2u);
    EXPECT_EQ(cues[0], (TextCue{1, 1, "kept"}));
    EXPECT_EQ(cues[1], (TextCue{2, 8, "New"}));
}

} // namespace
} // namespace qz::formats
