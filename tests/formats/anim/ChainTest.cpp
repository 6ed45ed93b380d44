#include "formats/anim/Chain.h"
#include "support/archive/Bytes.h"
#include "support/anim/Chain.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qz::formats {
namespace {

using testkit::ChainResource;
using testkit::DrmSection;
using testkit::ModelDtp;

struct Loaded {
    std::vector<scene::Skeleton> chains;
    std::vector<std::string> warnings;
};

Loaded load(std::vector<DrmSection> sections) {
    testkit::DrmFile file;
    file.sections = std::move(sections);
    const vrx::Drm drm = vrx::parseDrm(testkit::writeDrm(file));
    Loaded out;
    out.chains = loadChains(drm, out.warnings);
    return out;
}

ModelDtp model(uint32_t sectionId, uint32_t resourceId, std::vector<testkit::ChainSegment> segments) {
    ModelDtp d;
    d.sectionId = sectionId;
    d.resourceId = resourceId;
    d.segments = std::move(segments);
    return d;
}

testkit::ChainAttach attach(uint32_t segment, std::vector<testkit::ChainPoint> points) {
    testkit::ChainAttach a;
    a.segment = segment;
    a.points = std::move(points);
    return a;
}

testkit::ChainAttach withoutPointer(testkit::ChainAttach a) {
    a.pointsPointer = false;
    return a;
}

ChainResource chainResource(uint32_t sectionId, std::vector<testkit::ChainAttach> records) {
    ChainResource r;
    r.sectionId = sectionId;
    r.records = std::move(records);
    return r;
}

DrmSection dtp(const ModelDtp& d) { return testkit::modelDtpSection(d); }
DrmSection resource(const ChainResource& r) { return testkit::chainResourceSection(r); }

/// Segments at model-space (1, 2, 3), (1, 3, 3) and (1, 2, 5).
ModelDtp threeSegments(uint32_t sectionId, uint32_t resourceId) {
    return model(sectionId, resourceId, {{{1, 2, 3}, -1}, {{0, 1, 0}, 0}, {{0, 0, 2}, 0}});
}

/// `n` segments in a line along x, at model-space (1, 0, 0) ... (n, 0, 0).
ModelDtp line(uint32_t sectionId, uint32_t resourceId, int n) {
    ModelDtp d = model(sectionId, resourceId, {});
    for (int i = 0; i < n; ++i) d.segments.push_back({{1, 0, 0}, i - 1});
    return d;
}

/// A chain resource with one attach record.
ChainResource oneRecord(uint32_t id, testkit::ChainAttach record) {
    ChainResource r = chainResource(id, {});
    r.records.push_back(std::move(record));
    return r;
}

std::vector<int32_t> parents(const scene::Skeleton& chain) {
    std::vector<int32_t> out;
    for (const scene::Bone& b : chain.bones) out.push_back(b.parent);
    return out;
}

TEST(Chains, SegmentsThenAttachedPointsRelativeToTheirParents) {
    ChainResource r = chainResource(40, {});
    r.records.push_back(attach(1, {{{1, 3, 4}, 3}, {{1, 3, 6}, 4}}));
    r.records.push_back(attach(2, {{{2, 2, 5}, 5}}));
    const Loaded out = load({dtp(threeSegments(9, 40)), resource(r)});

    EXPECT_TRUE(out.warnings.empty());
    ASSERT_EQ(out.chains.size(), 1u);
    const scene::Skeleton& chain = out.chains[0];
    EXPECT_EQ(chain.id, 40u);
    EXPECT_EQ(chain.name, "dtp section 9");
    EXPECT_EQ(parents(chain), (std::vector<int32_t>{-1, 0, 0, 1, 3, 2}));
    const std::vector<glm::vec3> offsets = {{1, 2, 3}, {0, 1, 0}, {0, 0, 2}, {0, 0, 1}, {0, 0, 2}, {1, 0, 0}};
    ASSERT_EQ(chain.bones.size(), offsets.size());
    for (size_t i = 0; i < offsets.size(); ++i) EXPECT_EQ(chain.bones[i].offset, offsets[i]) << "bone " << i;
}

TEST(Chains, BadSegmentsDropOnlyTheirChain) {
    const auto withCount = [](uint32_t count) {
        ModelDtp d = threeSegments(5, 40);
        d.segmentCount = count;
        return dtp(d);
    };
    const auto withParent = [](size_t segment, int32_t parent) {
        ModelDtp d = threeSegments(5, 40);
        d.segments[segment].parent = parent;
        return dtp(d);
    };
    DrmSection noPointer = dtp([] { ModelDtp d = threeSegments(5, 40); d.segmentPointer = false; return d; }());
    DrmSection shortArray = dtp(threeSegments(5, 40));
    shortArray.data.resize(104 + 64 * 2 + 56); // the third parent is cut off
    DrmSection shortHeader = dtp(threeSegments(5, 40));
    shortHeader.data.resize(103);

    struct Case {
        const char* what;
        DrmSection section;
        std::string warning;
    };
    const Case cases[] = {
        {"count 0", withCount(0), "dtp section 5: segment count 0"},
        {"count above 4096", withCount(4097), "dtp section 5: segment count 4097"},
        {"root with a parent", withParent(0, 0), "dtp section 5: segment 0 parent 0"},
        {"second root", withParent(1, -1), "dtp section 5: segment 1 parent -1"},
        {"own parent", withParent(2, 2), "dtp section 5: segment 2 parent 2"},
        {"later parent", withParent(1, 2), "dtp section 5: segment 1 parent 2"},
        {"missing array", noPointer, "dtp section 5: missing relocated pointer at 12"},
        {"parent past the end", shortArray, "dtp section 5: read past end at 288"},
        {"header past the end", shortHeader, "dtp section 5: read past end at 100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Loaded out = load({c.section, dtp(line(6, 41, 2))});
        EXPECT_EQ(out.warnings, std::vector<std::string>{c.warning});
        ASSERT_EQ(out.chains.size(), 1u);
        EXPECT_EQ(out.chains[0].name, "dtp section 6");
    }
}

TEST(Chains, CountOf4096IsAccepted) {
    const Loaded out = load({dtp(line(3, 40, 4096))});
    EXPECT_TRUE(out.warnings.empty());
    ASSERT_EQ(out.chains.size(), 1u);
    EXPECT_EQ(out.chains[0].bones.size(), 4096u);
}

TEST(Chains, OnlyDtpsReferringToARenderResourceAreChains) {
    ModelDtp noRef = line(1, 40, 2);
    noRef.resourceRefType = 0;
    ModelDtp dtpRef = line(2, 40, 2);
    dtpRef.resourceRefType = 7;
    DrmSection notDtp = dtp(line(3, 40, 2));
    notDtp.type = 11;
    const Loaded out = load({dtp(noRef), dtp(dtpRef), notDtp, dtp(line(4, 40, 2))});
    EXPECT_TRUE(out.warnings.empty());
    ASSERT_EQ(out.chains.size(), 1u);
    EXPECT_EQ(out.chains[0].name, "dtp section 4");
    EXPECT_TRUE(load({}).chains.empty());
}

TEST(Chains, ResourcesThatAddNothing) {
    const testkit::ChainAttach good = attach(0, {{{5, 5, 5}, 3}});
    const auto changed = [&](auto edit) {
        ChainResource r = oneRecord(40, good);
        edit(r);
        return resource(r);
    };
    struct Case {
        const char* what;
        DrmSection section;
    };
    const Case cases[] = {
        {"resource type 25", changed([](ChainResource& r) { r.resourceType = 25; })},
        {"another id", changed([](ChainResource& r) { r.sectionId = 41; })},
        {"65 attach records", changed([](ChainResource& r) { r.recordCount = 65; })},
        {"no header pointer", changed([](ChainResource& r) { r.headerPointer = false; })},
        {"no records pointer", changed([](ChainResource& r) { r.recordsPointer = false; })},
        {"no attach records", changed([](ChainResource& r) { r.records.clear(); })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Loaded out = load({dtp(threeSegments(9, 40)), c.section});
        EXPECT_TRUE(out.warnings.empty());
        ASSERT_EQ(out.chains.size(), 1u);
        EXPECT_EQ(parents(out.chains[0]), (std::vector<int32_t>{-1, 0, 0}));
    }
    // With 64 records the record is used.
    const Loaded out = load({dtp(threeSegments(9, 40)), changed([](ChainResource& r) {
                                 r.recordCount = 64;
                                 r.records.resize(64);
                             })});
    EXPECT_TRUE(out.warnings.empty());
    ASSERT_EQ(out.chains.size(), 1u);
    EXPECT_EQ(parents(out.chains[0]), (std::vector<int32_t>{-1, 0, 0, 0}));
}

TEST(Chains, BadAttachRecordsCutTheChainAfterItsLastGoodSegment) {
    // Chains of 7 segments; a first record that adds segment 7 hanging from 6.
    const testkit::ChainAttach first = attach(6, {{{8, 0, 0}, 7}});
    const auto withSecond = [&](testkit::ChainAttach second) {
        ChainResource r = chainResource(40, {first, std::move(second)});
        return resource(r);
    };
    DrmSection pointsCut = withSecond(attach(0, {{{1, 1, 1}, 8}}));
    pointsCut.data.resize(pointsCut.data.size() - 20); // the point's segment word is gone
    DrmSection countCut = withSecond(attach(0, {}));
    countCut.data.resize(22); // the attach count at 20 is cut

    struct Case {
        const char* what;
        DrmSection section;
        std::vector<int32_t> parents;
        std::string warning;
    };
    const std::vector<int32_t> seven = {-1, 0, 1, 2, 3, 4, 5};
    std::vector<int32_t> eight = seven;
    eight.push_back(6);
    const Case cases[] = {
        {"attach bone out of range", withSecond(attach(8, {{{1, 1, 1}, 8}})), eight,
         "dtp section 9: chain attach bone 8 out of range"},
        {"first point not sequential", withSecond(attach(0, {{{1, 1, 1}, 9}})), eight,
         "dtp section 9: chain segment index 9 not sequential"},
        {"second point not sequential", withSecond(attach(0, {{{1, 1, 1}, 8}, {{1, 1, 2}, 8}})),
         {-1, 0, 1, 2, 3, 4, 5, 6, 0}, "dtp section 9: chain segment index 8 not sequential"},
        {"missing points pointer", withSecond(withoutPointer(attach(0, {{{1, 1, 1}, 8}}))), eight,
         "dtp section 9: missing relocated pointer at 44"},
        {"points past the end", pointsCut, eight, "dtp section 9: read past end at 140"},
        {"attach count past the end", countCut, seven, "dtp section 9: read past end at 20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Loaded out = load({dtp(line(9, 40, 7)), c.section});
        EXPECT_EQ(out.warnings, std::vector<std::string>{c.warning});
        ASSERT_EQ(out.chains.size(), 1u);
        EXPECT_EQ(parents(out.chains[0]), c.parents);
    }
}

TEST(Chains, AttachBoneEqualToTheSegmentCountIsOutOfRange) {
    const Loaded out = load({dtp(line(9, 40, 7)), resource(oneRecord(40, attach(7, {{{1, 1, 1}, 7}})))});
    EXPECT_EQ(out.warnings, std::vector<std::string>{"dtp section 9: chain attach bone 7 out of range"});
    ASSERT_EQ(out.chains.size(), 1u);
    EXPECT_EQ(out.chains[0].bones.size(), 7u);
}

TEST(Chains, TwoDtpsShareOneResource) {
    const ChainResource r = oneRecord(40, attach(0, {{{4, 4, 4}, 3}}));
    const Loaded out = load({dtp(threeSegments(1, 40)), resource(r), dtp(line(2, 40, 3))});
    EXPECT_TRUE(out.warnings.empty());
    ASSERT_EQ(out.chains.size(), 2u);
    EXPECT_EQ(out.chains[0].name, "dtp section 1");
    EXPECT_EQ(out.chains[1].name, "dtp section 2");
    // Each chain measures the point from its own root.
    EXPECT_EQ(out.chains[0].bones.back().offset, glm::vec3(3, 2, 1));
    EXPECT_EQ(out.chains[1].bones.back().offset, glm::vec3(3, 4, 4));
    EXPECT_EQ(out.chains[1].bones.back().parent, 0);
}

TEST(Chains, FirstResourceOfAnIdWins) {
    const Loaded out = load({dtp(line(1, 40, 3)), resource(oneRecord(40, attach(0, {{{4, 4, 4}, 3}}))),
                             resource(oneRecord(40, attach(1, {{{4, 4, 4}, 3}})))});
    ASSERT_EQ(out.chains.size(), 1u);
    EXPECT_EQ(parents(out.chains[0]), (std::vector<int32_t>{-1, 0, 1, 0}));
}

TEST(Chains, TruncatedReferenceListIsAWarningNotAThrow) {
    ModelDtp noRef = line(3, 40, 2);
    noRef.resourceRefType = 0;
    DrmSection d = dtp(noRef);
    testkit::Bytes block(testkit::relocationBlock(d));
    block.putU32(16, 100); // a fifth list far longer than the block
    d.relocationOverride = std::move(block).data();
    const Loaded out = load({d, dtp(line(4, 40, 2))});
    EXPECT_EQ(out.warnings, std::vector<std::string>{"dtp section 3: truncated read at offset 28"});
    ASSERT_EQ(out.chains.size(), 1u);
    EXPECT_EQ(out.chains[0].name, "dtp section 4");
}

} // namespace
} // namespace qz::formats
