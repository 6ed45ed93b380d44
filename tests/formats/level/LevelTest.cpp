#include "formats/level/Level.h"

#include "support/archive/Bytes.h"
#include "support/level/LevelUnitGeneral.h"
#include "support/archive/ErrorText.h"

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include <bit>
#include <functional>
#include <string>

namespace qz::formats {
namespace {

using testkit::ComposedLevelUnit;
using testkit::DrmFile;
using testkit::LevelUnitRecord;
using testkit::formatErrorOf;

/// The level loader's tests need no water; materials give no constants.
std::vector<float> noConstants(const vrx::Drm::Section&) { return {}; }

Level load(const DrmFile& file) { return loadLevel(vrx::parseDrm(testkit::writeDrm(file)), noConstants); }
Level load(const LevelUnitRecord& unit) { return load(testkit::composeLevelUnit(unit).file); }

std::string errorOf(const DrmFile& file) {
    return formatErrorOf([&] { load(file); });
}

/// Rewrites bytes of section 0.
void patch(DrmFile& file, const std::function<void(testkit::Bytes&)>& f) {
    testkit::Bytes b(std::move(file.sections[0].data));
    f(b);
    file.sections[0].data = std::move(b).data();
}

testkit::IntroRecord introOf(uint16_t object, int32_t uid) {
    testkit::IntroRecord r;
    r.objectId = object;
    r.uid = uid;
    return r;
}

TEST(Level, RefusesFilesWhoseSectionZeroIsNotGeneral) {
    DrmFile none;
    DrmFile dtp;
    dtp.sections.resize(1);
    dtp.sections[0].type = 7;
    dtp.sections[0].data.resize(200);
    for (const DrmFile* f : {&none, &dtp})
        EXPECT_EQ(errorOf(*f), "unit DRM: section 0 is not a general (level) section");
}

TEST(Level, AnEmptyUnitHasEmptyListsAndDefaults) {
    LevelUnitRecord unit;
    unit.terrain = false;
    const Level level = load(unit);
    EXPECT_TRUE(level.intros.empty() && level.streamGroups.empty() && level.cellResourceIds.empty() &&
                level.imfPlacements.empty() && level.portals.empty() && level.cameraSplines.empty() &&
                level.plannerGroups.empty() && level.navNodes.empty() && level.navLinks.empty() &&
                level.settingsEntries.empty() && level.heightPages.empty() && level.heightBlocks.empty());
    for (int32_t root : level.heightRoots) EXPECT_EQ(root, -1);
    EXPECT_FALSE(level.environment.present);
    EXPECT_EQ(level.environment.splits, (std::array<float, 4>{1.0f / 64, 1.0f / 16, 0.25f, 1.0f}));
    EXPECT_EQ(level.environment.sunParams, (std::array<float, 4>{1, 0, 0, 0}));
    EXPECT_EQ(level.unitOrigin, glm::vec3(0.0f));
}

/// One unit with something in every list the loader gathers.
LevelUnitRecord fullUnit() {
    LevelUnitRecord u;
    u.generalWord44 = 0xDEADBEEF;
    u.unitOrigin = {10, 20, 30};
    u.introsA = {introOf(1, 100), introOf(2, 101)};
    u.introsB = {introOf(3, 200)};
    u.planners = {testkit::PlannerRecord{}, testkit::PlannerRecord{}};
    u.planners[0].points = {testkit::PlannerPointRecord{}};
    testkit::NavGraphRecord graph;
    graph.nodes.resize(1);
    graph.nodes[0].id = 42;
    u.navGraph = graph;
    u.navLinks.resize(1);
    u.navLinks[0].points = {{{1, 2, 3}, 0}, {{4, 5, 6}, 1}};
    u.cameraSplines.resize(1);
    u.cameraSplines[0].position = {7, 8, 9};
    u.streamGroups = {{"town_a", 1}, {std::nullopt, 2}, {"town_b", 3}};
    u.cellResources = std::vector<testkit::CellResourceEntry>{{501}, {502, false}, {0}, {503}};
    testkit::ImfRecord imf;
    imf.transform = glm::translate(glm::mat4(1.0f), {1, 2, 3});
    imf.name = "bench_04";
    imf.modelDtpId = 77;
    imf.textures = {11, 12, 13, 14};
    imf.textureReferences = {true, false, true, true};
    testkit::ImfRecord unnamed;
    unnamed.modelDtpId = 78;
    u.imfs = {imf, unnamed};
    testkit::IrradianceData irradiance;
    irradiance.probes.resize(1);
    irradiance.probes[0].position = {1, 1, 1};
    irradiance.regions.resize(1);
    irradiance.regions[0].probes = {0};
    u.irradiance = std::make_pair(900u, irradiance);
    testkit::PortalRecord portal;
    portal.unitName = "l4_pool";
    portal.value128 = 128;
    portal.value130 = 130;
    portal.value132 = 132;
    portal.value136 = 1.5f;
    portal.boxLow = {-1, -2, -3};
    portal.boxHigh = {1, 2, 3};
    portal.corners = {glm::vec3{0, 0, 0}, glm::vec3{1, 0, 0}, glm::vec3{1, 1, 0}, glm::vec3{0, 1, 0}};
    portal.normal = {0, 0, 1};
    testkit::PortalRecord second;
    second.unitName = std::string(127, 'n'); // the longest name that fits
    u.portals = {portal, second};
    return u;
}

TEST(Level, GathersEveryListInRecordOrder) {
    const Level level = load(fullUnit());
    EXPECT_EQ(level.generalWord44, 0xDEADBEEFu);
    EXPECT_EQ(level.unitOrigin, glm::vec3(10, 20, 30));
    ASSERT_EQ(level.intros.size(), 3u);
    EXPECT_EQ(level.intros[0].uid, 100);
    EXPECT_EQ(level.intros[1].uid, 101);
    EXPECT_EQ(level.intros[2].uid, 200) << "list B follows list A";
    ASSERT_EQ(level.plannerGroups.size(), 2u);
    EXPECT_EQ(level.plannerGroups[0].size(), 1u);
    ASSERT_EQ(level.navNodes.size(), 1u);
    EXPECT_EQ(level.navNodes[0].id, 42u);
    ASSERT_EQ(level.navLinks.size(), 1u);
    ASSERT_EQ(level.cameraSplines.size(), 1u);
    EXPECT_EQ(level.cameraSplines[0].position, glm::vec3(7, 8, 9));

    EXPECT_EQ(level.streamGroups, (std::vector<std::string>{"town_a", "town_b"}))
        << "a stream group record without a name pointer is skipped";
    EXPECT_EQ(level.cellResourceIds, (std::vector<uint32_t>{501, 503}))
        << "entries that are not render resource references, or are 0, are skipped";

    ASSERT_EQ(level.imfPlacements.size(), 2u);
    const ImfPlacement& imf = level.imfPlacements[0];
    EXPECT_EQ(imf.transform, glm::translate(glm::mat4(1.0f), {1, 2, 3}));
    EXPECT_EQ(imf.name, "bench_04");
    EXPECT_EQ(imf.modelDtpId, 77u);
    EXPECT_EQ(imf.textureIds, (std::array<uint32_t, 4>{11, 0, 13, 14}));
    EXPECT_EQ(level.imfPlacements[1].name, "");
    EXPECT_EQ(level.imfPlacements[1].modelDtpId, 78u);

    ASSERT_EQ(level.environment.probes.size(), 1u);
    EXPECT_EQ(level.environment.regions.size(), 1u);

    ASSERT_EQ(level.portals.size(), 2u);
    const StreamPortal& p = level.portals[0];
    EXPECT_EQ(p.unitName, "l4_pool");
    EXPECT_EQ(p.value128, 128);
    EXPECT_EQ(p.value130, 130);
    EXPECT_EQ(p.value132, 132);
    EXPECT_EQ(p.value136, 1.5f);
    EXPECT_EQ(p.boxLow, glm::vec3(9, 18, 27)) << "the box is moved by the unit origin";
    EXPECT_EQ(p.boxHigh, glm::vec3(11, 22, 33));
    EXPECT_EQ(p.corners[2], glm::vec3(11, 21, 30));
    EXPECT_EQ(p.normal, glm::vec3(0, 0, 1)) << "the normal is kept as read";
    EXPECT_EQ(level.portals[1].unitName, std::string(127, 'n'));
}

TEST(Level, TerrainWithoutPortals) {
    for (int16_t count : {int16_t(0), int16_t(-1), int16_t(-32768)}) {
        LevelUnitRecord u = fullUnit();
        u.portalCount = count;
        EXPECT_TRUE(load(u).portals.empty()) << count;
    }
}

TEST(Level, ReadsTheHeightIndexBlocksOnce) {
    testkit::HeightIndexRecord h;
    testkit::HeightBlockRecord uniform;
    uniform.header = uint32_t(-1000) << 8 | 0x01; // low byte set: all samples -1000
    testkit::HeightBlockRecord deltas;
    deltas.header = uint32_t(500) << 8;
    for (size_t k = 0; k < 64; ++k) deltas.deltas[k] = int16_t(k * 3 - 90);
    deltas.deltas[5] = -32767; // a hole
    h.blocks = {uniform, deltas};
    h.pages = {{3, {{0, 0}, {7, 1}, {8, 1}}}, {255, {{255, 0}}}};
    LevelUnitRecord u;
    u.heights = h;
    const Level level = load(u);

    for (size_t i = 0; i < 256; ++i) EXPECT_EQ(level.heightRoots[i], i == 3 ? 0 : i == 255 ? 1 : -1) << i;
    ASSERT_EQ(level.heightPages.size(), 2u);
    ASSERT_EQ(level.heightBlocks.size(), 2u) << "slots naming the same record share its entry";
    for (size_t j = 0; j < 256; ++j)
        EXPECT_EQ(level.heightPages[0][j], j == 0 ? 0 : (j == 7 || j == 8) ? 1 : -1) << j;
    EXPECT_EQ(level.heightPages[1][255], 0);
    for (int32_t s : level.heightBlocks[0]) EXPECT_EQ(s, -1000);
    for (size_t k = 0; k < 64; ++k) EXPECT_EQ(level.heightBlocks[1][k], k == 5 ? -8000000 : 500 + int32_t(k * 3) - 90) << k;
}

TEST(Level, RequiredPointersAndTheirNames) {
    struct Case {
        const char* name;
        std::function<void(ComposedLevelUnit&)> change;
        std::string error;
    };
    const auto drop = [](uint32_t slot) {
        return [slot](ComposedLevelUnit& u) { testkit::removePointer(u.file.sections[0], slot); };
    };
    const uint32_t unitData = testkit::kLevelUnitDataAt;
    const uint32_t cell = testkit::kLevelCellGroupAt;
    const std::vector<Case> cases = {
        {"unit data", drop(116), "no relocated pointer for Level.unitData"},
        {"intro list A", drop(unitData + 16), "no relocated pointer for unit intro list"},
        {"intro list B", drop(unitData + 32), "no relocated pointer for unit intro list"},
        {"a nav link slot",
         [](ComposedLevelUnit& u) {
             // The slot array is the last thing the nav links appended before the splines.
             const auto& ptrs = u.file.sections[0].localPointers;
             uint32_t slots = 0;
             for (const auto& [slot, target] : ptrs)
                 if (slot == testkit::kLevelUnitDataAt + 72) slots = target;
             testkit::removePointer(u.file.sections[0], slots);
         },
         "no relocated pointer for unit nav link"},
        {"cell group data", drop(144), "no relocated pointer for Level.cellGroupData"},
        {"cell group header", drop(cell), "no relocated pointer for cell group header"},
        {"stream group list", drop(cell + 8), "no relocated pointer for stream group list"},
        {"IMF list", drop(cell + 24), "no relocated pointer for IMF list"},
        {"portal list",
         [](ComposedLevelUnit& u) { testkit::removePointer(u.file.sections[0], u.layout.terrain->offset + 4); },
         "no relocated pointer for stream unit portals"},
    };
    EXPECT_EQ(errorOf(testkit::composeLevelUnit(fullUnit()).file), "no error");
    for (const Case& c : cases) {
        ComposedLevelUnit u = testkit::composeLevelUnit(fullUnit());
        c.change(u);
        EXPECT_EQ(errorOf(u.file), c.error) << c.name;
    }
}

TEST(Level, OptionalPartsMayBeAbsent) {
    ComposedLevelUnit u = testkit::composeLevelUnit(fullUnit());
    DrmFile& f = u.file;
    for (uint32_t slot : {0u, 84u, 96u, 112u}) testkit::removePointer(f.sections[0], slot);
    for (uint32_t at : {280u, 68u, 104u}) testkit::removePointer(f.sections[0], testkit::kLevelUnitDataAt + at + 4);
    testkit::removePointer(f.sections[0], testkit::kLevelCellGroupAt + 20);
    const Level level = load(f);
    EXPECT_TRUE(level.portals.empty() && level.navNodes.empty() && level.plannerGroups.empty() &&
                level.navLinks.empty() && level.cameraSplines.empty() && level.cellResourceIds.empty());
    EXPECT_FALSE(level.environment.present);
    EXPECT_EQ(level.intros.size(), 3u);
}

TEST(Level, NamesAndRecordsMustLieInTheirSections) {
    struct Case {
        const char* name;
        std::function<void(ComposedLevelUnit&)> change;
        std::string error;
    };
    const auto sectionEnd = [](const DrmFile& f) { return uint32_t(f.sections[0].data.size()); };
    const std::vector<Case> cases = {
        {"portal name of 128 characters",
         [](ComposedLevelUnit& u) {
             patch(u.file, [&](testkit::Bytes& b) {
                 for (uint32_t k = 0; k < 128; ++k) b.putU8(u.layout.portals->offset + k, 'x');
             });
         },
         "portal unit name not terminated"},
        {"IMF name at the section's end",
         [&](ComposedLevelUnit& u) {
             const uint32_t slot = u.layout.imfs->offset + 68;
             testkit::removePointer(u.file.sections[0], slot);
             u.file.sections[0].localPointers.emplace_back(slot, sectionEnd(u.file));
         },
         "string pointer out of section"},
        {"stream group name in another section, past its end",
         [](ComposedLevelUnit& u) {
             uint32_t slots = 0;
             for (const auto& [slot, target] : u.file.sections[0].localPointers)
                 if (slot == testkit::kLevelCellGroupAt + 8) slots = target;
             testkit::removePointer(u.file.sections[0], slots + 12);
             u.file.sections[0].crossPointers.push_back({slots + 12, 1, 1 << 20});
         },
         "string pointer out of section"},
        {"huge intro count",
         [](ComposedLevelUnit& u) {
             patch(u.file, [](testkit::Bytes& b) { b.putU32(testkit::kLevelUnitDataAt + 12, 0xFFFFFFFF); });
         },
         ""},
        {"huge IMF count",
         [](ComposedLevelUnit& u) { patch(u.file, [&](testkit::Bytes& b) { b.putU32(u.layout.cellHeader.offset + 28, 0x10000000); }); },
         ""},
        {"huge stream group count",
         [](ComposedLevelUnit& u) { patch(u.file, [&](testkit::Bytes& b) { b.putU32(u.layout.cellHeader.offset + 12, 0xFFFFFFF0); }); },
         ""},
        {"the largest portal count",
         [](ComposedLevelUnit& u) { patch(u.file, [&](testkit::Bytes& b) { b.putU16(u.layout.terrain->offset + 2, 0x7FFF); }); },
         ""},
        {"the cell resource table's count",
         [](ComposedLevelUnit& u) {
             uint32_t table = 0;
             for (const auto& [slot, target] : u.file.sections[0].localPointers)
                 if (slot == testkit::kLevelCellGroupAt + 20) table = target;
             patch(u.file, [&](testkit::Bytes& b) { b.putU32(table, 0xFFFFFFFF); });
         },
         "no error"},
    };
    for (const Case& c : cases) {
        ComposedLevelUnit u = testkit::composeLevelUnit(fullUnit());
        c.change(u);
        const std::string error = errorOf(u.file);
        if (c.error.empty())
            EXPECT_TRUE(error.starts_with("section 0: read past end at ")) << c.name << ": " << error;
        else
            EXPECT_EQ(error, c.error) << c.name;
    }
}

TEST(Level, NamesThatAllPointAtOneLongStringAreBounded) {
    // Ten thousand stream groups, each naming the same 8000-character string:
    // eighty million bytes of names from a file of a few hundred kilobytes.
    LevelUnitRecord u;
    u.streamGroups.assign(10000, {std::nullopt, 0});
    ComposedLevelUnit composed = testkit::composeLevelUnit(u);
    const testkit::Place name = testkit::append(composed.file, 0, testkit::Bytes().str(std::string(8000, 'g')));
    uint32_t list = 0;
    for (const auto& [slot, target] : composed.file.sections[0].localPointers)
        if (slot == testkit::kLevelCellGroupAt + 8) list = target;
    for (uint32_t i = 0; i < 10000; ++i) composed.file.sections[0].localPointers.emplace_back(list + 20 * i + 12, name.offset);
    EXPECT_EQ(errorOf(composed.file), "cell group data: names exceed the file");

    // A few names sharing one string are fine.
    composed.file.sections[0].localPointers.resize(composed.file.sections[0].localPointers.size() - 9990);
    patch(composed.file, [&](testkit::Bytes& b) { b.putU32(composed.layout.cellHeader.offset + 12, 10); });
    EXPECT_EQ(load(composed.file).streamGroups, std::vector<std::string>(10, std::string(8000, 'g')));
}

} // namespace
} // namespace qz::formats
