#include "formats/SectionReader.h"
#include "support/archive/Bytes.h"
#include "support/archive/Drm.h"
#include "support/archive/ErrorText.h"
#include "vrx/FormatError.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace qz::formats {
namespace {

using testkit::Bytes;
using testkit::DrmFile;
using testkit::formatErrorOf;
using testkit::DrmSection;


/// Three sections; the reader looks at section 2, whose data is 6 bytes.
vrx::Drm sixByteSection() {
    DrmFile file;
    file.sections.resize(3);
    file.sections[0].data = Bytes().u32(0xAAAAAAAA).data();
    file.sections[1].data = Bytes().u32(0xBBBBBBBB).data();
    file.sections[2].data = {0x01, 0xFF, 0xFF, 0x80, 0x3F, 0x7E};
    return vrx::parseDrm(testkit::writeDrm(file));
}

TEST(SectionReader, BoundsNameTheSectionAndTheOffset) {
    const vrx::Drm drm = sixByteSection();
    const SectionReader r = SectionReader::make(drm, 2);
    struct Case {
        const char* what;
        std::function<void()> read;
        std::string expected;
    };
    const Case cases[] = {
        {"u32 at 2", [&] { r.readU32(2); }, "no error"},
        {"u32 at 3", [&] { r.readU32(3); }, "section 2: read past end at 3"},
        {"i32 at 3", [&] { r.readI32(3); }, "section 2: read past end at 3"},
        {"f32 at 3", [&] { r.readF32(3); }, "section 2: read past end at 3"},
        {"u16 at 4", [&] { r.readU16(4); }, "no error"},
        {"u16 at 5", [&] { r.readU16(5); }, "section 2: read past end at 5"},
        {"i16 at 5", [&] { r.readI16(5); }, "section 2: read past end at 5"},
        {"u8 at 5", [&] { r.readU8(5); }, "no error"},
        {"u8 at 6", [&] { r.readU8(6); }, "section 2: read past end at 6"},
        {"u8 at 1032", [&] { r.readU8(1032); }, "section 2: read past end at 1032"},
        {"u32 at max", [&] { r.readU32(SIZE_MAX - 1); },
         "section 2: read past end at " + std::to_string(SIZE_MAX - 1)},
    };
    for (const Case& c : cases) EXPECT_EQ(formatErrorOf(c.read), c.expected) << c.what;
}

TEST(SectionReader, TypedReadsAreLittleEndianAtAnyAlignment) {
    const vrx::Drm drm = sixByteSection();
    const SectionReader r = SectionReader::make(drm, 2);
    EXPECT_EQ(r.readU8(0), 0x01);
    EXPECT_EQ(r.readU16(1), 65535);
    EXPECT_EQ(r.readI16(1), -1);
    EXPECT_EQ(r.readU32(1), 0x3F80FFFFu);
    EXPECT_EQ(r.readI32(1), 0x3F80FFFF);
    EXPECT_EQ(r.readU32(0), 0x80FFFF01u);
    EXPECT_EQ(r.readI32(0), static_cast<int32_t>(0x80FFFF01u));
    EXPECT_EQ(r.readI16(3), 0x3F80);
    // A float is the four stored bytes as they are, here at an odd offset.
    DrmFile file;
    file.sections.emplace_back().data = Bytes().u8(9).f32(1.5f).data();
    const vrx::Drm one = vrx::parseDrm(testkit::writeDrm(file));
    EXPECT_EQ(SectionReader::make(one, 0).readF32(1), 1.5f);
}

TEST(SectionReader, PointerLookup) {
    DrmFile file;
    file.sections.resize(2);
    DrmSection& s = file.sections[0];
    s.data = Bytes().zeros(16).data();
    s.localPointers = {{0, 12}};
    s.crossPointers = {{4, 1, 8}};
    s.fifthList = {{8, 7}};
    s.thirdList = {{12, 12}};
    file.sections[1].data = Bytes().zeros(12).data();
    const vrx::Drm drm = vrx::parseDrm(testkit::writeDrm(file));
    const SectionReader r = SectionReader::make(drm, 0);

    EXPECT_EQ(r.pointer(0, "local"), (vrx::Pointer{0, 12}));
    EXPECT_EQ(r.pointer(4, "cross"), (vrx::Pointer{1, 8}));
    EXPECT_EQ(formatErrorOf([&] { r.pointer(8, "Object model list"); }), "no relocated pointer for Object model list");
    EXPECT_EQ(formatErrorOf([&] { r.pointer(12, "resource"); }), "no relocated pointer for resource");
    EXPECT_EQ(formatErrorOf([&] { r.pointer(2, "mid-slot"); }), "no relocated pointer for mid-slot");
}

TEST(SectionReader, MakeSurfacesRelocationErrors) {
    DrmFile file;
    file.sections.resize(1);
    file.sections[0].data = Bytes().zeros(8).data();
    file.sections[0].crossPointers = {{0, 0x3FFF, 0}};
    const vrx::Drm drm = vrx::parseDrm(testkit::writeDrm(file));
    EXPECT_EQ(formatErrorOf([&] { SectionReader::make(drm, 0); }), "external relocation to section 16383");
}

} // namespace
} // namespace qz::formats
