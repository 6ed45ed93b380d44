#include "formats/level/Intro.h"
#include "LevelUnitFixture.h"
#include "support/level/LevelUnitIntro.h"
#include "support/level/LevelUnitNav.h"
#include "support/archive/ErrorText.h"

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include <bit>
#include <cmath>
#include <numbers>
#include <random>

namespace qz::formats {
namespace {

using test::ParsedUnit;
using testkit::IntroDataRecord;
using testkit::IntroIndexListRecord;
using testkit::IntroRecord;
using testkit::Place;
using testkit::formatErrorOf;

constexpr float kPi = std::numbers::pi_v<float>;

void expectNear(const glm::vec4& a, const glm::vec4& b) {
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(a[i], b[i], 1e-5f) << "component " << i;
}

Intro placed(glm::vec3 rotation, glm::vec3 position, glm::vec3 scale, uint8_t flags1) {
    Intro intro;
    intro.rotation = rotation;
    intro.position = position;
    intro.scale = scale;
    intro.flags[1] = flags1;
    return intro;
}

TEST(IntroTransform, RotatesAboutXThenYThenZAndScalesOnlyWithItsFlag) {
    const Intro quarter = placed({0, 0, kPi / 2}, {1, 2, 3}, {1, 1, 1}, 0);
    expectNear(quarter.transform()[0], {0, 1, 0, 0});
    expectNear(quarter.transform()[1], {-1, 0, 0, 0});
    expectNear(quarter.transform()[3], {1, 2, 3, 1});

    const glm::mat4 unscaled = placed({0.3f, 0.2f, 0.1f}, {}, {2, 2, 2}, 0xEF).transform();
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(glm::length(glm::vec3(unscaled[c])), 1.0f, 1e-5f);
    const glm::mat4 scaled = placed({0.3f, 0.2f, 0.1f}, {}, {2, 3, 4}, 0x10).transform();
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(glm::length(glm::vec3(scaled[c])), float(c + 2), 1e-5f);
}

TEST(IntroTransform, MatchesRotationsComposedByGlm) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> angle(-kPi, kPi);
    for (int i = 0; i < 50; ++i) {
        const glm::vec3 r{angle(rng), angle(rng), angle(rng)};
        const glm::vec3 s{1.5f, 0.5f, 2.0f};
        glm::mat4 expected = glm::translate(glm::mat4(1.0f), {4, 5, 6});
        expected = glm::rotate(expected, r.x, {1, 0, 0});
        expected = glm::rotate(expected, r.y, {0, 1, 0});
        expected = glm::rotate(expected, r.z, {0, 0, 1});
        expected = glm::scale(expected, s);
        const glm::mat4 got = placed(r, {4, 5, 6}, s, 0x10).transform();
        for (int c = 0; c < 4; ++c) expectNear(got[c], expected[c]);
    }
}

IntroRecord fullRecord() {
    IntroRecord r;
    r.rotation = {0.1f, 0.2f, 0.3f};
    r.position = {10, 20, 30};
    r.scale = {2, 3, 4};
    r.objectId = 0xBEEF;
    r.value82 = 0x1234;
    r.uid = -77;
    r.pathValue98 = 98;
    r.pathValue100 = 100100;
    r.pathValue108 = 108;
    r.pathValue110 = 110;
    r.flags = {1, 0x10, 0x82, 0xFF};
    r.value124 = 0xCAFEF00D;
    return r;
}

testkit::IntroPathRecord twoTrackPath() {
    testkit::IntroPathRecord path;
    path.mainTrack = testkit::IntroPathTrackRecord{3, 0.5f, std::vector<float>(32, 1.0f), std::nullopt};
    std::vector<float> second;
    for (int i = 0; i < 24; ++i) second.push_back(float(i));
    path.secondTrack = testkit::IntroPathTrackRecord{9, -2.0f, second, std::nullopt};
    return path;
}

TEST(Intros, ReadEveryFieldOfBothListsInOrder) {
    testkit::DrmFile file = test::unitFile();
    IntroRecord withPath = fullRecord();
    withPath.path = twoTrackPath();
    IntroRecord plain = fullRecord();
    plain.uid = 5;
    test::unitList(file, 12, 2, testkit::appendIntroList(file, 0, {withPath, plain}));
    IntroRecord b = fullRecord();
    b.uid = 9;
    test::unitList(file, 28, 1, testkit::appendIntroList(file, 0, {b}));

    ParsedUnit unit(file, {7, 8, 9});
    std::vector<Intro> intros;
    readIntros(unit.context, unit.readers.emplace(0).pointer(16, "list A"), 2, intros);
    readIntros(unit.context, unit.readers.emplace(0).pointer(32, "list B"), 1, intros);

    ASSERT_EQ(intros.size(), 3u);
    EXPECT_EQ(intros[0].uid, -77);
    EXPECT_EQ(intros[1].uid, 5);
    EXPECT_EQ(intros[2].uid, 9);
    const Intro& i = intros[0];
    EXPECT_EQ(i.rotation, glm::vec3(0.1f, 0.2f, 0.3f));
    EXPECT_EQ(i.position, glm::vec3(10, 20, 30));
    EXPECT_EQ(i.scale, glm::vec3(2, 3, 4));
    EXPECT_EQ(i.objectId, 0xBEEF);
    EXPECT_EQ(i.value82, 0x1234);
    EXPECT_EQ(i.flags, (std::array<uint8_t, 4>{1, 0x10, 0x82, 0xFF}));
    EXPECT_EQ(i.value124, 0xCAFEF00Du);
    EXPECT_FALSE(i.dtp);
    EXPECT_EQ(i.plannerIndex, -1);
    EXPECT_TRUE(i.indexLists.empty());

    // Path values are read only with a path.
    EXPECT_EQ(i.pathValue98, 98);
    EXPECT_EQ(i.pathValue100, 100100u);
    EXPECT_EQ(i.pathValue108, 108);
    EXPECT_EQ(i.pathValue110, 110);
    EXPECT_EQ(intros[1].pathValue98, 0);
    EXPECT_EQ(intros[1].pathValue100, 0u);
    EXPECT_EQ(intros[1].pathValue110, 0);
    EXPECT_FALSE(intros[1].path);

    ASSERT_TRUE(i.path);
    EXPECT_EQ(i.path->origin, glm::vec3(7, 8, 9));
    ASSERT_TRUE(i.path->mainTrack && i.path->secondTrack);
    EXPECT_EQ(i.path->mainTrack->kind, 3);
    EXPECT_EQ(i.path->mainTrack->value4, 0.5f);
    EXPECT_EQ(i.path->mainTrack->keys.size(), 32u);
    EXPECT_EQ(i.path->secondTrack->kind, 9);
    EXPECT_EQ(i.path->secondTrack->keys.size(), 24u);
    EXPECT_EQ(i.path->secondTrack->keys[23], 23.0f);
}

TEST(Intros, ShareAPathRecordNamedTwice) {
    testkit::DrmFile file = test::unitFile();
    const Place path = testkit::appendIntroPath(file, 0, twoTrackPath());
    IntroRecord a = fullRecord();
    a.pathAt = path;
    test::unitList(file, 12, 2, testkit::appendIntroList(file, 0, {a, a}));
    ParsedUnit unit(file);
    std::vector<Intro> intros;
    readIntros(unit.context, unit.readers.emplace(0).pointer(16, "list A"), 2, intros);
    ASSERT_EQ(intros.size(), 2u);
    ASSERT_TRUE(intros[0].path);
    EXPECT_EQ(intros[0].path.get(), intros[1].path.get());
}

TEST(Intros, FailOnBadListsAndTracks) {
    struct Case {
        const char* what;
        uint32_t count;
        std::optional<uint16_t> mainKeys;
        std::string expected;
    };
    // The list of one record sits at 360; a count of 2 (or ~0) runs past it.
    const Case cases[] = {
        {"one record", 1, std::nullopt, "no error"},
        {"count past the section", 2, std::nullopt, "section 0: read past end at 504"},
        {"huge count", 0xFFFFFFFFu, std::nullopt, "section 0: read past end at 504"},
        {"track without keys", 1, uint16_t(0), "spline track without keys"},
        {"keys past the section", 1, uint16_t(3), "section 0: read past end at 656"},
    };
    for (const Case& c : cases) {
        testkit::DrmFile file = test::unitFile();
        IntroRecord r = fullRecord();
        if (c.mainKeys)
            r.path =
                testkit::IntroPathRecord{testkit::IntroPathTrackRecord{0, 0, std::vector<float>(16), c.mainKeys}, {}};
        test::unitList(file, 12, c.count, testkit::appendIntroList(file, 0, {r}));
        ParsedUnit unit(file);
        std::vector<Intro> intros;
        EXPECT_EQ(formatErrorOf([&] { readIntros(unit.context, {0, 360}, c.count, intros); }), c.expected) << c.what;
    }
}

/// A unit with three planner records (20, 3 and 0 points) in section 0 and
/// one intro whose data record (section 1) is `data`.
Intro introWithData(IntroDataRecord data, bool plannerBase = true) {
    testkit::DrmFile file = test::unitFile();
    testkit::PlannerRecord twenty, three, none;
    twenty.pointCount = 20;
    three.pointCount = 3;
    twenty.pointsPointer = three.pointsPointer = none.pointsPointer = false;
    const Place planners = testkit::appendPlannerRecords(file, 0, {twenty, three, none});
    if (plannerBase) test::unitList(file, 280, 3, planners);
    if (data.planner) data.planner->offset += planners.offset;
    IntroRecord r = fullRecord();
    r.dtp = testkit::appendIntroData(file, 1, data);
    test::unitList(file, 12, 1, testkit::appendIntroList(file, 0, {r}));
    ParsedUnit unit(file);
    return readIntro(unit.context, {0, 360 + 3 * 96 + 0});
}

IntroDataRecord dataRecord(uint32_t plannerOffset) {
    IntroDataRecord d;
    d.planner = Place{0, plannerOffset};
    d.value136 = 136136;
    return d;
}

TEST(IntroData, TakesThePlannerIndexOnlyFromAWholeRecordOffset) {
    struct Case {
        const char* what;
        IntroDataRecord data;
        bool base;
        int32_t plannerIndex;
        uint32_t value136;
    };
    IntroDataRecord otherKind = dataRecord(0);
    otherKind.kind = 12;
    IntroDataRecord otherSection = dataRecord(0);
    otherSection.planner->section = 1;
    IntroDataRecord noPlanner = dataRecord(0);
    noPlanner.planner.reset();
    const Case cases[] = {
        {"record 2", dataRecord(192), true, 2, 136136},
        {"record 0", dataRecord(0), true, 0, 136136},
        {"between records", dataRecord(200), true, -1, 0},
        {"before the base", dataRecord(uint32_t(-96)), true, -1, 0},
        {"kind 12", otherKind, true, -1, 0},
        {"other section", otherSection, true, -1, 0},
        {"no planner pointer", noPlanner, true, -1, 0},
        {"no planner base", dataRecord(0), false, -1, 0},
    };
    for (const Case& c : cases) {
        const Intro intro = introWithData(c.data, c.base);
        ASSERT_TRUE(intro.dtp) << c.what;
        EXPECT_EQ(intro.dtp->section, 1u) << c.what;
        EXPECT_EQ(intro.plannerIndex, c.plannerIndex) << c.what;
        EXPECT_EQ(intro.dtpValue136, c.value136) << c.what;
        if (c.plannerIndex < 0) {
            EXPECT_TRUE(intro.indexLists.empty()) << c.what;
        }
    }
}

std::vector<int32_t> iota(int32_t n) {
    std::vector<int32_t> v;
    for (int32_t i = 0; i < n; ++i) v.push_back(i);
    return v;
}

TEST(IntroData, BuildsTheFirstListFromItsRecordOrThePlannerPoints) {
    struct Case {
        const char* what;
        uint32_t planner; ///< offset of the planner record named
        std::optional<IntroIndexListRecord> first;
        int32_t value108;
        std::vector<int32_t> indices;
        uint8_t flag;
    };
    IntroIndexListRecord forty{5, iota(40), std::nullopt, true};
    IntroIndexListRecord unpointed{7, {1, 2}, std::nullopt, false};
    const Case cases[] = {
        {"own points of 20", 0, std::nullopt, -1, iota(16), 0},
        {"own points of 3", 96, std::nullopt, -1, iota(3), 0},
        {"own points of 0", 192, std::nullopt, -5, {}, 0},
        {"value108 not negative", 0, std::nullopt, 0, {}, 0},
        {"list of 40", 0, forty, -1, iota(16), 5},
        {"list without indices", 0, unpointed, 0, {}, 7},
    };
    for (const Case& c : cases) {
        IntroDataRecord d = dataRecord(c.planner);
        d.firstList = c.first;
        d.value108 = c.value108;
        const Intro intro = introWithData(d);
        ASSERT_EQ(intro.indexLists.size(), 1u) << c.what;
        EXPECT_EQ(intro.indexLists[0].indices, c.indices) << c.what;
        EXPECT_EQ(intro.indexLists[0].flag, c.flag) << c.what;
    }
}

TEST(IntroData, AppendsFurtherListsWithEmptyOnesForMissingPointers) {
    IntroDataRecord d = dataRecord(0);
    d.firstList = IntroIndexListRecord{1, {4}, std::nullopt, true};
    d.furtherLists = {IntroIndexListRecord{2, {5, 6}, std::nullopt, true}, std::nullopt,
                      IntroIndexListRecord{3, {}, std::nullopt, true}};
    const Intro intro = introWithData(d);
    ASSERT_EQ(intro.indexLists.size(), 4u);
    EXPECT_EQ(intro.indexLists[0].indices, std::vector<int32_t>{4});
    EXPECT_EQ(intro.indexLists[1].indices, (std::vector<int32_t>{5, 6}));
    EXPECT_EQ(intro.indexLists[1].flag, 2);
    EXPECT_TRUE(intro.indexLists[2].indices.empty());
    EXPECT_EQ(intro.indexLists[2].flag, 0);
    EXPECT_EQ(intro.indexLists[3].flag, 3);
}

TEST(IntroData, FailsForIndicesPastTheirSection) {
    IntroDataRecord d = dataRecord(0);
    d.firstList = IntroIndexListRecord{1, {4}, 3u, true}; // three claimed, one written, at the section's end
    EXPECT_EQ(formatErrorOf([&] { introWithData(d); }), "section 1: read past end at 156");
}

/// A unit whose list B holds `count` records (the count word written as
/// `countWord`) at positions (i, 10 i, 100 i); the calling record in section
/// 1 holds `index` at offset 8.
bool introWords(int32_t index, uint32_t countWord, std::span<uint32_t> out, bool listPointer = true) {
    testkit::DrmFile file = test::unitFile();
    std::vector<IntroRecord> list;
    for (int i = 0; i < 3; ++i) {
        IntroRecord r;
        r.position = {float(i), float(10 * i), float(100 * i)};
        list.push_back(r);
    }
    const Place at = testkit::appendIntroList(file, 0, list);
    test::unitList(file, 28, countWord, at);
    if (!listPointer) testkit::removePointer(file.sections[0], 32);
    file.sections[1].data = testkit::Bytes().u32(0).u32(0).i32(index).data();
    ParsedUnit unit(file);
    return readIntroWords(unit.context, {1, 8}, out);
}

TEST(IntroWords, CopyTheWordsEndingAtByte28OfAListBRecord) {
    std::array<uint32_t, 3> position{};
    ASSERT_TRUE(introWords(2, 3, position));
    EXPECT_EQ(std::bit_cast<float>(position[0]), 2.0f);
    EXPECT_EQ(std::bit_cast<float>(position[1]), 20.0f);
    EXPECT_EQ(std::bit_cast<float>(position[2]), 200.0f);
    std::array<uint32_t, 1> z{};
    ASSERT_TRUE(introWords(1, 3, z));
    EXPECT_EQ(std::bit_cast<float>(z[0]), 100.0f);

    struct Case {
        const char* what;
        int32_t index;
        uint32_t count;
        bool pointer;
    };
    const Case refused[] = {
        {"negative index", -1, 3, true},
        {"index equal to the count", 3, 3, true},
        {"count negative as i32", 0, 0x80000000u, true},
        {"no list B pointer", 0, 3, false},
    };
    for (const Case& c : refused) {
        std::array<uint32_t, 3> out{7, 7, 7};
        EXPECT_FALSE(introWords(c.index, c.count, out, c.pointer)) << c.what;
        EXPECT_EQ(out, (std::array<uint32_t, 3>{7, 7, 7})) << c.what;
    }
    // An index below a count larger than the list reads past the section.
    std::array<uint32_t, 3> out{};
    EXPECT_EQ(formatErrorOf([&] { introWords(9, 10, out); }), "section 0: read past end at 1672");
}

} // namespace
} // namespace qz::formats
