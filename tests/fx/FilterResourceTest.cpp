#include "fx/FilterResource.h"
#include "support/archive/Drm.h"
#include "support/fx/FxFilter.h"
#include "support/scene/Pcd9.h"

#include "FxFixtures.h"

#include <gtest/gtest.h>

namespace qz::fx {
namespace {

using testkit::DrmFile;
using testkit::FilterResourceRecord;
using testkit::filterResourceSection;

TEST(FilterResource, ReadsEveryFieldOfTheLayout) {
    const FilterResourceRecord r = testkit::patternedFilterResource();
    DrmFile file;
    file.sections = {filterResourceSection(r, 40)};
    const vrx::Drm drm = test::parse(file);
    const std::shared_ptr<const FilterResource> f = loadFilterResource(drm, 40);
    ASSERT_TRUE(f);

    // Flags read as 0 or 1 whatever non-zero byte the file holds (2, 0x80, 3).
    EXPECT_EQ(f->colourOn, 1);
    EXPECT_EQ(f->dofOn, 1);
    EXPECT_EQ(f->sceneMatrixOn, 1);
    EXPECT_EQ(f->finishOn, 1);
    EXPECT_EQ(f->finishWeighted, 1);
    EXPECT_EQ(f->finishHasMatrix, 1);
    EXPECT_EQ(f->feedbackOn, 1);
    EXPECT_EQ(f->noiseOn, 1);
    EXPECT_EQ(f->shadeOn, 1);
    // Tint and shade colour drop their high byte; the other two keep it.
    EXPECT_EQ(f->tint, 0x102030u);
    EXPECT_EQ(f->shadeColour, 0xA0B0C0u);
    EXPECT_EQ(f->noiseColour, 0x445566u);
    EXPECT_EQ(f->feedbackColour, 0x223344u);

    EXPECT_EQ(f->blurRadius, r.blurRadius);
    EXPECT_EQ(f->blurAmount, r.blurAmount);
    EXPECT_EQ(f->dofNear, r.dofNear);
    EXPECT_EQ(f->dofFar, r.dofFar);
    EXPECT_EQ(f->finishBlur, r.finishBlur);
    EXPECT_EQ(f->finishAmount, r.finishAmount);
    EXPECT_EQ(f->noiseAlpha, 200.0f);
    EXPECT_EQ(f->noiseCells, -7.0f);
    EXPECT_EQ(f->fogStartOffset, r.fogStartOffset);
    EXPECT_EQ(f->fogEndOffset, r.fogEndOffset);
    for (size_t k = 0; k < 6; ++k) EXPECT_EQ(f->feedback[k], r.feedback[k]) << k;
    EXPECT_EQ(f->sceneMatrix, r.sceneMatrix);
    EXPECT_EQ(f->blurMatrix, r.blurMatrix);
    EXPECT_EQ(f->dofCurve, r.dofCurve);
    EXPECT_EQ(f->finishMatrix, r.finishMatrix);
    EXPECT_EQ(f->shadeCurve, r.shadeCurve);
}

TEST(FilterResource, ClearFlagsStayClear) {
    FilterResourceRecord r; // every flag 0, filler 0x5A in the bytes between fields
    DrmFile file;
    file.sections = {filterResourceSection(r, 40)};
    const vrx::Drm drm = test::parse(file);
    const auto f = loadFilterResource(drm, 40);
    ASSERT_TRUE(f);
    for (uint8_t flag : {f->colourOn, f->dofOn, f->sceneMatrixOn, f->finishOn, f->finishWeighted, f->finishHasMatrix,
                         f->feedbackOn, f->noiseOn, f->shadeOn})
        EXPECT_EQ(flag, 0);
}

TEST(FilterResource, SectionsThatGiveNoResource) {
    FilterResourceRecord full;
    FilterResourceRecord shortOne;
    shortOne.size = 12735;
    DrmFile file;
    file.sections = {filterResourceSection(shortOne, 1),
                     filterResourceSection(full, 1), // a later section of the same id is never looked at
                     filterResourceSection(full, 0),
                     testkit::textureSection(3, testkit::writeFilterResource(full)),
                     filterResourceSection(full, 4)};
    const vrx::Drm drm = test::parse(file);
    struct Case {
        uint32_t id;
        bool found;
        const char* why;
    } cases[] = {{1, false, "first section of the id is 12735 bytes"},
                 {0, false, "id 0"},
                 {3, false, "only a texture section has the id"},
                 {9, false, "no section has the id"},
                 {4, true, "exactly 12736 bytes"}};
    FilterCache cache;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(filterResource(drm, c.id, cache) != nullptr, c.found);
        EXPECT_EQ(cache.count(c.id), 1u);
    }
}

TEST(FilterResource, CacheAnswersRepeatedIdsWithoutTheFile) {
    FilterResourceRecord shortOne;
    shortOne.size = 12735;
    DrmFile first;
    first.sections = {filterResourceSection(shortOne, 5), filterResourceSection(FilterResourceRecord{}, 6)};
    DrmFile second;
    second.sections = {filterResourceSection(FilterResourceRecord{}, 5)};
    const vrx::Drm a = test::parse(first);
    const vrx::Drm b = test::parse(second);

    FilterCache cache;
    EXPECT_EQ(filterResource(a, 5, cache), nullptr);
    // The empty entry answers again, even for a file that has a usable section 5.
    EXPECT_EQ(filterResource(b, 5, cache), nullptr);
    const auto six = filterResource(a, 6, cache);
    ASSERT_TRUE(six);
    EXPECT_EQ(filterResource(a, 6, cache), six); // one shared resource
    EXPECT_NE(loadFilterResource(a, 6), six);    // a cache of its own builds a new one
    EXPECT_TRUE(loadFilterResource(b, 5));
}

} // namespace
} // namespace qz::fx
