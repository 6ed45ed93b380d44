// Preview models flattened from render scenes: positions in model space,
// draws per mesh and sub-mesh, texture slots, and the cache.
#include "app/front/MapModels.h"

#include "scene/model/SceneData.h"
#include "support/archive/Archive.h"
#include "vrx/BigfileSet.h"
#include "vrx/FormatError.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

namespace qz::app {
namespace {

scene::Mesh meshOf(size_t vertices, std::vector<uint32_t> indices) {
    scene::Mesh m;
    for (size_t i = 0; i < vertices; ++i) {
        scene::Vertex v;
        v.position = glm::vec3(float(i), 2.0f * float(i), 0.0f);
        v.uv = glm::vec2(0.1f * float(i), 0.5f);
        m.vertices.push_back(v);
    }
    m.indices = std::move(indices);
    return m;
}

scene::Texture texture(uint32_t id, bool cube, uint8_t red) {
    scene::Texture t;
    t.id = id;
    t.cube = cube;
    t.format = scene::texture_format::kRgba8;
    t.levels.push_back({1, 1, {red, 2, 3, 255}});
    return t;
}

TEST(FlattenModel, MeshesDrawsAndTextureSlots) {
    scene::SceneData s;
    scene::Mesh two = meshOf(2, {0, 1});            // positions, no triangle, no draw
    scene::Mesh seven = meshOf(3, {0, 1, 2, 2, 1, 0, 1}); // two triangles, the 7th index ignored
    seven.transform = glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, 10));
    scene::Mesh subs = meshOf(3, {0, 1, 2, 0, 2, 1, 1, 2, 0, 2, 0, 1, 0, 1, 2});
    subs.subMeshes = {
        {.firstIndex = 0, .indexCount = 3, .texture = 0},                               // grey
        {.firstIndex = 3, .indexCount = 3, .texture = 7},                               // decoded
        {.firstIndex = 6, .indexCount = 3, .texture = 7},                               // the same slot
        {.firstIndex = 9, .indexCount = 3, .texture = 8},                               // cube only: grey
        {.firstIndex = 12, .indexCount = 3, .texture = 9, .blendClass = 1, .alphaTest = 0}, // blends: left out
    };
    s.meshes = {two, seven, subs};
    s.textures = {texture(8, true, 9), texture(7, false, 200), texture(7, false, 100)};

    const MapModel m = flattenModel(s);
    ASSERT_EQ(m.positions.size(), 8u);
    EXPECT_EQ(m.positions[3], glm::vec3(1, 2, 10)) << "moved by its mesh's matrix";
    EXPECT_EQ(m.uvs[4], glm::vec2(0.2f, 0.5f));
    EXPECT_EQ(m.boundsMin, glm::vec3(0, 0, 0));
    EXPECT_EQ(m.boundsMax, glm::vec3(2, 4, 10));
    EXPECT_EQ(m.indices, (std::vector<uint32_t>{2, 3, 4, 4, 3, 2, 5, 6, 7, 5, 7, 6, 6, 7, 5, 7, 5, 6}));
    ASSERT_EQ(m.draws.size(), 5u);
    EXPECT_EQ(m.draws[0].firstIndex, 0u);
    EXPECT_EQ(m.draws[0].indexCount, 6u);
    const int32_t slots[] = {-1, -1, 0, 0, -1};
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(m.draws[i].texture, slots[i]) << i;
    ASSERT_EQ(m.textures.size(), 1u);
    EXPECT_EQ(m.textures[0].rgba, (std::vector<uint8_t>{200, 2, 3, 255})) << "the first 2D texture of the id";
}

TEST(FlattenModel, AnEmptySceneHasOpenBounds) {
    const MapModel m = flattenModel(scene::SceneData{});
    EXPECT_EQ(m.boundsMin, glm::vec3(1e30f));
    EXPECT_EQ(m.boundsMax, glm::vec3(-1e30f));
    EXPECT_TRUE(m.draws.empty());
}

TEST(MapModels, AMissingModelThrowsAndIsTriedAgain) {
    testkit::TempDir dir;
    testkit::writeArchive(dir.path() / "bigfile.000", {{"pc-w\\other.txt", {1}}});
    const vrx::BigfileSet set(dir.path(), 1u);
    MapModels models(set);
    EXPECT_THROW(models.get("g_grapple"), vrx::FormatError);
    EXPECT_THROW(models.get("g_grapple"), vrx::FormatError);
}

} // namespace
} // namespace qz::app
