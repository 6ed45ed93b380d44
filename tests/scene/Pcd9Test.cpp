#include "scene/Pcd9.h"

#include "support/scene/Pcd9.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qz::scene {
namespace {

using testkit::Pcd9Texture;
namespace pcd9 = testkit::pcd9;

vrx::Drm::Section sectionOf(const std::vector<uint8_t>& bytes, uint32_t id = 0) {
    vrx::Drm::Section section;
    section.type = vrx::section::kTexture;
    section.id = id;
    section.data = {bytes.data(), bytes.size()};
    return section;
}

Pcd9Texture withPattern(Pcd9Texture texture) {
    texture.pixels = testkit::pcd9PatternPixels(texture);
    return texture;
}

struct BadCase {
    const char* what;
    std::vector<uint8_t> bytes;
    std::string message;
};

std::vector<BadCase> badCases() {
    std::vector<BadCase> cases;
    const auto add = [&](const char* what, std::vector<uint8_t> bytes, std::string message) {
        cases.push_back({what, std::move(bytes), std::move(message)});
    };
    const Pcd9Texture good = withPattern({});
    std::vector<uint8_t> short23 = testkit::writePcd9(good);
    short23.resize(23);
    add("23 bytes", short23, "not a PCD9 texture");
    add("empty section", {}, "not a PCD9 texture");

    Pcd9Texture t = good;
    t.magic = 0x39444351;
    add("wrong magic", testkit::writePcd9(t), "not a PCD9 texture");

    for (uint32_t format : {22u, 0u, 1u, 0x32545844u /* "DXT2" */, 0xFFFFFFFFu}) {
        t = good;
        t.format = format;
        add("bad format", testkit::writePcd9(t), "unknown PCD9 format " + std::to_string(format));
    }
    t = good;
    t.format = 22;
    t.palette = 1;
    add("bad format is reported before the palette", testkit::writePcd9(t), "unknown PCD9 format 22");

    for (uint32_t palette : {1u, 0x100u, 0x80000000u}) {
        t = good;
        t.palette = palette;
        add("palettised", testkit::writePcd9(t), "palettised texture");
    }
    t.dataSize = 0xFFFFFFFF;
    add("palette is reported before the data size", testkit::writePcd9(t), "palettised texture");

    t = good;
    t.dataSize = uint32_t(good.pixels.size() + 1);
    add("data one byte past the section", testkit::writePcd9(t), "pixel data exceeds section");
    t.dataSize = 0xFFFFFFFF;
    add("data size near 2^32", testkit::writePcd9(t), "pixel data exceeds section");

    // 7 x 3 DXT1 with 3 levels needs 16 + 8 + 8 = 32 bytes.
    Pcd9Texture dxt;
    dxt.format = pcd9::kDxt1;
    dxt.width = 7;
    dxt.height = 3;
    dxt.levelCount = 3;
    for (size_t size : {31u, 33u, 24u}) {
        dxt.pixels.assign(size, 0x5A);
        add("DXT1 chain size mismatch", testkit::writePcd9(dxt), "mip chain does not match dataSize");
    }
    // Data for a level that the header does not list.
    dxt.pixels.assign(32, 0x5A);
    dxt.levelCount = 2;
    add("fewer levels than the data holds", testkit::writePcd9(dxt), "mip chain does not match dataSize");

    Pcd9Texture cube = withPattern({});
    cube.cube = true;
    add("cube with one face of data", testkit::writePcd9(cube), "mip chain does not match dataSize");

    // The header's dimensions claim gigabytes; the check must come before
    // any allocation of that size.
    Pcd9Texture huge;
    huge.format = pcd9::kDxt5;
    huge.width = 65535;
    huge.height = 65535;
    huge.levelCount = 256;
    huge.cube = true;
    huge.pixels.assign(64, 1);
    add("huge dimensions, small data", testkit::writePcd9(huge), "mip chain does not match dataSize");
    return cases;
}

TEST(Pcd9, MalformedSectionsFailWithTheirMessage) {
    for (const BadCase& c : badCases()) {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_FALSE(parsePcd9(sectionOf(c.bytes), &error).has_value());
        EXPECT_EQ(error, c.message);
        EXPECT_FALSE(parsePcd9(sectionOf(c.bytes), nullptr).has_value());
    }
}

struct LevelShape {
    uint32_t width, height;
    size_t bytes; ///< one face
};

struct ShapeCase {
    const char* what;
    uint32_t storedFormat;
    uint16_t width, height;
    unsigned levelCount;
    uint8_t format; ///< expected Texture::format
    std::vector<LevelShape> levels;
};

TEST(Pcd9, LevelsAndTheirBytes) {
    const std::vector<ShapeCase> cases = {
        {"7x3 DXT1, 3 levels", pcd9::kDxt1, 7, 3, 3, texture_format::kDxt1, {{7, 3, 16}, {3, 1, 8}, {1, 1, 8}}},
        {"8x2 A8R8G8B8, 4 levels", pcd9::kA8R8G8B8, 8, 2, 4, texture_format::kBgra8,
         {{8, 2, 64}, {4, 1, 16}, {2, 1, 8}, {1, 1, 4}}},
        {"5x5 DXT5, 2 levels", pcd9::kDxt5, 5, 5, 2, texture_format::kDxt5, {{5, 5, 64}, {2, 2, 16}}},
        {"4x12 DXT3, 3 levels", pcd9::kDxt3, 4, 12, 3, texture_format::kDxt3, {{4, 12, 48}, {2, 6, 32}, {1, 3, 16}}},
        // A zero dimension gives a level of no bytes; the next level is at least 1.
        {"0x4 A8R8G8B8, 2 levels", pcd9::kA8R8G8B8, 0, 4, 2, texture_format::kBgra8, {{0, 4, 0}, {1, 2, 8}}},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.what);
        Pcd9Texture t;
        t.format = c.storedFormat;
        t.width = c.width;
        t.height = c.height;
        t.levelCount = c.levelCount;
        t = withPattern(t);
        const std::vector<uint8_t> bytes = testkit::writePcd9(t);
        std::string error = "unchanged";
        const auto texture = parsePcd9(sectionOf(bytes, 0x80000007u), &error);
        ASSERT_TRUE(texture.has_value()) << error;
        EXPECT_EQ(texture->id, 0x80000007u);
        EXPECT_EQ(texture->format, c.format);
        EXPECT_FALSE(texture->cube);
        EXPECT_TRUE(texture->name.empty());
        EXPECT_EQ(texture->uid, 0u);
        ASSERT_EQ(texture->levels.size(), c.levels.size());
        size_t total = 0;
        for (size_t l = 0; l < c.levels.size(); ++l) {
            const TextureLevel& level = texture->levels[l];
            EXPECT_EQ(level.width, c.levels[l].width) << "level " << l;
            EXPECT_EQ(level.height, c.levels[l].height) << "level " << l;
            EXPECT_EQ(level.data.size(), c.levels[l].bytes) << "level " << l;
            EXPECT_EQ(level.data, testkit::pcd9Slice(t, 0, unsigned(l))) << "level " << l;
            total += c.levels[l].bytes;
        }
        EXPECT_EQ(total, t.pixels.size());
    }
}

TEST(Pcd9, TwoHundredFiftySixLevels) {
    Pcd9Texture t;
    t.levelCount = 256; // byte 21 = 255
    t = withPattern(t);
    ASSERT_EQ(t.pixels.size(), 256u * 4);
    const std::vector<uint8_t> bytes = testkit::writePcd9(t);
    const auto texture = parsePcd9(sectionOf(bytes), nullptr);
    ASSERT_TRUE(texture.has_value());
    ASSERT_EQ(texture->levels.size(), 256u);
    EXPECT_EQ(texture->levels[255].data, testkit::pcd9Slice(t, 0, 255));
}

TEST(Pcd9, CubeLevelsHoldSixFacesInOrder) {
    Pcd9Texture t;
    t.format = pcd9::kDxt1;
    t.width = 8;
    t.height = 4;
    t.levelCount = 3; // 16 + 8 + 8 bytes a face
    t.cube = true;
    t = withPattern(t);
    ASSERT_EQ(t.pixels.size(), 6u * 32);
    const std::vector<uint8_t> bytes = testkit::writePcd9(t);
    const auto texture = parsePcd9(sectionOf(bytes), nullptr);
    ASSERT_TRUE(texture.has_value());
    EXPECT_TRUE(texture->cube);
    ASSERT_EQ(texture->levels.size(), 3u);
    const size_t faceSizes[] = {16, 8, 8};
    for (unsigned l = 0; l < 3; ++l) {
        std::vector<uint8_t> expected;
        for (unsigned face = 0; face < 6; ++face) {
            const std::vector<uint8_t> slice = testkit::pcd9Slice(t, face, l);
            expected.insert(expected.end(), slice.begin(), slice.end());
        }
        EXPECT_EQ(texture->levels[l].data.size(), 6 * faceSizes[l]);
        EXPECT_EQ(texture->levels[l].data, expected) << "level " << l;
    }
}

TEST(Pcd9, UnreadFieldsAndTrailingBytesAreIgnored) {
    Pcd9Texture t;
    t.format = pcd9::kDxt3;
    t.width = 4;
    t.height = 4;
    t.byte20 = 0xAB;
    t.otherFlags = 0x7FFF; // every flag bit but the cube bit
    t = withPattern(t);
    t.trailer = {1, 2, 3, 4, 5};
    const std::vector<uint8_t> bytes = testkit::writePcd9(t);
    const auto texture = parsePcd9(sectionOf(bytes), nullptr);
    ASSERT_TRUE(texture.has_value());
    EXPECT_FALSE(texture->cube);
    ASSERT_EQ(texture->levels.size(), 1u);
    EXPECT_EQ(texture->levels[0].data, t.pixels);
}

} // namespace
} // namespace qz::scene
