#include "scene/Terrain.h"

#include "support/archive/Bytes.h"
#include "support/scene/RenderResource.h"
#include "support/scene/Terrain.h"
#include "support/scene/VertexFormat.h"
#include "support/archive/ErrorText.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace qz::scene {
namespace {

namespace role = testkit::vertex_role;
using testkit::DrmSection;
using testkit::StoredLayout;
using testkit::StoredVertices;
using testkit::Terrain;
using testkit::TerrainCell;
using testkit::TerrainChunk;
using testkit::TerrainGroup;
using testkit::formatErrorOf;

constexpr const char* kFile = "pc-w\\l4_pool.drm";
const StoredLayout kPosition{.stride = 12, .elements = {{role::kPosition, 0, 2}}};

std::vector<uint8_t> positions(unsigned count) {
    StoredVertices v(kPosition, count);
    for (unsigned i = 0; i < count; ++i) v.put(i, role::kPosition, testkit::f32s({float(i), 0, 0}));
    return v.bytes;
}

/// Two vertex buffers (4 and 3 vertices) of one layout, three groups (two
/// on buffer 0), three cells of which the last has no chunks.
Terrain sample() {
    Terrain t;
    t.formats = {kPosition};
    t.buffers = {{.format = 0, .vertexCount = 4, .vertices = positions(4)},
                 {.format = 0, .vertexCount = 3, .vertices = positions(3)}};
    t.groups = {TerrainGroup{.material = 0, .buffer = 0},
                TerrainGroup{.material = 0, .buffer = 0, .textures = {1, -1, 0, 2}},
                TerrainGroup{.material = 0, .buffer = 1}};
    t.indices = {0, 1, 2, 0, 2, 3, 0, 1, 2};
    t.cells = {TerrainCell{.centre = {0, 0, 0}, .half = {1, 1, 1}, .chunkList = 0},
               TerrainCell{.centre = {10, 0, 0}, .half = {1, 1, 1}, .chunkList = 1},
               TerrainCell{.centre = {0, 0, 0}, .half = {50, 50, 50}, .chunkList = -1}};
    t.chunkLists = {{{.group = 0, .count = 3, .first = 0}, {.group = 2, .count = 3, .first = 6}},
                    {{.group = 0, .count = 3, .first = 3}}};
    t.materials = std::vector<uint32_t>{40};
    t.textures = std::vector<uint32_t>{100, 101};
    return t;
}

DrmSection texturedMaterial() {
    return testkit::drawMaterialSection(
        40, {.alphaMode = 1, .flags = 0x80, .shadowWord = 0x40000000, .alphaRef = 90,
             .references = {{.texture = 10, .param = 1, .sampler = 3}, {.texture = 11, .param = 1, .sampler = 2}}});
}

Light lightAt(glm::vec3 position, float radius) {
    Light l;
    l.position = position;
    l.radius = radius;
    return l;
}

/// The meshes built from `terrain`, or the error text.
struct Built {
    std::vector<Mesh> meshes;
    std::vector<std::string> warnings;
    std::string error;
};

Built build(const Terrain& terrain, const std::vector<Light>& lights = {}, std::vector<DrmSection> sections = {}) {
    sections.push_back(testkit::writeTerrain(5, terrain).section);
    testkit::DrmFile file;
    file.sections = std::move(sections);
    const vrx::Drm drm = vrx::parseDrm(testkit::writeDrm(file));
    Built built;
    RenderResourceContext context{.materials = {}, .warnings = built.warnings, .name = kFile, .lights = lights};
    for (const vrx::Drm::Section& s : drm.sections)
        if (s.type == vrx::section::kMaterial) context.materials[s.id] = &s;
    built.error = formatErrorOf([&] { buildTerrainMeshes(context, drm.sections.back(), built.meshes); });
    return built;
}

/// A box as its six floats, minimum then maximum corner.
using Corners = std::array<float, 6>;
using LightBoxes = std::vector<std::vector<Corners>>;

Corners box(glm::vec3 centre, glm::vec3 half) {
    const glm::vec3 lo = centre - half, hi = centre + half;
    return {lo.x, lo.y, lo.z, hi.x, hi.y, hi.z};
}

LightBoxes corners(const std::vector<std::vector<Box>>& sets) {
    LightBoxes out;
    for (const std::vector<Box>& set : sets) {
        out.emplace_back();
        for (const Box& b : set) out.back().push_back({b.min.x, b.min.y, b.min.z, b.max.x, b.max.y, b.max.z});
    }
    return out;
}

std::vector<std::pair<uint32_t, uint32_t>> ranges(const Mesh& mesh) {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (const SubMesh& s : mesh.subMeshes) out.push_back({s.firstIndex, s.indexCount});
    return out;
}

TEST(TerrainTest, OneMeshPerVertexBufferWithoutLights) {
    const Built b = build(sample(), {}, {texturedMaterial()});
    ASSERT_EQ(b.error, "no error");
    EXPECT_TRUE(b.warnings.empty());
    ASSERT_EQ(b.meshes.size(), 2u);

    const Mesh& m0 = b.meshes[0];
    EXPECT_EQ(m0.name, "pc-w\\l4_pool.drm#section 5 terrain vb 0");
    EXPECT_EQ(m0.vertices.size(), 4u);
    EXPECT_EQ(m0.vertices[3].position, glm::vec3(3, 0, 0));
    EXPECT_EQ(m0.indices, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(ranges(m0), (std::vector<std::pair<uint32_t, uint32_t>>{{0, 6}})) << "two chunks of group 0 in one set";
    EXPECT_EQ(corners(m0.lightBoxes), (LightBoxes{{box({0, 0, 0}, {1, 1, 1}), box({10, 0, 0}, {1, 1, 1})}}))
        << "the chunkless cell adds no box";
    EXPECT_EQ(m0.transform, glm::mat4(1.0f));
    EXPECT_EQ(m0.skeleton, -1);
    EXPECT_EQ(m0.substituteTexture, 1u);
    EXPECT_TRUE(m0.skinWeights.empty());

    const SubMesh& s = m0.subMeshes[0];
    EXPECT_EQ(s.material, 40u);
    EXPECT_EQ(s.texture, 11u);
    EXPECT_EQ(s.blendClass, 0);
    EXPECT_EQ(s.alphaTest, 90);
    EXPECT_EQ(s.blendFlag, 0);
    EXPECT_EQ(s.twoSided, 1);
    EXPECT_EQ(s.castsShadow, 1);
    EXPECT_EQ(s.shadowOnly, 0);
    EXPECT_EQ(s.groupByte, 0);
    EXPECT_EQ(s.layer, 0);
    EXPECT_EQ(s.lightSet, 0);
    EXPECT_EQ(s.extraTextures, (std::array<uint32_t, 4>{0, 0, 0, 0}));

    const Mesh& m1 = b.meshes[1];
    EXPECT_EQ(m1.name, "pc-w\\l4_pool.drm#section 5 terrain vb 1");
    EXPECT_EQ(m1.indices, (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_EQ(corners(m1.lightBoxes), (LightBoxes{{box({0, 0, 0}, {1, 1, 1})}}));
}

TEST(TerrainTest, LightsSplitCellsIntoLightSets) {
    Terrain t = sample();
    // Group 2 (buffer 1) only in cell 1, so buffer 1 meets light set 1 alone.
    t.chunkLists = {{{.group = 0, .count = 3, .first = 0}}, {{.group = 0, .count = 3, .first = 3}, {.group = 2, .count = 3, .first = 6}}};
    const std::vector<Light> lights = {
        lightAt({0, 0, 0}, 0.5f),   // inside cell 0
        lightAt({12, 0, 0}, 1.5f),  // 1 from cell 1's box
        lightAt({13, 0, 0}, 2.0f),  // exactly its radius from cell 1: does not reach
        lightAt({0, 0, 30}, 45.0f), // reaches the chunkless cell only... and cell 0 (29 away)
    };
    const Built b = build(t, lights);
    ASSERT_EQ(b.error, "no error");
    ASSERT_EQ(b.meshes.size(), 2u);
    EXPECT_EQ(ranges(b.meshes[0]), (std::vector<std::pair<uint32_t, uint32_t>>{{0, 3}, {3, 3}}));
    EXPECT_EQ(b.meshes[0].subMeshes[0].lightSet, 0);
    EXPECT_EQ(b.meshes[0].subMeshes[1].lightSet, 1);
    EXPECT_EQ(corners(b.meshes[0].lightBoxes), (LightBoxes{{box({0, 0, 0}, {1, 1, 1})}, {box({10, 0, 0}, {1, 1, 1})}}));
    ASSERT_EQ(b.meshes[1].subMeshes.size(), 1u);
    EXPECT_EQ(b.meshes[1].subMeshes[0].lightSet, 0) << "light sets are numbered per mesh";
    EXPECT_EQ(corners(b.meshes[1].lightBoxes), (LightBoxes{{box({10, 0, 0}, {1, 1, 1})}}));
}

TEST(TerrainTest, LightSetsBeyondTheFirst64Lights) {
    Terrain t = sample();
    t.cells[2].chunkList = 1;
    t.cells[2].half = {1, 1, 1};
    t.cells[2].centre = {-10, 0, 0};
    std::vector<Light> lights(70, lightAt({500, 500, 500}, 1));
    lights[69] = lightAt({10, 0, 0}, 1);  // cell 1 only
    lights[64] = lightAt({-10, 0, 0}, 1); // cell 2 only: same word, another bit
    const Built b = build(t, lights);
    ASSERT_EQ(b.error, "no error");
    ASSERT_EQ(b.meshes.size(), 2u);
    EXPECT_EQ(b.meshes[0].lightBoxes.size(), 3u) << "no lights, light 69, light 64";
    std::vector<int16_t> sets;
    for (const SubMesh& s : b.meshes[0].subMeshes) sets.push_back(s.lightSet);
    EXPECT_EQ(sets, (std::vector<int16_t>{0, 1, 2}));
}

TEST(TerrainTest, EqualBoxesInARowAreKeptOnce) {
    Terrain t = sample();
    t.groups.pop_back();
    t.buffers.pop_back();
    const TerrainCell a{.centre = {0, 0, 0}, .half = {1, 1, 1}, .chunkList = 0};
    const TerrainCell b{.centre = {4, 0, 0}, .half = {1, 1, 1}, .chunkList = 0};
    t.cells = {a, a, b, a};
    t.chunkLists = {{{.group = 0, .count = 3, .first = 0}}};
    const Built built = build(t);
    ASSERT_EQ(built.error, "no error");
    ASSERT_EQ(built.meshes.size(), 1u);
    EXPECT_EQ(corners(built.meshes[0].lightBoxes),
              (LightBoxes{{box({0, 0, 0}, {1, 1, 1}), box({4, 0, 0}, {1, 1, 1}), box({0, 0, 0}, {1, 1, 1})}}));
    EXPECT_EQ(built.meshes[0].indices.size(), 12u) << "a shared chunk list is read once per cell";
    EXPECT_EQ(ranges(built.meshes[0]), (std::vector<std::pair<uint32_t, uint32_t>>{{0, 12}}));
}

TEST(TerrainTest, GroupAttributes) {
    struct Case {
        const char* what;
        TerrainGroup group;
        uint32_t material, texture;
        uint8_t castsShadow, shadowOnly;
        std::array<uint32_t, 4> extra;
    } cases[] = {
        {"material from the list", {.material = 0, .textures = {1, -1, 0, 2}}, 40, 11, 1, 0, {101, 0, 100, 0}},
        {"material index past the list", {.material = 1}, 0, 0, 1, 0, {0, 0, 0, 0}},
        {"flag bit 2 clears the shadow", {.material = 1, .flags = 0x4}, 0, 0, 0, 0, {0, 0, 0, 0}},
        {"flag bit 1 is shadow-only", {.material = 0, .flags = 0x2}, 40, 11, 1, 1, {0, 0, 0, 0}},
        {"other flag bits", {.material = 0, .flags = 0xF9}, 40, 11, 1, 0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        Terrain t = sample();
        t.groups[0] = c.group;
        const Built b = build(t, {}, {texturedMaterial()});
        ASSERT_EQ(b.error, "no error") << c.what;
        const SubMesh& s = b.meshes[0].subMeshes[0];
        EXPECT_EQ(s.material, c.material) << c.what;
        EXPECT_EQ(s.texture, c.texture) << c.what;
        EXPECT_EQ(s.castsShadow, c.castsShadow) << c.what;
        EXPECT_EQ(s.shadowOnly, c.shadowOnly) << c.what;
        EXPECT_EQ(s.extraTextures, c.extra) << c.what;
        if (c.material == 0) {
            EXPECT_EQ(s.alphaTest + s.twoSided + s.blendClass + s.blendFlag, 0) << c.what;
        }
    }
    // Without the material section in the file the group has no material.
    Terrain t = sample();
    const Built b = build(t);
    EXPECT_EQ(b.meshes[0].subMeshes[0].material, 0u);
    EXPECT_EQ(b.meshes[0].subMeshes[0].castsShadow, 1);
}

TEST(TerrainTest, RangesOfOtherGroupsExtendOnlyWithEqualAttributes) {
    Terrain t = sample();
    t.chunkLists = {{{.group = 0, .count = 3, .first = 0}, {.group = 1, .count = 3, .first = 3}}, {}};
    Built b = build(t, {}, {texturedMaterial()});
    ASSERT_EQ(b.error, "no error");
    EXPECT_EQ(ranges(b.meshes[0]), (std::vector<std::pair<uint32_t, uint32_t>>{{0, 3}, {3, 3}}))
        << "group 1 has further textures";
    t.groups[1].textures = {-1, -1, -1, -1};
    b = build(t, {}, {texturedMaterial()});
    EXPECT_EQ(ranges(b.meshes[0]), (std::vector<std::pair<uint32_t, uint32_t>>{{0, 6}}));
}

TEST(TerrainTest, BuffersWithoutRangesOrVerticesGiveNoMesh) {
    Terrain t = sample();
    t.chunkLists[0].pop_back(); // group 2, the only one on buffer 1
    Built b = build(t);
    ASSERT_EQ(b.error, "no error");
    ASSERT_EQ(b.meshes.size(), 1u);
    EXPECT_EQ(b.meshes[0].name, "pc-w\\l4_pool.drm#section 5 terrain vb 0");

    t = sample();
    t.formats.push_back({.stride = 12, .elements = {{role::kPosition, 0, 18}}});
    t.buffers[0].format = 1;
    b = build(t);
    ASSERT_EQ(b.error, "no error");
    ASSERT_EQ(b.meshes.size(), 1u);
    EXPECT_EQ(b.meshes[0].name, "pc-w\\l4_pool.drm#section 5 terrain vb 1");
    EXPECT_EQ(b.warnings, std::vector<std::string>{"pc-w\\l4_pool.drm#section 5 terrain vb 0: unsupported vertex format 18"});

    t = sample();
    t.cells.clear();
    t.chunkLists.clear();
    b = build(t);
    EXPECT_EQ(b.error, "no error");
    EXPECT_TRUE(b.meshes.empty()) << "no cells: nothing but empty meshes, which are dropped";
}

TEST(TerrainTest, StructuralFaults) {
    struct Case {
        const char* what;
        std::function<void(Terrain&)> change;
        std::string message;
    } cases[] = {
        {"no header pointer", [](Terrain& t) { t.headerPointer = false; }, "no terrain header pointer"},
        {"group on a buffer past the count", [](Terrain& t) { t.groups[2].buffer = 2; },
         "terrain group vertex buffer out of range"},
        {"format index past the count", [](Terrain& t) { t.buffers[1].format = 1; },
         "terrain vertex declaration out of range"},
        {"chunk ending at the index count", [](Terrain& t) { t.chunkLists[1][0] = {.group = 0, .count = 3, .first = 6}; },
         "no error"},
        {"chunk one past the index count", [](Terrain& t) { t.chunkLists[1][0] = {.group = 0, .count = 3, .first = 7}; },
         "terrain chunk out of range"},
        {"chunk first index near 2^32", [](Terrain& t) { t.chunkLists[1][0] = {.group = 0, .count = 3, .first = 0xFFFFFFFF}; },
         "terrain chunk out of range"},
        {"chunk group past the count", [](Terrain& t) { t.chunkLists[1][0].group = 3; }, "terrain chunk out of range"},
        {"range of 4 indices", [](Terrain& t) { t.chunkLists[1][0] = {.group = 0, .count = 4, .first = 3}; },
         "index count not a multiple of 3"},
        {"index equal to the vertex count", [](Terrain& t) { t.indices[8] = 3; }, "index out of vertex range"},
        {"index count beyond the stored array", [](Terrain& t) {
             t.indexCount = 0x7FFFFFFF;
             t.chunkLists[1][0] = {.group = 0, .count = 3, .first = 0x7FFFFFF0};
         }, "range past section end"},
        {"vertices past the data", [](Terrain& t) { t.buffers[1].vertexCount = 0x01000000; }, "range past section end"},
        // Counts past the data make the readers run into whatever follows
        // their array; they stop at a bad record or at the data's end.
        {"cell count past the data", [](Terrain& t) { t.cellCount = 0x40000000; }, "*"},
        {"format count past the data", [](Terrain& t) { t.formatCount = 0xFFFFFFFF; }, "read past section end at "},
        {"group count past the data", [](Terrain& t) { t.groupCount = 0x10000; }, "*"},
        {"buffer count past the data", [](Terrain& t) { t.bufferCount = 0xFFFFFFFF; }, "*"},
    };
    for (const Case& c : cases) {
        Terrain t = sample();
        c.change(t);
        const Built b = build(t);
        if (c.message == "*") {
            EXPECT_NE(b.error, "no error") << c.what;
        } else {
            EXPECT_EQ(b.error.substr(0, c.message.size()), c.message) << c.what << ": " << b.error;
        }
    }
}

TEST(TerrainTest, CellsMayShareTheirChunkLists) {
    // Every cell names the one list of a chunk of all nine indices: each cell
    // adds its copy of the range, however many cells there are.
    for (const unsigned cells : {5u, 40u}) {
        Terrain t = sample();
        t.groups = {TerrainGroup{.buffer = 0}};
        t.buffers.pop_back();
        t.indices = {0, 1, 2, 0, 2, 3, 1, 2, 3};
        t.chunkLists = {{{.group = 0, .count = 9, .first = 0}}};
        t.cells.assign(cells, TerrainCell{.half = {1, 1, 1}, .chunkList = 0});
        const Built b = build(t);
        EXPECT_EQ(b.error, "no error") << cells;
        ASSERT_EQ(b.meshes.size(), 1u) << cells;
        EXPECT_EQ(b.meshes[0].indices.size(), 9u * cells);
    }
    // Chunks that name no indices add nothing, in any number.
    Terrain t = sample();
    t.chunkLists = {std::vector<TerrainChunk>(100, TerrainChunk{.group = 0, .count = 0, .first = 0})};
    t.cells.assign(100, TerrainCell{.half = {1, 1, 1}, .chunkList = 0});
    const Built b = build(t);
    EXPECT_EQ(b.error, "no error");
    EXPECT_TRUE(b.meshes.empty());
}

TEST(TerrainTest, ReadThroughRenderResources) {
    Terrain t = sample();
    DrmSection good = testkit::writeTerrain(6, t).section;
    t.indices[8] = 3; // fails on buffer 1, after buffer 0's mesh was built
    DrmSection bad = testkit::writeTerrain(5, t).section;
    testkit::DrmFile file;
    file.sections = {bad, good};
    const vrx::Drm drm = vrx::parseDrm(testkit::writeDrm(file));
    std::vector<std::string> warnings;
    const std::vector<Light> lights = {lightAt({10, 0, 0}, 1)};
    const auto meshes = readRenderResources(drm, warnings, kFile, lights);
    EXPECT_EQ(warnings, std::vector<std::string>{"pc-w\\l4_pool.drm#section 5: index out of vertex range"});
    EXPECT_TRUE(meshes.at(5).empty());
    ASSERT_EQ(meshes.at(6).size(), 2u);
    EXPECT_EQ(meshes.at(6)[0].name, "pc-w\\l4_pool.drm#section 6 terrain vb 0");
    EXPECT_EQ(meshes.at(6)[0].lightBoxes.size(), 2u) << "the lights reach the reader";
}

TEST(TerrainTest, DamagedTerrainNeverEscapesAsExceptions) {
    const DrmSection good = testkit::writeTerrain(5, sample()).section;
    const std::vector<Light> lights = {lightAt({0, 0, 0}, 2), lightAt({10, 0, 0}, 2)};
    const auto readAll = [&](const DrmSection& s) {
        testkit::DrmFile file;
        file.sections = {texturedMaterial(), s};
        const vrx::Drm drm = vrx::parseDrm(testkit::writeDrm(file));
        std::vector<std::string> warnings;
        EXPECT_NO_THROW(readRenderResources(drm, warnings, kFile, lights));
    };
    for (size_t size = 0; size < good.data.size(); ++size) {
        DrmSection cut = good;
        cut.data.resize(size);
        readAll(cut);
    }
    uint32_t state = 777;
    for (int round = 0; round < 600; ++round) {
        DrmSection bad = good;
        state = state * 1103515245u + 12345u;
        bad.data[(state >> 8) % bad.data.size()] = uint8_t(state >> 24 ^ 0x5A);
        readAll(bad);
    }
}

} // namespace
} // namespace qz::scene
