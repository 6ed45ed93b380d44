#include "GlTestScenes.h"
#include "GlTestWindow.h"

#include "render/camera/Bounds.h"
#include "render/translated/LightTextures.h"

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace qz::render {
namespace {

using scene::Mesh;
using scene::SceneData;
using scene::Texture;
using scene::Vertex;
using test::firstTexel;
using test::textureBytes;
using test::textureParameter;

constexpr uint64_t kAll = std::numeric_limits<uint64_t>::max();

/// A 2D texture of one level filled with one RGBA (or BGRA) texel value,
/// with cache key `uid`.
Texture solidTexture(uint32_t id, uint64_t uid, std::array<uint8_t, 4> texel, uint32_t size = 2,
                     uint8_t format = scene::texture_format::kRgba8, std::string name = "") {
    Texture t = test::solidTexture(id, texel, size);
    t.uid = uid;
    t.format = format;
    t.name = name.empty() ? "tex" + std::to_string(id) : name;
    return t;
}

/// A quad of two triangles at `offset`, one submesh over all six indices.
Mesh quadMesh(std::string name, uint64_t uid, glm::vec3 offset = glm::vec3(0.0f)) {
    Mesh m;
    m.name = std::move(name);
    m.uid = uid;
    for (glm::vec3 p : {glm::vec3(0, 0, 0), glm::vec3(1, 0, 0), glm::vec3(1, 1, 0), glm::vec3(0, 1, 2)}) {
        Vertex v;
        v.position = p + offset;
        m.vertices.push_back(v);
    }
    m.indices = {0, 1, 2, 0, 2, 3};
    scene::SubMesh s;
    s.indexCount = 6;
    s.material = 0;
    m.subMeshes.push_back(s);
    return m;
}

template <typename T>
std::vector<T> bufferContents(uint32_t buffer, size_t count) {
    std::vector<T> out(count);
    glGetNamedBufferSubData(buffer, 0, GLsizeiptr(count * sizeof(T)), out.data());
    return out;
}

const GlMesh* meshWithIndex(const GlResources& gl, uint64_t index) {
    for (const GlMesh& m : gl.meshes)
        if (m.meshIndex == index) return &m;
    return nullptr;
}

struct MeshNames {
    uint32_t vao, vertices, indices;
    bool operator==(const MeshNames&) const = default;
};
MeshNames namesOf(const GlMesh& m) { return {m.vao.get(), m.vertexBuffer.get(), m.indexBuffer.get()}; }

// --- textures --------------------------------------------------------------

TEST(GlUploadTextures, ContentsFormatsAndParametersReadBack) {
    QZ_GL_TEST_RENDERER(r);
    SceneData scene;
    // RGBA with a full two-level chain, texel bytes as stored.
    Texture rgba = solidTexture(1, 0, {10, 20, 30, 40});
    rgba.levels.push_back({1, 1, {50, 60, 70, 80}});
    scene.textures.push_back(rgba);
    // BGRA: stored B, G, R, A, read back as R, G, B, A.
    scene.textures.push_back(solidTexture(2, 0, {1, 2, 3, 4}, 1, scene::texture_format::kBgra8));
    // A cube map of 1 x 1 faces, face f holding (f, 10 f, 20 f, 255).
    Texture cube;
    cube.id = 3;
    cube.cube = true;
    cube.name = "cube";
    scene::TextureLevel faces{1, 1, {}};
    for (uint8_t f = 0; f < 6; ++f) faces.data.insert(faces.data.end(), {f, uint8_t(10 * f), uint8_t(20 * f), 255});
    cube.levels.push_back(faces);
    scene.textures.push_back(cube);
    // DXT1: one 4 x 4 block, colour 0 = pure red (565), all indices 0.
    Texture dxt;
    dxt.id = 4;
    dxt.format = scene::texture_format::kDxt1;
    dxt.name = "dxt";
    dxt.levels.push_back({4, 4, {0x00, 0xF8, 0x00, 0x00, 0, 0, 0, 0}});
    if (r->hasS3tc()) scene.textures.push_back(dxt);

    const std::vector<std::string> warnings = r->uploadScene(scene);
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    const GlResources& gl = *r->resources();

    const uint32_t t1 = gl.texturesById.at(1);
    EXPECT_EQ(textureBytes(t1, 0, 16), (std::vector<uint8_t>{10, 20, 30, 40, 10, 20, 30, 40, 10, 20, 30, 40,
                                                             10, 20, 30, 40}));
    EXPECT_EQ(textureBytes(t1, 1, 4), (std::vector<uint8_t>{50, 60, 70, 80}));
    EXPECT_EQ(textureParameter(t1, GL_TEXTURE_IMMUTABLE_LEVELS), 2);
    EXPECT_EQ(textureParameter(t1, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(textureParameter(t1, GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(textureParameter(t1, GL_TEXTURE_WRAP_T), GL_REPEAT);
    EXPECT_EQ(test::textureLevelParameter(t1, GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA8);

    const uint32_t t2 = gl.texturesById.at(2);
    EXPECT_EQ(textureBytes(t2, 0, 4), (std::vector<uint8_t>{3, 2, 1, 4}));
    EXPECT_EQ(textureParameter(t2, GL_TEXTURE_MIN_FILTER), GL_LINEAR);

    const uint32_t t3 = gl.texturesById.at(3);
    EXPECT_EQ(textureParameter(t3, GL_TEXTURE_TARGET), GL_TEXTURE_CUBE_MAP);
    EXPECT_EQ(textureBytes(t3, 0, 24), faces.data);
    EXPECT_EQ(textureParameter(t3, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(textureParameter(t3, GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);

    if (r->maxAnisotropy() > 1.0f) {
        GLfloat anisotropy = 0.0f;
        glGetTextureParameterfv(t1, GL_TEXTURE_MAX_ANISOTROPY, &anisotropy);
        EXPECT_EQ(anisotropy, r->maxAnisotropy());
    }
    if (r->hasS3tc()) {
        const std::vector<uint8_t> decoded = textureBytes(gl.texturesById.at(4), 0, 64);
        for (size_t i = 0; i < 64; i += 4)
            ASSERT_EQ((std::vector<uint8_t>(decoded.begin() + i, decoded.begin() + i + 4)),
                      (std::vector<uint8_t>{255, 0, 0, 255}));
    }
}

TEST(GlUploadTextures, DuplicateIdsAndMipChecksWarnInSceneOrder) {
    QZ_GL_TEST_RENDERER(r);
    SceneData scene;
    scene.textures.push_back(solidTexture(7, 0, {1, 1, 1, 1}, 2, 0, "first"));
    scene.textures.push_back(solidTexture(7, 0, {2, 2, 2, 2}, 2, 0, "second"));
    scene.textures.push_back(solidTexture(8, 0, {3, 3, 3, 3}, 2, 0, "eight"));
    Texture badChain = solidTexture(9, 0, {4, 4, 4, 4}, 2, 0, "chain");
    badChain.levels.push_back({1, 1, {1, 2, 3}}); // one byte short
    scene.textures.push_back(badChain);
    Texture badLevel0 = solidTexture(10, 0, {5, 5, 5, 5}, 2, 0, "level0");
    badLevel0.levels[0].data.pop_back();
    scene.textures.push_back(badLevel0);
    scene.meshes.push_back(Mesh{}); // a mesh warning comes after every texture warning
    scene.meshes.back().name = "nothing";

    const std::vector<std::string> warnings = r->uploadScene(scene);
    EXPECT_EQ(warnings, (std::vector<std::string>{
                            "texture 7 (second): duplicate texture id, first one wins",
                            "texture 9 (chain): using 1 of 2 mips (bad chain)",
                            "texture 10 (level0): mip 0 size does not match its dimensions",
                            "mesh (nothing): empty",
                        }));
    const GlResources& gl = *r->resources();
    EXPECT_EQ(firstTexel(gl.texturesById.at(7)), (std::array<uint8_t, 4>{1, 1, 1, 1}));
    EXPECT_EQ(firstTexel(gl.texturesById.at(8)), (std::array<uint8_t, 4>{3, 3, 3, 3}));
    EXPECT_EQ(textureParameter(gl.texturesById.at(9), GL_TEXTURE_IMMUTABLE_LEVELS), 1);
    EXPECT_EQ(textureParameter(gl.texturesById.at(9), GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(gl.texturesById.count(10), 0u);
    EXPECT_EQ(gl.sceneTextures.size(), 3u);
}

TEST(GlUploadTextures, KeyedTexturesAreReusedKeylessOnesUploadedAgain) {
    QZ_GL_TEST_RENDERER(r);
    SceneData scene;
    scene.textures.push_back(solidTexture(1, 501, {1, 2, 3, 4}));
    scene.textures.push_back(solidTexture(2, 0, {5, 6, 7, 8}));
    r->uploadScene(scene);
    const GlResources& gl = *r->resources();
    const uint32_t keyed = gl.texturesById.at(1), keyless = gl.texturesById.at(2);
    ASSERT_EQ(gl.textureCache.count(501), 1u);
    EXPECT_EQ(gl.textureCache.at(501).generation, r->uploadGeneration());

    r->uploadScene(scene);
    EXPECT_EQ(gl.texturesById.at(1), keyed);
    EXPECT_NE(gl.texturesById.at(2), keyless);
    EXPECT_FALSE(glIsTexture(keyless)) << "the old key-less texture is deleted";
    EXPECT_EQ(gl.textureCache.at(501).generation, r->uploadGeneration());

    // A scene without the keyed texture sweeps it from the cache.
    SceneData other;
    other.textures.push_back(solidTexture(1, 0, {9, 9, 9, 9}));
    r->uploadScene(other);
    EXPECT_TRUE(gl.textureCache.empty());
    EXPECT_FALSE(glIsTexture(keyed));
    EXPECT_EQ(firstTexel(gl.texturesById.at(1)), (std::array<uint8_t, 4>{9, 9, 9, 9}));
}

// A context without S3TC: Mesa reads its extension override once per process,
// so the check runs in a fresh child process.
TEST(GlUploadTextures, DxtWithoutS3tcIsSkippedBeforeTheMipCheck) {
    {
        std::string why;
        if (test::glTestWindow(why) == nullptr) GTEST_SKIP() << why;
    }
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("MESA_EXTENSION_OVERRIDE", "-GL_EXT_texture_compression_s3tc", 1);
            std::string why;
            auto renderer = test::makeGlTestRenderer(why);
            if (!renderer) std::exit(3);
            if (renderer->hasS3tc()) std::exit(4);
            SceneData scene;
            Texture dxt;
            dxt.id = 5;
            dxt.format = scene::texture_format::kDxt1;
            dxt.name = "d";
            dxt.levels.push_back({4, 4, {1, 2, 3}}); // also a bad level 0
            scene.textures.push_back(dxt);
            const std::vector<std::string> warnings = renderer->uploadScene(scene);
            const bool ok = warnings == std::vector<std::string>{
                                            "texture 5 (d): BCn unsupported (no GL_EXT_texture_compression_s3tc)"} &&
                            renderer->resources()->texturesById.empty() &&
                            renderer->resources()->sceneTextures.empty();
            renderer->shutdown();
            std::exit(ok ? 0 : 5);
        },
        ::testing::ExitedWithCode(0), "");
}

// --- meshes ----------------------------------------------------------------

TEST(GlUploadMeshes, VertexLayoutBuffersAndPlacement) {
    QZ_GL_TEST_RENDERER(r);
    SceneData scene;
    Mesh m = quadMesh("level watersurface 3", 77);
    m.transform = glm::translate(glm::mat4(1.0f), glm::vec3(10, 20, 30)) *
                  glm::scale(glm::mat4(1.0f), glm::vec3(2.0f));
    m.lodNear = 5.0f;
    m.lodFar = 500.0f;
    m.lodCentre = glm::vec3(1, 1, 1);
    m.lightBoxes = {{scene::Box{glm::vec3(0), glm::vec3(1)}}, {}};
    m.vertices[1].uv2 = glm::vec2(0.25f, 0.5f);
    m.vertices[1].vertexColour = 0x11223344u;
    scene.meshes.push_back(m);
    ASSERT_TRUE(r->uploadScene(scene).empty());

    const GlResources& gl = *r->resources();
    ASSERT_EQ(gl.meshes.size(), 1u);
    const GlMesh& g = gl.meshes[0];
    EXPECT_EQ(g.key, 77u);
    EXPECT_EQ(g.meshIndex, 0u);
    EXPECT_EQ(g.isWater, 1);
    EXPECT_EQ(g.vertexCount, 4u);
    EXPECT_EQ(g.indexCount, 6u);
    EXPECT_EQ(g.lightGroups, 0xFFFFFFFFu);
    EXPECT_EQ(g.boxGroups.size(), 2u);
    EXPECT_EQ(g.drawNear, 5.0f);
    EXPECT_EQ(g.drawFar, 500.0f);

    // Placement against glm: world positions are 2 p + (10, 20, 30).
    const glm::vec3 lo(10, 20, 30), hi(12, 22, 34);
    EXPECT_EQ(g.bounds, (std::array<float, 6>{lo.x, lo.y, lo.z, hi.x, hi.y, hi.z}));
    EXPECT_EQ(gl.sceneBounds, g.bounds);
    const glm::vec3 centre = (lo + hi) * 0.5f;
    EXPECT_EQ(glm::vec3(g.sphere), centre);
    EXPECT_FLOAT_EQ(g.sphere.w, glm::length(hi - lo) * 0.5f);
    const glm::vec3 reference = glm::vec3(m.transform * glm::vec4(1, 1, 1, 1));
    EXPECT_EQ(g.distanceOffset, reference - centre);

    // Buffers hold the scene's data unchanged.
    GLint flags = -1;
    glGetNamedBufferParameteriv(g.vertexBuffer.get(), GL_BUFFER_STORAGE_FLAGS, &flags);
    EXPECT_EQ(flags, GL_DYNAMIC_STORAGE_BIT);
    glGetNamedBufferParameteriv(g.indexBuffer.get(), GL_BUFFER_STORAGE_FLAGS, &flags);
    EXPECT_EQ(flags, 0);
    EXPECT_EQ(bufferContents<uint32_t>(g.indexBuffer.get(), 6), m.indices);
    const auto stored = bufferContents<Vertex>(g.vertexBuffer.get(), 4);
    EXPECT_EQ(stored[1].uv2, m.vertices[1].uv2);
    EXPECT_EQ(stored[1].vertexColour, m.vertices[1].vertexColour);

    // The eight attributes, all on binding 0 of stride 72.
    const GLuint vao = g.vao.get();
    GLint element = 0;
    glGetVertexArrayiv(vao, GL_ELEMENT_ARRAY_BUFFER_BINDING, &element);
    EXPECT_EQ(GLuint(element), g.indexBuffer.get());
    GLint stride = 0;
    GLint64 bufferOffset = -1;
    glGetVertexArrayIndexediv(vao, 0, GL_VERTEX_BINDING_STRIDE, &stride);
    glGetVertexArrayIndexed64iv(vao, 0, GL_VERTEX_BINDING_OFFSET, &bufferOffset);
    EXPECT_EQ(stride, 72);
    EXPECT_EQ(bufferOffset, 0);
    struct Attribute {
        GLint size;
        GLenum type;
        GLint normalized;
        GLint offset;
    };
    const Attribute expected[8] = {{3, GL_FLOAT, 0, 0},          {3, GL_FLOAT, 0, 12},
                                   {2, GL_FLOAT, 0, 24},         {4, GL_UNSIGNED_BYTE, 1, 32},
                                   {4, GL_UNSIGNED_BYTE, 1, 44}, {2, GL_FLOAT, 0, 36},
                                   {3, GL_FLOAT, 0, 48},         {3, GL_FLOAT, 0, 60}};
    for (GLuint i = 0; i < 8; ++i) {
        GLint enabled = 0, size = 0, type = 0, normalized = -1, offset = -1, binding = -1;
        glGetVertexArrayIndexediv(vao, i, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
        glGetVertexArrayIndexediv(vao, i, GL_VERTEX_ATTRIB_ARRAY_SIZE, &size);
        glGetVertexArrayIndexediv(vao, i, GL_VERTEX_ATTRIB_ARRAY_TYPE, &type);
        glGetVertexArrayIndexediv(vao, i, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, &normalized);
        glGetVertexArrayIndexediv(vao, i, GL_VERTEX_ATTRIB_RELATIVE_OFFSET, &offset);
        glGetVertexArrayIndexediv(vao, i, GL_VERTEX_ATTRIB_BINDING, &binding);
        EXPECT_EQ(enabled, 1) << i;
        EXPECT_EQ(size, expected[i].size) << i;
        EXPECT_EQ(GLenum(type), expected[i].type) << i;
        EXPECT_EQ(normalized, expected[i].normalized) << i;
        EXPECT_EQ(offset, expected[i].offset) << i;
        EXPECT_EQ(binding, 0) << i;
    }
}

TEST(GlUploadMeshes, RangeChecksAndTheDefaultSubmesh) {
    QZ_GL_TEST_RENDERER(r);
    SceneData scene;
    Mesh whole = quadMesh("whole", 0);
    whole.subMeshes.clear();
    scene.meshes.push_back(whole); // 0
    Mesh badIndex = quadMesh("bad index", 0);
    badIndex.vertices.resize(3);   // index 3 is out of range
    scene.meshes.push_back(badIndex); // 1
    Mesh noIndices = quadMesh("no indices", 0);
    noIndices.indices.clear();
    scene.meshes.push_back(noIndices); // 2
    Mesh ranges = quadMesh("ranges", 0);
    ranges.subMeshes = {scene::SubMesh{}, scene::SubMesh{}, scene::SubMesh{}};
    ranges.subMeshes[0].firstIndex = 3, ranges.subMeshes[0].indexCount = 3, ranges.subMeshes[0].material = 10;
    ranges.subMeshes[1].firstIndex = 3, ranges.subMeshes[1].indexCount = 6;            // past the end
    ranges.subMeshes[2].firstIndex = 0xFFFFFFFFu, ranges.subMeshes[2].indexCount = 3;  // wraps in 32 bits
    scene.meshes.push_back(ranges); // 3
    Mesh allOut = quadMesh("all out", 0);
    allOut.subMeshes[0].firstIndex = 6;
    allOut.subMeshes[0].indexCount = 3;
    scene.meshes.push_back(allOut); // 4

    const std::vector<std::string> warnings = r->uploadScene(scene);
    EXPECT_EQ(warnings, (std::vector<std::string>{
                            "mesh (bad index): index out of range, skipped",
                            "mesh (no indices): empty",
                            "mesh (ranges): submesh range out of bounds, skipped",
                            "mesh (ranges): submesh range out of bounds, skipped",
                            "mesh (all out): submesh range out of bounds, skipped",
                        }));
    const GlResources& gl = *r->resources();
    ASSERT_EQ(gl.meshes.size(), 3u);
    EXPECT_EQ(meshWithIndex(gl, 1), nullptr);
    EXPECT_EQ(meshWithIndex(gl, 2), nullptr);

    const GlMesh* w = meshWithIndex(gl, 0);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->submeshes.size(), 1u);
    const scene::SubMesh& d = w->submeshes[0];
    EXPECT_EQ(d.firstIndex, 0u);
    EXPECT_EQ(d.indexCount, 6u);
    EXPECT_EQ(d.castsShadow, 1);
    EXPECT_EQ(boxGroupIndex(d), 0xFFFF);
    EXPECT_EQ(d.material, 0u);
    EXPECT_EQ(d.texture, 0u);
    EXPECT_EQ(blendMode(d), 0);
    EXPECT_EQ(alphaReference(d), 0);
    EXPECT_FALSE(hiddenSubmesh(d));
    EXPECT_EQ(d.extraTextures, (std::array<uint32_t, 4>{}));
    EXPECT_EQ(w->programs, std::vector<int32_t>{-1});

    const GlMesh* g = meshWithIndex(gl, 3);
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->submeshes.size(), 1u);
    EXPECT_EQ(g->submeshes[0].material, 10u);
    const GlMesh* none = meshWithIndex(gl, 4);
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(none->submeshes.empty());
    EXPECT_TRUE(none->programs.empty());
}

TEST(GlUploadMeshes, SecondUploadReusesKeyedMeshesOnly) {
    QZ_GL_TEST_RENDERER(r);
    SceneData scene;
    scene.meshes.push_back(quadMesh("keyed", 11));
    scene.meshes.push_back(quadMesh("same key again", 11, glm::vec3(5, 0, 0)));
    scene.meshes.push_back(quadMesh("keyless", 0));
    scene.meshes.push_back(quadMesh("posed", 12));
    r->uploadScene(scene);
    const GlResources& gl = *r->resources();
    ASSERT_EQ(gl.meshes.size(), 4u);
    EXPECT_EQ(gl.meshes[0].key, 11u);
    EXPECT_EQ(gl.meshes[1].key, 0u) << "a repeated key is not reusable";
    EXPECT_NE(gl.meshes[1].vao.get(), gl.meshes[0].vao.get());
    const MeshNames keyed = namesOf(gl.meshes[0]);

    // Rewrite two meshes' vertices: both must come back from the scene.
    std::vector<Vertex> moved = scene.meshes[2].vertices;
    for (Vertex& v : moved) v.position += glm::vec3(0, 0, 100);
    ASSERT_TRUE(r->updateVertices(2, moved.data(), moved.size()));
    ASSERT_TRUE(r->updateVertices(3, moved.data(), moved.size()));

    r->uploadScene(scene);
    ASSERT_EQ(gl.meshes.size(), 4u);
    EXPECT_EQ(namesOf(gl.meshes[0]), keyed);
    for (size_t i : {size_t(2), size_t(3)}) {
        EXPECT_EQ(gl.meshes[i].verticesUpdated, 0) << i;
        EXPECT_EQ(bufferContents<Vertex>(gl.meshes[i].vertexBuffer.get(), 4)[0].position,
                  scene.meshes[i].vertices[0].position)
            << i;
    }
    EXPECT_EQ(gl.meshes[3].key, 12u);

    // The same key with a new transform keeps the GL objects and moves the record.
    scene.meshes[0].transform = glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, 50));
    r->uploadScene(scene);
    EXPECT_EQ(namesOf(gl.meshes[0]), keyed);
    EXPECT_EQ(gl.meshes[0].model, scene.meshes[0].transform);
    EXPECT_EQ(gl.meshes[0].bounds[2], 50.0f);
    EXPECT_EQ(gl.meshes[0].sphere.z, 51.0f);

    // Changed counts under the same key: uploaded again.
    scene.meshes[0].indices = {0, 1, 2};
    scene.meshes[0].subMeshes[0].indexCount = 3;
    r->uploadScene(scene);
    EXPECT_EQ(gl.meshes[0].indexCount, 3u);
    EXPECT_EQ(bufferContents<uint32_t>(gl.meshes[0].indexBuffer.get(), 3), (std::vector<uint32_t>{0, 1, 2}));
}

TEST(GlUploadMeshes, UpdateVertices) {
    QZ_GL_TEST_RENDERER(r);
    SceneData scene;
    Mesh skipped = quadMesh("skipped", 0);
    skipped.indices.clear();
    scene.meshes.push_back(skipped); // index 0 is never uploaded
    scene.meshes.push_back(quadMesh("posed", 0));
    r->uploadScene(scene);
    const GlResources& gl = *r->resources();
    const GlMesh& g = gl.meshes.at(0);
    const auto before = bufferContents<Vertex>(g.vertexBuffer.get(), 4);
    const glm::vec4 sphere = g.sphere;
    const std::array<float, 6> bounds = g.bounds, sceneBounds = gl.sceneBounds;

    std::vector<Vertex> posed = scene.meshes[1].vertices;
    for (Vertex& v : posed) v.position = v.position * 3.0f + glm::vec3(1, 2, 3);
    EXPECT_FALSE(r->updateVertices(0, posed.data(), posed.size()));
    EXPECT_FALSE(r->updateVertices(5, posed.data(), posed.size()));
    EXPECT_FALSE(r->updateVertices(1, posed.data(), 3));
    EXPECT_EQ(bufferContents<Vertex>(g.vertexBuffer.get(), 4)[2].position, before[2].position);
    EXPECT_EQ(g.verticesUpdated, 0);
    EXPECT_EQ(g.sphere, sphere);

    ASSERT_TRUE(r->updateVertices(1, posed.data(), posed.size()));
    EXPECT_EQ(bufferContents<Vertex>(g.vertexBuffer.get(), 4)[2].position, posed[2].position);
    EXPECT_EQ(g.verticesUpdated, 1);
    EXPECT_EQ(g.sphere, boundingSphere(posed.data(), posed.size(), g.model));
    EXPECT_EQ(g.bounds, bounds);
    EXPECT_EQ(gl.sceneBounds, sceneBounds);
}

TEST(GlUploadScene, EmptySceneReleasesEverythingNotRetained) {
    QZ_GL_TEST_RENDERER(r);
    SceneData scene;
    scene.textures.push_back(solidTexture(1, 0, {1, 1, 1, 1}));
    scene.textures.push_back(solidTexture(2, 801, {2, 2, 2, 2}));
    scene.meshes.push_back(quadMesh("a", 0));
    scene.meshes.push_back(quadMesh("b", 802));
    r->uploadScene(scene);
    const GlResources& gl = *r->resources();
    const uint32_t keyless = gl.texturesById.at(1), keyed = gl.texturesById.at(2);
    const uint32_t vaoA = gl.meshes[0].vao.get(), vaoB = gl.meshes[1].vao.get();

    EXPECT_TRUE(r->uploadScene(SceneData{}).empty());
    EXPECT_TRUE(gl.meshes.empty());
    EXPECT_TRUE(gl.meshCache.empty());
    EXPECT_TRUE(gl.texturesById.empty());
    EXPECT_TRUE(gl.sceneTextures.empty());
    EXPECT_TRUE(gl.textureCache.empty());
    EXPECT_EQ(gl.sceneBounds, kEmptyBounds);
    EXPECT_FALSE(glIsTexture(keyless));
    EXPECT_FALSE(glIsTexture(keyed));
    EXPECT_FALSE(glIsVertexArray(vaoA));
    EXPECT_FALSE(glIsVertexArray(vaoB));
    EXPECT_EQ(gl.materialBuffer.get(), 0u);
    EXPECT_EQ(gl.objectBuffer.get(), 0u);
}

TEST(GlUploadScene, LightRampAndCookieTexturesFollowTheEnvironment) {
    QZ_GL_TEST_RENDERER(r);
    SceneData scene;
    scene.textures.push_back(solidTexture(40, 0, {200, 100, 50, 255}, 4));
    scene::Light light;
    light.cookie = 40;
    light.ramp.assign(256, 0);
    for (int i = 0; i < 256; ++i) light.ramp[size_t(i)] = uint8_t(255 - i);
    scene.environment.lights.push_back(light);
    r->uploadScene(scene);
    const GlResources& gl = *r->resources();

    const std::vector<uint8_t> ramp = lightRampImage(scene.environment);
    EXPECT_EQ(textureBytes(gl.lightRampTexture.get(), 0, ramp.size()), ramp);
    const std::vector<uint32_t> ids{40};
    const std::vector<uint8_t> cookies = cookieArray(ids, scene.textures);
    EXPECT_EQ(textureBytes(gl.cookieTexture.get(), 0, cookies.size()), cookies);
}

// --- retained parts --------------------------------------------------------

std::shared_ptr<const SceneData> partScene() {
    auto part = std::make_shared<SceneData>();
    part->textures.push_back(solidTexture(1, 901, {1, 2, 3, 4}, 32)); // 4096 bytes
    part->textures.push_back(solidTexture(2, 0, {0, 0, 0, 0}, 32));   // key-less: never pending
    part->textures.push_back(solidTexture(3, 903, {5, 6, 7, 8}, 32));
    part->meshes.push_back(quadMesh("part mesh", 904));
    part->meshes.push_back(quadMesh("part keyless", 0));
    return part;
}

TEST(GlUploadRetained, PendingUploadsSpendTheBudgetAcrossCalls) {
    QZ_GL_TEST_RENDERER(r);
    const auto part = partScene();
    r->retainSource(5, part);
    const GlResources& gl = *r->resources();
    EXPECT_TRUE(gl.textureCache.empty()) << "retaining does no GL work";

    std::vector<std::string> warnings;
    // Every item that starts below the budget is uploaded whole.
    r->uploadPending(1, warnings);
    EXPECT_EQ(r->retainedParts().at(5).textureCursor, 1u);
    EXPECT_EQ(gl.textureCache.size(), 1u);
    r->uploadPending(1, warnings);
    EXPECT_EQ(r->retainedParts().at(5).textureCursor, 3u) << "the key-less texture costs nothing";
    EXPECT_EQ(r->retainedParts().at(5).meshCursor, 0u);
    r->uploadPending(1, warnings);
    EXPECT_EQ(r->retainedParts().at(5).meshCursor, 1u);
    EXPECT_NE(r->retainedParts().at(5).owner, nullptr);
    r->uploadPending(1, warnings);
    EXPECT_EQ(r->retainedParts().at(5).meshCursor, 2u) << "the key-less mesh is skipped";
    EXPECT_EQ(r->retainedParts().at(5).owner, nullptr) << "the part's scene is dropped once uploaded";
    EXPECT_TRUE(warnings.empty());

    ASSERT_EQ(gl.textureCache.size(), 2u);
    for (uint64_t key : {901u, 903u}) {
        EXPECT_EQ(gl.textureCache.at(key).ownerKey, 5u);
        EXPECT_EQ(gl.textureCache.at(key).generation, 0u);
    }
    ASSERT_EQ(gl.meshCache.size(), 1u);
    const GlMesh& cached = gl.meshCache.at(904);
    EXPECT_EQ(cached.ownerKey, 5u);
    EXPECT_EQ(cached.key, 904u);
    EXPECT_EQ(cached.meshIndex, 0u);

    // Retaining the key again starts over with the new owner.
    r->retainSource(5, part);
    EXPECT_EQ(r->retainedParts().at(5).textureCursor, 0u);
    EXPECT_NE(r->retainedParts().at(5).owner, nullptr);
    r->uploadPending(kAll, warnings);
    EXPECT_EQ(gl.textureCache.size(), 2u);
    EXPECT_EQ(gl.meshCache.size(), 1u);
}

TEST(GlUploadRetained, SceneTakesRetainedObjectsAndReleaseFreesThem) {
    QZ_GL_TEST_RENDERER(r);
    const auto part = partScene();
    r->retainSource(5, part);
    r->releaseSource(99); // never retained: nothing happens
    EXPECT_EQ(r->retainedParts().size(), 1u);

    // The scene uses texture 901 and mesh 904 of the part; uploadScene first
    // finishes the part, then takes both from the caches.
    SceneData scene;
    scene.textures.push_back(part->textures[0]);
    scene.meshes.push_back(part->meshes[0]);
    r->uploadScene(scene);
    const GlResources& gl = *r->resources();
    const uint32_t texture = gl.textureCache.at(901).texture.get();
    EXPECT_EQ(gl.texturesById.at(1), texture);
    EXPECT_EQ(gl.textureCache.at(901).ownerKey, 5u);
    EXPECT_EQ(gl.textureCache.count(903), 1u) << "owned by a live part";
    ASSERT_EQ(gl.meshes.size(), 1u);
    EXPECT_EQ(gl.meshes[0].ownerKey, 5u);
    EXPECT_TRUE(gl.meshCache.empty());
    const MeshNames mesh = namesOf(gl.meshes[0]);

    // An empty scene keeps the part's objects in the caches ...
    r->uploadScene(SceneData{});
    EXPECT_EQ(gl.textureCache.count(901), 1u);
    ASSERT_EQ(gl.meshCache.count(904), 1u);
    EXPECT_EQ(namesOf(gl.meshCache.at(904)), mesh);
    // ... and the next scene with them takes them back.
    r->uploadScene(scene);
    EXPECT_EQ(gl.texturesById.at(1), texture);
    EXPECT_EQ(namesOf(gl.meshes.at(0)), mesh);

    // Releasing the part while the scene uses the texture keeps it until an
    // upload that does not use it.
    r->releaseSource(5);
    EXPECT_TRUE(r->retainedParts().empty());
    EXPECT_EQ(gl.textureCache.count(901), 1u);
    EXPECT_EQ(gl.textureCache.at(901).ownerKey, 0u);
    EXPECT_EQ(gl.textureCache.count(903), 0u) << "not in use: freed at once";
    EXPECT_EQ(gl.meshes.at(0).ownerKey, 0u);
    EXPECT_TRUE(glIsTexture(texture));
    r->uploadScene(SceneData{});
    EXPECT_TRUE(gl.textureCache.empty());
    EXPECT_TRUE(gl.meshCache.empty());
    EXPECT_FALSE(glIsTexture(texture));
    EXPECT_FALSE(glIsVertexArray(mesh.vao));
}

TEST(GlUploadRetained, ReleaseBeforeAnySceneFreesThePartsObjects) {
    QZ_GL_TEST_RENDERER(r);
    r->retainSource(3, partScene());
    std::vector<std::string> warnings;
    r->uploadPending(kAll, warnings);
    const GlResources& gl = *r->resources();
    const uint32_t texture = gl.textureCache.at(901).texture.get();
    const uint32_t vao = gl.meshCache.at(904).vao.get();
    r->releaseSource(3);
    EXPECT_TRUE(gl.textureCache.empty());
    EXPECT_TRUE(gl.meshCache.empty());
    EXPECT_FALSE(glIsTexture(texture));
    EXPECT_FALSE(glIsVertexArray(vao));
}

TEST(GlUploadRetained, PartMeshAlreadyInTheSceneOnlyTakesTheOwner) {
    QZ_GL_TEST_RENDERER(r);
    SceneData scene;
    scene.meshes.push_back(quadMesh("shared", 904));
    r->uploadScene(scene);
    const GlResources& gl = *r->resources();
    const MeshNames names = namesOf(gl.meshes.at(0));

    r->retainSource(8, partScene());
    std::vector<std::string> warnings;
    r->uploadPending(kAll, warnings);
    EXPECT_TRUE(gl.meshCache.empty());
    EXPECT_EQ(gl.meshes.at(0).ownerKey, 8u);
    EXPECT_EQ(namesOf(gl.meshes.at(0)), names);
}

} // namespace
} // namespace qz::render
