#include "formats/anim/Clip.h"

#include "support/anim/Animation.h"
#include "support/archive/ErrorText.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <vector>

namespace qz::anim {
namespace {

using testkit::AnimBone;
using testkit::AnimChannel;
using testkit::AnimSection;
using testkit::formatErrorOf;

enum Channel { kRotX, kRotY, kRotZ, kScaleX, kScaleY, kScaleZ, kPosX, kPosY, kPosZ };

Clip decode(const std::vector<uint8_t>& bytes) {
    return decodeClip(bytes.data(), bytes.size());
}

std::string errorOf(const std::vector<uint8_t>& bytes) {
    return formatErrorOf([&] { decode(bytes); });
}

/// A section of one bone storing `channel` at `slot` over `frames` frames.
AnimSection oneChannel(AnimChannel channel, uint16_t frames, int slot = kRotX) {
    AnimSection s;
    s.frameCount = frames;
    s.bones.resize(1);
    s.bones[0].channels[slot] = std::move(channel);
    return s;
}

/// The channel values of the lone stored channel of `section`.
std::vector<float> decodedChannel(const AnimSection& section, int slot = kRotX) {
    const Clip clip = decode(testkit::writeAnimation(section));
    EXPECT_EQ(clip.tracks.size(), 1u);
    return clip.tracks.at(0).channels[slot];
}

std::vector<uint8_t> truncated(std::vector<uint8_t> bytes, size_t size) {
    bytes.resize(size);
    return bytes;
}

TEST(DecodeClip, HeaderFields) {
    AnimSection s;
    s.headerWord = -2;
    s.frameCount = 7;
    s.frameTicks = 250;
    const Clip clip = decode(testkit::writeAnimation(s));
    EXPECT_EQ(clip.headerWord, -2);
    EXPECT_EQ(clip.frameCount, 7);
    EXPECT_EQ(clip.frameTicks, 250);
    EXPECT_TRUE(clip.tracks.empty()); // no bones, no kinds: data end equals data start
}

TEST(DecodeClip, HeaderErrors) {
    const std::vector<uint8_t> valid = testkit::writeAnimation(AnimSection{});
    // Fields are read in order 48, 50, 52, 54, 55, then 72, 68 and finally 60.
    EXPECT_EQ(errorOf(truncated(valid, 0)), "read past end at 48");
    EXPECT_EQ(errorOf(truncated(valid, 49)), "read past end at 48");
    EXPECT_EQ(errorOf(truncated(valid, 50)), "read past end at 50");
    EXPECT_EQ(errorOf(truncated(valid, 55)), "read past end at 55");
    EXPECT_EQ(errorOf(truncated(valid, 72)), "read past end at 72");

    AnimSection two;
    two.sectionCount = 2;
    EXPECT_EQ(errorOf(testkit::writeAnimation(two)), "section count 2 (only 1 supported)");
    AnimSection none;
    none.sectionCount = 0;
    EXPECT_EQ(errorOf(testkit::writeAnimation(none)), "section count 0 (only 1 supported)");

    // A frame count or frame length of 0 fails even when all else is valid.
    AnimSection noFrames = oneChannel(AnimChannel::constant(1.0f), 1);
    noFrames.frameCount = 0;
    EXPECT_EQ(errorOf(testkit::writeAnimation(noFrames)), "empty clip");
    AnimSection noTicks = oneChannel(AnimChannel::constant(1.0f), 1);
    noTicks.frameTicks = 0;
    EXPECT_EQ(errorOf(testkit::writeAnimation(noTicks)), "empty clip");
}

TEST(DecodeClip, DataEndMustMatch) {
    for (int adjust : {-4, 4, 1}) {
        AnimSection s = oneChannel(AnimChannel::constant(1.0f), 3);
        s.endAdjust = adjust;
        s.trailing = 8;
        EXPECT_EQ(errorOf(testkit::writeAnimation(s)), "channel data does not end at the 0x3C offset")
            << adjust;
    }
    AnimSection empty;
    empty.endAdjust = 4; // with no bones the end is compared against the start
    EXPECT_EQ(errorOf(testkit::writeAnimation(empty)), "channel data does not end at the 0x3C offset");

    AnimSection trailing = oneChannel(AnimChannel::constant(1.0f), 3);
    trailing.trailing = 16; // bytes after the recorded end are not read
    EXPECT_EQ(decodedChannel(trailing), std::vector<float>(3, 1.0f));
}

TEST(DecodeClip, RawAndConstantChannels) {
    EXPECT_EQ(decodedChannel(oneChannel(AnimChannel::constant(2.5f), 30)), std::vector<float>(30, 2.5f));
    const std::vector<float> frames = {0.5f, -1.0f, 3.25f, 1e-3f};
    EXPECT_EQ(decodedChannel(oneChannel(AnimChannel::raw(frames), 4, kPosY), kPosY), frames);
}

TEST(DecodeClip, PieceWiseKeys) {
    // Keys 0, 8, 5 with segments of 4 and 6 frames.
    const AnimChannel keys = AnimChannel::pieceWise(0.0f, {4, 6}, {8.0f, -3.0f});
    EXPECT_EQ(decodedChannel(oneChannel(keys, 11)),
              (std::vector<float>{0, 2, 4, 6, 8, 7.5f, 7, 6.5f, 6, 5.5f, 5}));

    // A twelfth frame reads the first fill byte as the last key's length.
    AnimChannel held = keys;
    held.fill = 1;
    const std::vector<float> twelve = decodedChannel(oneChannel(held, 12));
    ASSERT_EQ(twelve.size(), 12u);
    EXPECT_EQ(twelve[11], 5.0f);
    AnimChannel zeroFill = keys;
    zeroFill.fill = 0;
    EXPECT_EQ(errorOf(testkit::writeAnimation(oneChannel(zeroFill, 12))),
              "piece-wise channel shorter than clip");

    // A later zero-length segment is walked over: its delta is added.
    const AnimChannel skip = AnimChannel::pieceWise(0.0f, {2, 0, 2}, {4.0f, 100.0f, -2.0f});
    EXPECT_EQ(decodedChannel(oneChannel(skip, 5)), (std::vector<float>{0, 2, 4, 103, 102}));

    // Lengths filling every byte before the values: R = 5, no fill byte, so
    // the last key's length is the low byte of the first value.
    const float first = std::bit_cast<float>(0x40000007u); // low byte 7
    const AnimChannel full = AnimChannel::pieceWise(first, {1, 1, 1, 1}, {1.0f, 1.0f, 1.0f, 1.0f});
    const std::vector<float> held4 = decodedChannel(oneChannel(full, 12));
    ASSERT_EQ(held4.size(), 12u);
    const float last = (((first + 1.0f) + 1.0f) + 1.0f) + 1.0f; // the keys add up in order
    EXPECT_EQ(held4[4], last);
    EXPECT_EQ(held4[11], last);
    EXPECT_EQ(errorOf(testkit::writeAnimation(oneChannel(full, 13))), "piece-wise channel shorter than clip");
}

TEST(DecodeClip, SingleKeyUsesTheValueByteAsLength) {
    // With one key the first length is the low byte of the value itself.
    const float lowByte3 = std::bit_cast<float>(0x3F800003u);
    const AnimChannel single = AnimChannel::pieceWise(lowByte3, {}, {});
    EXPECT_EQ(decodedChannel(oneChannel(single, 4)), std::vector<float>(4, lowByte3));
    EXPECT_EQ(errorOf(testkit::writeAnimation(oneChannel(single, 5))), "piece-wise channel shorter than clip");
    EXPECT_EQ(errorOf(testkit::writeAnimation(oneChannel(AnimChannel::pieceWise(1.0f, {}, {}), 1))),
              "zero-length piece-wise segment");
}

TEST(DecodeClip, ChannelErrors) {
    const struct {
        AnimChannel channel;
        const char* error;
    } cases[] = {
        {AnimChannel{3, {}, {}, 0, {}}, "channel mode 3"},
        {AnimChannel{-1, {}, {}, 0, {}}, "channel mode -1"},
        {AnimChannel::pieceWise(0.0f, {0, 2}, {1.0f, 1.0f}), "zero-length piece-wise segment"},
        {AnimChannel{2, {}, {}, 0, int16_t(0)}, "empty piece-wise channel"},
        {AnimChannel{2, {0.0f, 1.0f}, {1}, 0, int16_t(-3)}, "negative piece-wise key count -3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(errorOf(testkit::writeAnimation(oneChannel(c.channel, 2))), c.error) << c.error;
}

// Bit positions and the order of channel data: three bones, masks for
// rotation and translation only (each 3 B = 9 bits, so the second mask
// starts 16 bits after the first), channels bone by bone.
TEST(DecodeClip, MasksSelectChannels) {
    AnimSection s;
    s.frameCount = 2;
    s.bones.resize(3);
    s.bones[0].channels[kRotY] = AnimChannel::constant(1.0f);
    s.bones[1].channels[kPosX] = AnimChannel::constant(2.0f);
    s.bones[1].channels[kPosZ] = AnimChannel::raw({3.0f, 4.0f});
    s.bones[2].channels[kRotX] = AnimChannel::constant(5.0f);
    s.bones[2].channels[kRotZ] = AnimChannel::constant(6.0f);
    s.bones[2].channels[kPosY] = AnimChannel::constant(7.0f);
    const std::vector<uint8_t> bytes = testkit::writeAnimation(s);

    // The stream, written out by hand: flags 0b101 at 72, rotation bits from
    // position 8 (bone 0 y = 9, bone 2 x = 14, z = 16), translation bits from
    // position 24 (bone 1 x = 27, z = 29, bone 2 y = 31).
    ASSERT_GE(bytes.size(), 77u);
    EXPECT_EQ(bytes[72], 0x05);
    EXPECT_EQ(bytes[73], 0x42);
    EXPECT_EQ(bytes[74], 0x01);
    EXPECT_EQ(bytes[75], 0xA8);

    const Clip clip = decode(bytes);
    ASSERT_EQ(clip.tracks.size(), 3u);
    const auto values = [&](int bone, int slot) { return clip.tracks[bone].channels[slot]; };
    for (int bone = 0; bone < 3; ++bone)
        for (int slot = kScaleX; slot <= kScaleZ; ++slot) EXPECT_TRUE(values(bone, slot).empty());
    EXPECT_EQ(values(0, kRotY), std::vector<float>(2, 1.0f));
    EXPECT_TRUE(values(0, kRotX).empty());
    EXPECT_EQ(values(1, kPosX), std::vector<float>(2, 2.0f));
    EXPECT_EQ(values(1, kPosZ), (std::vector<float>{3.0f, 4.0f}));
    EXPECT_TRUE(values(1, kPosY).empty());
    EXPECT_EQ(values(2, kRotX), std::vector<float>(2, 5.0f));
    EXPECT_EQ(values(2, kRotZ), std::vector<float>(2, 6.0f));
    EXPECT_EQ(values(2, kPosY), std::vector<float>(2, 7.0f));
}

TEST(DecodeClip, ClearKindFlagStoresNothing) {
    // Translation bits written but its flag clear: the channel is not stored,
    // so the data ends early.
    AnimSection s = oneChannel(AnimChannel::constant(1.0f), 2, kPosX);
    s.kindFlags = 0x01; // rotation mask present but all clear
    s.endAdjust = -8;
    const Clip clip = decode(testkit::writeAnimation(s));
    ASSERT_EQ(clip.tracks.size(), 1u);
    for (const auto& channel : clip.tracks[0].channels) EXPECT_TRUE(channel.empty());
}

// Every read names the offset where it starts.
TEST(DecodeClip, TruncatedChannelData) {
    const AnimSection raw = oneChannel(AnimChannel::raw({1, 2, 3, 4}), 4);
    const std::vector<uint8_t> rawBytes = testkit::writeAnimation(raw);
    const size_t at = 76; // flags and one mask byte, aligned to 4
    ASSERT_EQ(rawBytes.size(), at + 20);
    EXPECT_EQ(errorOf(truncated(rawBytes, at + 1)), "read past end at 76");
    EXPECT_EQ(errorOf(truncated(rawBytes, at + 13)), "read past end at 88"); // the third float
    EXPECT_EQ(errorOf(truncated(rawBytes, 73)), "read past end at 73");      // the mask byte

    const AnimSection keys = oneChannel(AnimChannel::pieceWise(0.0f, {4, 6}, {8.0f, -3.0f}), 11);
    const std::vector<uint8_t> keyBytes = testkit::writeAnimation(keys);
    ASSERT_EQ(keyBytes.size(), at + 4 + 4 + 12);
    EXPECT_EQ(errorOf(truncated(keyBytes, at + 3)), "read past end at 78");  // key count
    EXPECT_EQ(errorOf(truncated(keyBytes, at + 4)), "read past end at 80");  // first length
    EXPECT_EQ(errorOf(truncated(keyBytes, at + 9)), "read past end at 84");  // first value
    EXPECT_EQ(errorOf(truncated(keyBytes, at + 17)), "read past end at 92"); // second delta

    // A data start beyond the section.
    AnimSection far = oneChannel(AnimChannel::constant(1.0f), 1);
    std::vector<uint8_t> farBytes = testkit::writeAnimation(far);
    const uint32_t start = 0xFFFFFFF0u;
    std::memcpy(farBytes.data() + 68, &start, 4);
    EXPECT_EQ(errorOf(farBytes), "read past end at " + std::to_string(68 + size_t(start)));
}

// Any prefix of a well-formed section with every encoding fails cleanly.
TEST(DecodeClip, EveryTruncationFails) {
    AnimSection s;
    s.frameCount = 6;
    s.bones.resize(2);
    s.bones[0].channels[kRotX] = AnimChannel::raw({0, 1, 2, 3, 4, 5});
    s.bones[0].channels[kScaleY] = AnimChannel::constant(2.0f);
    s.bones[1].channels[kPosZ] = AnimChannel::pieceWise(1.0f, {2, 3}, {1.0f, 2.0f});
    const std::vector<uint8_t> bytes = testkit::writeAnimation(s);
    const Clip whole = decode(bytes);
    EXPECT_EQ(whole.tracks[1].channels[kPosZ], (std::vector<float>{1, 1.5f, 2, 2 + 2 / 3.0f, 2 + 4 / 3.0f, 4}));
    for (size_t size = 0; size < bytes.size(); ++size)
        EXPECT_NE(errorOf(truncated(bytes, size)), "no error") << size;
}

} // namespace
} // namespace qz::anim
