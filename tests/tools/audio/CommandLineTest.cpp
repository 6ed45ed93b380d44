// The audio tool's command line: option values, conversions, the reverb
// list, positionals and the language table.
#include "tools/audio/CommandLine.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace qz::tools::audio::test {
namespace {

std::vector<std::string> withHead(std::vector<std::string> rest) {
    rest.insert(rest.begin(), {"list", "/game"});
    return rest;
}

std::string errorOf(const std::vector<std::string>& rest) {
    try {
        (void)parseAudioOptions(withHead(rest));
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

TEST(AudioCommandLine, OptionsAndPositionals) {
    const AudioOptions o = parseAudioOptions(withHead({"--dump", "a.drm", "-o", "--id", "--id", "0x10", "--set",
                                                        "1:2=3", "--lang", "fr", "--lang", "de", "-x", "b",
                                                        "--seconds", "2.5", "--dump"}));
    EXPECT_EQ(o.command, "list");
    EXPECT_EQ(o.gameDir, "/game");
    EXPECT_EQ(o.output, "--id"); // a value is taken whatever it looks like
    EXPECT_EQ(o.id, 16u);
    EXPECT_TRUE(o.idGiven);
    EXPECT_EQ(o.language, "de");
    EXPECT_EQ(o.seconds, 2.5);
    EXPECT_EQ(o.music, (std::vector<std::string>{"dump", "1:2=3", "dump"}));
    EXPECT_EQ(o.positionals, (std::vector<std::string>{"a.drm", "-x", "b"}));
    EXPECT_FALSE(o.reverb);

    const AudioOptions d = parseAudioOptions({"scan", "/g"});
    EXPECT_EQ(d.language, "en");
    EXPECT_FALSE(d.idGiven);
    EXPECT_EQ(d.seconds, 0);
    EXPECT_TRUE(d.positionals.empty());
}

TEST(AudioCommandLine, Ids) {
    struct Case {
        const char* text;
        uint32_t id;
    };
    for (const Case& c : std::vector<Case>{{"0x10", 16}, {"010", 8}, {"10", 10}, {"0x1FFFFFFFF", 0xFFFFFFFF}})
        EXPECT_EQ(parseAudioOptions(withHead({"--id", c.text})).id, c.id) << c.text;
    EXPECT_EQ(errorOf({"--id", "abc"}), "stoul");
}

TEST(AudioCommandLine, Errors) {
    for (const char* option : {"-o", "--id", "--lang", "--seconds", "--set", "--reverb"})
        EXPECT_EQ(errorOf({"p", option}), std::string("missing value for ") + option);
    EXPECT_EQ(errorOf({"--seconds", "soon"}), "stod");
}

TEST(AudioCommandLine, ReverbValues) {
    const std::string thirteen = "0,1,2,3,4,5,6,7,8,9,10,11,12";
    const AudioOptions o = parseAudioOptions(withHead({"--reverb", "9,9,9,9,9,9,9,9,9,9,9,9,9", "--reverb", thirteen}));
    ASSERT_TRUE(o.reverb);
    for (size_t i = 0; i < 13; ++i) EXPECT_EQ((*o.reverb)[i], float(i));
    EXPECT_EQ(parseReverbValues(thirteen + ",13,junk")[12], 12.0f); // text after the 13th is ignored
    EXPECT_EQ(parseReverbValues("-1e4,0.5,.25,1,1,1,1,1,1,1,1,1,1")[0], -10000.0f);
    // The loudest levels and the longest decay; values the reverb clamps pass as they are.
    const qz::audio::ReverbProperties edge = parseReverbValues("-1e6,2000,2000,99,20,9,2000,5,2000,5,500,-5,1e6");
    EXPECT_EQ(edge[4], 20.0f);
    EXPECT_EQ(edge[12], 1e6f);
    EXPECT_EQ(errorOf({"--reverb", "0,0,0,0,20.01,0,0,0,0,0,0,0,0"}),
              "--reverb: 20.01 is out of range (value 4, the decay time: at most 20 s)");
    EXPECT_EQ(errorOf({"--reverb", "0,0,0,0,1,0,0,0,2001,0,0,0,0"}),
              "--reverb: 2001 is out of range (value 8, a level: at most 2000 mB)");
    EXPECT_EQ(errorOf({"--reverb", "1,2,3"}), "--reverb needs 13 values");
    EXPECT_EQ(errorOf({"--reverb", "0,1,2,3,4,5,6,7,8,9,10,11"}), "--reverb needs 13 values");
    EXPECT_EQ(errorOf({"--reverb", "1,,3"}), "stof");
    EXPECT_EQ(errorOf({"--reverb", "0,1,2,3,4,5,6,7,8,9,10,11,"}), "stof"); // the 13th is empty
}

TEST(AudioCommandLine, Languages) {
    struct Case {
        const char* code;
        uint32_t mask;
    };
    for (const Case& c : std::vector<Case>{{"en", 1}, {"fr", 2}, {"de", 4}, {"it", 8}, {"es", 16}})
        EXPECT_EQ(languageMask(c.code), c.mask) << c.code;
    for (const char* unknown : {"pt", "ja", "EN", ""}) {
        try {
            (void)languageMask(unknown);
            ADD_FAILURE() << unknown;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), std::string("unknown language ") + unknown);
        }
    }
}

} // namespace
} // namespace qz::tools::audio::test
