#include "tools/movie/CommandLine.h"

#include <gtest/gtest.h>

namespace qz::tools::movie {
namespace {

MovieArgs parsed(const std::vector<std::string>& args) {
    auto r = parseMovieArgs(args);
    if (auto* exit = std::get_if<ParseExit>(&r)) ADD_FAILURE() << "exit " << exit->code << " " << exit->message;
    return std::get_if<MovieArgs>(&r) ? std::get<MovieArgs>(r) : MovieArgs{};
}

TEST(MovieCommandLine, Languages) {
    for (const char* same : {"fr", "lang_french", "french", "1"})
        EXPECT_EQ(1, parsed({"m.bik", "--lang", same}).language) << same;
    EXPECT_EQ(8, parsed({"m.bik", "--lang", "ukenglish"}).language);
    for (const char* bad : {"13", "-1", "1x", "FR", ""}) {
        auto r = parseMovieArgs({"m.bik", "--lang", bad});
        ASSERT_TRUE(std::holds_alternative<ParseExit>(r)) << bad;
        EXPECT_EQ(1, std::get<ParseExit>(r).code);
        EXPECT_EQ(std::string("unknown language ") + bad, std::get<ParseExit>(r).message);
    }
}

TEST(MovieCommandLine, AudioTrackId) {
    struct Case {
        std::vector<std::string> args;
        int track;
    };
    const Case cases[] = {
        {{"m.bik"}, 0},
        {{"m.bik", "--lang", "de"}, 2},
        {{"m.bik", "--lang", "de", "--track", "5"}, 5},
        {{"m.bik", "--track", "-2", "--lang", "it"}, 3}, // -2 counts as not given
        {{"m.bik", "--track", "-7"}, -1},
        {{"m.bik", "--track", "4", "--no-audio"}, -1},
        {{"m.bik", "--track", " +6xyz"}, 6}, // stoi rules
    };
    for (const Case& c : cases) EXPECT_EQ(c.track, audioTrackId(parsed(c.args))) << c.args.back();
}

TEST(MovieCommandLine, ValuesAndExits) {
    const MovieArgs a = parsed({"--frames", "30", "--screenshot", "-out.ppm", "m.bik", "--game", "/g", "--stats",
                                "--no-subs", "--info"});
    EXPECT_EQ(30, a.frames);
    EXPECT_EQ("-out.ppm", a.screenshot); // a value is the next argument, whatever it looks like
    EXPECT_EQ("m.bik", a.movie);
    EXPECT_EQ("/g", a.game);
    EXPECT_TRUE(a.stats && a.noSubs && a.info);
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string message;
    };
    const Case cases[] = {
        {{"m.bik", "--track", "99999999999"}, 1, "stoi"},
        {{"m.bik", "--screenshot"}, 1, "--screenshot needs a value"},
        {{"--bad", "--help"}, 2, ""}, // the unknown option ends the parse first
        {{"m.bik", "-x", "--help"}, 2, ""},
        {{"--frames", "2", "--help"}, 0, ""},
        {{"m.bik", ""}, 2, ""},
        {{"--stats"}, 2, ""},
    };
    for (const Case& c : cases) {
        auto r = parseMovieArgs(c.args);
        ASSERT_TRUE(std::holds_alternative<ParseExit>(r)) << c.args[0];
        EXPECT_EQ(c.code, std::get<ParseExit>(r).code) << c.args[0];
        EXPECT_EQ(c.message, std::get<ParseExit>(r).message);
    }
}

} // namespace
} // namespace qz::tools::movie
