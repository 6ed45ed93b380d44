#include "vrx/ByteView.h"
#include "vrx/FormatError.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace qz::vrx {
namespace {

std::string viewError(const ByteView& view, size_t offset, int width) {
    try {
        if (width == 4) view.readU32(offset);
        else if (width == 2) view.readU16(offset);
        else view.readU8(offset);
    } catch (const FormatError& e) {
        return e.what();
    }
    return "no error";
}

TEST(ByteView, ReadsLittleEndianAtAnyAlignment) {
    const uint8_t bytes[] = {0x11, 0x78, 0x56, 0x34, 0x12, 0xAB};
    const ByteView view{bytes, sizeof bytes};
    EXPECT_EQ(view.readU32(1), 0x12345678u);
    EXPECT_EQ(view.readU16(4), 0xAB12u);
    EXPECT_EQ(view.readU8(5), 0xABu);
}

TEST(ByteView, BoundsAndMessages) {
    const uint8_t four[] = {1, 2, 3, 4};
    const ByteView view{four, 4};
    const ByteView empty{};
    struct Case {
        ByteView view;
        size_t offset;
        int width;
        std::string expected;
    };
    const Case cases[] = {
        {view, 0, 4, "no error"},
        {view, 1, 4, "read past end at 1"},
        {view, 2, 2, "no error"},
        {view, 3, 2, "read past end at 3"},
        {view, 3, 1, "no error"},
        {view, 4, 1, "read past end at 4"},
        {empty, 0, 1, "read past end at 0"},
        {empty, 7, 4, "read past end at 7"},
        {view, 1032, 4, "read past end at 1032"},
        {view, std::numeric_limits<size_t>::max() - 1, 4,
         "read past end at " + std::to_string(std::numeric_limits<size_t>::max() - 1)},
        {view, std::numeric_limits<size_t>::max(), 1,
         "read past end at " + std::to_string(std::numeric_limits<size_t>::max())},
    };
    for (const Case& c : cases) EXPECT_EQ(viewError(c.view, c.offset, c.width), c.expected) << c.offset;
}

TEST(FreeReads, TruncatedMessage) {
    const uint8_t three[] = {1, 2, 3};
    try {
        readU32(three, 3, 0);
        FAIL() << "no error";
    } catch (const FormatError& e) {
        EXPECT_STREQ(e.what(), "truncated read at offset 0");
    }
    EXPECT_EQ(readU8(three, 3, 2), 3);
    EXPECT_THROW(readU8(three, 3, 3), FormatError);
    EXPECT_EQ(readU16(three, 3, 1), 0x0302);
    EXPECT_THROW(readU16(three, 3, 2), FormatError);
    EXPECT_THROW(readU32(three, 3, std::numeric_limits<size_t>::max()), FormatError);
}

TEST(FormatError, IsARuntimeErrorWithItsText) {
    try {
        throw FormatError(std::string("enemy data: read past the section end"));
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "enemy data: read past the section end");
    }
}

} // namespace
} // namespace qz::vrx
