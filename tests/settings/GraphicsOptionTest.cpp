// The graphics options the game and the viewer share, applied one at a time:
// each option's syntax, names that are not graphics options, and refusals
// that leave the record as it was.
#include "settings/GraphicsOption.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

namespace qz::app {
namespace {

TEST(GraphicsOption, EachSyntaxSetsItsMember) {
    GraphicsSettings g;
    EXPECT_TRUE(parseGraphicsOption(g, "--preset", "ultra"));
    EXPECT_TRUE(parseGraphicsOption(g, "--msaa", "8"));
    EXPECT_TRUE(parseGraphicsOption(g, "--brightness", "1.25"));
    EXPECT_TRUE(parseGraphicsOption(g, "--fxaa", "on"));
    EXPECT_TRUE(parseGraphicsOption(g, "--hdr", "off"));
    EXPECT_TRUE(parseGraphicsOption(g, "--shaders", "generic"));
    EXPECT_TRUE(parseGraphicsOption(g, "--rt", "bogus")); // words are checked by resolveGraphics
    EXPECT_EQ(g.preset, "ultra");
    EXPECT_EQ(g.msaa, 8);
    EXPECT_FLOAT_EQ(g.brightness, 1.25f);
    EXPECT_EQ(g.fxaa, std::optional<bool>(true));
    EXPECT_EQ(g.hdr, std::optional<bool>(false));
    EXPECT_EQ(g.originalShaders, std::optional<bool>(false));
    EXPECT_EQ(g.rt, "bogus");
}

TEST(GraphicsOption, OtherNamesAndRefusalsChangeNothing) {
    const GraphicsSettings before;
    GraphicsSettings g;
    for (const char* name : {"--level", "--width", "--renderer", "msaa", "--msaa=4", ""})
        EXPECT_FALSE(parseGraphicsOption(g, name, "4")) << name;
    struct Refusal {
        const char* name;
        const char* value;
        std::string message;
    };
    for (const Refusal& r : {Refusal{"--fxaa", "yes", "--fxaa wants on or off"},
                             Refusal{"--hdr", "", "--hdr wants on or off"},
                             Refusal{"--shaders", "fast", "--shaders wants original or generic"}}) {
        try {
            parseGraphicsOption(g, r.name, r.value);
            ADD_FAILURE() << r.name << " " << r.value << " was accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(e.what(), r.message);
        }
    }
    EXPECT_EQ(g, before);
}

} // namespace
} // namespace qz::app
