#include "tools/asset/Dds.h"
#include "tools/asset/Tga.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace qz::tools::asset {
namespace {

uint32_t word(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

TEST(TgaTest, HeaderThenBlueGreenRedAlpha) {
    const std::vector<uint8_t> tga = tgaImage(2, 1, std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_EQ(tga, (std::vector<uint8_t>{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 32, 0x28,
                                         3, 2, 1, 4, 7, 6, 5, 8}));
    const std::vector<uint8_t> big = tgaImage(0x1234, 0xABCD, {});
    EXPECT_EQ(big.size(), 18u);
    EXPECT_EQ(big[12], 0x34);
    EXPECT_EQ(big[13], 0x12);
    EXPECT_EQ(big[14], 0xCD);
    EXPECT_EQ(big[15], 0xAB);
}

TEST(DdsTest, MasksFollowTheChannelOrder) {
    scene::Texture rgba;
    rgba.format = scene::texture_format::kRgba8;
    rgba.levels = {scene::TextureLevel{3, 2, std::vector<uint8_t>(24, 7)}};
    const std::vector<uint8_t> dds = ddsImage(rgba);
    ASSERT_EQ(dds.size(), 128u + 24u);
    EXPECT_EQ(word(dds, 20), 12u) << "pitch: width x 4";
    EXPECT_EQ(word(dds, 92), 0x000000FFu) << "red first";
    EXPECT_EQ(word(dds, 100), 0x00FF0000u);

    scene::Texture dxt5;
    dxt5.format = scene::texture_format::kDxt5;
    dxt5.cube = true;
    dxt5.levels = {scene::TextureLevel{4, 4, std::vector<uint8_t>(96, 1)},
                   scene::TextureLevel{2, 2, std::vector<uint8_t>(96, 2)}};
    const std::vector<uint8_t> cube = ddsImage(dxt5);
    ASSERT_EQ(cube.size(), 128u + 192u) << "six faces a level, as stored";
    EXPECT_EQ(word(cube, 20), 96u);
    EXPECT_EQ(word(cube, 28), 2u);
    EXPECT_EQ(word(cube, 84), 0x35545844u); // "DXT5"
    EXPECT_EQ(word(cube, 108), 0x00401008u);
    EXPECT_EQ(word(cube, 112), 0u) << "no cube-map caps";

    EXPECT_THROW(ddsImage(scene::Texture{}), std::runtime_error);
}

} // namespace
} // namespace qz::tools::asset
