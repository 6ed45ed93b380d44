// Whole frames drawn with the game's translated shaders on lavapipe: small
// synthetic scenes whose translated programs compute a known colour, drawn
// by drawFrame with the translated-shader options (sun shadows, the
// translated shadow map, MSAA, HDR, scene textures, the scene-copy readers,
// the planar reflection and the light ramp) and read back from the
// swapchain image.
// Run with QZ_VK_VALIDATION=1 to have the validation layer check every
// command as well: its errors fail the tests.
#include "render/vk/VkRendererTestKit.h"

#include "render/vk/VkRenderer.h"
#include "support/scene/Sm3.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace qz::render::vk::test {
namespace {

namespace kit = qz::testkit::sm3;

kit::Dst dst(uint8_t type, uint16_t number) { return kit::Dst{.type = type, .number = number}; }
kit::Src src(uint8_t type, uint16_t number) { return kit::Src{.type = type, .number = number}; }

// Program keys of this file only: the translator keeps one translation per
// key for the whole process.
constexpr uint64_t kVertexKey = 0x7E2E000000000010ull;
constexpr uint64_t kPixelKeyBase = 0x7E2E000000000100ull;

/// vs_3_0: the position passes through as clip coordinates; texture
/// coordinate 0 is c25 + c26 x the position (the material's first two vertex
/// constants).
std::vector<uint8_t> passThroughVertexProgram() {
    kit::Stream s(false);
    s.dcl(kit::kUsagePosition, 0, dst(kit::kInput, 0));
    s.dcl(kit::kUsagePosition, 0, dst(kit::kOutput, 0));
    s.dcl(kit::kUsageTexcoord, 0, dst(kit::kOutput, 1));
    s.op({.opcode = kit::kMov, .dst = dst(kit::kOutput, 0), .sources = {src(kit::kInput, 0)}});
    s.op({.opcode = kit::kMad, .dst = dst(kit::kOutput, 1),
          .sources = {src(kit::kInput, 0), src(kit::kConst, 26), src(kit::kConst, 25)}});
    return s.end().bytes();
}

/// ps_3_0: writes texture coordinate 0, or with `sampler` not negative the
/// texture of that sampler at that coordinate.
std::vector<uint8_t> pixelProgram(int sampler) {
    kit::Stream s(true);
    s.dcl(kit::kUsageTexcoord, 0, dst(kit::kInput, 0));
    if (sampler < 0) {
        s.op({.opcode = kit::kMov, .dst = dst(kit::kColorOut, 0), .sources = {src(kit::kInput, 0)}});
        return s.end().bytes();
    }
    s.dclSampler(uint16_t(sampler), kit::kTexture2d);
    s.op({.opcode = kit::kTexld, .dst = dst(kit::kTemp, 0),
          .sources = {src(kit::kInput, 0), src(kit::kSampler, uint16_t(sampler))}});
    s.op({.opcode = kit::kMov, .dst = dst(kit::kColorOut, 0), .sources = {src(kit::kTemp, 0)}});
    return s.end().bytes();
}

scene::TextureStage suppliedStage(uint8_t sampler, uint8_t kind) {
    scene::TextureStage s;
    s.sampler = sampler;
    s.group = 1;  // a texture the renderer supplies
    s.kind = kind;
    return s;
}

scene::Texture solidTexture(uint32_t id, std::array<uint8_t, 4> rgba) {
    scene::Texture t;
    t.id = id;
    t.name = "translated-frame#texture " + std::to_string(id);
    scene::TextureLevel level;
    level.width = 2;
    level.height = 2;
    for (int i = 0; i < 4; ++i) level.data.insert(level.data.end(), rgba.begin(), rgba.end());
    t.levels.push_back(std::move(level));
    return t;
}

/// What the translated quad computes.
struct QuadSpec {
    std::array<float, 4> c25{0.2f, 0.4f, 0.6f, 1.0f};  ///< its texture coordinate (or colour)
    /// How the coordinate moves with the position; 0 holds it at c25. A
    /// stage sampled through the scene sampler needs a slope: lavapipe's
    /// anisotropic filter returns black, whatever the texture, for a
    /// coordinate whose derivatives are both 0.
    std::array<float, 4> c26{};
    int sampler = -1;                                   ///< sampled stage; -1 writes c25
    std::vector<scene::TextureStage> stages;            ///< the material's stage records
    std::array<uint32_t, 4> slots{};                    ///< the quad's texture-slot ids
    std::string name = "clip quad";
};

/// A quad in clip coordinates over the left half of the screen, drawn by a
/// translated program as `spec` says (the generic shaders would put it
/// behind the camera), and a generic green quad 20 units ahead covering the
/// right half. Both cast sun shadows.
scene::SceneData translatedScene(QuadSpec const& spec) {
    scene::SceneData scene;
    uint64_t const pixelKey = kPixelKeyBase + uint64_t(spec.sampler + 1);
    scene.programs.push_back({kVertexKey, 0, passThroughVertexProgram()});
    scene.programs.push_back({pixelKey, 1, pixelProgram(spec.sampler)});
    scene::Material m;
    m.id = 1;
    m.vertexShader = kVertexKey;
    m.pixelShader = pixelKey;
    for (float v : spec.c25) m.vertexConstants.push_back(std::bit_cast<uint32_t>(v));
    for (float v : spec.c26) m.vertexConstants.push_back(std::bit_cast<uint32_t>(v));
    m.stages = spec.stages;
    scene.materials.push_back(m);

    scene::Mesh q;
    q.name = spec.name;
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
    s.castsShadow = 1;
    s.extraTextures = spec.slots;
    q.subMeshes.push_back(s);
    scene.meshes.push_back(std::move(q));

    scene.textures.push_back(solidTexture(2, {0, 255, 0, 255}));
    scene.textures.push_back(solidTexture(3, {255, 0, 0, 255}));
    scene.textures.push_back(solidTexture(4, {0, 0, 255, 255}));
    scene::Mesh g;
    g.name = "backdrop";
    for (glm::vec2 p : {glm::vec2(-40, -40), glm::vec2(0, -40), glm::vec2(0, 40), glm::vec2(-40, 40)}) {
        scene::Vertex v;
        v.position = glm::vec3(20.0f, p.x, p.y);
        v.normal = glm::vec3(-1.0f, 0.0f, 0.0f);
        v.uv = glm::vec2(p.x + 40.0f, p.y + 40.0f) / glm::vec2(40.0f, 80.0f);
        g.vertices.push_back(v);
    }
    g.indices = {0, 1, 2, 0, 2, 3};
    scene::SubMesh gs;
    gs.indexCount = 6;
    gs.texture = 2;
    gs.twoSided = 1;
    gs.castsShadow = 1;
    g.subMeshes.push_back(gs);
    scene.meshes.push_back(std::move(g));
    return scene;
}

/// A sunny environment (the translated shadow splits need a sun).
scene::Environment sunnyEnvironment() {
    scene::Environment env;
    env.present = true;
    env.hasSun = true;
    env.sunAxisZ = glm::normalize(glm::vec3(0.3f, 0.2f, -1.0f));
    env.sunAxisX = glm::normalize(glm::cross(env.sunAxisZ, glm::vec3(0.0f, 1.0f, 0.0f)));
    env.sunAxisY = glm::cross(env.sunAxisX, env.sunAxisZ);
    env.fogFar = 1000.0f;
    return env;
}

FrameOptions translatedOptions() {
    FrameOptions o;
    o.lighting = false;
    o.originalShaders = true;
    return o;
}

using Rgb = std::array<int, 3>;

Rgb rgbAt(Image const& shot, int32_t x, int32_t y) {
    size_t const at = (size_t(y) * size_t(shot.width) + size_t(x)) * 3;
    return {shot.rgb[at], shot.rgb[at + 1], shot.rgb[at + 2]};
}

void expectNear(Rgb got, Rgb want, std::string const& what, int tolerance = 4) {
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(got[size_t(c)], want[size_t(c)], tolerance)
            << what << ": got (" << got[0] << ", " << got[1] << ", " << got[2] << ")";
}

constexpr Rgb kGreen{0, 255, 0};
constexpr Rgb kCoordinate{51, 102, 153};  // (0.2, 0.4, 0.6)

/// Captures standard error while it lives; errors() then fails the test on
/// every line the validation layer reported as an error.
class ValidationWatch {
public:
    ValidationWatch() { ::testing::internal::CaptureStderr(); }
    ~ValidationWatch() {
        if (!done_) (void)::testing::internal::GetCapturedStderr();
    }
    void expectClean() {
        done_ = true;
        std::string const text = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(text.find("[vk error]"), std::string::npos) << text;
    }

private:
    bool done_ = false;
};

/// Draws one frame, reads it back and presents it.
Image drawShot(VkRenderer& r, FrameOptions const& options, Camera const& camera = testCamera()) {
    r.drawFrame(camera, kTestViewport, options);
    EXPECT_TRUE(TestAccess::frameSubmitted_(r));
    Image shot = r.screenshot(kTestViewport);
    r.present();
    return shot;
}

constexpr int32_t kLeftX = kTestViewport.width / 4;
constexpr int32_t kRightX = kTestViewport.width * 3 / 4;
constexpr int32_t kMidY = kTestViewport.height / 2;

// ---------------------------------------------------------------------------

TEST(VkRendererTranslatedFrame, TranslatedProgramDrawsItsColourUnderEveryFrameVariant) {
    QZ_VK_RENDERER_OR_SKIP(r);
    scene::SceneData scene = translatedScene({});
    scene.environment = sunnyEnvironment();
    std::vector<std::string> const warnings = r.uploadScene(scene);
    ASSERT_TRUE(warnings.empty()) << warnings.front();
    ASSERT_TRUE(TestAccess::translatedReady_(r));

    ValidationWatch watch;
    // The generic shaders place the clip-space quad behind the camera.
    FrameOptions generic = translatedOptions();
    generic.originalShaders = false;
    Image shot = drawShot(r, generic);
    Rgb const clear = rgbAt(shot, kLeftX, kMidY);
    EXPECT_LT(clear[1], 60) << "generic: the left half shows the clear colour";
    expectNear(rgbAt(shot, kRightX, kMidY), kGreen, "generic backdrop");

    struct Case {
        char const* name;
        bool sunShadows, originalShadows, hdr;
        int32_t msaa;
        bool rt = false;  ///< ray-query pipelines, the translated depth prepass
    } const cases[] = {
        {"plain", false, false, false, 1},
        {"sun shadows", true, false, false, 1},
        {"translated shadow map", false, true, false, 1},
        {"both shadow maps, MSAA 4", true, true, false, 4},
        {"HDR", false, false, true, 1},
        {"MSAA 4", false, false, false, 4},
        {"ray tracing", false, false, false, 1, true},
        {"ray tracing, MSAA 4", true, true, false, 4, true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.rt && !TestAccess::dev_(r).rtAvailable()) continue;
        FrameOptions o = translatedOptions();
        o.rtMode = c.rt ? 1 : 0;
        o.sunShadows = c.sunShadows;
        o.originalShadows = c.originalShadows;
        o.hdr = c.hdr;
        o.msaa = c.msaa;
        // Two frames: both frame slots draw the case.
        for (int frame = 0; frame < 2; ++frame) {
            shot = drawShot(r, o);
            Rgb const quad = rgbAt(shot, kLeftX, kMidY);
            if (c.hdr) {
                // The post pass's HDR curve reshapes the colour; its order stays.
                EXPECT_TRUE(quad[0] > clear[0] + 20 && quad[0] < quad[1] && quad[1] < quad[2])
                    << "translated quad (" << quad[0] << ", " << quad[1] << ", " << quad[2] << ")";
            } else {
                expectNear(quad, kCoordinate, "translated quad");
            }
            Rgb const backdrop = rgbAt(shot, kRightX, kMidY);
            if (c.hdr) {
                EXPECT_TRUE(backdrop[1] > 150 && backdrop[0] < 20 && backdrop[2] < 20)
                    << "HDR backdrop " << backdrop[1];
            } else {
                expectNear(backdrop, kGreen, "generic backdrop");
            }
        }
        EXPECT_NE(TestAccess::translatedPrograms_(r).at(0).pipelines[c.rt           ? 2
                                                                     : c.sunShadows ? 1
                                                                                    : 0][0],
                  VK_NULL_HANDLE)
            << "the warm-up made the variant the frame draws with";
        if (c.rt) {
            EXPECT_NE(TestAccess::translatedPrograms_(r).at(0).pipelines[3][0], VK_NULL_HANDLE) << "the depth prepass";
        }
    }
    watch.expectClean();
}

scene::TextureStage ownStage(uint8_t sampler, uint32_t texture) {
    scene::TextureStage s;
    s.sampler = sampler;
    s.texture = texture;
    return s;
}

/// A record that takes its texture from the submesh's slot `slot` (1 to 4),
/// or `texture` while that slot is empty.
scene::TextureStage slotStage(uint8_t sampler, uint8_t slot, uint32_t texture) {
    scene::TextureStage s = ownStage(sampler, texture);
    s.group = 2;
    s.kind = slot;
    return s;
}

constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kBlue{0, 0, 255};
/// A slope that moves the coordinate across the quad (see QuadSpec::c26).
constexpr std::array<float, 4> kSlope{0.25f, 0.25f, 0.0f, 0.0f};

// Stages that sample scene textures or the white image through the scene
// sampler show what the material, the submesh's slots and the environment
// choose for them (textures 2 green, 3 red and 4 blue): the choice reaches
// the stage's binding with its image and the scene sampler.
TEST(VkRendererTranslatedFrame, SceneTextureStagesShowTheChosenTexture) {
    QZ_VK_RENDERER_OR_SKIP(r);
    struct Case {
        char const* what;
        int sampler;
        std::vector<scene::TextureStage> stages;
        std::array<uint32_t, 4> slots;
        uint32_t sunTexture;
        Rgb want;
    } const cases[] = {
        {"no record: the white image", 0, {}, {}, 0, kWhite},
        {"the record's own texture", 0, {ownStage(0, 3)}, {}, 0, kRed},
        {"a slot record takes the submesh's slot", 0, {slotStage(0, 2, 3)}, {0, 4, 0, 0}, 0, kBlue},
        {"stage 11 defaults to the sun's cookie", 11, {}, {}, 4, kBlue},
    };
    ValidationWatch watch;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        QuadSpec spec;
        spec.c25 = {0.5f, 0.5f, 0.0f, 1.0f};
        spec.c26 = kSlope;
        spec.sampler = c.sampler;
        spec.stages = c.stages;
        spec.slots = c.slots;
        scene::SceneData scene = translatedScene(spec);
        scene.environment.sunTextureId = c.sunTexture;
        ASSERT_TRUE(r.uploadScene(scene).empty());
        Image const shot = drawShot(r, translatedOptions());
        expectNear(rgbAt(shot, kLeftX, kMidY), c.want, "translated quad");
        expectNear(rgbAt(shot, kRightX, kMidY), kGreen, "generic backdrop");
    }
    watch.expectClean();
}

// A translated material that samples the scene-colour copy is drawn after
// the copy: it shows what the scene held there (the green backdrop).
TEST(VkRendererTranslatedFrame, SceneCopyReaderIsDrawnAfterTheCopy) {
    QZ_VK_RENDERER_OR_SKIP(r);
    QuadSpec spec;
    spec.c25 = {0.75f, 0.5f, 0.0f, 1.0f};  // a point of the backdrop
    spec.sampler = 1;
    spec.stages = {suppliedStage(1, 9)};   // stage 1: the scene-colour copy
    ASSERT_TRUE(r.uploadScene(translatedScene(spec)).empty());
    ASSERT_EQ(TestAccess::screenStageSets_(r).size(), 1u);

    ValidationWatch watch;
    for (int32_t msaa : {1, 4}) {
        SCOPED_TRACE(msaa);
        FrameOptions o = translatedOptions();
        o.msaa = msaa;
        for (int frame = 0; frame < 2; ++frame) {
            Image const shot = drawShot(r, o);
            expectNear(rgbAt(shot, kLeftX, kMidY), kGreen, "copy reader");
            expectNear(rgbAt(shot, kRightX, kMidY), kGreen, "generic backdrop");
        }
        EXPECT_TRUE(TestAccess::screenList_(r).empty()) << "consumed by the copies";
    }
    watch.expectClean();
}

// A reflective water surface below the camera: the reflection pass renders
// the mirrored view and the surface samples it.
TEST(VkRendererTranslatedFrame, WaterSurfaceShowsThePlanarReflection) {
    QZ_VK_RENDERER_OR_SKIP(r);
    QuadSpec spec;
    // Where the mirrored view sees the backdrop above the plane (the mirrored
    // projection clips everything below it).
    spec.c25 = {0.75f, 0.25f, 0.0f, 1.0f};
    spec.sampler = 0;
    spec.stages = {suppliedStage(0, 5)};   // stage 0: the planar reflection
    spec.name = "pool watersurface";
    ASSERT_TRUE(r.uploadScene(translatedScene(spec)).empty());
    ASSERT_EQ(TestAccess::waterStageSets_(r).size(), 1u);
    GpuMesh const& pool = TestAccess::meshes_(r).at(size_t(TestAccess::meshSlots_(r).at(0)));
    ASSERT_TRUE(pool.waterSurface);
    ASSERT_FLOAT_EQ(pool.waterHeight, 0.5f);

    Camera above = testCamera();
    above.position.z = 1.0f;  // above the plane at 0.5
    ValidationWatch watch;
    for (int32_t msaa : {1, 4}) {
        SCOPED_TRACE(msaa);
        FrameOptions o = translatedOptions();
        o.msaa = msaa;
        for (int frame = 0; frame < 2; ++frame) {
            Image const shot = drawShot(r, o, above);
            EXPECT_TRUE(TestAccess::reflectionRan_(r));
            expectNear(rgbAt(shot, kLeftX, kMidY), kGreen, "reflection of the backdrop");
        }
    }
    // Below the plane the pass is skipped.
    Camera below = testCamera();
    below.position.z = 0.0f;
    drawShot(r, translatedOptions(), below);
    EXPECT_FALSE(TestAccess::reflectionRan_(r));
    watch.expectClean();
}

// A change of the mip bias (FSR switched on or off, its quality, a resize
// under FSR) rewrites the translated materials' texture stages with the new
// sampler: a scene texture stage still shows its texture, and the stages
// that sample frame images keep those images: the copy reader still shows
// the backdrop and the water still reflects it.
TEST(VkRendererTranslatedFrame, FrameImageStagesSurviveAMipBiasChange) {
    QZ_VK_RENDERER_OR_SKIP(r);
    QuadSpec copyReader;
    copyReader.c25 = {0.75f, 0.5f, 0.0f, 1.0f};
    copyReader.sampler = 1;
    copyReader.stages = {suppliedStage(1, 9)};
    QuadSpec water;
    water.c25 = {0.75f, 0.25f, 0.0f, 1.0f};
    water.sampler = 0;
    water.stages = {suppliedStage(0, 5)};
    water.name = "pool watersurface";
    QuadSpec texture;
    texture.c25 = {0.5f, 0.5f, 0.0f, 1.0f};
    texture.c26 = kSlope;
    texture.sampler = 0;
    texture.stages = {ownStage(0, 2)};
    Camera above = testCamera();
    above.position.z = 1.0f;
    struct Case {
        const char* what;
        QuadSpec spec;
        Camera camera;
    } const cases[] = {{"scene texture", texture, testCamera()},
                       {"scene-colour copy", copyReader, testCamera()},
                       {"planar reflection", water, above}};

    ValidationWatch watch;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(r.uploadScene(translatedScene(c.spec)).empty());
        expectNear(rgbAt(drawShot(r, translatedOptions(), c.camera), kLeftX, kMidY), kGreen, "before");
        for (float bias : {-0.5f, 0.0f}) {
            TestAccess::mipBiasWithoutUpscaler_(r) = bias;
            TestAccess::swapchainDirty_(r) = true;
            for (int frame = 0; frame < 2; ++frame) {
                Image const shot = drawShot(r, translatedOptions(), c.camera);
                ASSERT_FLOAT_EQ(TestAccess::mipBias_(r), bias);
                expectNear(rgbAt(shot, kLeftX, kMidY), kGreen, "after the bias became " + std::to_string(bias));
            }
        }
    }
    watch.expectClean();
}

// The light ramp's row 96 follows the options' curve: a program sampling
// stage 15 (the light ramp) at a texel of that row shows the curve's value
// in red once the new row has been uploaded.
TEST(VkRendererTranslatedFrame, LightRampRowFollowsTheShadeCurve) {
    QZ_VK_RENDERER_OR_SKIP(r);
    QuadSpec spec;
    spec.c25 = {200.5f / 256.0f, 96.5f / 128.0f, 0.0f, 1.0f};  // texel 200 of row 96
    spec.sampler = 15;
    ASSERT_TRUE(r.uploadScene(translatedScene(spec)).empty());

    ValidationWatch watch;
    FrameOptions o = translatedOptions();
    Image shot = drawShot(r, o);
    expectNear(rgbAt(shot, kLeftX, kMidY), {200, 200, 0}, "identity ramp", 2);

    ShadeParams shade;
    for (size_t x = 0; x < shade.curve.size(); ++x) shade.curve[x] = uint8_t(255 - x);
    o.shade = &shade;
    for (int frame = 0; frame < 3; ++frame) shot = drawShot(r, o);
    expectNear(rgbAt(shot, kLeftX, kMidY), {55, 200, 0}, "the curve's value", 2);
    EXPECT_EQ(TestAccess::rampSignature_(r)[200] & 0xFFu, 55u);

    o.shade = nullptr;
    for (int frame = 0; frame < 3; ++frame) shot = drawShot(r, o);
    expectNear(rgbAt(shot, kLeftX, kMidY), {200, 200, 0}, "identity again", 2);
    watch.expectClean();
}

}  // namespace
}  // namespace qz::render::vk::test
