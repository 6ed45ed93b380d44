#include "formats/level/CameraSpline.h"
#include "LevelUnitFixture.h"
#include "support/level/LevelUnitIntro.h"
#include "support/level/LevelUnitSpline.h"
#include "support/archive/ErrorText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>

namespace qz::formats {
namespace {

using test::ParsedUnit;
using testkit::CameraSegmentRecord;
using testkit::CameraSplineRecord;
using testkit::Place;
using testkit::formatErrorOf;

std::array<uint16_t, 64> ramp(uint16_t from) {
    std::array<uint16_t, 64> t{};
    for (size_t i = 0; i < t.size(); ++i) t[i] = uint16_t(from + i);
    return t;
}

/// Writes the splines into section 0 after the unit data and reads them back.
std::vector<CameraSpline> roundTrip(const std::vector<CameraSplineRecord>& splines) {
    testkit::DrmFile file = test::unitFile();
    const Place at = testkit::appendCameraSplines(file, 0, splines);
    ParsedUnit unit(file);
    return readCameraSplines(unit.readers, {0, at.offset}, uint32_t(splines.size()));
}

TEST(CameraSplines, ReadSegmentsEventsAndTheSecondTrack) {
    CameraSplineRecord s;
    s.position = {1, 2, 3};
    s.mode = 3;
    s.value72 = 7.5f;
    s.value76 = -1.25f;
    s.flag93 = 9;
    CameraSegmentRecord m0;
    m0.start = {1, 0, 0};
    m0.end = {2, 0, 0};
    m0.rotation = {0.5f, 0.5f, 0.5f, 0.5f};
    m0.value = 4.0f;
    m0.table = ramp(100);
    m0.flag = 1; // not part of a main segment
    m0.events = {{3, std::bit_cast<uint32_t>(1.0f), 99.0f}, {-4, 0xDEADBEEF, 0}};
    CameraSegmentRecord m1;
    m1.start = {5, 5, 5};
    m1.eventsPointer = false;
    m1.eventCount = 12; // no pointer: no events
    s.segments = {m0, m1};

    testkit::SecondTrackRecord second;
    second.mode = 2;
    second.value72 = 0.25f;
    CameraSegmentRecord s0;
    s0.start = {9, 8, 7};
    s0.end = {6, 5, 4};
    s0.rotation = {1, 2, 3, 4}; // not part of a second segment
    s0.value = -3.0f;
    s0.table = ramp(7);
    s0.flag = 2;
    s0.events = {{11, std::bit_cast<uint32_t>(2.5f), 0.75f}};
    second.segments = {s0};
    s.second = second;

    const std::vector<CameraSpline> got = roundTrip({s, CameraSplineRecord{}});
    ASSERT_EQ(got.size(), 2u);
    const CameraSpline& a = got[0];
    EXPECT_EQ(a.position, glm::vec3(1, 2, 3));
    EXPECT_EQ(a.value76, -1.25f);
    EXPECT_TRUE(a.flag93);
    EXPECT_EQ(a.mainSegments.mode, 3u);
    EXPECT_EQ(a.mainSegments.value72, 7.5f);
    ASSERT_EQ(a.mainSegments.segments.size(), 2u);
    const CameraSplineSegment& g0 = a.mainSegments.segments[0];
    EXPECT_EQ(g0.start, glm::vec3(1, 0, 0));
    EXPECT_EQ(g0.end, glm::vec3(2, 0, 0));
    EXPECT_EQ(g0.rotation, glm::vec4(0.5f));
    EXPECT_EQ(g0.value, 4.0f);
    EXPECT_EQ(g0.table, ramp(100));
    EXPECT_FALSE(g0.flag);
    ASSERT_EQ(g0.events.size(), 2u);
    // The event's four bytes as integer and as float; main events carry no extra.
    EXPECT_EQ(g0.events[0].kind, 3);
    EXPECT_EQ(g0.events[0].bits, 0x3F800000u);
    EXPECT_EQ(g0.events[0].asFloat, 1.0f);
    EXPECT_EQ(g0.events[0].extra, 0.0f);
    EXPECT_EQ(g0.events[1].kind, -4);
    EXPECT_EQ(g0.events[1].bits, 0xDEADBEEFu);
    EXPECT_TRUE(a.mainSegments.segments[1].events.empty());

    ASSERT_TRUE(a.secondSegments);
    EXPECT_EQ(a.secondSegments->mode, 3u);
    EXPECT_EQ(a.secondSegments->value72, 0.25f);
    ASSERT_EQ(a.secondSegments->segments.size(), 1u);
    const CameraSplineSegment& h0 = a.secondSegments->segments[0];
    EXPECT_EQ(h0.start, glm::vec3(9, 8, 7));
    EXPECT_EQ(h0.end, glm::vec3(6, 5, 4));
    EXPECT_EQ(h0.rotation, glm::vec4(0, 0, 0, 1));
    EXPECT_EQ(h0.value, -3.0f);
    EXPECT_EQ(h0.table, ramp(7));
    EXPECT_TRUE(h0.flag);
    ASSERT_EQ(h0.events.size(), 1u);
    EXPECT_EQ(h0.events[0].asFloat, 2.5f);
    EXPECT_EQ(h0.events[0].extra, 0.75f);

    // A spline without segments or a second track is valid.
    EXPECT_TRUE(got[1].mainSegments.segments.empty());
    EXPECT_FALSE(got[1].secondSegments);
    EXPECT_EQ(got[1].mainSegments.mode, 1u);
}

TEST(CameraSplines, MapModeWordsAndNeedByte92ForTheSecondTrack) {
    struct Case {
        uint32_t mainWord;
        uint32_t secondWord;
        std::optional<uint8_t> byte92;
        bool secondPointer;
        uint32_t mainMode;
        std::optional<uint32_t> secondMode;
    };
    const Case cases[] = {
        {0, 0, std::nullopt, true, 1, 2},
        {1, 1, std::nullopt, true, 1, 1},
        {2, 2, std::nullopt, true, 2, 3},
        {3, 3, std::nullopt, true, 3, 1},
        {5, 5, std::nullopt, true, 1, 1},
        {2, 0, uint8_t(0), true, 2, std::nullopt},  // byte 92 clear: no second track
        {2, 0, uint8_t(0x40), true, 2, 2},          // any non-zero byte
        {2, 0, uint8_t(1), false, 2, std::nullopt}, // no pointer at 88
    };
    for (const Case& c : cases) {
        CameraSplineRecord s;
        s.mode = c.mainWord;
        s.second = testkit::SecondTrackRecord{};
        s.second->mode = c.secondWord;
        s.secondByte = c.byte92;
        testkit::DrmFile file = test::unitFile();
        const Place at = testkit::appendCameraSplines(file, 0, {s});
        if (!c.secondPointer) testkit::removePointer(file.sections[0], at.offset + 88);
        ParsedUnit unit(file);
        const std::vector<CameraSpline> got = readCameraSplines(unit.readers, {0, at.offset}, 1);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].mainSegments.mode, c.mainMode) << c.mainWord;
        ASSERT_EQ(got[0].secondSegments.has_value(), c.secondMode.has_value()) << c.secondWord;
        if (c.secondMode) {
            EXPECT_EQ(got[0].secondSegments->mode, *c.secondMode) << c.secondWord;
        }
    }
}

TEST(CameraSplines, TestArraysBeforeReadingThem) {
    struct Case {
        const char* what;
        uint32_t splineCount;
        std::optional<uint32_t> segmentCount;
        std::optional<uint32_t> eventCount;
        std::string expected;
    };
    // One spline at 360 (96 bytes), its one segment at 456 (192 bytes), the
    // segment's one event at 648 (8 bytes): the section ends at 656.
    const Case cases[] = {
        {"as written", 1, std::nullopt, std::nullopt, "no error"},
        {"spline count", 4, std::nullopt, std::nullopt, "section 0: read past end at 648"},
        {"huge spline count", 0xFFFFFFFFu, std::nullopt, std::nullopt, "section 0: read past end at 648"},
        {"segment count", 1, 2u, std::nullopt, "section 0: read past end at 648"},
        {"huge segment count", 1, 0xFFFFFFFFu, std::nullopt, "section 0: read past end at 648"},
        {"event count", 1, std::nullopt, 2u, "section 0: read past end at 656"},
    };
    for (const Case& c : cases) {
        CameraSplineRecord s;
        CameraSegmentRecord segment;
        segment.events = {{1, 2, 0}};
        segment.eventCount = c.eventCount;
        s.segments = {segment};
        s.segmentCount = c.segmentCount;
        testkit::DrmFile file = test::unitFile();
        const Place at = testkit::appendCameraSplines(file, 0, {s});
        ASSERT_EQ(file.sections[0].data.size(), 656u);
        ParsedUnit unit(file);
        EXPECT_EQ(formatErrorOf([&] { readCameraSplines(unit.readers, {0, at.offset}, c.splineCount); }), c.expected)
            << c.what;
    }
}

TEST(CameraSplines, RefuseSplinesThatNameOneSegmentArrayOverAndOver) {
    // 200 splines share one array of 40 segments: 1.5 MB of segments read
    // from a file of about 30 KB.
    std::vector<CameraSplineRecord> splines(200);
    splines[0].segments.resize(40);
    for (size_t i = 1; i < splines.size(); ++i) {
        splines[i].segmentsPointer = false;
        splines[i].segmentCount = 40;
    }
    testkit::DrmFile file = test::unitFile();
    const Place at = testkit::appendCameraSplines(file, 0, splines);
    const auto shared = std::find_if(file.sections[0].localPointers.begin(), file.sections[0].localPointers.end(),
                                     [&](const auto& p) { return p.first == at.offset + 84; });
    ASSERT_NE(shared, file.sections[0].localPointers.end());
    const uint32_t segments = shared->second;
    for (size_t i = 1; i < splines.size(); ++i)
        file.sections[0].localPointers.emplace_back(at.offset + uint32_t(96 * i) + 84, segments);
    ParsedUnit unit(file);
    EXPECT_EQ(formatErrorOf([&] { readCameraSplines(unit.readers, {0, at.offset}, 200); }),
              "camera splines: segment records exceed the file");
    // Two splines sharing it read fine.
    EXPECT_EQ(readCameraSplines(unit.readers, {0, at.offset}, 2).at(1).mainSegments.segments.size(), 40u);
}

/// A path record in section 0 with the given tracks, read with origin (1, 2, 3).
std::shared_ptr<const MultiSpline> path(const testkit::IntroPathRecord& record) {
    testkit::DrmFile file = test::unitFile();
    const Place at = testkit::appendIntroPath(file, 0, record);
    ParsedUnit unit(file);
    return readMultiSpline(unit.readers, {0, at.offset}, {1, 2, 3});
}

TEST(IntroPaths, ReadEachPresentTrackWithItsKeyWidth) {
    std::vector<float> keys;
    for (int i = 0; i < 16; ++i) keys.push_back(float(i) / 2);
    testkit::IntroPathRecord secondOnly;
    secondOnly.secondTrack = testkit::IntroPathTrackRecord{4, 1.5f, keys, std::nullopt};
    const auto a = path(secondOnly);
    EXPECT_FALSE(a->mainTrack);
    ASSERT_TRUE(a->secondTrack);
    EXPECT_EQ(a->secondTrack->kind, 4);
    EXPECT_EQ(a->secondTrack->value4, 1.5f);
    EXPECT_EQ(a->secondTrack->keys, keys); // two keys of 8 floats
    EXPECT_EQ(a->origin, glm::vec3(1, 2, 3));

    testkit::IntroPathRecord mainOnly;
    mainOnly.mainTrack = testkit::IntroPathTrackRecord{1, 0, keys, std::nullopt};
    const auto b = path(mainOnly);
    ASSERT_TRUE(b->mainTrack);
    EXPECT_FALSE(b->secondTrack);
    EXPECT_EQ(b->mainTrack->keys, keys); // one key of 16 floats

    EXPECT_FALSE(path({})->mainTrack);

    testkit::IntroPathRecord empty;
    empty.secondTrack = testkit::IntroPathTrackRecord{4, 1.5f, {}, std::nullopt};
    EXPECT_EQ(formatErrorOf([&] { path(empty); }), "spline track without keys");
}

} // namespace
} // namespace qz::formats
