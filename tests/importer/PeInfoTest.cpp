#include "importer/PeInfo.h"

#include "support/archive/Archive.h"
#include "support/archive/Bytes.h"
#include "support/install/PeImage.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace qz::importer {
namespace {

using testkit::PeImageSpec;
using testkit::VersionNode;
using Strings = std::vector<std::pair<std::string, std::string>>;

std::vector<uint8_t> imageWith(const VersionNode& root, bool pe32Plus = false) {
    PeImageSpec spec;
    spec.pe32Plus = pe32Plus;
    spec.machine = pe32Plus ? 0x8664 : 0x014C;
    spec.timeStamp = 0x5F000000;
    spec.versionResource = testkit::writeVersionNode(root);
    return testkit::writePeImage(spec);
}

TEST(PeInfo, NotAnImage) {
    std::vector<uint8_t> shortImage(63, 0);
    shortImage[0] = 'M';
    shortImage[1] = 'Z';
    EXPECT_FALSE(readPeInfo(shortImage));

    std::vector<uint8_t> image = testkit::writePeImage({});
    ASSERT_TRUE(readPeInfo(image));
    std::vector<uint8_t> noMz = image;
    noMz[0] = 'N';
    EXPECT_FALSE(readPeInfo(noMz));
    std::vector<uint8_t> beyond = image;
    beyond[60] = 0xF0;
    beyond[61] = 0xFF; // e_lfanew far beyond the data
    EXPECT_FALSE(readPeInfo(beyond));
    std::vector<uint8_t> wrongSignature = image;
    wrongSignature[65] = 'X';
    EXPECT_FALSE(readPeInfo(wrongSignature));
    std::vector<uint8_t> tail = image;
    tail.resize(66); // e_lfanew 64 leaves fewer than 4 bytes
    EXPECT_FALSE(readPeInfo(tail));
    EXPECT_FALSE(readPeInfo({}));
}

TEST(PeInfo, ImageEndingAfterItsSignature) {
    std::vector<uint8_t> image = testkit::writePeImage({.machine = 0x8664, .timeStamp = 7});
    image.resize(68);
    const auto info = readPeInfo(image);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->machine, 0);
    EXPECT_EQ(info->timeStamp, 0u);
    EXPECT_FALSE(info->fileVersion);
    EXPECT_TRUE(info->strings.empty());

    image = testkit::writePeImage({.machine = 0x8664, .timeStamp = 7});
    image.resize(72); // machine and section count, no time stamp
    EXPECT_EQ(readPeInfo(image)->machine, 0x8664);
    EXPECT_EQ(readPeInfo(image)->timeStamp, 0u);
}

TEST(PeInfo, UsualVersionResourceInBothFormats) {
    const VersionNode root = testkit::versionInfo(testkit::fixedFileInfo(0x00010002, 0x00030004, 0x00050006, 0x00070008),
                                                  {{"CompanyName", "Quillmoor"}, {"FileVersion", "1.2.3.4"}});
    for (bool plus : {false, true}) {
        const auto info = readPeInfo(imageWith(root, plus));
        ASSERT_TRUE(info) << plus;
        EXPECT_EQ(info->machine, plus ? 0x8664 : 0x014C);
        EXPECT_EQ(info->timeStamp, 0x5F000000u);
        EXPECT_EQ(info->fileVersion, "1.2.3.4");
        EXPECT_EQ(info->productVersion, "5.6.7.8");
        EXPECT_EQ(info->strings, (Strings{{"CompanyName", "Quillmoor"}, {"FileVersion", "1.2.3.4"}}));
    }
}

TEST(PeInfo, ResourceTableIsSixteenBytesFurtherInPe32Plus) {
    // A PE32 image relabelled as PE32+ looks for the table where a PE32
    // image keeps directory 4 and finds nothing there.
    const VersionNode root = testkit::versionInfo(testkit::fixedFileInfo(1, 2, 3, 4), {});
    std::vector<uint8_t> image = imageWith(root, false);
    image[88] = 0x0B;
    image[89] = 0x02;
    const auto info = readPeInfo(image);
    ASSERT_TRUE(info);
    EXPECT_FALSE(info->fileVersion);
}

TEST(PeInfo, ResourceTreesWithoutVersion) {
    const VersionNode root = testkit::versionInfo(testkit::fixedFileInfo(1, 2, 3, 4), {{"A", "b"}});
    const std::vector<uint8_t> data = testkit::writeVersionNode(root);
    const PeImageSpec cases[] = {
        {.machine = 0x1C4, .timeStamp = 9, .versionResource = data, .resourceType = 3},
        {.machine = 0x1C4, .timeStamp = 9, .versionResource = data, .typeIsDataEntry = true},
    };
    for (const PeImageSpec& spec : cases) {
        const auto info = readPeInfo(testkit::writePeImage(spec));
        ASSERT_TRUE(info);
        EXPECT_EQ(info->machine, 0x1C4);
        EXPECT_EQ(info->timeStamp, 9u);
        EXPECT_FALSE(info->fileVersion);
        EXPECT_TRUE(info->strings.empty());
    }
    // Named entries before the version type are passed over.
    PeImageSpec named{.versionResource = data, .namedRootEntries = 2};
    EXPECT_EQ(readPeInfo(testkit::writePeImage(named))->fileVersion, "0.1.0.2");
}

TEST(PeInfo, VersionNodeEdgeCases) {
    // Root value shorter than the fixed information: strings only.
    VersionNode shortRoot = testkit::versionInfo(std::vector<uint8_t>(40, 0xBD), {{"Key", "Value"}});
    auto info = readPeInfo(imageWith(shortRoot));
    ASSERT_TRUE(info);
    EXPECT_FALSE(info->fileVersion);
    EXPECT_EQ(info->strings, (Strings{{"Key", "Value"}}));

    // A raw-bytes string entry is recorded with an empty value; a repeated
    // key is kept twice in order; non-ASCII units become UTF-8.
    VersionNode root = testkit::versionInfo(std::nullopt, {{"Name", "caf\xC3\xA9 \xE2\x82\xAC"}, {"Name", "again"}});
    root.children[0].children[0].children.push_back(
        VersionNode{.key = "Raw", .type = 0, .value = {1, 2, 3, 4}});
    info = readPeInfo(imageWith(root));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->strings, (Strings{{"Name", "caf\xC3\xA9 \xE2\x82\xAC"}, {"Name", "again"}, {"Raw", ""}}));

    // A key of 65 units without a NUL is cut to 64, and its value is read
    // from the next 4-byte boundary after them, where "after" stands.
    VersionNode longKey = testkit::versionInfo(std::nullopt, {});
    longKey.children[0].children[0].children.push_back(
        VersionNode{.key = std::string(65, 'K'), .type = 1, .value = testkit::utf16("after"), .terminateKey = false});
    info = readPeInfo(imageWith(longKey));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->strings, (Strings{{std::string(64, 'K'), "after"}}));
}

TEST(PeInfo, VersionTexts) {
    const VersionNode root = testkit::versionInfo(testkit::fixedFileInfo(0xFFFF0000, 0x0000FFFF, 0, 0x00070000), {});
    const auto info = readPeInfo(imageWith(root));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->fileVersion, "65535.0.0.65535");
    EXPECT_EQ(info->productVersion, "0.0.7.0");
}

TEST(PeInfo, StringsComeFromLevelThreeOnlyAndEndWithTheirNode) {
    // Seven nested levels below a StringFileInfo at level 1: only level 3 gives an entry.
    VersionNode deep{.key = "L6"};
    for (int level = 5; level >= 0; --level) {
        VersionNode parent{.key = level == 1 ? "StringFileInfo" : "L" + std::to_string(level)};
        parent.children.push_back(deep);
        deep = parent;
    }
    auto info = readPeInfo(imageWith(deep));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->strings, (Strings{{"L3", ""}}));

    // A string value without NUL claiming 65535 units stops at its node's
    // end instead of running on into the next node.
    VersionNode root = testkit::versionInfo(std::nullopt, {{"Big", ""}});
    root.children[0].children[0].children[0].value = testkit::utf16("abcd", false);
    root.children[0].children[0].children[0].valueLength = 0xFFFF;
    info = readPeInfo(imageWith(root));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->strings, (Strings{{"Big", "abcd"}}));
}

TEST(PeInfo, EveryTruncationIsSafe) {
    const VersionNode root = testkit::versionInfo(testkit::fixedFileInfo(1, 2, 3, 4), {{"CompanyName", "Quillmoor"}});
    const std::vector<uint8_t> image = imageWith(root, true);
    for (size_t length = 0; length <= image.size(); ++length) {
        const std::vector<uint8_t> cut(image.begin(), image.begin() + std::ptrdiff_t(length));
        const auto info = readPeInfo(cut);
        EXPECT_EQ(info.has_value(), length >= 68) << length;
    }
    // Every single byte set to 0xFF in turn: bounded, never throwing.
    for (size_t i = 0; i < image.size(); ++i) {
        std::vector<uint8_t> damaged = image;
        damaged[i] = 0xFF;
        EXPECT_NO_THROW(readPeInfo(damaged)) << i;
    }
}

/// The images built with the mingw-w64 toolchains and windres from
/// tests/importer/pe/version.rc.
struct RealImage {
    const char* file;
    uint16_t machine;
    uint32_t timeStamp;
    const char* fileVersion;
    const char* original;
};

TEST(PeInfo, RealImagesFromMingw) {
    const RealImage images[] = {
        {"app64.exe", 0x8664, 1234567890, "1.2.3.4", "crd.exe"},
        {"app32.exe", 0x014C, 1234567890, "1.2.3.4", "crd.exe"},
        {"lib64.dll", 0x8664, 1500000000, "2.0.0.17", "quill.dll"},
        {"lib32.dll", 0x014C, 1500000000, "2.0.0.17", "quill.dll"},
    };
    for (const RealImage& image : images) {
        const auto info = readPeInfo(testkit::readFile(std::filesystem::path(QZ_PE_DIR) / image.file));
        ASSERT_TRUE(info) << image.file;
        EXPECT_EQ(info->machine, image.machine) << image.file;
        EXPECT_EQ(info->timeStamp, image.timeStamp) << image.file;
        EXPECT_EQ(info->fileVersion, image.fileVersion) << image.file;
        EXPECT_EQ(info->productVersion, "5.6.7.8") << image.file;
        EXPECT_EQ(info->strings, (Strings{{"CompanyName", "Quillmoor Test Works"},
                                          {"FileDescription", "Scanner test image"},
                                          {"FileVersion", image.fileVersion},
                                          {"OriginalFilename", image.original},
                                          {"ProductVersion", "5.6.7.8"}}))
            << image.file;
    }
}

} // namespace
} // namespace qz::importer
