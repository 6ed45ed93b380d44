#include "formats/level/IrradianceLoad.h"
#include "LevelUnitFixture.h"
#include "support/level/LevelUnitIrradiance.h"
#include "support/archive/ErrorText.h"

#include <gtest/gtest.h>

#include <functional>

namespace qz::formats {
namespace {

using testkit::IrradianceData;
using testkit::IrradianceLayout;
using testkit::formatErrorOf;

constexpr uint32_t kIrradianceId = 77;
constexpr uint32_t kCellGroupAt = 360;

std::array<float, 27> coefficients(float base) {
    std::array<float, 27> c{};
    for (size_t i = 0; i < c.size(); ++i) c[i] = base + float(i);
    return c;
}

/// Three probes: regions 0 and 1 list probe 1 (region 0 first); probe 0 is
/// linked to probes 1 and 2, probe 2 to probe 0.
IrradianceData sampleData() {
    IrradianceData d;
    d.probes = {
        {{0, 0, 0}, coefficients(0), {1, 2}}, {{2, 0, 0}, coefficients(100), {}}, {{0, 3, 0}, coefficients(200), {0}}};
    d.regions = {{testkit::IrradianceColourRecord{{255, 51, 0}, 2.0f, 0.5f}, {0, 1}}, {std::nullopt, {1, 2}}};
    return d;
}

/// A unit whose section 0 points at 144 to cell group data holding the
/// irradiance id at 28; section 1 is the irradiance DTP.
testkit::DrmFile unitWith(const IrradianceData& data, IrradianceLayout* layout = nullptr) {
    testkit::DrmFile file = test::unitFile(0);
    file.sections[0].data.resize(kCellGroupAt + 32);
    testkit::putIdReference(file.sections[0], kCellGroupAt + 28, kIrradianceId, 7);
    testkit::pointTo(file, 0, 144, {0, kCellGroupAt});
    file.sections.push_back(testkit::irradianceSection(kIrradianceId, data, layout));
    return file;
}

IrradianceLists load(const testkit::DrmFile& file) { return loadIrradiance(vrx::parseDrm(testkit::writeDrm(file))); }

TEST(IrradianceLoad, ReadsRegionsProbesAndNeighbours) {
    const IrradianceLists got = load(unitWith(sampleData()));
    ASSERT_EQ(got.regions.size(), 2u);
    EXPECT_EQ(got.regions[0].colour, glm::vec3(1.0f, 0.2f, 0.0f));
    EXPECT_EQ(got.regions[0].value80, 2.0f);
    EXPECT_EQ(got.regions[0].value84, 0.5f);
    EXPECT_EQ(got.regions[1].colour, glm::vec3(1.0f));
    EXPECT_EQ(got.regions[1].value80, 1.0f);
    EXPECT_EQ(got.regions[1].value84, 0.0f);

    // Probes in order of first listing: file probes 0, 1 (region 0), then 2.
    ASSERT_EQ(got.probes.size(), 3u);
    EXPECT_EQ(got.probes[0].position, glm::vec3(0, 0, 0));
    EXPECT_EQ(got.probes[1].position, glm::vec3(2, 0, 0));
    EXPECT_EQ(got.probes[2].position, glm::vec3(0, 3, 0));
    EXPECT_EQ(got.probes[1].coefficients, coefficients(100));
    EXPECT_EQ(got.probes[2].coefficients, coefficients(200));
    EXPECT_EQ(got.probes[0].region, 0);
    EXPECT_EQ(got.probes[1].region, 0);
    EXPECT_EQ(got.probes[2].region, 1);
    EXPECT_EQ(got.probes[0].neighbours, (std::vector<uint32_t>{1, 2}));
    EXPECT_TRUE(got.probes[1].neighbours.empty());
    EXPECT_EQ(got.probes[2].neighbours, (std::vector<uint32_t>{0}));
}

TEST(IrradianceLoad, IndexesProbesByFirstListingNotFileOrder) {
    IrradianceData d = sampleData();
    d.regions = {{std::nullopt, {2}}, {std::nullopt, {0, 2, 1}}};
    const IrradianceLists got = load(unitWith(d));
    ASSERT_EQ(got.probes.size(), 3u);
    EXPECT_EQ(got.probes[0].position, glm::vec3(0, 3, 0));
    EXPECT_EQ(got.probes[0].region, 0);
    EXPECT_EQ(got.probes[1].region, 1);
    // File probe 0 (now index 1) links to file probes 1 and 2: indices 2 and 0.
    EXPECT_EQ(got.probes[1].neighbours, (std::vector<uint32_t>{2, 0}));
}

TEST(IrradianceLoad, IsEmptyWithoutItsDtp) {
    struct Case {
        const char* what;
        std::function<void(testkit::DrmFile&)> bend;
    };
    const Case cases[] = {
        {"no cell group pointer", [](testkit::DrmFile& f) { testkit::removePointer(f.sections[0], 144); }},
        {"id not a reference", [](testkit::DrmFile& f) { f.sections[0].fifthList.clear(); }},
        {"id of a texture", [](testkit::DrmFile& f) { f.sections[0].fifthList[0].type = 5; }},
        {"id 0", [](testkit::DrmFile& f) { testkit::putIdReference(f.sections[0], kCellGroupAt + 28, 0, 7); }},
        {"no section with the id", [](testkit::DrmFile& f) { f.sections[1].id = kIrradianceId + 1; }},
        {"a section of another type", [](testkit::DrmFile& f) { f.sections[1].type = 12; }},
        {"id past the cell group data", [](testkit::DrmFile& f) { f.sections[0].data.resize(kCellGroupAt + 30); }},
    };
    for (const Case& c : cases) {
        testkit::DrmFile file = unitWith(sampleData());
        c.bend(file);
        const IrradianceLists got = load(file);
        EXPECT_TRUE(got.probes.empty()) << c.what;
        EXPECT_TRUE(got.regions.empty()) << c.what;
    }
    EXPECT_TRUE(loadIrradiance(vrx::Drm{}).probes.empty());
}

TEST(IrradianceLoad, IgnoresNeighboursThatAreNotProbesOfTheDtp) {
    IrradianceLayout layout;
    testkit::DrmFile file = unitWith(sampleData(), &layout);
    testkit::DrmSection& dtp = file.sections[1];
    // Probe 0's first neighbour leads into section 0, its second to the middle of probe 1.
    testkit::removePointer(dtp, layout.probes[0] + 124);
    dtp.crossPointers.push_back({layout.probes[0] + 124, 0, 0});
    testkit::removePointer(dtp, layout.probes[0] + 128);
    dtp.localPointers.emplace_back(layout.probes[0] + 128, layout.probes[1] + 4);
    const IrradianceLists got = load(file);
    ASSERT_EQ(got.probes.size(), 3u);
    EXPECT_TRUE(got.probes[0].neighbours.empty());
}

TEST(IrradianceLoad, FailsForMisplacedOrMissingPointers) {
    struct Case {
        const char* what;
        std::function<void(testkit::DrmSection&, const IrradianceLayout&)> bend;
        std::string expected;
    };
    const Case cases[] = {
        {"region elsewhere",
         [](testkit::DrmSection& s, const IrradianceLayout&) {
             testkit::removePointer(s, 12);
             s.crossPointers.push_back({12, 0, 0});
         },
         "irradiance region outside its DTP"},
        {"probe elsewhere",
         [](testkit::DrmSection& s, const IrradianceLayout& l) {
             testkit::removePointer(s, l.regions[1] + 36);
             s.crossPointers.push_back({l.regions[1] + 36, 0, 0});
         },
         "irradiance probe outside its DTP"},
        {"region slot", [](testkit::DrmSection& s, const IrradianceLayout&) { testkit::removePointer(s, 8); },
         "no relocated pointer for irradiance region"},
        {"probe slot",
         [](testkit::DrmSection& s, const IrradianceLayout& l) { testkit::removePointer(s, l.regions[0] + 40); },
         "no relocated pointer for irradiance probe"},
        {"neighbour slot",
         [](testkit::DrmSection& s, const IrradianceLayout& l) { testkit::removePointer(s, l.probes[2] + 124); },
         "no relocated pointer for irradiance neighbour"},
        {"region count",
         [](testkit::DrmSection& s, const IrradianceLayout&) { s.data[0] = 3; },
         "no relocated pointer for irradiance region"},
    };
    for (const Case& c : cases) {
        IrradianceLayout layout;
        testkit::DrmFile file = unitWith(sampleData(), &layout);
        c.bend(file.sections[1], layout);
        EXPECT_EQ(formatErrorOf([&] { load(file); }), c.expected) << c.what;
    }

    // The last probe cut inside its coefficients: coefficient 22 lies past the end.
    IrradianceLayout layout;
    testkit::DrmFile file = unitWith(sampleData(), &layout);
    file.sections[1].data.resize(layout.probes[2] + 100);
    EXPECT_EQ(formatErrorOf([&] { load(file); }),
              "section 1: read past end at " + std::to_string(layout.probes[2] + 100));
}

TEST(IrradianceLoad, RefusesRegionsThatNameTheSameProbeListOverAndOver) {
    // 3000 region slots all naming one region of 500 probe slots: 1.5 million
    // slots walked in a DTP of about 14 KB.
    IrradianceData d;
    d.probes.resize(1);
    d.regions.resize(1);
    d.regions[0].probes.assign(500, 0);
    IrradianceLayout layout;
    testkit::DrmFile file = unitWith(d, &layout);
    testkit::DrmSection& dtp = file.sections[1];
    dtp.data.resize(dtp.data.size() + 4 * 3000);
    dtp.data[0] = 3000 & 0xFF;
    dtp.data[1] = 3000 >> 8;
    for (uint32_t t = 1; t < 3000; ++t) dtp.localPointers.emplace_back(8 + 4 * t, layout.regions[0]);
    EXPECT_EQ(formatErrorOf([&] { load(file); }), "irradiance: lists exceed their DTP");
}

} // namespace
} // namespace qz::formats
