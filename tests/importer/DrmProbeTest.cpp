#include "importer/DrmProbe.h"

#include "support/archive/Bytes.h"
#include "support/archive/Drm.h"
#include "vrx/Drm.h"
#include "vrx/FormatError.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qz::importer {
namespace {

using namespace std::string_view_literals;
using testkit::Bytes;

Bytes header(uint32_t sections, uint32_t d1 = 0, uint32_t d2 = 0, uint32_t version = 19) {
    Bytes b;
    b.u32(version).u32(d1).u32(d2).u32(0).u32(0).u32(sections);
    return b;
}

std::string probeError(const std::vector<uint8_t>& bytes) {
    DrmSummary summary;
    try {
        probeDrmHeader(bytes, summary);
    } catch (const vrx::FormatError& e) {
        return e.what();
    }
    return "no error";
}

TEST(DrmProbe, NeededLengthsAndLimits) {
    DrmSummary s;
    EXPECT_EQ(probeDrmHeader(std::vector<uint8_t>(23), s), 24u);
    EXPECT_EQ(probeDrmHeader(header(100000).data(), s), 24u + 20u * 100000);
    EXPECT_EQ(probeDrmHeader(header(0, 0x1000000, 0x1000000).data(), s), 24u + 2u * 0x1000000);
    EXPECT_EQ(probeDrmHeader(header(1, 2, 3).zeros(20 + 4).data(), s), 49u);
    EXPECT_EQ(probeError(header(100001).data()), "implausible DRM header");
    EXPECT_EQ(probeError(header(0, 0x1000001).data()), "implausible DRM header");
    EXPECT_EQ(probeError(header(0, 0, 0x1000001).data()), "implausible DRM header");
    EXPECT_EQ(probeError(header(0, 0, 0, 18).data()), "DRM version 18");
    EXPECT_EQ(probeError(header(0, 0, 0, 0xFFFFFFFFu).data()), "DRM version 4294967295");
}

TEST(DrmProbe, SectionTypesAndDependencyNames) {
    Bytes b = header(3, 7, 3);
    for (uint8_t type : {13, 200, 13}) b.u32(0).u8(type).u8(0).u16(0).u32(0).u32(0).u32(0);
    b.raw(std::vector<uint8_t>{0, 'a', 'b', 0, 0, 'c', 'd'});  // no NUL after the last name
    b.str("xyz", false);
    DrmSummary s;
    s.unpackedSize = 777;
    ASSERT_EQ(probeDrmHeader(b.data(), s), 0u);
    EXPECT_EQ(s.version, 19u);
    EXPECT_EQ(s.sectionCount, 3u);
    EXPECT_EQ(s.objectDependencyBytes, 7u);
    EXPECT_EQ(s.unitDependencyBytes, 3u);
    EXPECT_EQ(s.unpackedSize, 777u);  // left to the caller
    EXPECT_EQ(s.sectionTypes, (std::map<std::string, uint64_t>{{"pdamap", 2}, {"unknown", 1}}));
    EXPECT_EQ(s.objectDependencies, (std::vector<std::string>{"ab", "cd"}));
    EXPECT_EQ(s.unitDependencies, std::vector<std::string>{"xyz"});
}

TEST(DrmProbe, UnpackAndValidate) {
    testkit::DrmFile file;
    file.dependencies = {"dep"};
    file.sections = {{.type = 7, .id = 9, .data = {1, 2, 3, 4}}, {.type = 0, .id = 10, .data = {5}}};
    const std::vector<uint8_t> plain = testkit::writeDrm(file);
    const std::vector<uint8_t> packed = testkit::packCdrm(plain, 8);

    EXPECT_EQ(unpackCdrm(packed), plain);
    for (const std::vector<uint8_t>& notCdrm :
         {std::vector<uint8_t>(plain), std::vector<uint8_t>(packed.begin(), packed.begin() + 15), std::vector<uint8_t>{}}) {
        try {
            unpackCdrm(notCdrm);
            ADD_FAILURE() << "no error";
        } catch (const vrx::FormatError& e) {
            EXPECT_STREQ(e.what(), "not a CDRM container");
        }
    }

    for (const std::vector<uint8_t>& input : {plain, packed}) {
        const ValidatedDrm v = validateDrm(input);
        EXPECT_EQ(v.version, 19u);
        EXPECT_EQ(v.sectionCount, 2u);
        EXPECT_EQ(v.bytes, plain);
    }
    std::vector<uint8_t> cut = plain;
    cut.pop_back();
    try {
        validateDrm(cut);
        ADD_FAILURE() << "no error";
    } catch (const vrx::FormatError& e) {
        EXPECT_STREQ(e.what(), "DRM section 1 exceeds file");
    }
}

TEST(DrmProbe, BlockTableMustEndInsideTheContainer) {
    // 12 to 15 bytes leave no room for a block table at offset 16.
    for (size_t size : {12, 15}) {
        std::vector<uint8_t> bytes = Bytes().str("CDRM", false).u32(0).u32(1).data();
        bytes.resize(size);
        try {
            vrx::unpackCdrm(bytes);
            ADD_FAILURE() << "no error";
        } catch (const vrx::FormatError& e) {
            EXPECT_STREQ(e.what(), "CDRM block table truncated") << size;
        }
    }
    EXPECT_TRUE(vrx::unpackCdrm(Bytes().str("CDRM", false).u32(0).u32(0).data()).empty());
}

} // namespace
} // namespace qz::importer
