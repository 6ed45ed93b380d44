// The scene pass on the driver: small synthetic scenes of coloured quads
// in front of a camera at the origin looking along +X, drawn by drawFrame
// and read back from the back buffer or the scene framebuffer's depth.

#include "GlTestScenes.h"
#include "GlTestWindow.h"

#include "support/scene/Sm3.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <string>
#include <vector>

namespace qz::render {
namespace {

using test::expectRgbNear;
using test::facingQuad;
using test::facingQuadCamera;
using test::rgbAt;
using test::solidTexture;
using test::unlitOptions;

constexpr int kSize = 64;
constexpr Viewport kViewport{kSize, kSize};

/// The scene framebuffer's depth at pixel (x, y), rows bottom first.
float sceneDepth(const GlRenderer& r, int x, int y) {
    float depth = -1.0f;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, r.resources()->sceneTargets.sceneFramebuffer.get());
    glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return depth;
}

// The clear colour (0.08, 0.09, 0.11) as 8-bit values.
constexpr std::array<int, 3> kClear{20, 23, 28};

TEST(GlScenePass, OpaqueQuadShowsTextureTimesVertexColourOverTheClearColour) {
    test::resizeGlTestWindow(kSize, kSize);
    QZ_GL_TEST_RENDERER(r);
    scene::SceneData scene;
    scene.textures.push_back(solidTexture(5, {200, 100, 40, 255}));
    scene::Mesh m = facingQuad(10.0f, 5, -0.5f, 0.5f, -0.5f, 0.5f);
    for (scene::Vertex& v : m.vertices) v.colour = 0xFF80FFFFu; // (255, 255, 128, 255)
    scene.meshes.push_back(std::move(m));
    scene.meshes.push_back(facingQuad(10.0f, 99, 0.75f, 1.0f, 0.75f, 1.0f)); // texture id missing: white
    EXPECT_TRUE(r->uploadScene(scene).empty());

    r->drawFrame(facingQuadCamera(), kViewport, unlitOptions());
    const Image shot = r->screenshot(kViewport);
    expectRgbNear(rgbAt(shot, 32, 32), {200, 100, 20}, "centre");
    expectRgbNear(rgbAt(shot, 2, 32), kClear, "left edge");
    expectRgbNear(rgbAt(shot, 62, 2), {255, 255, 255}, "top right (white fallback)");
    EXPECT_EQ(r->drawList().size(), 2u);

    // Sun lighting: a quad facing away from the sun keeps 0.45 of its colour.
    scene.environment.present = true;
    scene.environment.hasSun = true;
    scene.environment.sunAxisZ = glm::vec3(-1.0f, 0.0f, 0.0f); // travels toward -X: lights the back
    r->uploadScene(scene);
    FrameOptions lit;
    r->drawFrame(facingQuadCamera(), kViewport, lit);
    expectRgbNear(rgbAt(r->screenshot(kViewport), 32, 32), {90, 45, 9}, "lit from behind");
}

TEST(GlScenePass, BackFacesAreCulledUnlessTwoSidedOrCullingIsOff) {
    test::resizeGlTestWindow(kSize, kSize);
    QZ_GL_TEST_RENDERER(r);
    const struct {
        bool twoSided, cull, drawn;
    } cases[] = {{false, true, false}, {true, true, true}, {false, false, true}};
    for (const auto& c : cases) {
        scene::SceneData scene;
        scene.textures.push_back(solidTexture(1, {0, 255, 0, 255}));
        scene.meshes.push_back(facingQuad(10.0f, 1, -2, 2, -2, 2, false));
        scene.meshes[0].subMeshes[0].twoSided = c.twoSided ? 1 : 0;
        r->uploadScene(scene);
        FrameOptions o = unlitOptions();
        o.cullBackFaces = c.cull;
        r->drawFrame(facingQuadCamera(), kViewport, o);
        expectRgbNear(rgbAt(r->screenshot(kViewport), 32, 32), c.drawn ? std::array<int, 3>{0, 255, 0} : kClear,
                   std::string("two-sided ") + (c.twoSided ? "on" : "off") + ", cull " +
                       (c.cull ? "on" : "off"));
    }
}

TEST(GlScenePass, BlendModesAndAlphaDepthWrites) {
    test::resizeGlTestWindow(kSize, kSize);
    QZ_GL_TEST_RENDERER(r);
    // Red opaque wall at 20; a half-transparent green quad at 10 in mode m.
    const struct {
        uint8_t mode;
        uint8_t depthFlag;
        float fade;
        std::array<int, 3> colour;
        bool writesDepth;
    } cases[] = {
        {1, 1, 1.0f, {128, 128, 0}, true},   // alpha blend, writes depth at full opacity
        {1, 1, 0.9f, {140, 115, 0}, false},  // fade 0.9: alpha 0.45, no depth
        {1, 0, 1.0f, {128, 128, 0}, false},  // no flag, no depth
        {2, 1, 1.0f, {255, 128, 0}, false},  // additive: red + 0.5 green
        {3, 1, 1.0f, {128, 128, 0}, false},  // constant colour: the average
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << " flag " << int(c.depthFlag)
                                        << " fade " << c.fade);
        scene::SceneData scene;
        scene.textures.push_back(solidTexture(1, {255, 0, 0, 255}));
        scene.textures.push_back(solidTexture(2, {0, 255, 0, 128}));
        scene.meshes.push_back(facingQuad(20.0f, 1));
        scene.meshes.push_back(facingQuad(10.0f, 2, -0.5f, 0.5f, -0.5f, 0.5f));
        scene::SubMesh& s = scene.meshes[1].subMeshes[0];
        s.blendClass = c.mode;
        s.blendFlag = c.depthFlag;
        r->uploadScene(scene);
        FrameOptions o = unlitOptions();
        const std::vector<MeshFade> fades{{1, c.fade}};
        o.meshFades = fades;
        r->drawFrame(facingQuadCamera(), kViewport, o);
        expectRgbNear(rgbAt(r->screenshot(kViewport), 32, 32), c.colour, "centre");
        // Depth of the wall at 20 versus the quad at 10 (depth -1..1 mapped to 0..1).
        const float wall = sceneDepth(*r, 2, 32);
        const float centre = sceneDepth(*r, 32, 32);
        if (c.writesDepth) EXPECT_LT(centre, wall - 0.01f);
        else EXPECT_FLOAT_EQ(centre, wall);
    }
}

TEST(GlScenePass, CellRectanglesScissorAndRemoveMeshes) {
    test::resizeGlTestWindow(kSize, kSize);
    QZ_GL_TEST_RENDERER(r);
    scene::SceneData scene;
    scene.textures.push_back(solidTexture(1, {0, 0, 255, 255}));
    scene.textures.push_back(solidTexture(2, {255, 255, 0, 255}));
    scene.meshes.push_back(facingQuad(20.0f, 1));                          // full screen, blue
    scene.meshes.push_back(facingQuad(10.0f, 2, -0.25f, 0.25f, -2, 2));    // a yellow band
    r->uploadScene(scene);

    // Mesh 0 seen through the left half only; mesh 1 through nothing.
    const std::vector<CellRect> cells{{0, 1, -1.0f, -1.0f, 0.0f, 1.0f}, {1, 1, 0.5f, -1.0f, 0.5f, 1.0f}};
    FrameOptions o = unlitOptions();
    o.cellRects = cells;
    r->drawFrame(facingQuadCamera(), kViewport, o);
    EXPECT_EQ(r->drawList(), (std::vector<DrawItem>{{0, 0}}));
    Image shot = r->screenshot(kViewport);
    expectRgbNear(rgbAt(shot, 8, 32), {0, 0, 255}, "inside the cell");
    expectRgbNear(rgbAt(shot, 48, 32), kClear, "outside the cell");
    expectRgbNear(rgbAt(shot, 32, 32), {0, 0, 255}, "the spare pixel at the cell's edge");
    expectRgbNear(rgbAt(shot, 34, 32), kClear, "beyond the spare pixel");

    // A mesh in no rectangle is drawn whole without scissor.
    const std::vector<CellRect> other{{5, 3, -1.0f, -1.0f, 0.0f, 1.0f}};
    o.cellRects = other;
    r->drawFrame(facingQuadCamera(), kViewport, o);
    shot = r->screenshot(kViewport);
    expectRgbNear(rgbAt(shot, 48, 16), {0, 0, 255}, "no cell: whole");
    expectRgbNear(rgbAt(shot, 32, 32), {255, 255, 0}, "no cell: band");
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
}


// --- translated game shaders ------------------------------------------------

namespace kit = qz::testkit::sm3;
using test::sm3Dst;
using test::sm3Src;

/// vs_3_0 that passes the position through as clip coordinates and hands
/// c25 (the material's first vertex constant) on as texture coordinate 0;
/// ps_3_0 that writes that coordinate, or, with `sampler` not negative,
/// the texture of that sampler (the scene colour copy) at that coordinate.
/// Besides the translated quad over the left half of the screen, a green
/// generic quad covers the right half.
scene::SceneData translatedScene(int sampler) {
    kit::Stream ps(true);
    ps.dcl(kit::kUsageTexcoord, 0, sm3Dst(kit::kInput, 0));
    if (sampler >= 0) {
        ps.dclSampler(uint16_t(sampler), kit::kTexture2d);
        ps.op({.opcode = kit::kTexld, .dst = sm3Dst(kit::kTemp, 0),
               .sources = {sm3Src(kit::kInput, 0), sm3Src(kit::kSampler, uint16_t(sampler))}});
        ps.op({.opcode = kit::kMov, .dst = sm3Dst(kit::kColorOut, 0), .sources = {sm3Src(kit::kTemp, 0)}});
    } else {
        ps.op({.opcode = kit::kMov, .dst = sm3Dst(kit::kColorOut, 0), .sources = {sm3Src(kit::kInput, 0)}});
    }

    scene::SceneData scene;
    // The translator keeps translations by program key for the whole
    // process: these keys are used by no other test.
    constexpr uint64_t vertexKey = 0x5CE4E00000000010ull;
    const uint64_t pixelKey = 0x5CE4E00000000020ull + uint64_t(sampler + 1);
    scene.programs.push_back({vertexKey, 0, test::passThroughVertexProgram(25)});
    scene.programs.push_back({pixelKey, 1, ps.end().bytes()});
    scene::Material m;
    m.id = 1;
    m.vertexShader = vertexKey;
    m.pixelShader = pixelKey;
    // A colour, or the copy's texture coordinate of a point of the green quad.
    const std::array<float, 4> c25 = sampler < 0 ? std::array<float, 4>{0.2f, 0.4f, 0.6f, 1.0f}
                                                 : std::array<float, 4>{0.75f, 0.5f, 0.0f, 1.0f};
    for (float v : c25) m.vertexConstants.push_back(std::bit_cast<uint32_t>(v));
    if (sampler >= 0) {
        scene::TextureStage copy; // the scene colour copy
        copy.sampler = uint8_t(sampler);
        copy.group = 1;
        copy.kind = 9;
        m.stages.push_back(copy);
    }
    scene.materials.push_back(m);

    // The left half of the screen in clip coordinates. The generic program
    // would place these points behind the camera.
    scene::Mesh q;
    q.name = "clip quad";
    for (glm::vec2 p : {glm::vec2(-1, -1), glm::vec2(0, -1), glm::vec2(0, 1), glm::vec2(-1, 1)}) {
        scene::Vertex v;
        v.position = glm::vec3(p, 0.5f);
        q.vertices.push_back(v);
    }
    q.indices = {0, 1, 2, 0, 2, 3};
    scene::SubMesh s;
    s.indexCount = 6;
    s.material = 1;
    s.twoSided = 1;
    q.subMeshes.push_back(s);
    scene.meshes.push_back(std::move(q));
    scene.textures.push_back(solidTexture(2, {0, 255, 0, 255}));
    scene.meshes.push_back(facingQuad(10.0f, 2, 0.2f, 2, -2, 2));
    return scene;
}

TEST(GlScenePassTranslated, DrawsWithTheTranslatedProgramAndDefersSceneCopyReaders) {
    test::resizeGlTestWindow(kSize, kSize);
    QZ_GL_TEST_RENDERER(r);
    for (int sampler : {-1, 9}) {
        SCOPED_TRACE(sampler < 0 ? "direct" : "deferred");
        const std::vector<std::string> warnings = r->uploadScene(translatedScene(sampler));
        const GlResources& gl = *r->resources();
        ASSERT_TRUE(warnings.empty()) << warnings.front();
        ASSERT_EQ(gl.meshes.size(), 2u);
        ASSERT_EQ(gl.meshes[0].programs, (std::vector<int32_t>{0}));
        EXPECT_EQ(gl.meshes[0].sceneCopyMasks[0] != 0, sampler >= 0);

        FrameOptions o = unlitOptions();
        r->drawFrame(facingQuadCamera(), kViewport, o);
        expectRgbNear(rgbAt(r->screenshot(kViewport), 16, 32), kClear, "generic");

        o.originalShaders = true;
        r->drawFrame(facingQuadCamera(), kViewport, o);
        const Image shot = r->screenshot(kViewport);
        // Deferred: drawn after the copy of the scene, which holds the green quad.
        expectRgbNear(rgbAt(shot, 16, 32), sampler < 0 ? std::array<int, 3>{51, 102, 153}
                                                    : std::array<int, 3>{0, 255, 0},
                   "translated, left half");
        expectRgbNear(rgbAt(shot, 48, 32), {0, 255, 0}, "generic, right half");
        EXPECT_FALSE(r->reflectionValid());
    }
}

} // namespace
} // namespace qz::render
