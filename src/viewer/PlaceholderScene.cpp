#include "viewer/PlaceholderScene.h"

#include <glm/gtc/matrix_transform.hpp>

namespace qz::viewer {
namespace {

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
};

Rgb unpack(uint32_t packed) { return {uint8_t(packed), uint8_t(packed >> 8), uint8_t(packed >> 16)}; }

Rgb average(Rgb a, Rgb b) {
    return {uint8_t((a.r + b.r) >> 1), uint8_t((a.g + b.g) >> 1), uint8_t((a.b + b.b) >> 1)};
}

/// The checker colour of texel (x, y) for cells of `cell` texels (> 0).
Rgb checker(uint32_t x, uint32_t y, uint32_t cell, Rgb a, Rgb b) { return ((x / cell + y / cell) & 1) ? b : a; }

std::vector<uint8_t> texelLevel(uint32_t s, uint32_t c, Rgb a, Rgb b, bool bgra) {
    const Rgb mean = average(a, b);
    std::vector<uint8_t> out;
    out.reserve(size_t(s) * s * 4);
    for (uint32_t y = 0; y < s; ++y)
        for (uint32_t x = 0; x < s; ++x) {
            const Rgb t = c == 0 ? mean : checker(x, y, c, a, b);
            out.insert(out.end(), {bgra ? t.b : t.r, t.g, bgra ? t.r : t.b, 255});
        }
    return out;
}

uint16_t rgb565(Rgb c) { return uint16_t((c.r >> 3) << 11 | (c.g >> 2) << 5 | (c.b >> 3)); }

std::vector<uint8_t> bc1Level(uint32_t s, uint32_t c, Rgb a, Rgb b) {
    const Rgb mean = average(a, b);
    const uint32_t blocks = (s + 3) / 4;
    std::vector<uint8_t> out;
    out.reserve(size_t(blocks) * blocks * 8);
    for (uint32_t by = 0; by < blocks; ++by)
        for (uint32_t bx = 0; bx < blocks; ++bx) {
            const uint16_t e = rgb565(c < 4 ? mean : checker(bx * 4, by * 4, c, a, b));
            out.insert(out.end(), {uint8_t(e), uint8_t(e >> 8), 0, 0, 0, 0, 0, 0});
        }
    return out;
}

scene::Mesh groundMesh() {
    scene::Mesh ground;
    ground.name = "placeholder:ground";
    appendQuad(ground, {glm::vec3(-2000, -2000, 0), glm::vec3(2000, -2000, 0), glm::vec3(2000, 2000, 0),
                        glm::vec3(-2000, 2000, 0)},
               glm::vec3(0, 0, 1), false, 16.0f);
    ground.subMeshes.push_back({.firstIndex = 0, .indexCount = 6, .texture = 1});
    return ground;
}

/// The unit cube centred on the origin: per axis x, y, z and side -1, +1 one
/// quad, the other two axes in cyclic order, wound backwards on the - side.
void appendUnitCube(scene::Mesh& mesh) {
    constexpr float kCorners[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
    for (int k = 0; k < 3; ++k)
        for (const float v : {-1.0f, 1.0f}) {
            glm::vec3 normal(0.0f);
            normal[k] = v;
            std::array<glm::vec3, 4> corners{};
            for (int n = 0; n < 4; ++n) {
                corners[n][k] = 0.5f * v;
                corners[n][(k + 1) % 3] = kCorners[n][0];
                corners[n][(k + 2) % 3] = kCorners[n][1];
            }
            appendQuad(mesh, corners, normal, v < 0.0f, 1.0f);
        }
}

scene::Mesh cubeMesh(int i, int j) {
    scene::Mesh cube;
    cube.name = "placeholder:cube";
    appendUnitCube(cube);
    const uint32_t colour = uint32_t(155 + 25 * i) | uint32_t(155 + 25 * j) << 8 | 230u << 16 | 255u << 24;
    for (scene::Vertex& v : cube.vertices) v.colour = colour;
    cube.subMeshes.push_back(
        {.firstIndex = 0, .indexCount = uint32_t(cube.indices.size()), .texture = uint32_t((i + j) % 3 + 1)});
    const glm::vec3 centre(float((i - 2) * 300), float((j - 2) * 300), float(50 + 60 * (j % 3)));
    cube.transform = glm::scale(glm::translate(glm::mat4(1.0f), centre), glm::vec3(100.0f));
    return cube;
}

} // namespace

void appendQuad(scene::Mesh& mesh, const std::array<glm::vec3, 4>& corners, glm::vec3 normal, bool reversed,
                float uvScale) {
    const uint32_t b = uint32_t(mesh.vertices.size());
    const glm::vec2 uvs[4] = {{0.0f, 0.0f}, {uvScale, 0.0f}, {uvScale, uvScale}, {0.0f, uvScale}};
    for (int n = 0; n < 4; ++n) {
        scene::Vertex v;
        v.position = corners[n];
        v.normal = normal;
        v.uv = uvs[n];
        v.colour = 0xFFFFFFFFu;
        mesh.vertices.push_back(v);
    }
    if (reversed) mesh.indices.insert(mesh.indices.end(), {b, b + 2, b + 1, b, b + 3, b + 2});
    else mesh.indices.insert(mesh.indices.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
}

scene::Texture makeCheckerTexture(uint32_t id, uint8_t format, uint32_t size, uint32_t cell, uint32_t colourA,
                                  uint32_t colourB) {
    scene::Texture texture;
    texture.id = id;
    texture.format = format;
    const Rgb a = unpack(colourA), b = unpack(colourB);
    for (uint32_t n = 0; n < 32 && (size >> n) != 0; ++n) {
        const uint32_t s = size >> n, c = cell >> n;
        scene::TextureLevel level{s, s, {}};
        if (format == scene::texture_format::kDxt1) level.data = bc1Level(s, c, a, b);
        else level.data = texelLevel(s, c, a, b, format == scene::texture_format::kBgra8);
        texture.levels.push_back(std::move(level));
    }
    return texture;
}

scene::SceneData buildPlaceholderScene() {
    namespace tf = scene::texture_format;
    scene::SceneData scene;
    scene.flag = true;
    const auto texture = [](uint32_t id, const char* name, uint8_t format, uint32_t size, uint32_t cell,
                            Rgb a, Rgb b) {
        const auto pack = [](Rgb c) { return uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16; };
        scene::Texture t = makeCheckerTexture(id, format, size, cell, pack(a), pack(b));
        t.name = name;
        return t;
    };
    scene.textures.push_back(texture(1, "placeholder:checker-rgba8", tf::kRgba8, 256, 32, {200, 200, 200}, {60, 60, 70}));
    scene.textures.push_back(texture(2, "placeholder:checker-bgra8", tf::kBgra8, 128, 16, {230, 120, 40}, {40, 40, 40}));
    scene.textures.push_back(texture(3, "placeholder:checker-bc1", tf::kDxt1, 128, 16, {60, 150, 230}, {240, 240, 240}));
    scene.meshes.push_back(groundMesh());
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) scene.meshes.push_back(cubeMesh(i, j));
    return scene;
}

} // namespace qz::viewer
