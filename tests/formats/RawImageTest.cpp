#include "formats/RawImage.h"
#include "vrx/BigfileSet.h"

#include "support/archive/Archive.h"
#include "support/archive/RawImage.h"

#include <gtest/gtest.h>

#include <vector>

namespace qz::formats {
namespace {

using testkit::RawImageFile;
using testkit::rawPixelPattern;
using testkit::writeRawImage;

RawImageFile image(uint32_t width, uint32_t height) {
    RawImageFile file;
    file.width = width;
    file.height = height;
    file.stored = rawPixelPattern(width, height);
    return file;
}

TEST(RawImage, SwapsRedAndBlueAndMakesAlphaOpaque) {
    RawImageFile file;
    file.stored = {10, 20, 30, 40};
    const std::optional<RawImage> one = decodeRawImage(writeRawImage(file));
    ASSERT_TRUE(one);
    EXPECT_EQ(one->width, 1u);
    EXPECT_EQ(one->height, 1u);
    EXPECT_EQ(one->pixels, (std::vector<uint8_t>{30, 20, 10, 255}));

    // Rows stay in file order; the pixel data may sit anywhere in the file.
    RawImageFile wide;
    wide.width = 2;
    wide.height = 2;
    wide.pixelsAt = 48;
    wide.stored = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const std::optional<RawImage> square = decodeRawImage(writeRawImage(wide));
    ASSERT_TRUE(square);
    EXPECT_EQ(square->pixels, (std::vector<uint8_t>{3, 2, 1, 255, 7, 6, 5, 255, 11, 10, 9, 255, 15, 14, 13, 255}));
}

TEST(RawImage, SideLimits) {
    for (auto [width, height] : {std::pair{8192u, 1u}, std::pair{1u, 8192u}}) {
        const std::optional<RawImage> decoded = decodeRawImage(writeRawImage(image(width, height)));
        ASSERT_TRUE(decoded) << width << " x " << height;
        EXPECT_EQ(decoded->pixels.size(), size_t(width) * height * 4);
        EXPECT_EQ(decoded->pixels[decoded->pixels.size() - 2], uint8_t(width * height * 4 - 4)); // last red
    }
    // The largest picture: 256 MiB of pixels.
    RawImageFile largest;
    largest.width = 8192;
    largest.height = 8192;
    largest.stored.assign(size_t(8192) * 8192 * 4, 0);
    largest.stored[largest.stored.size() - 4] = 9; // the last pixel's blue
    const std::optional<RawImage> decoded = decodeRawImage(writeRawImage(largest));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->pixels.size(), largest.stored.size());
    EXPECT_EQ(decoded->pixels[decoded->pixels.size() - 2], 9);
    EXPECT_EQ(decoded->pixels.back(), 255);
}

TEST(RawImage, InvalidFilesAreAbsent) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> header31 = writeRawImage(image(1, 1));
    header31.resize(31);
    RawImageFile lastPixelOut = image(2, 2);
    lastPixelOut.dataOffset = 33; // the stored pixels start at 32
    RawImageFile wraps = image(1, 1);
    wraps.dataOffset = 0xFFFFFFFC; // offset + length is 0 in 32 bits
    RawImageFile beyond = image(1, 1);
    beyond.dataOffset = 0x1000;
    RawImageFile magic = image(1, 1);
    magic.magic = 0x57415221; // the letters in the other order
    // Everything but the bad side is consistent, the pixel data included.
    auto sized = [](uint32_t width, uint32_t height) { return writeRawImage(image(width, height)); };
    RawImageFile shortLength = image(3, 2);
    shortLength.dataLength = 3 * 2 * 4 - 1;
    RawImageFile longLength = image(3, 2);
    longLength.dataLength = 3 * 2 * 4 + 1;
    longLength.stored.push_back(0);
    std::vector<uint8_t> cutShort = writeRawImage(image(4, 4));
    cutShort.pop_back();

    const Case cases[] = {
        {"empty", {}},
        {"31 bytes", header31},
        {"wrong magic", writeRawImage(magic)},
        {"width 0", sized(0, 1)},
        {"height 0", sized(1, 0)},
        {"width 8193", sized(8193, 1)},
        {"height 8193", sized(1, 8193)},
        {"length one short", writeRawImage(shortLength)},
        {"length one long", writeRawImage(longLength)},
        {"last pixel one byte past the end", writeRawImage(lastPixelOut)},
        {"file one byte short", cutShort},
        {"offset wraps in 32 bits", writeRawImage(wraps)},
        {"offset beyond the file", writeRawImage(beyond)},
    };
    for (const Case& c : cases) EXPECT_FALSE(decodeRawImage(c.bytes)) << c.what;
}

TEST(RawImage, LoadsFromTheImageFolder) {
    testkit::TempDir dir;
    RawImageFile title;
    title.stored = {1, 2, 3, 4};
    RawImageFile broken = title;
    broken.width = 0;
    std::vector<testkit::ArchiveRecord> records(2);
    records[0].name = "pc-w\\image\\title.raw";
    records[0].data = writeRawImage(title);
    records[1].name = "pc-w\\image\\broken.raw";
    records[1].data = writeRawImage(broken);
    testkit::writeArchive(dir / "bigfile.000", records);
    const vrx::BigfileSet archives(dir.path(), 1);
    const std::optional<RawImage> loaded = loadRawImage(archives, "title");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->pixels, (std::vector<uint8_t>{3, 2, 1, 255}));
    EXPECT_FALSE(loadRawImage(archives, "broken"));
    EXPECT_FALSE(loadRawImage(archives, "missing"));
    EXPECT_FALSE(loadRawImage(archives, "title.raw"));
}

} // namespace
} // namespace qz::formats
