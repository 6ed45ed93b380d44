#include "render/MipChain.h"
#include "scene/model/Texture.h"

#include <gtest/gtest.h>

namespace qz::render {
namespace {

scene::Texture chain(uint8_t format, bool cube, std::initializer_list<std::array<uint32_t, 3>> levels) {
    scene::Texture t;
    t.format = format;
    t.cube = cube;
    for (const auto& [w, h, bytes] : levels) t.levels.push_back({w, h, std::vector<uint8_t>(bytes)});
    return t;
}

TEST(UsableMipCount, Cases) {
    using namespace scene::texture_format;
    struct Case {
        const char* what;
        scene::Texture texture;
        uint32_t count;
        const char* message;
    };
    const std::initializer_list<std::array<uint32_t, 3>> dxt1 = {
        {256, 64, 8192}, {128, 32, 2048}, {64, 16, 512}, {32, 8, 128}, {16, 4, 32},
        {8, 2, 16},      {4, 1, 8},       {2, 1, 8},     {1, 1, 8}};
    scene::Texture shortLevel2 = chain(kDxt1, false, dxt1);
    shortLevel2.levels[2].data.resize(511);
    scene::Texture badTail = chain(kDxt5, false, {{8, 8, 64}, {4, 4, 16}, {2, 2, 16}, {3, 1, 16}});
    const Case cases[] = {
        {"full DXT1 chain, small levels take whole blocks", chain(kDxt1, false, dxt1), 9, ""},
        {"level 2 one byte short", shortLevel2, 2, "using 2 of 9 mips (bad chain)"},
        {"BGRA8 cube 4 x 4", chain(kBgra8, true, {{4, 4, 384}, {2, 2, 96}, {1, 1, 24}}), 3, ""},
        {"cube counted as one face", chain(kBgra8, true, {{4, 4, 64}}), 0,
         "mip 0 size does not match its dimensions"},
        {"no levels", chain(kRgba8, false, {}), 0, "no mip 0"},
        {"zero width", chain(kRgba8, false, {{0, 16, 0}}), 0, "no mip 0"},
        {"zero height", chain(kRgba8, false, {{16, 0, 0}}), 0, "no mip 0"},
        {"wrong mip 0 bytes", chain(kRgba8, false, {{16, 16, 1000}}), 0,
         "mip 0 size does not match its dimensions"},
        {"short chain", chain(kRgba8, false, {{64, 64, 16384}, {32, 32, 4096}, {16, 16, 1024}}), 3, ""},
        {"wrong size ends the chain", badTail, 3, "using 3 of 4 mips (bad chain)"},
        {"DXT3 blocks", chain(kDxt3, false, {{5, 5, 64}, {2, 2, 16}, {1, 1, 16}}), 3, ""},
        {"unknown format counts as RGBA8", chain(9, false, {{2, 2, 16}, {1, 1, 4}}), 2, ""},
        {"a well formed level after a bad one is ignored",
         chain(kRgba8, false, {{4, 4, 64}, {2, 2, 15}, {1, 1, 4}}), 1, "using 1 of 3 mips (bad chain)"},
    };
    for (const Case& c : cases) {
        std::string message;
        EXPECT_EQ(usableMipCount(c.texture, message), c.count) << c.what;
        EXPECT_EQ(message, c.message) << c.what;
    }
}

TEST(UsableMipCount, LongChainsStopAtOneTexel) {
    // 40 levels of 1 x 1 after a 2 x 1 level: each is usable, shifts past
    // the width's bits stay at 1.
    scene::Texture t = chain(scene::texture_format::kRgba8, false, {{2, 1, 8}});
    for (int i = 0; i < 40; ++i) t.levels.push_back({1, 1, std::vector<uint8_t>(4)});
    std::string message;
    EXPECT_EQ(usableMipCount(t, message), 41u);
    EXPECT_EQ(message, "");
}

} // namespace
} // namespace qz::render
