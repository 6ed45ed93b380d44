#include "viewer/PlaceholderScene.h"

#include <glm/geometric.hpp>
#include <glm/vec4.hpp>
#include <gtest/gtest.h>
#include <squish.h>

#include <array>
#include <vector>

namespace qz::viewer {
namespace {

namespace tf = scene::texture_format;
using Rgb = std::array<uint8_t, 3>;

uint32_t pack(Rgb c) { return uint32_t(c[0]) | uint32_t(c[1]) << 8 | uint32_t(c[2]) << 16; }

Rgb texel(const scene::TextureLevel& level, uint32_t x, uint32_t y) {
    const uint8_t* p = &level.data.at((size_t(y) * level.width + x) * 4);
    EXPECT_EQ(p[3], 255);
    return {p[0], p[1], p[2]};
}

/// The colour a BC1 endpoint stores for `c`, expanded back to 8 bits as
/// DXT decoders do (the top bits repeated into the low ones).
Rgb through565(Rgb c) {
    const unsigned r = c[0] >> 3, g = c[1] >> 2, b = c[2] >> 3;
    return {uint8_t(r << 3 | r >> 2), uint8_t(g << 2 | g >> 4), uint8_t(b << 3 | b >> 2)};
}

/// A BC1 level decoded by libsquish into RGBA texels.
std::vector<uint8_t> squishDecode(const scene::TextureLevel& level) {
    std::vector<uint8_t> rgba(size_t(level.width) * level.height * 4);
    squish::DecompressImage(rgba.data(), int(level.width), int(level.height), level.data.data(), squish::kDxt1);
    return rgba;
}

TEST(PlaceholderScene, AppendQuadWindsEitherWayFromTheMeshEnd) {
    scene::Mesh mesh;
    const std::array<glm::vec3, 4> corners = {glm::vec3(0, 0, 0), glm::vec3(1, 0, 0), glm::vec3(1, 1, 0),
                                              glm::vec3(0, 1, 0)};
    appendQuad(mesh, corners, glm::vec3(0, 0, 1), false, 2.0f);
    appendQuad(mesh, corners, glm::vec3(0, 0, -1), true, 0.5f);
    EXPECT_EQ(mesh.indices, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3, 4, 6, 5, 4, 7, 6}));
    ASSERT_EQ(mesh.vertices.size(), 8u);
    const glm::vec2 uvs[4] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    for (int n = 0; n < 4; ++n) {
        EXPECT_EQ(mesh.vertices[n].position, corners[n]);
        EXPECT_EQ(mesh.vertices[n].uv, uvs[n]);
        EXPECT_EQ(mesh.vertices[n].colour, 0xFFFFFFFFu);
        EXPECT_EQ(mesh.vertices[4 + n].normal, glm::vec3(0, 0, -1));
        EXPECT_EQ(mesh.vertices[4 + n].uv, uvs[n] * 0.25f);
    }
    EXPECT_TRUE(mesh.subMeshes.empty());
}

TEST(PlaceholderScene, Rgba8CheckerAndItsMipChain) {
    const Rgb a = {200, 200, 200}, b = {60, 60, 70};
    const scene::Texture t = makeCheckerTexture(7, tf::kRgba8, 256, 32, pack(a), pack(b));
    EXPECT_EQ(t.id, 7u);
    EXPECT_EQ(t.format, tf::kRgba8);
    EXPECT_FALSE(t.cube);
    ASSERT_EQ(t.levels.size(), 9u);
    for (size_t n = 0; n < t.levels.size(); ++n) {
        EXPECT_EQ(t.levels[n].width, 256u >> n);
        EXPECT_EQ(t.levels[n].height, 256u >> n);
        EXPECT_EQ(t.levels[n].data.size(), size_t(256 >> n) * (256 >> n) * 4);
    }
    const scene::TextureLevel& top = t.levels[0];
    EXPECT_EQ(texel(top, 0, 0), a);
    EXPECT_EQ(texel(top, 31, 31), a);
    EXPECT_EQ(texel(top, 32, 0), b);
    EXPECT_EQ(texel(top, 0, 32), b);
    EXPECT_EQ(texel(top, 32, 32), a);
    EXPECT_EQ(texel(top, 255, 0), b);
    // Level 5: 8 x 8 texels with cells of one texel.
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 8; ++x) EXPECT_EQ(texel(t.levels[5], x, y), (x + y) % 2 ? b : a) << x << "," << y;
    // Levels 6 to 8 have no cells left: the average colour.
    for (size_t n = 6; n < 9; ++n)
        for (uint32_t y = 0; y < t.levels[n].height; ++y)
            for (uint32_t x = 0; x < t.levels[n].width; ++x) EXPECT_EQ(texel(t.levels[n], x, y), (Rgb{130, 130, 135}));
    EXPECT_EQ(makeCheckerTexture(1, tf::kRgba8, 128, 16, 0, 0).levels.size(), 8u);
}

TEST(PlaceholderScene, Bgra8IsRgba8WithRedAndBlueSwapped) {
    const uint32_t a = pack({230, 120, 40}), b = pack({40, 40, 40});
    const scene::Texture bgra = makeCheckerTexture(2, tf::kBgra8, 128, 16, a, b);
    const scene::Texture rgba = makeCheckerTexture(2, tf::kRgba8, 128, 16, a, b);
    EXPECT_EQ(bgra.format, tf::kBgra8);
    ASSERT_EQ(bgra.levels.size(), rgba.levels.size());
    for (size_t n = 0; n < rgba.levels.size(); ++n) {
        std::vector<uint8_t> swapped = rgba.levels[n].data;
        for (size_t i = 0; i < swapped.size(); i += 4) std::swap(swapped[i], swapped[i + 2]);
        EXPECT_EQ(bgra.levels[n].data, swapped) << "level " << n;
    }
    EXPECT_EQ(bgra.levels[0].data[0], 40); // blue first in memory
    EXPECT_EQ(bgra.levels[0].data[2], 230);
}

TEST(PlaceholderScene, Bc1CheckerDecodesToThePattern) {
    const Rgb a = {60, 150, 230}, b = {240, 240, 240};
    const scene::Texture t = makeCheckerTexture(3, tf::kDxt1, 128, 16, pack(a), pack(b));
    EXPECT_EQ(t.format, tf::kDxt1);
    ASSERT_EQ(t.levels.size(), 8u);
    const Rgb mean = through565({150, 195, 235});
    for (size_t n = 0; n < t.levels.size(); ++n) {
        const scene::TextureLevel& level = t.levels[n];
        const uint32_t s = 128u >> n, cell = 16u >> n;
        ASSERT_EQ(level.width, s);
        const size_t blocks = (s + 3) / 4;
        ASSERT_EQ(level.data.size(), blocks * blocks * 8) << "level " << n;
        const std::vector<uint8_t> rgba = squishDecode(level);
        for (uint32_t y = 0; y < s; ++y)
            for (uint32_t x = 0; x < s; ++x) {
                // Cells of 4 texels and more line up with the blocks; smaller
                // cells leave single-colour blocks of the average.
                const Rgb want = cell >= 4 ? through565((x / cell + y / cell) % 2 ? b : a) : mean;
                const uint8_t* got = &rgba[(size_t(y) * s + x) * 4];
                ASSERT_EQ((Rgb{got[0], got[1], got[2]}), want) << "level " << n << " texel " << x << "," << y;
                ASSERT_EQ(got[3], 255);
            }
    }
    EXPECT_EQ(t.levels[6].data.size(), 8u); // 2 x 2
    EXPECT_EQ(t.levels[7].data.size(), 8u); // 1 x 1
}

/// Every triangle of `mesh` faces the way its vertices' normal points
/// (counter-clockwise seen from the front).
void expectWoundAlongNormals(const scene::Mesh& mesh) {
    for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
        const scene::Vertex& a = mesh.vertices.at(mesh.indices[i]);
        const scene::Vertex& b = mesh.vertices.at(mesh.indices[i + 1]);
        const scene::Vertex& c = mesh.vertices.at(mesh.indices[i + 2]);
        const glm::vec3 face = glm::cross(b.position - a.position, c.position - a.position);
        EXPECT_GT(glm::dot(face, a.normal), 0.0f) << mesh.name << " triangle " << i / 3;
    }
}

TEST(PlaceholderScene, GroundAndCubes) {
    const scene::SceneData s = buildPlaceholderScene();
    EXPECT_TRUE(s.flag);
    EXPECT_TRUE(s.warnings.empty());
    EXPECT_TRUE(s.skeletons.empty());
    ASSERT_EQ(s.textures.size(), 3u);
    const char* names[3] = {"placeholder:checker-rgba8", "placeholder:checker-bgra8", "placeholder:checker-bc1"};
    for (uint32_t k = 0; k < 3; ++k) {
        EXPECT_EQ(s.textures[k].id, k + 1);
        EXPECT_EQ(s.textures[k].format, k);
        EXPECT_EQ(s.textures[k].name, names[k]);
    }
    EXPECT_EQ(s.textures[0].levels.size(), 9u);
    EXPECT_EQ(s.textures[1].levels[0].width, 128u);
    EXPECT_EQ(s.textures[1].levels[0].data[0], 40); // cell (0, 0): (230, 120, 40) stored blue first

    ASSERT_EQ(s.meshes.size(), 26u);
    const scene::Mesh& ground = s.meshes[0];
    EXPECT_EQ(ground.name, "placeholder:ground");
    ASSERT_EQ(ground.vertices.size(), 4u);
    EXPECT_EQ(ground.vertices[0].position, glm::vec3(-2000, -2000, 0));
    EXPECT_EQ(ground.vertices[2].uv, glm::vec2(16, 16));
    EXPECT_EQ(ground.transform, glm::mat4(1.0f));
    ASSERT_EQ(ground.subMeshes.size(), 1u);
    EXPECT_EQ(ground.subMeshes[0].indexCount, 6u);
    EXPECT_EQ(ground.subMeshes[0].texture, 1u);
    expectWoundAlongNormals(ground);

    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) {
            const scene::Mesh& cube = s.meshes[size_t(1 + i * 5 + j)];
            SCOPED_TRACE(testing::Message() << "cube " << i << "," << j);
            EXPECT_EQ(cube.name, "placeholder:cube");
            ASSERT_EQ(cube.vertices.size(), 24u);
            ASSERT_EQ(cube.indices.size(), 36u);
            ASSERT_EQ(cube.subMeshes.size(), 1u);
            EXPECT_EQ(cube.subMeshes[0].firstIndex, 0u);
            EXPECT_EQ(cube.subMeshes[0].indexCount, 36u);
            EXPECT_EQ(cube.subMeshes[0].texture, uint32_t((i + j) % 3 + 1));
            EXPECT_EQ(cube.skeleton, -1);
            const uint32_t colour = uint32_t(155 + 25 * i) | uint32_t(155 + 25 * j) << 8 | 0xFFE60000u;
            for (const scene::Vertex& v : cube.vertices) {
                EXPECT_EQ(v.colour, colour);
                EXPECT_EQ(std::max({std::abs(v.position.x), std::abs(v.position.y), std::abs(v.position.z)}), 0.5f);
            }
            expectWoundAlongNormals(cube);
            const glm::vec4 centre = cube.transform * glm::vec4(0, 0, 0, 1);
            EXPECT_EQ(glm::vec3(centre), glm::vec3((i - 2) * 300, (j - 2) * 300, 50 + 60 * (j % 3)));
            const glm::vec4 corner = cube.transform * glm::vec4(0.5f, 0.5f, -0.5f, 1);
            EXPECT_EQ(glm::vec3(corner - centre), glm::vec3(50, 50, -50));
        }
    // The cube at i = 2, j = 2 stands over the origin, 170 units up.
    EXPECT_EQ(glm::vec3(s.meshes[13].transform[3]), glm::vec3(0, 0, 170));
}

} // namespace
} // namespace qz::viewer
