// Seeds of the level unit fuzz target: whole units made by the test kit.
#include "Seeds.h"

#include "support/archive/Archive.h"
#include "support/level/LevelUnitGeneral.h"
#include "support/scene/LightRecord.h"
#include "support/scene/Material.h"
#include "support/sample/SampleUnit.h"

#include <bit>

namespace qz::fuzzseeds {

namespace {

using namespace qz::testkit;

std::vector<uint32_t> words(std::initializer_list<float> values) {
    std::vector<uint32_t> out;
    for (float v : values) out.push_back(std::bit_cast<uint32_t>(v));
    return out;
}

/// A unit with a record in every list the loader reads: intros with a path,
/// planners, a nav graph and links, a camera spline, lights, settings, water
/// with its materials and grid, stream groups, cell resources, IMF
/// placements, irradiance, portals and a height index.
LevelUnitRecord everyList() {
    LevelUnitRecord u;
    u.generalWord44 = 7;
    u.unitOrigin = {1, 2, 3};
    IntroRecord walker;
    walker.objectId = 5;
    walker.uid = 9;
    walker.path = IntroPathRecord{IntroPathTrackRecord{1, 0.5f, std::vector<float>(16, 1.0f), std::nullopt},
                                  std::nullopt};
    u.introsA = {walker, IntroRecord{}};
    u.introsB = {IntroRecord{}, IntroRecord{}};
    u.introsB[1].position = {4, 5, 6};
    u.planners.resize(1);
    u.planners[0].points.resize(2);
    NavGraphRecord graph;
    graph.nodes.resize(1);
    graph.nodes[0].polys.resize(1);
    graph.nodes[0].polys[0].vertices = {{{0, 0, 0}, 0}, {{1, 0, 0}, 0}, {{0, 1, 0}, 0}};
    u.navGraph = graph;
    u.navLinks.resize(1);
    u.navLinks[0].points = {{{0, 0, 0}, 1}, {{1, 1, 0}, 0}};
    u.cameraSplines.resize(1);
    u.cameraSplines[0].segments.resize(1);
    u.cameraSplines[0].segments[0].events = {{1, 2, 0}};

    LightInstanceRecord sun;
    sun.lightId = 70;
    sun.useSunValues = 1;
    LightInstanceRecord lamp;
    lamp.lightId = 71;
    lamp.useZone = 1;
    lamp.useRadius = 1;
    lamp.radius = 4;
    u.lights = {sun, std::nullopt, lamp};
    LevelSettingsRecord settings;
    settings.target = 3;
    settings.flagRecordByte = 1;
    settings.entries.resize(2);
    u.settings = settings;

    WaterRecord water;
    water.material = 80;
    water.secondMaterial = 81;
    water.gridId = 82;
    water.originIndex = 1;
    water.heightAIndex = 0;
    water.heightBIndex = 1;
    u.water = {water};

    u.streamGroups = {{"group_a", 0}, {"group_b", 1}};
    u.cellResources = std::vector<CellResourceEntry>{{10}, {11, false}};
    ImfRecord imf;
    imf.name = "post";
    imf.modelDtpId = 12;
    imf.textures = {1, 0, 2, 0};
    u.imfs = {imf, ImfRecord{}};
    IrradianceData irradiance;
    irradiance.probes.resize(2);
    irradiance.probes[0].neighbours = {1};
    irradiance.regions.resize(1);
    irradiance.regions[0].probes = {0, 1};
    u.irradiance = std::make_pair(90u, irradiance);
    PortalRecord portal;
    portal.unitName = "next_unit";
    u.portals = {portal};
    HeightIndexRecord heights;
    heights.blocks.resize(2);
    heights.blocks[0].header = 0x101;
    heights.blocks[1].deltas[3] = -32767;
    heights.pages = {{0, {{0, 0}, {1, 1}, {2, 1}}}};
    u.heights = heights;

    LightRecord sunRecord;
    sunRecord.kind = 2;
    sunRecord.size = 2200;
    LightRecord lampRecord;
    lampRecord.radius = 3;
    MaterialSection pass;
    pass.id = 80;
    pass.pixelConstants = words({0.1f, 0.2f, 0.3f, 1, 0.4f, 0.5f, 0.6f, 50});
    MaterialSection second;
    second.id = 81;
    second.pixelConstants = words({0.5f, 0, 0, 0});
    u.sections = {lightSection(sunRecord, 70), lightSection(lampRecord, 71), materialSection(pass),
                  materialSection(second), waterGridSection(82, 2, {1, 2, 3, 4})};
    return u;
}

} // namespace

void writeLoadLevelSeeds(const std::filesystem::path& dir) {
    writeFile(dir / "sample-unit", writeLevelUnit(sampleUnit()));
    writeFile(dir / "every-list", writeLevelUnit(everyList()));
    LevelUnitRecord empty;
    empty.terrain = false;
    writeFile(dir / "empty", writeLevelUnit(empty));
}

} // namespace qz::fuzzseeds
