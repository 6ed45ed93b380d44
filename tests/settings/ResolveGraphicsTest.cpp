#include "settings/ResolveGraphics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>

namespace qz::app {
namespace {

using Edit = std::function<void(GraphicsSettings&)>;

std::string rejection(const Edit& edit) {
    GraphicsSettings g;
    edit(g);
    try {
        resolveGraphics(g);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "accepted";
}

ResolvedGraphics resolved(const Edit& edit) {
    GraphicsSettings g;
    edit(g);
    return resolveGraphics(g);
}

TEST(ResolveGraphics, Defaults) {
    ResolvedGraphics expected;
    expected.msaaSamples = 4;
    expected.shadows = true;
    expected.rtMode = 1;
    expected.rtQuality = 2;
    expected.originalShaders = true;
    expected.water = 1;
    expected.waterDetailHigh = true;
    expected.waterColor = 0;
    expected.oceanFft = true;
    expected.atmosphere = 2;
    expected.lightShafts = true;
    expected.weather = 1;
    expected.brightness = 1.0f;
    expected.tonemap = 0;
    expected.fsr = false;
    expected.fsrQuality = 1;
    expected.sharpness = 0.5f;
    expected.effects = true;
    EXPECT_EQ(resolveGraphics(GraphicsSettings()), expected);
}

TEST(ResolveGraphics, RejectionsNameTheFirstBadChoice) {
    struct Case {
        const char* what;
        Edit edit;
        std::string message;
    };
    const Case cases[] = {
        {"preset case", [](auto& g) { g.preset = "Enhanced"; },
         "graphics preset must be original or enhanced, got Enhanced"},
        {"msaa 3", [](auto& g) { g.msaa = 3; }, "msaa must be 1, 2, 4 or 8"},
        {"msaa -1", [](auto& g) { g.msaa = -1; }, "msaa must be 1, 2, 4 or 8"},
        {"rt case", [](auto& g) { g.rt = "AUTO"; }, "rt must be auto, off, shadows or full, got AUTO"},
        {"rt under original",
         [](auto& g) {
             g.preset = "original";
             g.rt = "shadows";
         },
         "rt needs the enhanced preset"},
        {"rt quality while off",
         [](auto& g) {
             g.rt = "off";
             g.rtQuality = "ultra";
         },
         "rt quality must be low, medium or high, got ultra"},
        {"water", [](auto& g) { g.water = "deep"; }, "water must be auto, original or enhanced, got deep"},
        {"water detail", [](auto& g) { g.waterDetail = ""; }, "water detail must be auto, standard or high, got "},
        {"water color", [](auto& g) { g.waterColor = "teal"; },
         "water color must be auto, original, emerald, coral_lagoon, pelagic_cobalt, mineral_jade, subpolar_slate "
         "or clear, got teal"},
        {"ocean", [](auto& g) { g.ocean = "FFT"; }, "ocean must be fft or procedural, got FFT"},
        {"atmosphere", [](auto& g) { g.atmosphere = "ultra"; },
         "atmosphere must be auto, off, low, medium or high, got ultra"},
        {"weather", [](auto& g) { g.weather = "fog"; }, "weather must be auto, off, rain or snow, got fog"},
        {"brightness low", [](auto& g) { g.brightness = 0.49f; }, "brightness must be within 0.5..2.0"},
        {"brightness high", [](auto& g) { g.brightness = 2.01f; }, "brightness must be within 0.5..2.0"},
        {"brightness nan", [](auto& g) { g.brightness = std::nanf(""); }, "brightness must be within 0.5..2.0"},
        {"tonemap", [](auto& g) { g.tonemap = "aces"; }, "tonemap must be original or agx, got aces"},
        {"upscaler", [](auto& g) { g.upscaler = "dlss"; }, "upscaler must be off or fsr, got dlss"},
        {"fsr quality", [](auto& g) { g.fsrQuality = "Quality"; },
         "fsr quality must be native, quality, balanced, performance or ultra_performance, got Quality"},
        {"sharpness", [](auto& g) { g.sharpness = 1.01f; }, "sharpness must be within 0..1"},
        {"sharpness nan", [](auto& g) { g.sharpness = std::nanf(""); }, "sharpness must be within 0..1"},
        {"frame generation", [](auto& g) { g.frameGeneration = true; }, "frame generation needs upscaler fsr"},
        {"preset before ocean",
         [](auto& g) {
             g.preset = "best";
             g.ocean = "none";
         },
         "graphics preset must be original or enhanced, got best"},
        {"water before tonemap",
         [](auto& g) {
             g.tonemap = "x";
             g.water = "y";
         },
         "water must be auto, original or enhanced, got y"},
    };
    for (const Case& c : cases) EXPECT_EQ(rejection(c.edit), c.message) << c.what;
}

TEST(ResolveGraphics, AcceptedBounds) {
    for (float b : {0.5f, 2.0f}) EXPECT_EQ(resolved([&](auto& g) { g.brightness = b; }).brightness, b);
    for (float s : {0.0f, 1.0f}) EXPECT_EQ(resolved([&](auto& g) { g.sharpness = s; }).sharpness, s);
    const auto fg = resolved([](auto& g) {
        g.upscaler = "fsr";
        g.frameGeneration = true;
        g.fsrQuality = "ultra_performance";
    });
    EXPECT_TRUE(fg.fsr);
    EXPECT_TRUE(fg.frameGeneration);
    EXPECT_EQ(fg.fsrQuality, 4);
}

TEST(ResolveGraphics, SamplesByPresetAndMsaa) {
    EXPECT_EQ(resolved([](auto& g) { g.preset = "original"; }).msaaSamples, 1);
    EXPECT_EQ(resolved([](auto&) {}).msaaSamples, 4);
    for (int n : {1, 2, 4, 8}) {
        EXPECT_EQ(resolved([&](auto& g) { g.msaa = n; }).msaaSamples, n);
        EXPECT_EQ(resolved([&](auto& g) {
                      g.preset = "original";
                      g.msaa = n;
                  }).msaaSamples,
                  n);
    }
}

TEST(ResolveGraphics, OriginalPresetShadows) {
    const auto plain = resolved([](auto& g) { g.preset = "original"; });
    EXPECT_FALSE(plain.shadows);
    EXPECT_TRUE(plain.originalShadows);
    EXPECT_TRUE(plain.originalShaders);

    const auto noShadows = resolved([](auto& g) {
        g.preset = "original";
        g.shadows = false;
    });
    EXPECT_FALSE(noShadows.shadows);
    EXPECT_FALSE(noShadows.originalShadows);

    const auto forcedOn = resolved([](auto& g) {
        g.preset = "original";
        g.shadows = true;
        g.originalShaders = true;
    });
    EXPECT_FALSE(forcedOn.shadows);
    EXPECT_TRUE(forcedOn.originalShadows);

    const auto generic = resolved([](auto& g) {
        g.preset = "original";
        g.originalShaders = false;
    });
    EXPECT_FALSE(generic.shadows);
    EXPECT_FALSE(generic.originalShadows);
    EXPECT_FALSE(generic.originalShaders);

    const auto genericShadows = resolved([](auto& g) {
        g.preset = "original";
        g.originalShaders = false;
        g.shadows = true;
    });
    EXPECT_TRUE(genericShadows.shadows);
    EXPECT_FALSE(genericShadows.originalShadows);

    EXPECT_FALSE(resolved([](auto& g) { g.shadows = false; }).shadows);
    EXPECT_FALSE(resolved([](auto& g) { g.shadows = false; }).originalShadows);
}

TEST(ResolveGraphics, RayTracingModesAndFeatures) {
    const auto autoOriginal = resolved([](auto& g) { g.preset = "original"; });
    EXPECT_EQ(autoOriginal.rtMode, 0);

    const auto off = resolved([](auto& g) {
        g.rt = "off";
        g.rtReflections = true;
        g.rtQuality = "high";
    });
    EXPECT_EQ(off.rtMode, 0);
    EXPECT_FALSE(off.rtReflections);
    EXPECT_EQ(off.rtQuality, 4);

    const auto full = resolved([](auto& g) {
        g.rt = "full";
        g.rtGi = false;
        g.rtQuality = "low";
    });
    EXPECT_EQ(full.rtMode, 2);
    EXPECT_TRUE(full.rtLights);
    EXPECT_TRUE(full.rtReflections);
    EXPECT_TRUE(full.rtAo);
    EXPECT_FALSE(full.rtGi);
    EXPECT_EQ(full.rtQuality, 1);

    const auto shadows = resolved([](auto& g) {
        g.rt = "shadows";
        g.rtAo = true;
    });
    EXPECT_EQ(shadows.rtMode, 1);
    EXPECT_FALSE(shadows.rtLights);
    EXPECT_FALSE(shadows.rtReflections);
    EXPECT_TRUE(shadows.rtAo);
    EXPECT_FALSE(shadows.rtGi);
}

TEST(ResolveGraphics, WaterSkyAndPost) {
    const auto water = resolved([](auto& g) {
        g.preset = "original";
        g.water = "enhanced";
    });
    EXPECT_EQ(water.water, 1);
    EXPECT_FALSE(water.waterDetailHigh) << "auto detail is high only under the enhanced preset";
    EXPECT_FALSE(resolved([](auto& g) { g.water = "original"; }).waterDetailHigh);
    EXPECT_TRUE(resolved([](auto& g) {
                    g.preset = "original";
                    g.waterDetail = "high";
                }).waterDetailHigh);
    EXPECT_FALSE(resolved([](auto& g) { g.waterDetail = "standard"; }).waterDetailHigh);
    EXPECT_EQ(resolved([](auto& g) { g.preset = "original"; }).water, 0);
    EXPECT_EQ(resolved([](auto& g) { g.waterColor = "subpolar_slate"; }).waterColor, 6);
    EXPECT_FALSE(resolved([](auto& g) { g.ocean = "procedural"; }).oceanFft);

    const auto original = resolved([](auto& g) { g.preset = "original"; });
    EXPECT_EQ(original.atmosphere, 0);
    EXPECT_EQ(original.weather, 0);
    const char* atmospheres[] = {"off", "low", "medium", "high"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(resolved([&](auto& g) { g.atmosphere = atmospheres[i]; }).atmosphere, i);
    EXPECT_EQ(resolved([](auto& g) { g.weather = "rain"; }).weather, 2);
    EXPECT_EQ(resolved([](auto& g) { g.weather = "snow"; }).weather, 3);
    EXPECT_EQ(resolved([](auto& g) { g.weather = "off"; }).weather, 0);

    const auto set = resolved([](auto& g) {
        g.fxaa = true;
        g.hdr = true;
        g.lightShafts = false;
        g.cineDof = true;
        g.tonemap = "agx";
        g.effects = false;
        g.antiLag = true;
        g.brightness = 1.25f;
    });
    EXPECT_TRUE(set.fxaa);
    EXPECT_TRUE(set.hdr);
    EXPECT_FALSE(set.lightShafts);
    EXPECT_TRUE(set.cineDof);
    EXPECT_EQ(set.tonemap, 1);
    EXPECT_FALSE(set.effects);
    EXPECT_TRUE(set.antiLag);
    EXPECT_EQ(set.brightness, 1.25f);
}

} // namespace
} // namespace qz::app
