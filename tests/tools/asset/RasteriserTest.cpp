#include "tools/asset/Rasteriser.h"

#include "support/archive/Archive.h"

#include <gtest/gtest.h>

#include <array>
#include <stdexcept>
#include <string>
#include <vector>

namespace qz::tools::asset {
namespace {

using Rgb = std::array<uint8_t, 3>;

constexpr Rgb kBackground{32, 32, 32};

scene::Vertex vertex(glm::vec3 position, glm::vec3 normal = {0, 0, 1}, glm::vec2 uv = {}) {
    scene::Vertex v;
    v.position = position;
    v.normal = normal;
    v.uv = uv;
    return v;
}

/// A mesh of `vertices` drawn as one sub-mesh over all of `indices`.
scene::Mesh mesh(std::vector<scene::Vertex> vertices, std::vector<uint32_t> indices, uint32_t texture = 0) {
    scene::Mesh m;
    m.vertices = std::move(vertices);
    m.indices = std::move(indices);
    m.subMeshes = {scene::SubMesh{.firstIndex = 0, .indexCount = uint32_t(m.indices.size()), .texture = texture}};
    return m;
}

/// The square (0,0)-(1,1) at height z as two triangles, for the top view.
scene::Mesh square(float z, glm::vec3 normal = {0, 0, 1}, glm::vec2 uv = {}, uint32_t texture = 0) {
    return mesh({vertex({0, 0, z}, normal, uv), vertex({1, 0, z}, normal, uv), vertex({1, 1, z}, normal, uv),
                 vertex({0, 1, z}, normal, uv)},
                {0, 1, 2, 0, 2, 3}, texture);
}

Rgb at(const Image& image, unsigned column, unsigned row) {
    const size_t p = (size_t(row) * image.size + column) * 3;
    return {image.rgb[p], image.rgb[p + 1], image.rgb[p + 2]};
}

bool allBackground(const Image& image) {
    return image.rgb == std::vector<uint8_t>(size_t(image.size) * image.size * 3, 32);
}

/// A 4 x 1 RGBA8 texture of id `id`: red, green, blue, white.
scene::Texture stripe(uint32_t id) {
    scene::Texture t;
    t.id = id;
    t.format = scene::texture_format::kRgba8;
    t.levels = {scene::TextureLevel{4, 1, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255}}};
    return t;
}

TEST(RasteriserTest, EmptyAndDegenerateScenesLeaveTheBackground) {
    scene::SceneData empty;
    EXPECT_TRUE(allBackground(rasteriseScene(empty, "front", 16, true)));
    empty.meshes.push_back(scene::Mesh{});
    EXPECT_TRUE(allBackground(rasteriseScene(empty, "top", 16, false)));

    scene::SceneData flat;
    flat.meshes = {square(0)};
    EXPECT_TRUE(allBackground(rasteriseScene(flat, "front", 16, false))) << "edge-on from the front";
    EXPECT_TRUE(allBackground(rasteriseScene(flat, "side", 16, false))) << "edge-on from the side";
    EXPECT_FALSE(allBackground(rasteriseScene(flat, "top", 16, false)));

    scene::SceneData point;
    point.meshes = {mesh({vertex({1, 1, 1}), vertex({1, 1, 1}), vertex({1, 1, 1})}, {0, 1, 2})};
    EXPECT_TRUE(allBackground(rasteriseScene(point, "top", 16, false))) << "a box of no extent";

    scene::SceneData outside = flat;
    outside.meshes[0].indices = {0, 1, 7, 0, 2, 3};
    outside.meshes.push_back(mesh({vertex({0, 0, 0})}, {0, 0}));
    outside.meshes[1].subMeshes[0].indexCount = 9; // beyond the index list
    const Image image = rasteriseScene(outside, "top", 16, false);
    EXPECT_EQ(at(image, 12, 12), kBackground) << "the triangle with index 7 is not drawn";
    EXPECT_NE(at(image, 3, 3), kBackground) << "its neighbour is";

    EXPECT_TRUE(rasteriseScene(flat, "top", 0, false).rgb.empty());
    EXPECT_THROW(rasteriseScene(flat, "top", -4, false), std::invalid_argument);
}

TEST(RasteriserTest, ShadeFollowsTheFixedLightTerm) {
    struct Case {
        glm::vec3 normal;
        int low, high;
    } cases[] = {
        {{0.7f, 0.4f, 0.0f}, 70, 70},                      // perpendicular: 200 x 0.35
        {glm::normalize(glm::vec3(0.4f, -0.7f, 0.6f)), 199, 200}, // parallel: about 200 x 1.0
        {{0.0f, 0.0f, 3.0f}, 147, 147},                    // length does not matter
        {{0.0f, 0.0f, -1.0f}, 147, 147},                   // nor the sign
    };
    for (const Case& c : cases) {
        scene::SceneData s;
        s.meshes = {square(0, c.normal)};
        const Rgb pixel = at(rasteriseScene(s, "top", 16, false), 8, 8);
        EXPECT_EQ(pixel[0], pixel[2]);
        EXPECT_GE(pixel[0], c.low) << c.normal.x << " " << c.normal.y << " " << c.normal.z;
        EXPECT_LE(pixel[0], c.high) << c.normal.x << " " << c.normal.y << " " << c.normal.z;
    }
}

TEST(RasteriserTest, NearerWinsAndEqualDepthKeepsTheFirst) {
    const glm::vec3 side{0.7f, 0.4f, 0.0f}; // draws 70
    scene::SceneData s;
    s.meshes = {square(0), square(0, side)};
    EXPECT_EQ(at(rasteriseScene(s, "top", 16, false), 8, 8), (Rgb{147, 147, 147})) << "the first keeps its pixels";
    s.meshes = {square(0), square(0.5f, side)};
    EXPECT_EQ(at(rasteriseScene(s, "top", 16, false), 8, 8), (Rgb{70, 70, 70})) << "higher is nearer from the top";
    s.meshes = {square(0.5f), square(0, side)};
    EXPECT_EQ(at(rasteriseScene(s, "top", 16, false), 8, 8), (Rgb{147, 147, 147}));
}

TEST(RasteriserTest, TexturesRepeatInBothDirections) {
    const auto colour = [](glm::vec2 uv, uint32_t id) {
        scene::SceneData s;
        s.meshes = {square(0, {0, 0, 1}, uv, 5)};
        s.textures = {stripe(5)};
        return at(rasteriseScene(s, "top", 8, id == 5), 4, 4);
    };
    EXPECT_EQ(colour({0.25f, 0}, 5), (Rgb{0, 188, 0})) << "column 1: green";
    EXPECT_EQ(colour({1.25f, 0}, 5), colour({0.25f, 0}, 5));
    EXPECT_EQ(colour({-0.25f, 0}, 5), colour({0.75f, 0}, 5));
    EXPECT_EQ(colour({0.5f, 0}, 5), (Rgb{0, 0, 188})) << "column 2: blue";
    EXPECT_EQ(colour({0.75f, 0}, 5), (Rgb{188, 188, 188})) << "column 3: white";
    EXPECT_EQ(colour({0.0f, 7.5f}, 5), (Rgb{188, 0, 0})) << "the single row repeats";
    EXPECT_EQ(colour({0.25f, 0}, 0), (Rgb{147, 147, 147})) << "untextured";

    scene::SceneData s;
    s.meshes = {square(0, {0, 0, 1}, {0.25f, 0}, 5)};
    s.textures = {stripe(5)};
    s.textures[0].levels[0].data.resize(8); // too short to decode
    EXPECT_EQ(at(rasteriseScene(s, "top", 8, true), 4, 4), (Rgb{147, 147, 147}));
    s.textures = {stripe(6), stripe(5)};
    s.textures[1].levels[0].width = 0;
    EXPECT_EQ(at(rasteriseScene(s, "top", 8, true), 4, 4), (Rgb{147, 147, 147}));
    s.textures = {stripe(5), stripe(5)};
    s.textures[1].levels[0].data[4] = 9; // the later texture of an id is used
    EXPECT_EQ(at(rasteriseScene(s, "top", 8, true), 4, 4), (Rgb{6, 188, 0}));
}

TEST(RasteriserTest, ViewsAreChosenByExactName) {
    // A right triangle in the x-z plane, its right angle at the origin.
    scene::SceneData s;
    s.meshes = {mesh({vertex({0, 0, 0}, {0, -1, 0}), vertex({2, 0, 0}, {0, -1, 0}), vertex({0, 0, 2}, {0, -1, 0})},
                     {0, 1, 2})};
    const Image front = rasteriseScene(s, "front", 20, false);
    EXPECT_NE(at(front, 2, 17), kBackground) << "bottom left: the right angle";
    EXPECT_EQ(at(front, 17, 2), kBackground) << "top right: beyond the diagonal";
    EXPECT_EQ(rasteriseScene(s, "TOP", 20, false).rgb, front.rgb);
    EXPECT_EQ(rasteriseScene(s, "", 20, false).rgb, front.rgb);
    EXPECT_TRUE(allBackground(rasteriseScene(s, "top", 20, false)));

    const ViewAxes side = viewAxes("side");
    EXPECT_EQ(side.u, 1);
    EXPECT_EQ(side.v, 2);
    EXPECT_EQ(side.depth, 0);
    EXPECT_EQ(side.depthSign, 1.0f);
}

TEST(RasteriserTest, PpmHoldsTheImage) {
    const testkit::TempDir dir;
    Image image;
    image.size = 2;
    image.rgb = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    writePpm(dir / "a.ppm", image);
    std::vector<uint8_t> expected = {'P', '6', '\n', '2', ' ', '2', '\n', '2', '5', '5', '\n'};
    expected.insert(expected.end(), image.rgb.begin(), image.rgb.end());
    EXPECT_EQ(testkit::readFile(dir / "a.ppm"), expected);

    writePpm(dir / "empty.ppm", Image{});
    const std::vector<uint8_t> empty = testkit::readFile(dir / "empty.ppm");
    EXPECT_EQ(std::string(empty.begin(), empty.end()), "P6\n0 0\n255\n");
}

} // namespace
} // namespace qz::tools::asset
