#include "viewer/ViewerFrame.h"
#include "viewer/ViewerOverlay.h"

#include "settings/ResolveGraphics.h"

#include <gtest/gtest.h>

namespace qz::viewer {
namespace {

OverlayStatus typicalStatus() {
    OverlayStatus s;
    s.description = "pc-w\\sample_unit.drm (original game assets)";
    s.fps = 59.94;
    s.frameMs = 16.683;
    s.vsync = true;
    s.lighting = false;
    s.cullBackFaces = true;
    s.renderer = "vulkan";
    s.preset = "enhanced";
    s.graphics.msaaSamples = 4;
    s.graphics.shadows = true;
    s.graphics.originalShaders = false;
    s.graphics.brightness = 1.25f;
    s.describe = "Vulkan 1.3 | lavapipe";
    s.rtStatus = "RT off | unsupported";
    s.fsrStatus = "FSR off";
    s.width = 1280;
    s.height = 720;
    s.fovDeg = 60;
    s.position = {1.25f, -2.5f, 100.04f};
    s.yaw = 0.5f;
    s.pitch = -0.25f;
    s.speed = 512.6f;
    s.ticks = 1234;
    s.meshes = 7;
    s.textures = 3;
    s.warnings = {"material 4400: generic shading"};
    return s;
}

TEST(ViewerOverlay, LinesInOrder) {
    const std::vector<std::string> lines = overlayLines(typicalStatus());
    const std::vector<std::string> want = {
        "source: pc-w\\sample_unit.drm (original game assets)",
        "Quillmoor qz-viewer | 59.9 FPS (16.68 ms) | vsync on | unlit | cull on",
        "vulkan | preset enhanced | msaa 4x | shadows on | fxaa off | hdr off | shaders generic | brightness 1.25",
        "Vulkan 1.3 | lavapipe",
        "RT off | unsupported",
        "FSR off",
        "1280x720 aspect 1.778 | vFOV 60.0 hFOV 91.5 (Hor+)",
        "cam 1.2 -2.5 100.0 | yaw 28.6 pitch -14.3 | speed 513/s | tick 1234",
        "meshes 7 | textures 3 | placeholder no | warnings 1",
        "!warning: material 4400: generic shading",
        "hold RMB look | WASD/QE move | Shift fast | wheel speed | V vsync | L light | C cull | F1 overlay",
    };
    EXPECT_EQ(lines, want);
}

TEST(ViewerOverlay, PlaceholderPreviewCollisionAndManyWarnings) {
    OverlayStatus s = typicalStatus();
    s.placeholder = true;
    s.description = "PLACEHOLDER SCENE (loading x failed)";
    s.height = 0; // aspect 1
    s.gamepad = true;
    s.animLine = "anim 3 | 8 keys | t 0.10 / 0.27 s (looping)";
    s.collisionSummary = "collision: 2 faces, 1 markup polylines";
    s.warnings.clear();
    for (int i = 0; i < 10; ++i) s.warnings.push_back("w" + std::to_string(i));
    const std::vector<std::string> lines = overlayLines(s);
    ASSERT_EQ(lines.size(), 9u + 2u + 8u + 1u + 1u);
    EXPECT_EQ(lines[0], "!PLACEHOLDER SCENE (loading x failed)");
    EXPECT_EQ(lines[6], "1280x0 aspect 1.000 | vFOV 60.0 hFOV 60.0 (Hor+)");
    EXPECT_EQ(lines[7].substr(lines[7].size() - 22), " | tick 1234 | gamepad");
    EXPECT_EQ(lines[8], "meshes 7 | textures 3 | placeholder YES | warnings 10");
    EXPECT_EQ(lines[9], *s.animLine);
    EXPECT_EQ(lines[10], s.collisionSummary);
    EXPECT_EQ(lines[11], "!warning: w0");
    EXPECT_EQ(lines[18], "!warning: w7");
    EXPECT_EQ(lines[19], "!... 2 more warnings on stderr");

    s.warnings.resize(8);
    EXPECT_EQ(overlayLines(s)[19].rfind("hold RMB", 0), 0u); // exactly eight: no count line
}

TEST(ViewerOverlay, LongLinesAreCut) {
    OverlayStatus s = typicalStatus();
    s.description = std::string(600, 'x');
    s.warnings = {std::string(600, 'w')};
    const std::vector<std::string> lines = overlayLines(s);
    EXPECT_EQ(lines[0], "source: " + std::string(503, 'x'));
    EXPECT_EQ(lines[9].size(), 511u);
}

TEST(ViewerFrame, OptionsFromTheResolvedGraphics) {
    app::GraphicsSettings g;
    g.msaa = 8;
    g.hdr = true;
    g.rt = "full";
    g.rtQuality = "high";
    g.tonemap = "agx";
    g.water = "enhanced";
    g.waterColor = "emerald";
    g.brightness = 1.5f;
    g.upscaler = "fsr";
    g.fsrQuality = "performance";
    g.frameGeneration = true;
    const app::ResolvedGraphics r = app::resolveGraphics(g);
    const render::FrameOptions o = viewerFrameOptions(r, {.lighting = false, .cullBackFaces = true}, 4, 90);
    EXPECT_FALSE(o.lighting);
    EXPECT_TRUE(o.cullBackFaces);
    EXPECT_EQ(o.time, 1.5f);
    EXPECT_EQ(o.msaa, 8);
    EXPECT_TRUE(o.hdr);
    EXPECT_EQ(o.sunShadows, r.shadows);
    EXPECT_EQ(o.originalShaders, r.originalShaders);
    EXPECT_EQ(o.originalShadows, r.originalShadows);
    EXPECT_EQ(o.fxaa, r.fxaa);
    EXPECT_EQ(o.rtMode, 2);
    EXPECT_EQ(o.raysPerPixel, 4);
    EXPECT_EQ(o.rtReflections, r.rtReflections);
    EXPECT_EQ(o.rtLights, r.rtLights);
    EXPECT_EQ(o.rtAo, r.rtAo);
    EXPECT_EQ(o.rtGi, r.rtGi);
    EXPECT_EQ(o.brightness, 1.5f);
    EXPECT_EQ(o.tonemap, 1);
    EXPECT_EQ(o.water, 1);
    EXPECT_EQ(o.waterColor, 1); // emerald
    EXPECT_EQ(o.waterDetail, r.waterDetailHigh);
    EXPECT_EQ(o.oceanFft, r.oceanFft);
    EXPECT_EQ(o.waterDebug, 4);
    EXPECT_EQ(o.atmosphere, r.atmosphere);
    EXPECT_EQ(o.lightShafts, r.lightShafts);
    EXPECT_EQ(o.wind, glm::vec2(0.1f, 0.25f));
    EXPECT_EQ(o.upscaler, 1);
    EXPECT_EQ(o.fsrQuality, 3);
    EXPECT_EQ(o.sharpness, r.sharpness);
    EXPECT_TRUE(o.frameGeneration);
    EXPECT_TRUE(o.overlayLines.empty());
    EXPECT_TRUE(o.lineSegments.empty());
}

TEST(ViewerFrame, WeatherAndWaterColour) {
    struct Case {
        int32_t weather;
        uint8_t kind;
        float amount;
    };
    for (const Case c : {Case{0, 0, 0.0f}, Case{1, 0, 0.0f}, Case{2, 1, 0.8f}, Case{3, 2, 1.0f}}) {
        app::ResolvedGraphics r;
        r.weather = c.weather;
        const render::FrameOptions o = viewerFrameOptions(r, {}, 0, 0);
        EXPECT_EQ(o.weather, c.kind) << c.weather;
        EXPECT_EQ(o.weatherAmount, c.amount) << c.weather;
    }
    const std::pair<int32_t, uint8_t> colours[] = {{0, 0}, {1, 0}, {2, 1}, {7, 6}, {8, 0}, {-1, 0}};
    for (const auto& [index, shown] : colours) {
        app::ResolvedGraphics r;
        r.waterColor = index;
        EXPECT_EQ(viewerFrameOptions(r, {}, 0, 0).waterColor, shown) << index;
    }
}

} // namespace
} // namespace qz::viewer
