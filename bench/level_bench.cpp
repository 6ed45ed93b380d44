// Level units: the level loader and the unit render scene on a large
// synthetic unit, against reading and parsing the same section files alone
// (the work any reader of them must do first). The argument is the number
// of placed objects; IMF placements, lights and the height index grow with it.
#include "formats/level/Level.h"
#include "scene/UnitLevel.h"
#include "scene/UnitScene.h"
#include "vrx/BigfileSet.h"
#include "vrx/Drm.h"

#include "support/archive/Archive.h"
#include "support/level/LevelUnitGeneral.h"
#include "support/scene/LightRecord.h"
#include "support/archive/ObjectData.h"
#include "support/scene/RenderResource.h"
#include "support/scene/VertexFormat.h"
#include "vrx/ObjectListPath.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace qz;
namespace role = testkit::vertex_role;

constexpr const char* kUnitPath = "pc-w\\bench_unit.drm";
constexpr unsigned kObjects = 8;       ///< distinct objects the intros place
constexpr unsigned kUnitModels = 64;   ///< render models of the unit's own geometry
constexpr unsigned kImfModels = 16;    ///< render models placed by IMF records

const testkit::StoredLayout kPositionUv{.stride = 20,
                                        .elements = {{role::kPosition, 0, 2}, {role::kTexCoord0, 12, 1}}};

/// A render model of a grid of `cells` x `cells` quads.
testkit::DrmSection gridModel(uint32_t id, unsigned cells) {
    const unsigned side = cells + 1;
    testkit::StoredVertices v(kPositionUv, side * side);
    for (unsigned y = 0; y < side; ++y)
        for (unsigned x = 0; x < side; ++x) {
            v.put(y * side + x, role::kPosition, testkit::f32s({float(x), float(y), float((x * y) % 3)}));
            v.put(y * side + x, role::kTexCoord0, testkit::f32s({float(x) / cells, float(y) / cells}));
        }
    testkit::RenderModel m;
    for (unsigned y = 0; y < cells; ++y)
        for (unsigned x = 0; x < cells; ++x) {
            const uint16_t a = uint16_t(y * side + x), b = uint16_t(a + 1), c = uint16_t(a + side), d = uint16_t(c + 1);
            m.indices.insert(m.indices.end(), {a, b, d, a, d, c});
        }
    m.batches = {testkit::ModelBatch{.lodNear = 0, .lodFar = 1000, .groupCount = 1, .layout = kPositionUv,
                                     .vertices = v.bytes, .vertexCount = side * side}};
    m.groups = {testkit::ModelGroup{.triangles = 2 * cells * cells}};
    return testkit::writeRenderModel(id, m).section;
}

testkit::DrmSection imfModelDtp(uint32_t id, uint32_t resource) {
    testkit::DrmSection s;
    s.type = 7;
    s.id = id;
    s.data = {0, 0, 0, 0, uint8_t(resource), uint8_t(resource >> 8), uint8_t(resource >> 16), uint8_t(resource >> 24)};
    return s;
}

testkit::LevelUnitRecord benchUnit(unsigned intros) {
    testkit::LevelUnitRecord u;
    u.unitOrigin = {1000, 2000, 0};
    u.settings = testkit::LevelSettingsRecord{};
    for (unsigned i = 0; i < intros; ++i) {
        testkit::IntroRecord r;
        r.objectId = uint16_t(1 + i % kObjects);
        r.uid = int32_t(i + 1);
        r.position = {float(i % 100), float(i / 100), 0};
        r.rotation = {0, 0, 0.01f * float(i)};
        (i % 2 ? u.introsB : u.introsA).push_back(r);
    }
    for (unsigned i = 0; i < intros / 4; ++i) {
        testkit::ImfRecord imf;
        imf.transform[3] = {float(i), float(i % 7), 0, 1};
        imf.name = "imf_" + std::to_string(i);
        imf.modelDtpId = 700 + i % kImfModels;
        u.imfs.push_back(imf);
    }
    const unsigned lights = 4 + intros / 250;
    for (unsigned i = 0; i < lights; ++i) {
        testkit::LightInstanceRecord l;
        l.lightId = 900;
        l.position = {float(i * 10), 0, 3};
        u.lights.push_back(l);
    }
    testkit::HeightIndexRecord heights;
    const unsigned pages = 1 + intros / 1000;
    heights.blocks.resize(pages * 256);
    for (unsigned p = 0; p < pages; ++p)
        for (unsigned j = 0; j < 256; ++j) {
            heights.blocks[p * 256 + j].header = (p * 256 + j) << 8;
            heights.pages[p][j] = p * 256 + j;
        }
    u.heights = heights;
    for (unsigned i = 0; i < 8; ++i) {
        testkit::PortalRecord portal;
        portal.unitName = "bench_next_" + std::to_string(i);
        u.portals.push_back(portal);
    }
    for (unsigned i = 0; i < kUnitModels; ++i) u.sections.push_back(gridModel(100 + i, 8));
    for (unsigned i = 0; i < kImfModels; ++i) {
        u.sections.push_back(gridModel(500 + i, 4));
        u.sections.push_back(imfModelDtp(700 + i, 500 + i));
    }
    testkit::LightRecord light;
    light.radius = 20;
    light.intensity = 1;
    u.sections.push_back(testkit::lightSection(light, 900));
    return u;
}

/// The unit, its object files and object list, written once per argument.
struct UnitInstall {
    explicit UnitInstall(unsigned intros) {
        unitBytes = testkit::writeLevelUnit(benchUnit(intros));
        std::vector<testkit::ArchiveRecord> records{{kUnitPath, unitBytes}};
        std::vector<std::pair<unsigned, std::string>> names;
        for (unsigned k = 1; k <= kObjects; ++k) {
            const std::string name = "bench_object_" + std::to_string(k);
            names.emplace_back(k, name);
            testkit::ObjectData o;
            o.objectId = k;
            o.models = {{200, 3000 + k}};
            testkit::DrmFile file = testkit::objectDrm(o);
            file.sections.push_back(gridModel(3000 + k, 2));
            objectPaths.push_back("pc-w\\" + name + ".drm");
            records.push_back({objectPaths.back(), testkit::writeDrm(file)});
        }
        const std::string list = testkit::writeObjectList(names);
        records.push_back({qz::vrx::kObjectListPath, std::vector<uint8_t>(list.begin(), list.end())});
        testkit::writeArchive(dir / "bigfile.000", std::move(records));
        archives = std::make_unique<vrx::BigfileSet>(dir.path(), 1);
    }

    testkit::TempDir dir;
    std::vector<uint8_t> unitBytes;
    std::vector<std::string> objectPaths;
    std::unique_ptr<vrx::BigfileSet> archives;
};

const UnitInstall& install(unsigned intros) {
    static std::map<unsigned, std::unique_ptr<UnitInstall>> installs;
    std::unique_ptr<UnitInstall>& i = installs[intros];
    if (!i) i = std::make_unique<UnitInstall>(intros);
    return *i;
}

void BM_LoadLevel(benchmark::State& state) {
    const UnitInstall& u = install(unsigned(state.range(0)));
    for (auto _ : state) {
        const vrx::Drm drm = vrx::parseDrm(u.unitBytes);
        formats::Level level = scene::loadUnitLevel(drm);
        benchmark::DoNotOptimize(level.intros.data());
    }
}
BENCHMARK(BM_LoadLevel)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_LoadLevel_baseline(benchmark::State& state) {
    const UnitInstall& u = install(unsigned(state.range(0)));
    for (auto _ : state) {
        const vrx::Drm drm = vrx::parseDrm(u.unitBytes);
        benchmark::DoNotOptimize(drm.sections.data());
    }
}
BENCHMARK(BM_LoadLevel_baseline)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_UnitScene(benchmark::State& state) {
    const UnitInstall& u = install(unsigned(state.range(0)));
    for (auto _ : state) {
        scene::SceneData scene = scene::buildUnitScene(*u.archives, kUnitPath);
        benchmark::DoNotOptimize(scene.meshes.data());
    }
}
BENCHMARK(BM_UnitScene)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

/// Reading and parsing the files the unit scene loads: the unit and each
/// object file once.
void BM_UnitScene_baseline(benchmark::State& state) {
    const UnitInstall& u = install(unsigned(state.range(0)));
    for (auto _ : state) {
        const vrx::Drm unit = vrx::parseDrm(*u.archives->read(kUnitPath));
        benchmark::DoNotOptimize(unit.sections.data());
        for (const std::string& path : u.objectPaths) {
            const vrx::Drm object = vrx::parseDrm(*u.archives->read(path));
            benchmark::DoNotOptimize(object.sections.data());
        }
    }
}
BENCHMARK(BM_UnitScene_baseline)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
