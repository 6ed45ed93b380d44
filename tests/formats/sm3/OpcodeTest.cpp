#include "formats/sm3/Opcode.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

using qz::render::sm3::opcodeName;

TEST(Sm3Opcode, Mnemonics) {
    struct Case {
        uint16_t opcode;
        const char* name;
    };
    const Case cases[] = {
        {0, "nop"},        {1, "mov"},       {4, "mad"},          {19, "frc"},       {20, "m4x4"},
        {24, "m3x2"},      {25, "call"},     {30, "label"},       {31, "dcl"},       {37, "sincos"},
        {41, "ifc"},       {45, "breakc"},   {46, "mova"},        {47, "defb"},      {48, "defi"},
        {64, "texcoord"},  {66, "texld"},    {75, "reserved0"},   {77, "texm3x3vspec"}, {80, "cnd"},
        {81, "def"},       {88, "cmp"},      {90, "dp2add"},      {93, "texldd"},    {94, "setp"},
        {95, "texldl"},    {96, "breakp"},   {0xFFFD, "phase"},   {0xFFFE, "comment"}, {0xFFFF, "end"},
        {49, "op49"},      {63, "op63"},     {97, "op97"},        {200, "op200"},    {0xFFFC, "op65532"},
    };
    for (const Case& c : cases) EXPECT_STREQ(opcodeName(c.opcode), c.name) << c.opcode;
}

TEST(Sm3Opcode, NumberedNamesUseAPerThreadBuffer) {
    const char* first = opcodeName(200);
    EXPECT_STREQ(opcodeName(201), "op201");
    EXPECT_STREQ(first, "op201"); // the next call on the thread overwrote it
    std::string other;
    std::thread([&] { other = opcodeName(300); }).join();
    EXPECT_EQ(other, "op300");
    EXPECT_STREQ(first, "op201"); // another thread's call leaves this one alone
}

} // namespace
