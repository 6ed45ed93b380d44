#include "cine/MovieSubtitles.h"

#include "support/cine/CineSubtitles.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace qz::app {
namespace {

std::vector<uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

TEST(MovieSubtitles, ScriptSequences) {
    struct Case {
        const char* name;
        std::string script;
        std::vector<SubtitleCue> cues;
    };
    const Case cases[] = {
        {"markers and line breaks", "\\(1.5)Hello\\nworld\\(4)Bye", {{1.5, "Hello\nworld"}, {4.0, "Bye"}}},
        {"text before the first marker", "Intro\\(2)Next", {{0.0, "Intro"}, {2.0, "Next"}}},
        {"two markers in a row", "\\(1)\\(3)Text", {{3.0, "Text"}}},
        {"marker without its parenthesis", "A\\(7.25", {{0.0, "A"}}},
        {"backslash at the very end", "\\(2)Keep\\", {{2.0, "Keep\\"}}},
        {"escaped quote and backslash", "\\\"Q\\\" \\\\", {{0.0, "\"Q\" \\"}}},
        {"marker that does not parse", "\\(abc)Zero", {{0.0, "Zero"}}},
        {"scientific notation", "\\(2.5e1)Late", {{25.0, "Late"}}},
        {"empty script", "", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.cues, parseMovieSubtitles(bytes("lang_english = \"" + c.script + "\"\r\n"), 0)) << c.name;
    // The time a marker without ")" sets holds for what follows: nothing here.
    EXPECT_TRUE(parseMovieSubtitles(bytes("lang_english \"\\(7.25\"\n"), 0).empty());
}

TEST(MovieSubtitles, LanguageLines) {
    const std::string file = "LANG_ENGLISH = \"\\(1)Caps\"\r\n"
                             "lang_french \" single quote line\r\n"
                             "lang_french = \"\\(2)Bonjour\"\r\n"
                             "lang_french = \"\\(3)Second line of French\"\r\n"
                             "lang_germanic = \"\\(4)Longer word\"\r\n"
                             "lang_hungarian";
    EXPECT_EQ((std::vector<SubtitleCue>{{1.0, "Caps"}}), parseMovieSubtitles(bytes(file), 0));
    EXPECT_EQ((std::vector<SubtitleCue>{{2.0, "Bonjour"}}), parseMovieSubtitles(bytes(file), 1));
    EXPECT_EQ((std::vector<SubtitleCue>{{4.0, "Longer word"}}), parseMovieSubtitles(bytes(file), 2));
    EXPECT_TRUE(parseMovieSubtitles(bytes(file), 12).empty());
    EXPECT_TRUE(parseMovieSubtitles({}, 3).empty());
    EXPECT_THROW(parseMovieSubtitles(bytes(file), 13), std::out_of_range);
    EXPECT_THROW(parseMovieSubtitles(bytes(file), -1), std::out_of_range);
}

TEST(MovieSubtitles, KitFileRoundTrips) {
    const std::vector<testkit::SchCue> cues = {{0.5, "One\nTwo"}, {3.25, "He said \"go\" \\ now"}};
    const std::vector<uint8_t> file =
        testkit::writeSch({{"lang_german", testkit::schScript({{1, "Nein"}})}, {"lang_ukenglish", testkit::schScript(cues)}});
    EXPECT_EQ((std::vector<SubtitleCue>{{0.5, "One\nTwo"}, {3.25, "He said \"go\" \\ now"}}),
              parseMovieSubtitles(file, 8));
}

} // namespace
} // namespace qz::app
