#include "render/options/GraphicsOptions.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

namespace qz::render {
namespace {

using app::ResolvedGraphics;

/// One setting the mappings carry: how to move it off its default, and the
/// frame option value that must follow (never the frame options' default).
struct Mapping {
    const char* name;
    bool shared; ///< set by applySharedGraphics too
    void (*set)(ResolvedGraphics&);
    bool (*follows)(const FrameOptions&);
};

// clang-format off
const Mapping kMappings[] = {
    {"msaa",            true,  [](ResolvedGraphics& g) { g.msaaSamples = 8; },      [](const FrameOptions& o) { return o.msaa == 8; }},
    {"shadows",         true,  [](ResolvedGraphics& g) { g.shadows = true; },       [](const FrameOptions& o) { return o.sunShadows; }},
    {"originalShadows", true,  [](ResolvedGraphics& g) { g.originalShadows = true; }, [](const FrameOptions& o) { return o.originalShadows; }},
    {"fxaa",            true,  [](ResolvedGraphics& g) { g.fxaa = true; },          [](const FrameOptions& o) { return o.fxaa; }},
    {"hdr",             true,  [](ResolvedGraphics& g) { g.hdr = true; },           [](const FrameOptions& o) { return o.hdr; }},
    {"originalShaders", true,  [](ResolvedGraphics& g) { g.originalShaders = false; }, [](const FrameOptions& o) { return !o.originalShaders; }},
    {"rtMode",          true,  [](ResolvedGraphics& g) { g.rtMode = 2; },           [](const FrameOptions& o) { return o.rtMode == 2; }},
    {"rtQuality",       true,  [](ResolvedGraphics& g) { g.rtQuality = 4; },        [](const FrameOptions& o) { return o.raysPerPixel == 4; }},
    {"rtLights",        true,  [](ResolvedGraphics& g) { g.rtLights = true; },      [](const FrameOptions& o) { return o.rtLights; }},
    {"rtReflections",   true,  [](ResolvedGraphics& g) { g.rtReflections = true; }, [](const FrameOptions& o) { return o.rtReflections; }},
    {"rtAo",            true,  [](ResolvedGraphics& g) { g.rtAo = true; },          [](const FrameOptions& o) { return o.rtAo; }},
    {"rtGi",            true,  [](ResolvedGraphics& g) { g.rtGi = true; },          [](const FrameOptions& o) { return o.rtGi; }},
    {"brightness",      true,  [](ResolvedGraphics& g) { g.brightness = 1.75f; },   [](const FrameOptions& o) { return o.brightness == 1.75f; }},
    {"tonemap",         true,  [](ResolvedGraphics& g) { g.tonemap = 1; },          [](const FrameOptions& o) { return o.tonemap == 1; }},
    {"water",           false, [](ResolvedGraphics& g) { g.water = 1; },            [](const FrameOptions& o) { return o.water == 1; }},
    {"waterDetailHigh", false, [](ResolvedGraphics& g) { g.waterDetailHigh = true; }, [](const FrameOptions& o) { return o.waterDetail; }},
    {"oceanFft",        false, [](ResolvedGraphics& g) { g.oceanFft = false; },     [](const FrameOptions& o) { return !o.oceanFft; }},
    {"atmosphere",      false, [](ResolvedGraphics& g) { g.atmosphere = 3; },       [](const FrameOptions& o) { return o.atmosphere == 3; }},
    {"lightShafts",     false, [](ResolvedGraphics& g) { g.lightShafts = false; },  [](const FrameOptions& o) { return !o.lightShafts; }},
    {"fsr",             false, [](ResolvedGraphics& g) { g.fsr = true; },           [](const FrameOptions& o) { return o.upscaler == 1; }},
    {"fsrQuality",      false, [](ResolvedGraphics& g) { g.fsrQuality = 3; },       [](const FrameOptions& o) { return o.fsrQuality == 3; }},
    {"sharpness",       false, [](ResolvedGraphics& g) { g.sharpness = 0.9f; },     [](const FrameOptions& o) { return o.sharpness == 0.9f; }},
    {"frameGeneration", false, [](ResolvedGraphics& g) { g.frameGeneration = true; }, [](const FrameOptions& o) { return o.frameGeneration; }},
};
// clang-format on

/// The names of the mappings whose frame option follows in `o`.
std::vector<std::string> followed(const FrameOptions& o) {
    std::vector<std::string> names;
    for (const Mapping& m : kMappings)
        if (m.follows(o)) names.emplace_back(m.name);
    return names;
}

TEST(GraphicsOptions, EachSettingMovesItsOwnFrameOptionAndNoOther) {
    for (const Mapping& m : kMappings) {
        ResolvedGraphics g;
        m.set(g);
        FrameOptions scene;
        applySceneGraphics(scene, g);
        EXPECT_EQ(followed(scene), std::vector<std::string>{m.name});
        FrameOptions shared;
        applySharedGraphics(shared, g);
        EXPECT_EQ(followed(shared), m.shared ? std::vector<std::string>{m.name} : std::vector<std::string>{}) << m.name;
    }
}

TEST(GraphicsOptions, TheViewsOwnChoicesAreLeftToThem) {
    ResolvedGraphics g;
    for (const Mapping& m : kMappings) m.set(g);
    g.weather = 2;
    g.waterColor = 4;
    g.antiLag = true;
    FrameOptions o;
    o.weather = 2;
    o.waterColor = 5;
    o.time = 3.0f;
    o.lighting = false;
    applySceneGraphics(o, g);
    EXPECT_EQ(followed(o).size(), std::size(kMappings));
    EXPECT_EQ(o.weather, 2);
    EXPECT_EQ(o.waterColor, 5);
    EXPECT_FALSE(o.antiLag);
    EXPECT_EQ(o.time, 3.0f);
    EXPECT_FALSE(o.lighting);

    // Settings back at their defaults undo every option a previous call set.
    applySceneGraphics(o, ResolvedGraphics{});
    EXPECT_TRUE(followed(o).empty());
}

} // namespace
} // namespace qz::render
