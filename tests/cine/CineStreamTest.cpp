#include "cine/CineReader.h"
#include "cine/CineStream.h"

#include "support/audio/AudioMul.h"
#include "support/cine/CineStream.h"
#include "support/archive/ErrorText.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

namespace qz::formats {
namespace {

using testkit::CineActorSpec;
using testkit::CineHeaderSpec;
using testkit::CineStreamSpec;
using testkit::formatErrorOf;

const char* chars(const std::vector<uint8_t>& b) { return reinterpret_cast<const char*>(b.data()); }

Cine parse(const std::vector<uint8_t>& b) { return parseCine(chars(b), b.size()); }

std::string parseError(const std::vector<uint8_t>& b) {
    return formatErrorOf([&] { parseCine(chars(b), b.size()); });
}

/// Every frame of `stream` decoded: the channel values (as floats) per frame.
std::vector<std::vector<float>> decodeAll(const std::vector<uint8_t>& stream, CineReader* out = nullptr) {
    const Cine cine = parse(stream);
    CineReader r(chars(stream), stream.size(), cine);
    std::vector<std::vector<float>> frames;
    while (r.next()) {
        std::vector<float> v;
        for (uint32_t bits : r.values) v.push_back(std::bit_cast<float>(bits));
        frames.push_back(v);
    }
    if (out) *out = r;
    return frames;
}

CineHeaderSpec fullHeader() {
    CineHeaderSpec h;
    h.header4 = 0x11;
    h.unit = "deep_halls";
    h.header76 = 0x76;
    h.markers = {{7, 0x1234, 0}};
    CineActorSpec a;
    a.introUid = 0xFFFFFFFF;
    a.word1 = 5;
    a.channel = 9;
    a.bones = {testkit::cineBoneFloats({{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}})};
    a.lightChannel = 26;
    a.lights = {{0, 2, {3, 4, 5}, 19}};
    a.extraChannels = 2;
    a.extraWord = -4;
    a.tailA = {1, 2, 3};
    a.tailB = {4, 5, 6};
    a.tailWord = 99;
    h.actors = {a};
    h.cameras = {38};
    h.afterCameras = 0xAC;
    h.singles = {{1, 2}};
    return h;
}

TEST(MulCinematicData, JoinsCinematicPayloadsAcrossOtherPackets) {
    const std::vector<uint8_t> stream = testkit::writeCineStream({.header = fullHeader()});
    std::vector<testkit::MulPacketSpec> packets = testkit::mulSplitPackets(1, stream, {0, 5, 5, 100, 101});
    packets.insert(packets.begin() + 2, testkit::MulPacketSpec{0, 0, {9, 9, 9}, std::nullopt});
    packets.insert(packets.begin() + 4, testkit::MulPacketSpec{7, 0, {8}, std::nullopt});
    std::vector<uint8_t> mul = testkit::writeMul({}, packets);
    mul.insert(mul.end(), {1, 2, 3, 4, 5}); // a tail shorter than a packet header
    const std::vector<char> joined = mulCinematicData(chars(mul), mul.size());
    EXPECT_EQ(std::vector<char>(stream.begin(), stream.end()), joined);
}

TEST(MulCinematicData, Failures) {
    const std::vector<uint8_t> none = testkit::writeMul({}, {{0, 0, {1, 2, 3, 4}, std::nullopt}});
    const std::vector<char> empty = mulCinematicData(chars(none), none.size());
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ("cine: truncated at 0", formatErrorOf([&] { parseCine(empty.data(), empty.size()); }));

    EXPECT_EQ("mul: truncated header", formatErrorOf([&] { mulCinematicData(chars(none), 2047); }));
    const std::vector<uint8_t> cut = testkit::writeMul({}, {{1, 0, {1, 2, 3, 4}, 5u}});
    EXPECT_EQ("mul: truncated packet", formatErrorOf([&] { mulCinematicData(chars(cut), cut.size()); }));
}

TEST(ParseCine, ReadsEveryRecordAndCountsChannels) {
    CineHeaderSpec h = fullHeader();
    h.tails = true;
    const Cine c = parse(testkit::writeCineHeader(h));
    EXPECT_EQ(0x11u, c.header4);
    EXPECT_EQ("deep_halls", c.unit);
    EXPECT_EQ(0x76u, c.header76);
    ASSERT_EQ(1u, c.markers.size());
    EXPECT_EQ(7u, c.markers[0].key);
    EXPECT_EQ(0x1234u, c.markers[0].introUid);
    ASSERT_EQ(1u, c.actors.size());
    const Cine::Actor& a = c.actors[0];
    EXPECT_EQ(Cine::Actor::kPlayer, a.introUid);
    EXPECT_EQ(5u, a.word1);
    EXPECT_EQ(1u, a.boneCount);
    EXPECT_EQ(9u, a.channel);
    ASSERT_EQ(1u, a.bind.size());
    // Floats 3, 7 and 11-15 (7.0 here) are dropped; column 3 is (0, 0, 0, 1).
    EXPECT_EQ(glm::mat4(glm::vec4(1, 2, 3, 0), glm::vec4(4, 5, 6, 0), glm::vec4(7, 8, 9, 0), glm::vec4(0, 0, 0, 1)),
              a.bind[0]);
    ASSERT_EQ(1u, a.lights.size());
    EXPECT_EQ(2u, a.lights[0].kind);
    EXPECT_EQ((std::array<uint32_t, 3>{3, 4, 5}), a.lights[0].words);
    EXPECT_EQ(19u, a.lights[0].table);
    EXPECT_EQ(26u, a.lightChannel);
    EXPECT_EQ(2u, a.extraChannels);
    EXPECT_EQ(-4, a.extraWord);
    EXPECT_EQ(glm::vec3(1, 2, 3), a.tailA);
    EXPECT_EQ(glm::vec3(4, 5, 6), a.tailB);
    EXPECT_EQ(99u, a.tailWord);
    EXPECT_EQ(std::vector<uint32_t>{38}, c.cameras);
    EXPECT_EQ(0xACu, c.afterCameras);
    ASSERT_EQ(1u, c.singles.size());
    EXPECT_EQ(2u, c.singles[0].second);
    // 9 + (3 + 14 + 10 + 2) + 16 + 1
    EXPECT_EQ(55u, c.channelCount);
    EXPECT_EQ(testkit::writeCineHeader(h).size(), c.firstFrame);

    h.tails = false;
    const Cine noTails = parse(testkit::writeCineHeader(h));
    EXPECT_FALSE(noTails.actors[0].tailA.has_value());
    EXPECT_EQ(0u, noTails.actors[0].tailWord);
}

TEST(ParseCine, EmptyHeaderAndUnitNameOf64Bytes) {
    CineHeaderSpec h;
    h.unit = std::string(64, 'u');
    const std::vector<uint8_t> b = testkit::writeCineHeader(h);
    EXPECT_EQ(104u, b.size());
    const Cine c = parse(b);
    EXPECT_EQ(std::string(64, 'u'), c.unit);
    EXPECT_EQ(0u, c.channelCount);
    EXPECT_EQ(104u, c.firstFrame);
}

TEST(ParseCine, TwoActorsReadTails) {
    CineHeaderSpec h;
    h.actors = {CineActorSpec{.channel = 0, .tailA = {1, 1, 1}, .tailWord = 3},
                CineActorSpec{.channel = 3, .tailB = {2, 2, 2}, .tailWord = 4}};
    h.tails = true;
    const std::vector<uint8_t> b = testkit::writeCineHeader(h);
    const Cine c = parse(b);
    EXPECT_EQ(glm::vec3(2, 2, 2), c.actors[1].tailB);
    EXPECT_EQ(4u, c.actors[1].tailWord);
    EXPECT_EQ(6u, c.channelCount);
}

TEST(ParseCine, Errors) {
    const auto with = [](auto change) {
        CineHeaderSpec h = fullHeader();
        change(h);
        return testkit::writeCineHeader(h);
    };
    std::vector<uint8_t> full = with([](CineHeaderSpec&) {});
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        std::string error;
    };
    std::vector<uint8_t> room = testkit::writeCineHeader({});
    room.resize(room.size() + 28);
    room[8] = uint8_t(room.size() - 8);
    std::vector<uint8_t> hugeMarkers = testkit::writeCineHeader({});
    hugeMarkers[80] = 0xFF; // marker count 255 in a header with none
    const Case cases[] = {
        {"bad magic", with([](CineHeaderSpec& h) { h.magic = 0x43494E46; }), "cine: bad magic"},
        {"short stream", std::vector<uint8_t>(full.begin(), full.begin() + 11), "cine: truncated at 0"},
        {"cut in the unit name", std::vector<uint8_t>(full.begin(), full.begin() + 70), "cine: truncated at 12"},
        {"marker count past the end", hugeMarkers, "cine: truncated at 84"},
        {"bone count past the end",
         with([](CineHeaderSpec& h) { h.actors[0].boneCount = 1000; }), "cine: truncated at 116"},
        {"room for tails without actors", room, "cine: header size mismatch"},
        {"header size too small", with([](CineHeaderSpec& h) { h.headerSize = 90; }), "cine: header size mismatch"},
        {"marker block past the total", with([](CineHeaderSpec& h) { h.markers[0].channel = 47; }),
         "cine: channel block out of range"},
        {"bone block past the total", with([](CineHeaderSpec& h) { h.actors[0].channel = 39; }),
         "cine: channel block out of range"},
        {"light block past the total", with([](CineHeaderSpec& h) { h.actors[0].lightChannel = 46; }),
         "cine: channel block out of range"},
        {"camera block past the total", with([](CineHeaderSpec& h) { h.cameras[0] = 40; }),
         "cine: channel block out of range"},
        {"camera block wrapping", with([](CineHeaderSpec& h) { h.cameras[0] = 0xFFFFFFF8; }),
         "cine: channel block out of range"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.error, parseError(c.bytes)) << c.name;
    EXPECT_EQ("no error", parseError(full));
}

TEST(ParseCine, ChannelTotalLimit) {
    CineHeaderSpec h;
    h.actors = {CineActorSpec{.extraChannels = 0x100000 - 3}};
    EXPECT_EQ(0x100000u, parse(testkit::writeCineHeader(h)).channelCount);
    h.actors[0].extraChannels += 1;
    EXPECT_EQ("cine: implausible channel count", parseError(testkit::writeCineHeader(h)));
    // Counts summed in 64 bits: a total that wraps 32 bits is still too many.
    h.actors[0].extraChannels = 0xFFFFFFFD;
    h.singles = {{0, 0}, {0, 0}, {0, 0}, {0, 0}};
    EXPECT_EQ("cine: implausible channel count", parseError(testkit::writeCineHeader(h)));
}

CineStreamSpec twoChannels(std::vector<std::vector<float>> frames) {
    CineStreamSpec s;
    s.header.singles = {{0, 0}, {0, 0}};
    for (const auto& f : frames) s.values.push_back(testkit::floatBits(f));
    return s;
}

TEST(CineReader, RunModes) {
    // Channel 0 in a per-frame run of three, channel 1 in a constant run of
    // three, then each in a run of one.
    CineStreamSpec s = twoChannels({{1, 5}, {2, 5}, {3, 5}, {4, 6}});
    s.runHeaders = {{0, {0x10000003, 1}}, {1, {0x00000003, 1}}};
    const std::vector<uint8_t> b = testkit::writeCineStream(s);
    // Frame 1 carries one value (channel 0) only: 4 + 4 + 4 bytes padded to 16.
    CineReader r(chars(b), b.size(), parse(b));
    ASSERT_TRUE(r.next());
    const uint64_t second = r.pos;
    ASSERT_TRUE(r.next());
    EXPECT_EQ(16u, r.pos - second);
    EXPECT_EQ((std::vector<std::vector<float>>{{1, 5}, {2, 5}, {3, 5}, {4, 6}}), decodeAll(b));
}

TEST(CineReader, ZeroLengthRunNeverEnds) {
    CineStreamSpec s = twoChannels({{1, 2}, {1, 3}, {1, 4}});
    s.runHeaders = {{0, {0}}, {1, {0x10000000}}};
    EXPECT_EQ((std::vector<std::vector<float>>{{1, 2}, {1, 3}, {1, 4}}), decodeAll(testkit::writeCineStream(s)));
}

TEST(CineReader, EndsAtMarkerOrAtTheEndOfTheBytes) {
    CineStreamSpec s = twoChannels({{1, 2}});
    s.endMarkers = 3;
    std::vector<uint8_t> b = testkit::writeCineStream(s);
    b.push_back(0xEE); // never looked at
    CineReader r(chars(b), b.size(), parse(b));
    EXPECT_EQ(1u, decodeAll(b, &r).size());
    EXPECT_TRUE(r.endMarker);
    EXPECT_TRUE(r.finished);
    EXPECT_FALSE(r.next());
    EXPECT_EQ(b.size() - 1 - 32 - 8, r.pos); // just past the first marker's size and index

    s.endMarkers = 0;
    const std::vector<uint8_t> open = testkit::writeCineStream(s);
    CineReader o(chars(open), open.size(), parse(open));
    EXPECT_EQ(1u, decodeAll(open, &o).size());
    EXPECT_FALSE(o.endMarker);
    EXPECT_TRUE(o.finished);

    // A cinematic without frames: the empty header and one end marker.
    const std::vector<uint8_t> none = testkit::writeCineStream({});
    EXPECT_EQ(120u, none.size());
    CineReader n(chars(none), none.size(), parse(none));
    EXPECT_FALSE(n.next());
    EXPECT_TRUE(n.endMarker);
}

TEST(CineReader, FrameText) {
    CineStreamSpec s;
    s.values = {{}, {}, {}};
    s.texts = {{0, std::string(4094, 'a')}, {1, std::string(4095, 'b')}, {2, "0\rHello\r"}};
    const std::vector<uint8_t> b = testkit::writeCineStream(s);
    CineReader r(chars(b), b.size(), parse(b));
    ASSERT_TRUE(r.next());
    EXPECT_EQ(std::string(4094, 'a'), std::string(r.text, r.textLength));
    ASSERT_TRUE(r.next());
    EXPECT_EQ(0u, r.textLength);
    EXPECT_EQ(nullptr, r.text);
    ASSERT_TRUE(r.next());
    EXPECT_EQ("0\rHello\r", std::string(r.text, r.textLength));
    EXPECT_FALSE(r.next());
}

TEST(CineReader, Errors) {
    struct Case {
        const char* name;
        CineStreamSpec spec;
        size_t cut = 0; ///< bytes taken off the end
        std::string error;
    };
    const auto frames = [] { return twoChannels({{1, 2}, {3, 4}}); };
    std::vector<Case> cases;
    cases.push_back({"first index 1", frames(), 0, "cine: frame 1 out of sequence"});
    cases.back().spec.indexOverride = {{0, 1}};
    cases.push_back({"index repeated", frames(), 0, "cine: frame 0 out of sequence"});
    cases.back().spec.indexOverride = {{1, 0}};
    cases.push_back({"size field too big", frames(), 0, "cine: frame size mismatch at frame 1"});
    cases.back().spec.sizeDelta = {{1, 16}};
    cases.push_back({"size field too small", frames(), 0, "cine: frame size mismatch at frame 0"});
    cases.back().spec.sizeDelta = {{0, -4}};
    // The header is 104 + 16 = 120 bytes; frame 1 spans 152 to 192, its run
    // data from 160; the end marker 192 to 208. Cut 36 bytes, the stream
    // ends at 172, where channel 1's value is.
    cases.push_back({"cut in the run data", frames(), 16 + 16 + 4, "cine: truncated at 172"});
    cases.back().spec.endMarkers = 1;
    for (Case& c : cases) {
        std::vector<uint8_t> b = testkit::writeCineStream(c.spec);
        b.resize(b.size() - c.cut);
        EXPECT_EQ(c.error, formatErrorOf([&] { decodeAll(b); })) << c.name;
    }
}

} // namespace
} // namespace qz::formats
