#include "formats/sm3/Operands.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace qz::render::sm3;

TEST(Sm3Operands, MaskTextListsSetComponentsInOrder) {
    struct Case {
        uint8_t mask;
        const char* text;
    };
    const Case cases[] = {
        {0x0, "."},    {0x1, ".x"},   {0x2, ".y"},   {0x4, ".z"},  {0x8, ".w"},   {0x3, ".xy"},
        {0x5, ".xz"},  {0x9, ".xw"},  {0x6, ".yz"},  {0xA, ".yw"}, {0xC, ".zw"},  {0x7, ".xyz"},
        {0xB, ".xyw"}, {0xD, ".xzw"}, {0xE, ".yzw"}, {0xF, ".xyzw"},
    };
    for (const Case& c : cases) EXPECT_EQ(maskText(c.mask), c.text) << int(c.mask);
}

TEST(Sm3Operands, SwizzleTextAlwaysWritesFourLetters) {
    struct Case {
        uint8_t swizzle;
        const char* text;
    };
    // Two bits a position, position 0 (the first letter) in bits 0-1.
    const Case cases[] = {
        {0xE4, ".xyzw"}, {0x00, ".xxxx"}, {0x55, ".yyyy"}, {0xAA, ".zzzz"}, {0xFF, ".wwww"},
        {0x1B, ".wzyx"}, {0x4E, ".zwxy"}, {0xE1, ".yxzw"}, {0x93, ".wxyz"}, {0x39, ".yzwx"},
    };
    for (const Case& c : cases) EXPECT_EQ(swizzleText(c.swizzle), c.text) << int(c.swizzle);
}

TEST(Sm3Operands, ComponentsAndComparisons) {
    const std::string letters{componentLetter(0), componentLetter(1), componentLetter(2), componentLetter(3)};
    EXPECT_EQ(letters, "xyzw");
    EXPECT_EQ(swizzleComponent(0x1B, 0), 3u);
    EXPECT_EQ(swizzleComponent(0x1B, 3), 0u);
    EXPECT_EQ(swizzleComponent(0x93, 1), 0u);
    // Only the low three bits of the control byte hold the comparison.
    EXPECT_EQ(comparisonOf(0x05), kCmpNe);
    EXPECT_EQ(comparisonOf(0xF9), kCmpGt);
    EXPECT_EQ(comparisonOf(0x08), 0);
}

} // namespace
