#include "app/frame/FrameDraw.h"
#include "app/frame/FrameWater.h"

#include "FrameFakes.h"
#include "QuietInputs.h"
#include "game/world/World.h"
#include "settings/Options.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace qz::app {
namespace {

// A water volume's data record laid out byte by byte: box minimum at 0,
// box maximum at 12, wave k's (direction x, direction y, speed) at 60 + 12k
// and its amplitude at 108 + 12k.
struct VolumeBytes {
    std::vector<uint8_t> bytes;
    explicit VolumeBytes(size_t size) : bytes(size, 0) {}
    VolumeBytes& f32(size_t at, float v) {
        std::memcpy(bytes.data() + at, &v, 4);
        return *this;
    }
    formats::MarkupItem item(uint8_t kind = 10) const {
        static_assert(sizeof(glm::vec3) == 12);
        formats::MarkupItem out;
        out.kind = kind;
        out.points.resize(bytes.size() / 12);
        std::memcpy(out.points.data(), bytes.data(), out.points.size() * 12);
        return out;
    }
};

constexpr float kDirX[4] = {0.0123f, -0.0071f, 0.00033f, 0.0419f};
constexpr float kDirY[4] = {-0.0051f, 0.0237f, -0.0009f, 0.0113f};
constexpr float kSpeed[4] = {1.3f, 0.77f, 2.9f, 0.4142f};
constexpr float kAmplitude[4] = {6.5f, 3.25f, 1.1f, 12.0f};

VolumeBytes wavyVolume(size_t size) {
    VolumeBytes v(size);
    v.f32(0, -100).f32(4, -200).f32(8, -50).f32(12, 300).f32(16, 400).f32(20, 25);
    if (size >= 156)
        for (size_t k = 0; k < 4; ++k)
            v.f32(60 + 12 * k, kDirX[k]).f32(64 + 12 * k, kDirY[k]).f32(68 + 12 * k, kSpeed[k]).f32(108 + 12 * k,
                                                                                                kAmplitude[k]);
    return v;
}

bool sameBits(float a, float b) { return std::memcmp(&a, &b, 4) == 0; }

TEST(FrameWaterVolume, WaveRowsAreTheRecordsWavesWithTheWrappedTime) {
    // Past 200 pi seconds, so the wrap shows; the speed x time products
    // rounded once from double.
    for (double time : {0.0, 1.0 / 60.0, 5000.0 + 17.5 / 60.0}) {
        const render::WaterVolume v = frameWaterVolume(wavyVolume(204).item(), -3.5f, time);
        EXPECT_EQ(v.min, glm::vec3(-100, -200, -50));
        EXPECT_EQ(v.max, glm::vec3(300, 400, 25 - 3.5f));
        const double t = std::fmod(time, 628.3185307179587);
        for (size_t k = 0; k < 4; ++k) {
            EXPECT_TRUE(sameBits(v.waves[k], kDirX[k])) << k;
            EXPECT_TRUE(sameBits(v.waves[4 + k], kDirY[k])) << k;
            EXPECT_TRUE(sameBits(v.waves[8 + k], float(double(kSpeed[k]) * t))) << time << " wave " << k;
            EXPECT_TRUE(sameBits(v.waves[12 + k], kAmplitude[k])) << k;
        }
    }
}

TEST(FrameWaterVolume, RecordLengthDecidesBoxWavesAndWaveHeight) {
    // 12 bytes: no box, no record; 144 bytes: a box on flat water whose top
    // the wave height does not move; 156 bytes: waves and the wave height.
    const struct {
        size_t bytes;
        bool listed;
        bool waves;
    } cases[] = {{12, false, false}, {24, true, false}, {144, true, false}, {156, true, true}, {204, true, true}};
    for (const auto& c : cases) {
        game::WaterSim sim;
        VolumeBytes bytes(c.bytes);
        bytes.f32(0, 1);
        if (c.bytes >= 24) bytes.f32(20, 10);
        if (c.bytes >= 156) {
            bytes.f32(68, 3.14159265f); // wave 0's omega: at time 1, cos(pi) - 1 = -2
            bytes.f32(108, 4);          // amplitude of wave 0
        }
        const formats::MarkupItem items[] = {bytes.item(), bytes.item(9)};
        std::vector<render::WaterVolume> out{render::WaterVolume{}};
        frameWaterVolumes(items, sim, {0, 0}, 1.0, out);
        ASSERT_EQ(out.size(), c.listed ? 1u : 0u) << c.bytes;
        if (!c.listed) continue;
        EXPECT_NEAR(out[0].max.z, c.waves ? 2.0f : 10.0f, 1e-5f) << c.bytes;
        EXPECT_EQ(out[0].waves[12], c.waves ? 4.0f : 0.0f) << c.bytes;
    }
}

TEST(FrameRipples, HeightsOnlyWhileAwakeAndPlaced) {
    game::WaterSim sim;
    sim.originX_ = -3;
    sim.originY_ = 5;
    sim.level_ = 123.5f;
    sim.steps_ = 77;
    sim.height_.assign(256 * 256, 0.25f);
    const struct {
        float idle;
        bool valid;
        bool heights;
    } cases[] = {{0.0f, true, true}, {8.0f, true, true}, {8.0001f, true, false}, {0.0f, false, false}};
    for (const auto& c : cases) {
        sim.idle_ = c.idle;
        sim.active_ = c.valid;
        const render::RippleField f = rippleField(sim);
        EXPECT_EQ(f.origin, glm::vec2(-3 * 25.6f, 5 * 25.6f));
        EXPECT_EQ(f.cellSize, 25.6f);
        EXPECT_EQ(f.extra, 123.5f);
        EXPECT_EQ(f.size, 256);
        EXPECT_EQ(f.version, 77u);
        EXPECT_EQ(f.heights, c.heights ? sim.height_.data() : nullptr) << c.idle << " " << c.valid;
        EXPECT_EQ(f.count, c.heights ? sim.height_.size() : 0u) << c.idle << " " << c.valid;
    }
}

TEST(FrameSplash, DropletsCarryTheLifeRatio) {
    // position, z, velocity, vz, life, startLife, size
    const game::WaterSim::Droplet droplets[] = {{{1, 2}, 3, {50, 0}, 10, 0.5f, 2.0f, 9.0f},
                                                {{4, 5}, 6, {0, 0}, 0, 0.5f, 0.0f, 7.0f},
                                                {{7, 8}, 9, {0, 0}, 0, 0.5f, -1.0f, 6.0f}};
    std::vector<render::SplashDroplet> out(5);
    frameSplashDroplets(droplets, out);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].position, glm::vec3(1, 2, 3));
    EXPECT_EQ(out[0].size, 9.0f);
    EXPECT_EQ(out[0].life, 0.25f);
    EXPECT_EQ(out[1].life, 0.0f);
    EXPECT_EQ(out[2].life, 0.0f);
}

TEST(LookFarPlane, TheOverrideDistanceNeedsAllThreeConditions) {
    const struct {
        bool set;
        float distance;
        bool original;
        float zFar;
    } cases[] = {{true, 9000, true, 9000},     {false, 9000, true, 200000}, {true, 0, true, 200000},
                 {true, -5, true, 200000},     {true, 9000, false, 200000}};
    for (const auto& c : cases)
        EXPECT_EQ(lookFarPlane(200000.0f, c.set, c.distance, c.original), c.zFar)
            << c.set << " " << c.distance << " " << c.original;
}

// What a drawn frame hands the renderer of the water and look fields.
class WaterRenderer : public fixtures::FrameRenderer {
public:
    render::RippleField ripples;
    std::vector<render::WaterVolume> volumes;
    std::vector<render::SplashDroplet> droplets;
    const render::UnderwaterLook* look = nullptr;
    const scene::Environment* lookOverride = nullptr;
    glm::vec3 followAnchor{0.0f};
    bool followSky = false;

    void drawFrame(const render::Camera& c, render::Viewport v, const render::FrameOptions& options) override {
        FrameRenderer::drawFrame(c, v, options);
        ripples = options.ripples;
        volumes.assign(options.waterVolumes.begin(), options.waterVolumes.end());
        droplets.assign(options.splashDroplets.begin(), options.splashDroplets.end());
        look = options.look;
        lookOverride = options.lookOverride;
        followAnchor = options.followAnchor;
        followSky = options.followSky;
    }
};

class FrameWaterTest : public testing::Test {
protected:
    fixtures::Install install;
    std::unique_ptr<game::World> world = fixtures::emptyWorld();
    WaterRenderer renderer;
    RenderSceneState scene;
    Options options;
    FrameState state;
    EffectsView effects;
    fixtures::Lines log;
    bool frontEnd = false;

    void SetUp() override {
        // The camera at (1000, 2000, 300), looking along +x.
        options.camera = std::array<float, 11>{1000, 2000, 300, 2000, 2000, 300, 0, 0, 1, 0, 0};
        options.resolvedGraphics.water = 1;
        world->setTicks(100);
        world->units().collision().markups.push_back(wavyVolume(204).item());
        world->water().simForTest().hasWater_ = true;
        world->water().simForTest().active_ = true;
        world->water().simForTest().idle_ = 0.0f;
        world->water().simForTest().height_.assign(256 * 256, 1.0f);
        world->water().simForTest().droplets_.push_back({{1, 2}, 3, {0, 0}, 0, 1.0f, 4.0f, 8.0f});
    }

    void frame() {
        FrameInputs in = fixtures::quietFrame(*world, renderer, scene, options, state, effects, install.set());
        in.ticksThisFrame = 1;
        in.accumulator = 0.5 / 60.0;
        in.frameSeconds = 0.02f;
        in.inFrontEnd = frontEnd;
        in.windowPixels = [] { return render::Viewport{800, 400}; };
        in.refresh.log = log.sink();
        in.log = log.sink();
        drawFrame(in);
    }
};

TEST_F(FrameWaterTest, PlayHandsOnRipplesVolumesAndDroplets) {
    frame();
    EXPECT_EQ(renderer.ripples.heights, world->water().sim().height_.data());
    ASSERT_EQ(renderer.volumes.size(), 1u);
    // Raised by the waves at the drawn camera's x, y and the frame's world time.
    EXPECT_EQ(renderer.volumes[0].max.z,
              25.0f + game::WaterVolume::waveHeight(world->units().collision().markups.back(), {1000, 2000},
                                                    100.5 / 60.0));
    // The waves at the frame's world time: (tick + alpha) / 60.
    EXPECT_TRUE(sameBits(renderer.volumes[0].waves[8], float(double(kSpeed[0]) * (100.5 / 60.0))));
    ASSERT_EQ(renderer.droplets.size(), 1u);
    EXPECT_EQ(renderer.droplets[0].life, 0.25f);
}

TEST_F(FrameWaterTest, WaterOffKeepsOnlyTheVolumes) {
    options.resolvedGraphics.water = 0;
    frame();
    EXPECT_EQ(renderer.ripples.cellSize, 0.0f);
    EXPECT_EQ(renderer.ripples.heights, nullptr);
    EXPECT_TRUE(renderer.droplets.empty());
    EXPECT_EQ(renderer.volumes.size(), 1u);
}

TEST_F(FrameWaterTest, AnInactiveSimulationHandsOnNoField) {
    world->water().simForTest().hasWater_ = false;
    frame();
    EXPECT_EQ(renderer.ripples.cellSize, 0.0f);
    EXPECT_EQ(renderer.ripples.count, 0u);
    EXPECT_EQ(renderer.droplets.size(), 1u);
}

TEST_F(FrameWaterTest, TheFrontEndDrawsNoVolumesDropletsOrLook) {
    frontEnd = true;
    frame();
    EXPECT_TRUE(renderer.volumes.empty());
    EXPECT_TRUE(renderer.droplets.empty());
    EXPECT_EQ(renderer.ripples.heights, world->water().sim().height_.data()); // the field is not the front end's business
    EXPECT_EQ(renderer.look, nullptr);
    EXPECT_EQ(renderer.camera.zFar, 200000.0f);
    // The next frame in play has them all again; the lists are refilled, not appended to.
    frontEnd = false;
    frame();
    frame();
    EXPECT_EQ(renderer.volumes.size(), 1u);
    EXPECT_EQ(renderer.droplets.size(), 1u);
    EXPECT_EQ(renderer.look, &effects.look);
}

TEST_F(FrameWaterTest, TheWaterLookTellsWhetherTheCameraIsUnderWaterAndLogsTheChange) {
    game::LoadedUnit unit;
    unit.name = "pool";
    world->units().loadedForTest() = {unit};
    world->player().current.waterIndex = int(world->units().collision().markups.size()) - 1;
    const formats::MarkupItem& volume = world->units().collision().markups.back();
    const float surface = 25.0f + game::WaterVolume::waveHeight(volume, {100, 100}, 100.0 / 60.0);
    // 300 above the still level inside the box: out of water, the surface look fading in.
    options.camera = std::array<float, 11>{100, 100, 300, 200, 100, 300, 0, 0, 1, 0, 0};
    testing::internal::CaptureStderr();
    frame();
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("camera"), std::string::npos);
    EXPECT_EQ(renderer.look, &effects.look);
    EXPECT_NEAR(effects.look.passWeight, 1.0f - (300.0f - surface) / 600.0f, 1e-4f);
    EXPECT_EQ(effects.look.fogOverride, 0);
    // Below the surface, above the box's floor: under water, logged once.
    options.camera = std::array<float, 11>{100, 100, 0, 200, 100, 0, 0, 0, 1, 0, 0};
    testing::internal::CaptureStderr();
    frame();
    frame();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(effects.look.passWeight, 1.0f);
    EXPECT_EQ(effects.look.fogOverride, 1);
    const std::string line = "qz-game: camera under water (pool: pass no, fog 0..0)\n";
    ASSERT_NE(log.find(line), std::string::npos) << log;
    EXPECT_EQ(log.find(line, log.find(line) + 1), std::string::npos);
    // Under the box's floor counts as out of water.
    options.camera = std::array<float, 11>{100, 100, -60, 200, 100, -60, 0, 0, 1, 0, 0};
    testing::internal::CaptureStderr();
    frame();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("qz-game: camera out of water (pool: pass no, fog 0..0)"),
              std::string::npos);
    EXPECT_EQ(effects.look.passWeight, 0.0f);
}

} // namespace
} // namespace qz::app
