// The rumble pattern library file: every field of the format's tables, and
// each way a file is refused.

#include "game/feedback/Padshock.h"

#include "support/archive/Bytes.h"
#include "support/sample/Feedback.h"

#include <gtest/gtest.h>

#include <span>
#include <stdexcept>
#include <string>

namespace qz::game {
namespace {

using testkit::PadshockChannelSpec;
using testkit::PadshockPatternSpec;
using testkit::writePadshockLibrary;

std::vector<RumblePattern> parse(const std::vector<uint8_t>& bytes) {
    return parsePadshockLibrary(bytes.data(), bytes.size());
}

std::string failure(const std::vector<uint8_t>& bytes) {
    try {
        parse(bytes);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "no error";
}

TEST(PadshockLibrary, ReadsEveryPatternAndChannelInFileOrder) {
    PadshockPatternSpec a{"Engine_Idle", 1, 0.25f, 0.75f,
                          {{1, 0.1f, 2.0f, {{0.0f, 0.0f}, {0.5f, 1.0f}}}, {0, 0, 0, {}}, {7, -0.5f, 3.0f, {{1, 2}}}}};
    const std::string longName(64, 'x'); // no NUL inside the 64 bytes
    PadshockPatternSpec b{longName, 2, 1.0f, 2.0f, {}}; // a loop word other than 1 does not loop
    PadshockPatternSpec c = a;                           // duplicate names stay
    c.loopWord = 0;
    const std::vector<RumblePattern> got = parse(writePadshockLibrary({a, b, c}));
    const RumblePattern expectedA{"Engine_Idle", true, 0.25f, 0.75f,
                                  {{1, 0.1f, 2.0f, {{0.0f, 0.0f}, {0.5f, 1.0f}}}, {0, 0, 0, {}},
                                   {7, -0.5f, 3.0f, {{1, 2}}}}};
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], expectedA);
    EXPECT_EQ(got[1], (RumblePattern{longName, false, 1.0f, 2.0f, {}}));
    RumblePattern expectedC = expectedA;
    expectedC.loop = false;
    EXPECT_EQ(got[2], expectedC);
    EXPECT_TRUE(parse(writePadshockLibrary({})).empty());
}

// Records may lie anywhere: two table entries naming one record give two
// equal patterns, and bytes between records are not read.
TEST(PadshockLibrary, TableEntriesPointAnywhereInTheFile) {
    const std::vector<uint8_t> file = writePadshockLibrary({{"a", 0, 0, 0, {{2, 0, 1, {{0, 0.5f}}}}}});
    const std::span<const uint8_t> record = std::span<const uint8_t>(file).subspan(16);
    testkit::Bytes two;
    two.u32(0xDEADBEEF).u32(2);
    two.u32(7).u32(28).u32(9).u32(28); // both entries name the record at 28
    two.u32(0xFFFFFFFF);               // not read
    two.raw(record).u32(0xFFFFFFFF);
    const auto got = parse(two.data());
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], got[1]);
    EXPECT_EQ(got[0], parse(file)[0]);
}

TEST(PadshockLibrary, RefusesBadCountsAndTruncationWithTheirTexts) {
    const PadshockPatternSpec one{"p", 0, 0, 0, {{1, 0, 1, {{0, 0}, {1, 1}}}}};
    const std::vector<uint8_t> whole = writePadshockLibrary({one});
    PadshockPatternSpec nine = one;
    nine.channels.assign(9, PadshockChannelSpec{1, 0, 1, {{0, 1}}});
    PadshockPatternSpec tooManyKeys = one;
    tooManyKeys.channels[0].keys.resize(4097);
    PadshockPatternSpec nameAtEnd{"", 0, 0, 0, {}};
    std::vector<uint8_t> cutName = writePadshockLibrary({nameAtEnd});
    cutName.resize(16 + 8 + 10); // the name runs past the end before its NUL
    std::vector<uint8_t> nameOnly = writePadshockLibrary({PadshockPatternSpec{std::string(10, 'n'), 0, 0, 0, {}}});
    nameOnly.resize(16 + 8 + 64); // the name is whole, the channel count is not
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* error;
    } cases[] = {
        {"empty file", {}, "padshock: truncated"},
        {"7 bytes", std::vector<uint8_t>(7, 0), "padshock: truncated"},
        {"count 4097", writePadshockLibrary({}, 4097), "padshock: bad count"},
        {"count with no table", writePadshockLibrary({}, 1), "padshock: truncated"},
        {"9 channels", writePadshockLibrary({nine}), "padshock: bad channel count"},
        {"4097 keys", writePadshockLibrary({tooManyKeys}), "padshock: bad key count"},
        {"last key cut", std::vector<uint8_t>(whole.begin(), whole.end() - 1), "padshock: truncated"},
        {"name cut", cutName, "padshock: truncated"},
        {"loop fields cut", nameOnly, "padshock: truncated"},
    };
    for (const auto& c : cases) EXPECT_EQ(failure(c.bytes), c.error) << c.what;
}

// A channel count above 8 is only refused after the loop fields were read:
// a record cut inside them is truncated, not a bad channel count.
TEST(PadshockLibrary, ChannelCountIsCheckedAfterTheLoopFields) {
    const PadshockPatternSpec nine{"p", 0, 0, 0, std::vector<PadshockChannelSpec>(9, PadshockChannelSpec{1, 0, 1, {}})};
    std::vector<uint8_t> bytes = writePadshockLibrary({nine});
    EXPECT_EQ(failure(bytes), "padshock: bad channel count");
    bytes.resize(16 + 84 + 3); // loop end cut
    EXPECT_EQ(failure(bytes), "padshock: truncated");
}

// Overlapping records: 4096 table entries naming one record of 8 channels of
// 4096 keys each ask for 4096 x 8 x 4096 keys (a gibibyte) from a file of
// under 300 KB. The keys of the whole file are capped at its size / 8, so the
// second entry is refused before its keys are allocated; one entry alone is
// fine.
TEST(PadshockLibrary, OverlappingRecordsCannotAskForMoreKeysThanTheFileHolds) {
    PadshockChannelSpec channel{1, 0, 1, std::vector<std::pair<float, float>>(4096, {0.0f, 0.0f})};
    const std::vector<uint8_t> one =
        writePadshockLibrary({PadshockPatternSpec{"bomb", 0, 0, 0, std::vector<PadshockChannelSpec>(8, channel)}});
    ASSERT_EQ(parse(one).size(), 1u);

    const uint32_t entries = 4096;
    testkit::Bytes bomb;
    bomb.u32(0).u32(entries);
    for (uint32_t i = 0; i < entries; ++i) bomb.u32(0).u32(8 + 8 * entries);
    bomb.raw(std::span<const uint8_t>(one).subspan(16));
    ASSERT_LT(bomb.size(), 300u * 1024);
    EXPECT_EQ(failure(bomb.data()), "padshock: bad key count");
}

TEST(PadshockLibrary, SharedReadersAreBoundedLittleEndianWords) {
    const uint8_t bytes[] = {0x78, 0x56, 0x34, 0x12, 0x00, 0x00, 0x80, 0x3F};
    EXPECT_EQ(readPadshockU32(bytes, sizeof bytes, 0), 0x12345678u);
    EXPECT_EQ(readPadshockFloat(bytes, sizeof bytes, 4), 1.0f);
    for (std::size_t offset : {std::size_t(5), std::size_t(8), std::size_t(-1)})
        EXPECT_THROW(readPadshockU32(bytes, sizeof bytes, offset), std::runtime_error) << offset;
}

} // namespace
} // namespace qz::game
