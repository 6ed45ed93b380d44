#include "fx/EffectLibrary.h"
#include "fx/PointSetFx.h"
#include "support/archive/Bytes.h"
#include "support/archive/ErrorText.h"
#include "support/fx/FxObject.h"
#include "support/sample/FxSample.h"

#include "FxFixtures.h"

#include <gtest/gtest.h>

namespace qz::fx {
namespace {

using testkit::DrmFile;
using testkit::DrmSection;
using testkit::FxPointSetList;
using testkit::FxPointSetRecord;

using Matrix = std::array<float, 16>;

Matrix translation(float x, float y, float z) { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1}; }

glm::mat4 toMat(const Matrix& m) {
    glm::mat4 out;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) out[c][r] = m[4 * c + r];
    return out;
}

DrmSection smallEffect(uint32_t id) {
    testkit::FxEffectSection e;
    e.id = id;
    e.particles.resize(1);
    return testkit::effectSection(e);
}

/// A unit: section 0 the list, then point sets 201 and 202 (both naming
/// effect section 210) and the effect section.
DrmFile unitFile(const FxPointSetList& list) {
    DrmFile file;
    file.sections = {testkit::pointSetListSection(list),
                     testkit::pointSetSection(201, 210, {testkit::fxEvent(0x2001, 0, 0, 3, 0, 0, 0)}),
                     testkit::pointSetSection(202, 210, {}), smallEffect(210)};
    return file;
}

FxPointSetRecord record(uint32_t id, uint32_t pointSet) {
    FxPointSetRecord r;
    r.id = id;
    r.pointSetId = pointSet;
    return r;
}

TEST(PointSets, TheSampleUnit) {
    const vrx::Drm drm = test::parse(testkit::sampleFxUnitDrm());
    std::vector<std::string> warnings;
    const std::vector<PointSetFx> sets = loadUnitObjectFx(drm, &warnings);
    EXPECT_TRUE(warnings.empty());
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0].id, 7);
    EXPECT_EQ(sets[0].name, "splash");
    EXPECT_EQ(sets[0].value, 3);
    ASSERT_TRUE(sets[0].fx);
    EXPECT_EQ(sets[0].fx, sets[1].fx); // one generic effect object, parsed once
    EXPECT_EQ(sets[0].fx->particles_.size(), 1u);
    ASSERT_EQ(sets[0].events.size(), 1u);
    EXPECT_EQ(sets[0].events[0].command.type, 3);
    EXPECT_EQ(sets[1].events[0].command.type, 6);

    // Four matrices: the record's own, moved to the mean of the extra points
    // (0,0,0), (2,0,0) and (4,6,0), then the extra points themselves.
    ASSERT_EQ(sets[0].points.size(), 4u);
    glm::mat4 first = toMat(translation(10, 0, 0));
    first[3] = glm::vec4(2, 2, 0, 1);
    EXPECT_EQ(sets[0].points[0], first);
    EXPECT_EQ(sets[0].points[1], toMat(translation(0, 0, 0)));
    EXPECT_EQ(sets[0].points[3], toMat(translation(4, 6, 0)));
    EXPECT_EQ(sets[1].name, "drip");
    EXPECT_EQ(sets[1].points, std::vector<glm::mat4>{glm::mat4(1.0f)});
}

TEST(PointSets, ExtraPoints) {
    FxPointSetRecord r = record(1, 201);
    r.transform = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    for (int i = 0; i < 100; ++i) r.extraPoints.push_back(translation(float(i), float(2 * i), 1));
    struct Case {
        const char* what;
        std::optional<uint32_t> count;
        bool pointer;
        size_t trim;
        size_t points;
    } cases[] = {{"100 asked for, 64 kept", std::nullopt, true, 0, 65},
                 {"a count of 5", 5u, true, 0, 6},
                 {"no pointer", std::nullopt, false, 0, 1},
                 {"a count of 0", 0u, true, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FxPointSetRecord one = r;
        one.extraCount = c.count;
        one.extraPointer = c.pointer;
        const auto sets = loadUnitObjectFx(test::parse(unitFile({{one}, std::nullopt, c.trim})), nullptr);
        ASSERT_EQ(sets.size(), 1u);
        ASSERT_EQ(sets[0].points.size(), c.points);
        glm::mat4 first = toMat(r.transform);
        if (c.points > 1) {
            // The mean of i = 0 .. n-1 of (i, 2i, 1), worked out by hand.
            const float n = float(c.points - 1), mean = (n - 1) / 2;
            first[3] = glm::vec4(mean, 2 * mean, 1, 1);
        }
        EXPECT_EQ(sets[0].points[0], first);
        for (size_t i = 1; i < c.points; ++i) EXPECT_EQ(sets[0].points[i], toMat(r.extraPoints[i - 1])) << i;
    }
    // Extra points at the end of the section stop at the first that does not fit.
    FxPointSetRecord last = r;
    last.extraPoints.resize(3);
    last.extraCount = 5;
    const auto sets = loadUnitObjectFx(test::parse(unitFile({{last}, std::nullopt, 1})), nullptr);
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].points.size(), 3u); // the third entry lost a byte
}

TEST(PointSets, ListsThatGiveNoPointSets) {
    struct Case {
        const char* what;
        std::optional<uint32_t> count;
        size_t read;
    } cases[] = {{"a count of 0", 0u, 0},
                 {"a count of 65536", 65536u, 0},
                 {"a count of 65535 ends at the section's end", 65535u, 2},
                 {"a count of 1", 1u, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto sets = loadUnitObjectFx(test::parse(unitFile({{record(1, 201), record(2, 202)}, c.count, 0})), nullptr);
        EXPECT_EQ(sets.size(), c.read);
    }
    EXPECT_TRUE(loadUnitObjectFx(test::parse(DrmFile{}), nullptr).empty());
    DrmFile noPointer = unitFile({{record(1, 201)}, std::nullopt, 0});
    noPointer.sections[0].localPointers.erase(noPointer.sections[0].localPointers.begin()); // the one at 116
    EXPECT_TRUE(loadUnitObjectFx(test::parse(noPointer), nullptr).empty());
    DrmFile shortRecord = unitFile({{}, 1u, 0});
    shortRecord.sections[0].data.resize(128 + 291); // the count at +288 does not fit
    EXPECT_TRUE(loadUnitObjectFx(test::parse(shortRecord), nullptr).empty());
}

TEST(PointSets, MissingSectionsAreSkipped) {
    FxPointSetList list{{record(1, 201), record(2, 999), record(3, 203), record(4, 203), record(5, 202)}, {}, 0};
    DrmFile file = unitFile(list);
    file.sections.push_back(testkit::pointSetSection(203, 555, {})); // names no effect section
    std::vector<std::string> warnings;
    const auto sets = loadUnitObjectFx(test::parse(file), &warnings);
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0].id, 1);
    EXPECT_EQ(sets[1].id, 5);
    // Point set 999 does not exist: silent. Effect 555 is missing: each record warns.
    EXPECT_EQ(warnings, (std::vector<std::string>{"FX point set list 203: GenericFXObject 555 not in the unit",
                                                  "FX point set list 203: GenericFXObject 555 not in the unit"}));
}

TEST(PointSets, DataLayerErrorsLeave) {
    DrmFile file = unitFile({{record(1, 201)}, {}, 0});
    file.sections[3].relocationOverride = testkit::Bytes().u32(9).u32(0).u32(0).u32(0).u32(0).data();
    const vrx::Drm drm = test::parse(file);
    EXPECT_EQ(testkit::formatErrorOf([&] { loadUnitObjectFx(drm, nullptr); }), "truncated read at offset 20");
    EffectLibrary library(nullptr, {});
    EXPECT_EQ(testkit::formatErrorOf([&] { library.unitPointSets(drm, "unit_a", nullptr); }),
              "truncated read at offset 20");
    EXPECT_EQ(testkit::formatErrorOf([&] { library.unitSectionFx(drm, "unit_a", 201, nullptr); }),
              "truncated read at offset 20");
    // Nothing was kept: a good file is read on the next call.
    const vrx::Drm good = test::parse(unitFile({{record(1, 201)}, {}, 0}));
    EXPECT_EQ(library.unitPointSets(good, "unit_a", nullptr).size(), 1u);
    EXPECT_NE(library.unitSectionFx(good, "unit_a", 201, nullptr), nullptr);
}

TEST(EffectLibraryUnits, PointSetsOfAUnitAreReadOnce) {
    EffectLibrary library(nullptr, {});
    const vrx::Drm unit = test::parse(unitFile({{record(1, 201), record(2, 202)}, {}, 0}));
    const vrx::Drm other = test::parse(unitFile({{record(9, 201)}, {}, 0}));
    const std::vector<PointSetFx>& sets = library.unitPointSets(unit, "unit_a", nullptr);
    EXPECT_EQ(sets.size(), 2u);
    EXPECT_EQ(&library.unitPointSets(other, "unit_a", nullptr), &sets);
    EXPECT_EQ(library.unitPointSets(other, "unit_b", nullptr).size(), 1u);
}

TEST(EffectLibraryUnits, SinglePointSetsAreCachedByUnitAndId) {
    EffectLibrary library(nullptr, {});
    const vrx::Drm unit = test::parse(unitFile({{record(1, 201)}, {}, 0}));
    DrmFile tinyFile = unitFile({{}, {}, 0});
    DrmSection tiny;
    tiny.type = 7;
    tiny.id = 204;
    tiny.data = {210, 0, 0}; // three bytes: no effect-section id
    tinyFile.sections.push_back(tiny);
    tinyFile.sections.push_back(testkit::pointSetSection(205, 211, {}));
    const vrx::Drm withTiny = test::parse(tinyFile);

    const PointSetFx* set = library.unitSectionFx(unit, "unit_a", 201, nullptr);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->id, 201);
    EXPECT_TRUE(set->name.empty());
    EXPECT_TRUE(set->points.empty());
    EXPECT_EQ(set->value, 0);
    ASSERT_TRUE(set->fx);
    EXPECT_EQ(set->fx->particles_.size(), 1u);
    ASSERT_EQ(set->events.size(), 1u);
    EXPECT_EQ(library.unitSectionFx(withTiny, "unit_a", 201, nullptr), set); // not read again

    EXPECT_EQ(library.unitSectionFx(unit, "unit_a", 0, nullptr), nullptr);
    EXPECT_EQ(library.unitSectionFx(unit, "unit_a", 999, nullptr), nullptr);
    EXPECT_EQ(library.unitSectionFx(withTiny, "unit_b", 204, nullptr), nullptr);
    EXPECT_EQ(library.unitSectionFx(withTiny, "unit_b", 205, nullptr), nullptr); // effect 211 is missing
    // A failed id stays failed for its unit, even when a later file has it.
    EXPECT_EQ(library.unitSectionFx(test::parse(DrmFile{}), "unit_c", 201, nullptr), nullptr);
    EXPECT_EQ(library.unitSectionFx(unit, "unit_c", 201, nullptr), nullptr);
    // The same id of another unit is an entry of its own.
    const PointSetFx* other = library.unitSectionFx(withTiny, "unit_b", 201, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, set);
}

} // namespace
} // namespace qz::fx
