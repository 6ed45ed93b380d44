#include "fx/SectionIndex.h"
#include "support/archive/Bytes.h"

#include "FxFixtures.h"

#include <gtest/gtest.h>

namespace qz::fx {
namespace {

using testkit::DrmSection;

DrmSection section(uint8_t type, uint32_t id, std::vector<uint8_t> data = {}) {
    DrmSection s;
    s.type = type;
    s.id = id;
    s.data = std::move(data);
    return s;
}

TEST(SectionIndex, FindsTheFirstSectionOfATypeAndId) {
    testkit::DrmFile file;
    file.sections = {section(7, 5), section(10, 5), section(7, 9), section(7, 5), section(10, 0), section(7, 0xFFFFFFFF)};
    const vrx::Drm drm = test::parse(file);
    const SectionIndex index(drm);
    EXPECT_EQ(index.find(7, 5), 0u);
    EXPECT_EQ(index.find(10, 5), 1u);
    EXPECT_EQ(index.find(7, 9), 2u);
    EXPECT_EQ(index.find(10, 0), 4u);
    EXPECT_EQ(index.find(7, 0xFFFFFFFF), 5u);
    EXPECT_EQ(index.find(5, 5), std::nullopt);
    EXPECT_EQ(index.find(7, 6), std::nullopt);
    EXPECT_EQ(SectionIndex(test::parse(testkit::DrmFile{})).find(7, 0), std::nullopt);
}

TEST(SectionOfIdRef, ResolvesDtpdataReferencesOnly) {
    DrmSection object = section(11, 1, testkit::Bytes().u32(40).u32(41).u32(0).u16(40).data());
    object.fifthList = {{0, 7}, {4, 10}, {8, 7}, {12, 7}};
    testkit::DrmFile file;
    file.sections = {object, section(10, 41), section(7, 40), section(7, 0), section(7, 40)};
    const vrx::Drm drm = test::parse(file);
    EXPECT_EQ(sectionOfIdRef(drm, 0, 0), 2);   // the first dtpdata section of id 40
    EXPECT_EQ(sectionOfIdRef(drm, 0, 4), -1);  // a material reference
    EXPECT_EQ(sectionOfIdRef(drm, 0, 8), 3);   // id 0 is an id like any other
    EXPECT_EQ(sectionOfIdRef(drm, 0, 12), 3);  // two bytes in the section: the id reads 0
    EXPECT_EQ(sectionOfIdRef(drm, 0, 16), -1); // no reference recorded
    EXPECT_EQ(sectionOfIdRef(drm, 0, (uint64_t(1) << 32) + 0), -1); // no slot past 32 bits
    EXPECT_THROW(sectionOfIdRef(drm, 9, 0), std::out_of_range);
}

} // namespace
} // namespace qz::fx
