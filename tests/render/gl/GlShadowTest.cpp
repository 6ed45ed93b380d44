#include "GlTestScenes.h"
#include "GlTestWindow.h"

#include "render/gl/GlSources.h"
#include "scene/model/SceneData.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

namespace qz::render {
namespace {

scene::SubMesh submesh(uint8_t mode, uint8_t casts, uint8_t alpha) {
    scene::SubMesh s;
    s.blendClass = mode;
    s.castsShadow = casts;
    s.alphaTest = alpha;
    return s;
}

TEST(GlShadowCasters, AlphaReferenceFollowsTheBlendMode) {
    struct Case {
        const char* what;
        scene::SubMesh s;
        float expected; ///< negative: casts no shadow
    };
    scene::SubMesh hidden = submesh(0, 1, 0);
    hidden.shadowOnly = 1;
    const Case cases[] = {
        {"opaque", submesh(0, 1, 0), 0.0f},
        {"opaque alpha-tested", submesh(0, 1, 40), 40.0f / 255.0f},
        {"blended below 128 is raised", submesh(1, 1, 40), 128.0f / 255.0f},
        {"blended without a reference", submesh(1, 1, 0), 128.0f / 255.0f},
        {"blended above 128 keeps it", submesh(1, 1, 200), 200.0f / 255.0f},
        {"additive", submesh(2, 1, 0), -1.0f},
        {"constant colour", submesh(3, 1, 0), -1.0f},
        {"opaque not casting", submesh(0, 0, 0), -1.0f},
        {"blended not casting", submesh(1, 0, 200), -1.0f},
        {"hidden still casts", hidden, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const float got = GlRenderer::shadowAlphaReference(c.s);
        if (c.expected < 0.0f) EXPECT_LT(got, 0.0f);
        else EXPECT_FLOAT_EQ(got, c.expected);
    }
}

TEST(GlShadowAtlasMatrix, KeepsXNegatesYAndMovesDepthToMinusOneOne) {
    // An arbitrary affine tile matrix in the translated shaders' convention.
    const glm::mat4 draw = glm::translate(glm::mat4(1.0f), glm::vec3(0.1f, -0.2f, 0.3f)) *
                           glm::scale(glm::mat4(1.0f), glm::vec3(0.01f, 0.02f, 0.0005f)) *
                           glm::rotate(glm::mat4(1.0f), 0.7f, glm::vec3(0.3f, 0.5f, 0.8f));
    const glm::mat4 gl = GlRenderer::atlasClipMatrix(draw);
    for (const glm::vec4 p : {glm::vec4(0, 0, 0, 1), glm::vec4(10, -20, 300, 1), glm::vec4(-7, 4, 1, 1)}) {
        const glm::vec4 d = draw * p;
        const glm::vec4 g = gl * p;
        EXPECT_NEAR(g.x, d.x, 1e-5f);
        EXPECT_NEAR(g.y, -d.y, 1e-5f);
        EXPECT_NEAR(g.z, 2.0f * d.z - d.w, 1e-5f);
        EXPECT_NEAR(g.w, d.w, 1e-5f);
    }
    // Depth 0 and 1 become the near and far ends of OpenGL's range.
    const glm::mat4 identity = GlRenderer::atlasClipMatrix(glm::mat4(1.0f));
    EXPECT_FLOAT_EQ((identity * glm::vec4(0, 0, 0, 1)).z, -1.0f);
    EXPECT_FLOAT_EQ((identity * glm::vec4(0, 0, 1, 1)).z, 1.0f);
}

TEST(GlShadowProgram, HasTheInterfaceThePassesSet) {
    QZ_GL_TEST_RENDERER(r);
    const uint32_t program = r->resources()->shadowProgram.get();
    ASSERT_NE(program, 0u);
    EXPECT_EQ(glGetAttribLocation(program, "aPos"), 0);
    EXPECT_EQ(glGetAttribLocation(program, "aUv"), 2);
    EXPECT_EQ(glGetUniformLocation(program, "uViewProj"), 0);
    EXPECT_EQ(glGetUniformLocation(program, "uModel"), 1);
    EXPECT_EQ(glGetUniformLocation(program, "uAlphaRef"), 3);
    GLint unit = -1;
    glGetUniformiv(program, glGetUniformLocation(program, "uTex"), &unit);
    EXPECT_EQ(unit, 0);
    EXPECT_EQ(glsl::shadowVertex().rfind("#version 460 core", 0), 0u);
    EXPECT_EQ(glsl::shadowFragment().rfind("#version 460 core", 0), 0u);
}

// --- Shadow targets drawn from an uploaded scene --------------------------

/// A 10 x 10 world-unit quad at (x, y, z), facing up, with one submesh,
/// its texture coordinates running 0..1 across it: the textures here have
/// one texel, and coordinates that vary keep the filtering defined when
/// the driver filters anisotropically (a constant one gives 0 / 0).
scene::Mesh quad(float x, float y, float z, scene::SubMesh s) {
    scene::Mesh m = test::floorSquare("quad", {x, y}, 5.0f, z);
    s.firstIndex = 0;
    s.indexCount = 6;
    m.subMeshes = {s};
    return m;
}

/// A white texture whose one texel has alpha `alpha`.
scene::Texture texture(uint32_t id, uint8_t alpha, bool cube = false) {
    return test::solidTexture(id, {255, 255, 255, alpha}, 1, cube);
}

/// A top-down orthographic view of the square of half-size 100 around
/// (cx, cy), looking down from z = 1000; OpenGL clip depth.
glm::mat4 topDown(float cx, float cy) {
    return glm::ortho(-100.0f, 100.0f, -100.0f, 100.0f, 1.0f, 2000.0f) *
           glm::lookAt(glm::vec3(cx, cy, 1000.0f), glm::vec3(cx, cy, 0.0f), glm::vec3(0, 1, 0));
}

/// The texel of cascade c under which world point (x, y) of that cascade's
/// square (centre (200 c, 0)) lies.
float sunDepthAt(const GlRenderer& r, int cascade, float x, float y) {
    const int tx = int((x - 200.0f * float(cascade)) / 100.0f * 1024.0f + 1024.0f) + 2048 * cascade;
    const int ty = int(y / 100.0f * 1024.0f + 1024.0f);
    return test::textureDepth(r.resources()->sunShadowMap.get(), tx, ty);
}

struct CasterCase {
    const char* what;
    scene::SubMesh s;
    bool casts;
};

TEST(GlSunShadowMap, DrawsTheCastersTheirRulesLetThrough) {
    QZ_GL_TEST_RENDERER(r);
    scene::SceneData scene;
    scene.textures = {texture(1, 100), texture(2, 200), texture(3, 0, true)};
    auto textured = [](uint8_t mode, uint8_t alpha, uint32_t id) {
        scene::SubMesh s = submesh(mode, 1, alpha);
        s.texture = id;
        return s;
    };
    scene::SubMesh hidden = submesh(0, 1, 0);
    hidden.shadowOnly = 1;
    // Each case is one quad of cascade 0; the order matters for the cube case,
    // which follows a draw that left an alpha-200 texture on unit 0.
    const std::vector<CasterCase> cases{
        {"opaque", submesh(0, 1, 0), true},
        {"additive", submesh(2, 1, 0), false},
        {"constant colour", submesh(3, 1, 0), false},
        {"castsShadow clear", submesh(0, 0, 0), false},
        {"hidden", hidden, true},
        {"blended, reference 40 tested at 128 against alpha 100", textured(1, 40, 1), false},
        {"opaque, reference 40 against alpha 100", textured(0, 40, 1), true},
        {"blended, reference 40 tested at 128 against alpha 200", textured(1, 40, 2), true},
        {"cube texture samples white", textured(0, 255, 3), true},
        {"missing texture samples white", textured(0, 255, 99), true},
    };
    auto where = [](size_t k) { return glm::vec2(-60.0f + 40.0f * float(k % 4), -60.0f + 60.0f * float(k / 4)); };
    for (size_t k = 0; k < cases.size(); ++k)
        scene.meshes.push_back(quad(where(k).x, where(k).y, 0.0f, cases[k].s));
    scene.meshes.push_back(quad(200.0f, 0.0f, 0.0f, submesh(0, 1, 0))); // cascade 1 only
    ASSERT_TRUE(r->uploadScene(scene).empty());

    SunShadow shadow;
    for (int c = 0; c < 3; ++c) shadow.lightViewProj[size_t(c)] = topDown(200.0f * float(c), 0.0f);
    r->drawSunShadowMap(shadow);

    for (size_t k = 0; k < cases.size(); ++k) {
        SCOPED_TRACE(cases[k].what);
        const float depth = sunDepthAt(*r, 0, where(k).x, where(k).y);
        if (cases[k].casts) EXPECT_NEAR(depth, 999.0f / 1999.0f, 1e-3f);
        else EXPECT_EQ(depth, 1.0f);
    }
    // The cascade-1 quad lands in tile 1 only; the same spot of the other
    // tiles stays clear.
    EXPECT_NEAR(sunDepthAt(*r, 1, 200.0f, 0.0f), 999.0f / 1999.0f, 1e-3f);
    EXPECT_EQ(test::textureDepth(r->resources()->sunShadowMap.get(), 1024, 1024), 1.0f);
    EXPECT_EQ(test::textureDepth(r->resources()->sunShadowMap.get(), 1024 + 4096, 1024), 1.0f);
}

TEST(GlSunShadowMap, ClearsEachFrameAndSkipsMeshesOutOfDrawRange) {
    QZ_GL_TEST_RENDERER(r);
    scene::SceneData scene;
    scene.meshes.push_back(quad(-50.0f, 0.0f, 0.0f, submesh(0, 1, 0)));
    scene::Mesh near = quad(50.0f, 0.0f, 0.0f, submesh(0, 1, 0));
    near.lodFar = 500.0f; // drawn only from within 500 units of its centre
    near.lodCentre = {50.0f, 0.0f, 0.0f};
    scene.meshes.push_back(near);
    ASSERT_TRUE(r->uploadScene(scene).empty());

    SunShadow shadow;
    for (int c = 0; c < 3; ++c) shadow.lightViewProj[size_t(c)] = topDown(0.0f, 0.0f);
    Camera camera = test::perspectiveCamera(60.0f, 1.0f, 100000.0f);
    FrameOptions options;

    camera.position = {0.0f, 0.0f, 100.0f};
    r->drawFrame(camera, {64, 64}, options); // the frame's camera position
    r->drawSunShadowMap(shadow);
    EXPECT_LT(sunDepthAt(*r, 0, -50.0f, 0.0f), 1.0f);
    EXPECT_LT(sunDepthAt(*r, 0, 50.0f, 0.0f), 1.0f);

    camera.position = {0.0f, 0.0f, 5000.0f};
    r->drawFrame(camera, {64, 64}, options);
    r->drawSunShadowMap(shadow);
    EXPECT_LT(sunDepthAt(*r, 0, -50.0f, 0.0f), 1.0f);
    EXPECT_EQ(sunDepthAt(*r, 0, 50.0f, 0.0f), 1.0f) << "the previous frame's depth was not cleared";
}

// --- Shadow atlas of the translated shaders --------------------------------

/// The tile matrix of the square of half-size 100 around (cx, cy) seen from
/// z = 1000, in the translated shaders' convention: y the other way round
/// and depth 0..1 (world z = 0 at depth 0.5).
glm::mat4 tileMatrix(float cx, float cy) {
    glm::mat4 m(0.0f);
    m[0][0] = 0.01f;
    m[1][1] = -0.01f;
    m[2][2] = 0.0005f;
    m[3] = glm::vec4(-cx * 0.01f, cy * 0.01f, 0.5f, 1.0f);
    return m;
}

TEST(GlShadowAtlas, DrawsEachTileWhereTheSplitsPutIt) {
    QZ_GL_TEST_RENDERER(r);
    scene::SceneData scene;
    original::ShadowSplits splits;
    splits.sun = 1;
    splits.biasFactor = 1.5f;
    splits.tiles = {{{0, 0}, {1024, 0}, {3072, 1024}, {2048, 2048}}};
    for (int k = 0; k < 4; ++k) {
        const float cx = 1000.0f * float(k);
        splits.drawMatrices[size_t(k)] = tileMatrix(cx, 0.0f);
        // One quad in the upper right quarter of each tile's square.
        scene.meshes.push_back(quad(cx + 50.0f, 50.0f, 0.0f, submesh(0, 1, 0)));
    }
    ASSERT_TRUE(r->uploadScene(scene).empty());
    const uint32_t atlas = r->resources()->originalShadowMap.get();

    r->drawOriginalShadowAtlas(splits);
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE("tile " + std::to_string(k));
        const int x = splits.tiles[size_t(k)].x, y = splits.tiles[size_t(k)].y;
        // World +y is texel row up in OpenGL once the tile's y is negated.
        EXPECT_NEAR(test::textureDepth(atlas, x + 768, y + 768), 0.5f, 1e-3f);
        EXPECT_EQ(test::textureDepth(atlas, x + 768, y + 256), 1.0f);
        EXPECT_EQ(test::textureDepth(atlas, x + 256, y + 768), 1.0f);
    }

    // A record without the sun neither clears nor draws.
    original::ShadowSplits none;
    none.tiles = splits.tiles;
    r->drawOriginalShadowAtlas(none);
    EXPECT_NEAR(test::textureDepth(atlas, 768, 768), 0.5f, 1e-3f);

    // Drawing again clears what the casters no longer cover.
    splits.drawMatrices[0] = tileMatrix(-5000.0f, 0.0f);
    r->drawOriginalShadowAtlas(splits);
    EXPECT_EQ(test::textureDepth(atlas, 768, 768), 1.0f);
}

} // namespace
} // namespace qz::render
