#include "app/settings/GraphicsChoices.h"

#include "TestRig.h"
#include "settings/ResolveGraphics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace qz::app {
namespace {

std::vector<WindowSize> sizes(std::initializer_list<WindowSize> list) { return list; }

TEST(OptionChoices, WindowSizesAreSortedWithoutRepeats) {
    const GraphicsSettings g;
    const WindowSize standard[] = {{1280, 720}, {1600, 900}, {1920, 1080}, {2560, 1440}, {3840, 2160}};
    struct Case {
        WindowSize display, desktop;
        std::vector<WindowSize> expected;
        int32_t index;
    };
    const Case cases[] = {
        {{1920, 1080}, {1920, 1080}, {std::begin(standard), std::end(standard)}, 2},
        {{1024, 768}, {0, 0}, sizes({{1024, 768}, {1280, 720}, {1600, 900}, {1920, 1080}, {2560, 1440}, {3840, 2160}}), 0},
        {{1280, 720}, {1920, 1200}, sizes({{1280, 720}, {1600, 900}, {1920, 1080}, {1920, 1200}, {2560, 1440}, {3840, 2160}}), 0},
        {{1920, 1200}, {1920, 0}, sizes({{1280, 720}, {1600, 900}, {1920, 1080}, {1920, 1200}, {2560, 1440}, {3840, 2160}}), 3},
    };
    for (const Case& c : cases) {
        DisplaySettings d;
        d.width = c.display.width;
        d.height = c.display.height;
        const OptionChoices choices = optionChoices(g, d, c.desktop.width, c.desktop.height);
        EXPECT_EQ(choices.resolutions, c.expected) << c.display.width;
        EXPECT_EQ(choices.resolution, c.index) << c.display.width;
    }
}

TEST(OptionChoices, WordsBecomeIndicesAndOptionalBoolsThreeWayChoices) {
    GraphicsSettings g;
    g.preset = "original";
    g.rt = "full";
    g.rtQuality = "high";
    g.water = "enhanced";
    g.waterDetail = "nonsense";
    g.waterColor = "clear";
    g.ocean = "other";
    g.atmosphere = "medium";
    g.weather = "snow";
    g.fsrQuality = "ultra_performance";
    g.tonemap = "agx";
    g.rtLights = true;
    g.rtAo = false;
    g.shadows = false;
    g.msaa = 4;
    g.originalShaders = false;
    g.upscaler = "fsr";
    g.sharpness = 0.33f;
    g.frameGeneration = true;
    g.effects = false;
    g.antiLag = true;
    DisplaySettings d;
    d.renderer = "opengl";
    d.fov = 59.6f;
    d.fullscreen = true;
    d.vsync = false;
    const OptionChoices c = optionChoices(g, d, 0, 0);
    EXPECT_EQ(c.renderer, 2);
    EXPECT_EQ(c.fov, 60);
    EXPECT_TRUE(c.fullscreen);
    EXPECT_FALSE(c.vsync);
    EXPECT_EQ(c.preset, 1);
    EXPECT_EQ(c.rt, 3);
    EXPECT_EQ(c.rtQuality, 2);
    EXPECT_EQ(c.water, 2);
    EXPECT_EQ(c.waterDetail, 0) << "a word outside the table shows as index 0";
    EXPECT_EQ(c.waterColor, 7);
    EXPECT_EQ(c.ocean, 0);
    EXPECT_EQ(c.atmosphere, 3);
    EXPECT_EQ(c.weather, 3);
    EXPECT_EQ(c.fsrQuality, 4);
    EXPECT_EQ(c.tonemap, 1);
    EXPECT_EQ(c.rtLights, 1);
    EXPECT_EQ(c.rtReflections, 0);
    EXPECT_EQ(c.rtAo, 2);
    EXPECT_EQ(c.shadows, 2);
    EXPECT_EQ(c.msaa, 3);
    EXPECT_FALSE(c.originalShaders);
    EXPECT_TRUE(c.fsr);
    EXPECT_EQ(c.sharpness, 3);
    EXPECT_TRUE(c.frameGeneration);
    EXPECT_FALSE(c.effects);
    EXPECT_TRUE(c.antiLag);

    d.renderer = "metal";
    d.fov = 200.0f;
    g.msaa = 3;
    g.sharpness = 1.5f;
    const OptionChoices clamped = optionChoices(g, d, 0, 0);
    EXPECT_EQ(clamped.renderer, 0);
    EXPECT_EQ(clamped.fov, 120);
    EXPECT_EQ(clamped.msaa, 0);
    EXPECT_EQ(clamped.sharpness, 10);
}

TEST(SyncOptionsMenu, SensitivityStepAndStickLayout) {
    const std::pair<float, int32_t> steps[] = {{0.1f, 0}, {10.0f, 10}, {1.0f, 5}, {2.0f, 8}, {0.5f, 3}, {0.0f, 0}};
    for (const auto& [sensitivity, step] : steps) {
        Options o;
        o.controls.mouseSensitivity = sensitivity;
        Menu menu;
        int32_t memo = -1;
        syncOptionsMenu(o, menu, memo);
        EXPECT_EQ(menu.sensitivity_, step) << sensitivity;
        EXPECT_EQ(memo, step) << sensitivity;
    }
    const std::tuple<const char*, const char*, int32_t, size_t> layouts[] = {
        {"left", "right", 0, 4}, {"right", "left", 1, 4}, {"left", "none", 2, 4},
        {"none", "right", 3, 4}, {"right", "right", 4, 5}, {"Left", "right", 4, 5},
    };
    for (const auto& [move, look, index, labels] : layouts) {
        Options o;
        o.controls.moveStick = move;
        o.controls.lookStick = look;
        o.controls.invertX = true;
        o.controls.vibration = false;
        Menu menu;
        menu.stickLayouts_ = {"stale"};
        int32_t memo = 0;
        syncOptionsMenu(o, menu, memo);
        EXPECT_EQ(menu.stickLayout_, index) << move << " " << look;
        ASSERT_EQ(menu.stickLayouts_.size(), labels);
        EXPECT_EQ(menu.stickLayouts_[1], "SOUTHPAW");
        EXPECT_EQ(menu.stickLayouts_.back(), labels == 5 ? "CUSTOM" : "LOOK STICK ONLY");
        EXPECT_TRUE(menu.invertX_);
        EXPECT_FALSE(menu.invertY_);
        EXPECT_FALSE(menu.vibration_);
    }
}

TEST(RendererAvailability, FlagsComeFromTheRenderer) {
    test::FakeRenderer renderer;
    OptionChoices c;
    fillRendererAvailability(c, renderer);
    EXPECT_FALSE(c.rtAvailable || c.fsrAvailable || c.antiLagAvailable);
    renderer.rt = true;
    renderer.antiLag = true;
    fillRendererAvailability(c, renderer);
    EXPECT_TRUE(c.rtAvailable);
    EXPECT_FALSE(c.fsrAvailable);
    EXPECT_TRUE(c.antiLagAvailable);
}

/// applyGraphicsChoices over a real window, a fake renderer and a World.
class ApplyGraphics : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        window = test::testWindow(why);
        if (window == nullptr) GTEST_SKIP() << "no window: " << why;
        window->setFullscreen(false);
        window->setSize(1280, 720);
        options.renderer = "vulkan";
        options.fov = 59.6f;
        options.graphics.sharpness = 0.33f;
        options.resolvedGraphics = resolveGraphics(options.graphics);
        options.resolvedGraphics.brightness = 1.5f;
        menu.options_ = optionChoices(options.graphics, displaySettings(options), 1920, 1200);
        committed = menu.options_;
    }

    void apply() {
        GraphicsContext c{options, menu, committed, effects, world.view(), renderer, *window, pending, dirty, log};
        applyGraphicsChoices(c);
    }

    sdl::SdlWindow* window = nullptr;
    Options options;
    Menu menu;
    OptionChoices committed;
    bool effects = true;
    test::WorldFields world;
    test::FakeRenderer renderer;
    std::optional<std::string> pending;
    bool dirty = false;
    std::ostringstream log;
};

TEST_F(ApplyGraphics, UntouchedRowsKeepTheirExactValues) {
    world.ticks = 42;
    apply();
    EXPECT_EQ(options.fov, 59.6f) << "the row shows 60, but was not moved";
    EXPECT_EQ(world.baseFov, 59.6f);
    EXPECT_EQ(options.graphics.sharpness, 0.33f);
    EXPECT_EQ(options.resolvedGraphics.brightness, 1.5f) << "the live brightness is resolved along";
    EXPECT_EQ(options.graphics.brightness, 1.0f);
    EXPECT_TRUE(renderer.vsyncCalls.empty());
    EXPECT_FALSE(pending);
    EXPECT_TRUE(dirty);
    EXPECT_EQ(log.str(), "qz-game: tick 42 graphics: vulkan 1280x720 vsync 1 fov 60 | enhanced rt auto msaa " +
                             std::to_string(options.resolvedGraphics.msaaSamples) +
                             " water auto fsr off fx 1 tonemap original\n");

    menu.options_.fov = 61;
    menu.options_.sharpness = 7;
    apply();
    EXPECT_EQ(options.fov, 61.0f);
    EXPECT_EQ(world.baseFov, 61.0f);
    EXPECT_FLOAT_EQ(options.graphics.sharpness, 0.7f);
}

TEST_F(ApplyGraphics, ChoicesBecomeWords) {
    OptionChoices& c = menu.options_;
    c.renderer = 9;       // clamped to "opengl"
    c.preset = 1;         // original ...
    c.rt = 3;             // ... with "full" gives "auto"
    c.rtQuality = -4;
    c.rtLights = 1;
    c.rtReflections = 2;
    c.rtAo = 7;           // not a choice: not set
    c.msaa = 99;
    c.originalShaders = false;
    c.water = 1;
    c.waterColor = 12;
    c.ocean = 3;
    c.atmosphere = 2;
    c.weather = 2;
    c.fsr = false;
    c.frameGeneration = true;
    c.fsrQuality = 2;
    c.tonemap = 1;
    c.effects = false;
    c.vsync = false;
    apply();
    const GraphicsSettings& g = options.graphics;
    EXPECT_EQ(options.renderer, "opengl");
    EXPECT_EQ(pending, std::optional<std::string>("vulkan")) << "names the renderer that runs";
    EXPECT_EQ(g.preset, "original");
    EXPECT_EQ(g.rt, "auto");
    EXPECT_EQ(g.rtQuality, "low");
    EXPECT_EQ(g.rtLights, std::optional<bool>(true));
    EXPECT_EQ(g.rtReflections, std::optional<bool>(false));
    EXPECT_EQ(g.rtAo, std::nullopt);
    EXPECT_EQ(g.msaa, 8);
    EXPECT_EQ(g.originalShaders, std::optional<bool>(false));
    EXPECT_EQ(g.water, "original");
    EXPECT_EQ(g.waterColor, "clear");
    EXPECT_EQ(g.ocean, "procedural");
    EXPECT_EQ(g.atmosphere, "low");
    EXPECT_EQ(g.weather, "rain");
    EXPECT_EQ(g.upscaler, "off");
    EXPECT_FALSE(g.frameGeneration) << "frame generation needs FSR";
    EXPECT_EQ(g.fsrQuality, "balanced");
    EXPECT_EQ(g.tonemap, "agx");
    EXPECT_FALSE(g.effects);
    EXPECT_FALSE(effects);
    EXPECT_EQ(options.resolvedGraphics, [&] {
        GraphicsSettings live = g;
        live.brightness = 1.5f;
        return resolveGraphics(live);
    }());
    EXPECT_EQ(renderer.vsyncCalls, std::vector<bool>{false});
    EXPECT_FALSE(options.vsync);
    EXPECT_EQ(committed, menu.options_);

    c.renderer = 0;
    apply();
    EXPECT_EQ(options.renderer, "auto");
    EXPECT_EQ(pending, std::optional<std::string>("vulkan")) << "filled only while empty";
    EXPECT_EQ(renderer.vsyncCalls.size(), 1u) << "vsync did not change again";
}

TEST_F(ApplyGraphics, FailedResolutionChangesNothing) {
    world.ticks = 3;
    options.resolvedGraphics.brightness = 2.5f; // a live brightness the checks refuse
    const Options before = options;
    menu.options_.preset = 1;
    menu.options_.resolution = 5;
    menu.options_.fullscreen = true;
    apply();
    const std::string line = log.str();
    EXPECT_EQ(line, "qz-game: graphics settings: brightness must be within 0.5..2.0\n");
    EXPECT_EQ(line.find("graphics:"), std::string::npos);
    EXPECT_EQ(menu.options_, committed);
    EXPECT_EQ(options.graphics, before.graphics);
    EXPECT_EQ(options.resolvedGraphics, before.resolvedGraphics);
    EXPECT_EQ(options.width, 1280);
    EXPECT_FALSE(options.fullscreen);
    EXPECT_FALSE(window->fullscreen());
    EXPECT_EQ(window->size().width, 1280);
    EXPECT_FALSE(dirty);
    EXPECT_FALSE(pending);
    EXPECT_EQ(world.baseFov, 60.0f);
}

// The window calls: a size chosen in full screen waits for full screen to end.
TEST_F(ApplyGraphics, WindowFollowsSizeAndFullScreen) {
    OptionChoices& c = menu.options_;
    const auto indexOf = [&](WindowSize s) {
        return int32_t(std::find(c.resolutions.begin(), c.resolutions.end(), s) - c.resolutions.begin());
    };
    c.resolution = indexOf({1600, 900});
    apply();
    EXPECT_EQ(options.width, 1600);
    EXPECT_EQ(options.height, 900);
    EXPECT_EQ(window->size().width, 1600);
    EXPECT_EQ(window->size().height, 900);

    for (const int32_t bad : {-1, int32_t(c.resolutions.size())}) {
        c.resolution = bad;
        apply();
        EXPECT_EQ(options.width, 1600) << bad;
        EXPECT_EQ(window->size().width, 1600) << bad;
    }

    c.fullscreen = true;
    apply();
    EXPECT_TRUE(options.fullscreen);
    EXPECT_TRUE(window->fullscreen());
    const WindowSize inFullScreen = {window->size().width, window->size().height};

    c.resolution = indexOf({1920, 1200});
    apply();
    EXPECT_EQ(options.width, 1920);
    EXPECT_EQ(options.height, 1200);
    EXPECT_TRUE(window->fullscreen());
    EXPECT_EQ(window->size().width, inFullScreen.width) << "not resized in full screen";
    EXPECT_EQ(window->size().height, inFullScreen.height);
    EXPECT_NE(log.str().find(" 1920x1200 fullscreen vsync 1"), std::string::npos) << log.str();

    c.fullscreen = false;
    apply();
    EXPECT_FALSE(window->fullscreen());
    EXPECT_EQ(window->size().width, 1920);
    EXPECT_EQ(window->size().height, 1200);
}

} // namespace
} // namespace qz::app
