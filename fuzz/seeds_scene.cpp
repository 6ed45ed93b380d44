// Seeds of the section-file scene fuzz target: whole model files made by the
// test kit's composer (the target wraps each in an archive): the sample
// runner as stored and packed, with terrain, with chains sharing a resource,
// without its materials, and a file of sections the scene loader ignores.
#include "Seeds.h"

#include "support/archive/Archive.h"
#include "support/scene/ModelFile.h"
#include "support/sample/SampleInstall.h"
#include "support/scene/VertexFormat.h"

#include <string>

namespace qz::fuzzseeds {
namespace {

namespace role = testkit::vertex_role;

/// One vertex buffer of a triangle drawn by one group of the runner's first
/// material, in one cell.
testkit::Terrain triangleTerrain() {
    const testkit::StoredLayout layout{.stride = 20, .elements = {{role::kPosition, 0, 2}, {role::kTexCoord0, 12, 1}}};
    testkit::StoredVertices v(layout, 3);
    for (unsigned i = 0; i < 3; ++i) v.put(i, role::kPosition, testkit::f32s({float(i), float(i % 2), 0}));
    testkit::Terrain t;
    t.formats = {layout};
    t.buffers = {{.format = 0, .vertexCount = 3, .vertices = v.bytes}};
    t.groups = {testkit::TerrainGroup{.material = 0, .buffer = 0, .textures = {0, -1, -1, -1}}};
    t.indices = {0, 1, 2};
    t.cells = {testkit::TerrainCell{.centre = {0, 0, 0}, .half = {2, 2, 2}, .chunkList = 0}};
    t.chunkLists = {{{.group = 0, .count = 3, .first = 0}}};
    t.materials = std::vector<uint32_t>{3200};
    t.textures = std::vector<uint32_t>{3401};
    return t;
}

} // namespace

void writeLoadDrmSceneSeeds(const std::filesystem::path& dir) {
    const auto put = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
        testkit::writeFile(dir / name, bytes);
    };
    const testkit::ModelFile runner = testkit::sampleRunnerModel();
    put("runner.drm", testkit::writeModelFile(runner));
    put("runner-cdrm.drm", testkit::packCdrm(testkit::writeModelFile(runner), 1024));

    testkit::ModelFile withTerrain = runner;
    withTerrain.terrains = {{3000, triangleTerrain()}};
    put("terrain.drm", testkit::writeModelFile(withTerrain));

    testkit::ModelFile twoChains = runner;
    twoChains.chains.push_back(twoChains.chains[0]);
    twoChains.chains.back().sectionId += 1;
    put("two-chains.drm", testkit::writeModelFile(twoChains));

    testkit::ModelFile bare = runner;
    bare.materials.clear();
    bare.shaderLibs.clear();
    bare.textures.clear();
    put("no-materials.drm", testkit::writeModelFile(bare));

    testkit::ModelFile ignored;
    ignored.animations = runner.animations;
    ignored.others = runner.others;
    put("ignored.drm", testkit::writeModelFile(ignored));
}

} // namespace qz::fuzzseeds
