#include "app/cine/CinematicPlayer.h"

#include "app/cine/CinematicMath.h"
#include "app/cine/CinematicSession.h"
#include "app/frame/CinematicView.h"
#include "app/frame/FrameFakes.h"
#include "audio/Mixer.h"
#include "fx/FilterResource.h"
#include "fx/RuntimeFixtures.h"
#include "game/anim/AnimLibrary.h"
#include "game/scene/EffectsView.h"
#include "game/world/unit/LoadUnit.h"
#include "game/world/World.h"
#include "sdl/SdlEvent.h"
#include "sdl/SdlGamepad.h"
#include "sdl/SdlGamepads.h"
#include "support/audio/AudioBank.h"
#include "support/audio/AudioIma.h"
#include "support/audio/AudioMul.h"
#include "support/cine/CineAnimInfo.h"
#include "support/cine/CineStream.h"
#include "support/fx/FxFilter.h"
#include "support/process/VirtualGamepad.h"
#include "support/sample/SampleInstall.h"
#include "support/sample/SampleUnit.h"
#include "vrx/FormatError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace qz::app {
namespace {

constexpr const char* kPath = "pc-w\\cinstream\\shot.mul";

/// A camera-only stream of `frames` frames: the camera 5 units up at the
/// origin, 1.2 rad wide, active, with depth of field focused at 1000 (or
/// without its depth-of-field bit).
std::vector<uint8_t> cameraMul(int frames, bool sound, const std::string& unit = "test_unit", bool dof = true) {
    testkit::CineStreamSpec s;
    s.header.unit = unit;
    s.header.cameras = {0};
    for (int f = 0; f < frames; ++f) {
        std::vector<float> v(testkit::cineChannelCount(s.header), 0.0f);
        v[0] = v[1] = v[2] = 1.0f;
        v[8] = 5.0f;
        v[9] = 1.2f;
        v[10] = dof ? 4.0f + 64.0f : 4.0f;
        v[11] = 1000.0f;
        v[12] = 2.0f;
        v[13] = 50.0f;
        s.values.push_back(testkit::floatBits(v));
    }
    std::vector<testkit::MulPacketSpec> packets = testkit::mulSplitPackets(1, testkit::writeCineStream(s), {});
    testkit::MulHeaderSpec h;
    h.sampleRate = 22050;
    h.cinematic = 1;
    if (sound) {
        const auto blocks = {testkit::imaEncode(testkit::ImaCoding::Mul, testkit::sineSamples(2200, 440, 22050, 8000))};
        for (testkit::MulPacketSpec& p : testkit::mulSoundPackets(blocks, 16)) packets.push_back(p);
        h.numSamples = 2200;
        h.mediaLength = 2200;
    }
    return testkit::writeMul(h, packets);
}

class CinematicPlayerTest : public testing::Test {
protected:
    void SetUp() override {}
    void install(std::vector<uint8_t> mul, std::vector<testkit::ArchiveRecord> more = {}) {
        more.push_back({kPath, std::move(mul)});
        files = std::make_unique<fixtures::Install>(std::move(more));
        view.archives = &files->set();
        view.world = world.get();
        view.renderer = &renderer;
        view.viewport = {320, 240};
        view.renderHz = 30.0;
        view.zFar = 200000.0f;
        view.musicVolume = 0.7f;
        view.sfxVolume = 0.5f;
    }
    CinematicResult play() {
        testing::internal::CaptureStderr();
        CinematicResult result;
        try {
            result = playCinematic("shot", view);
        } catch (...) {
            log = testing::internal::GetCapturedStderr();
            throw;
        }
        log = testing::internal::GetCapturedStderr();
        return result;
    }

    std::unique_ptr<fixtures::Install> files;
    std::unique_ptr<game::World> world = fixtures::emptyWorld();
    fixtures::FrameRenderer renderer;
    CinematicView view;
    std::string log;
};

TEST_F(CinematicPlayerTest, PlaysTheStreamToItsEndThroughTheActiveCamera) {
    install(cameraMul(5, false));
    const CinematicResult result = play();
    EXPECT_EQ(result.frames, 5);
    EXPECT_FALSE(result.skipped || result.closed || result.image);
    EXPECT_EQ(renderer.uploads, 1);
    EXPECT_EQ(renderer.draws, 5);
    EXPECT_EQ(renderer.presents, 5);
    EXPECT_NE(log.find("qz-game: cinematic shot: no area marker loaded (unit test_unit); origin at 0\n"),
              std::string::npos);
    EXPECT_NE(log.find("qz-game: cinematic shot (unit test_unit): 0 actors, 1 cameras, 16 channels\n"),
              std::string::npos);
    EXPECT_NE(log.find("qz-game: cinematic shot: 5 frames to frame 4\n"), std::string::npos);
    EXPECT_EQ(log.find("buses back"), std::string::npos); // no mixer, no hand-back
    // The camera: 5 up, looking down its -Z (world -Z), 1.2 rad at 4:3.
    EXPECT_NEAR(renderer.camera.position.z, 5.0f, 1e-5f);
    EXPECT_NEAR(renderer.camera.fovDeg, 2.0 * std::atan(std::tan(0.6) / (4.0 / 3.0)) * 57.29578, 1e-3);
    EXPECT_FLOAT_EQ(renderer.camera.zNear, 2.0f);
    EXPECT_FLOAT_EQ(renderer.camera.zFar, 200000.0f);
}

// Start skips before anything is drawn; another button is no skip.
TEST_F(CinematicPlayerTest, TheGamepadsStartButtonSkips) {
    ASSERT_TRUE(sdl::initGamepads()) << sdl::lastError();
    struct Case {
        int button;
        bool skipped;
        int frames;
    };
    for (const Case c : {Case{sdl::gamepad_button::kStart, true, 0}, Case{0, false, 3}}) {
        testkit::VirtualGamepad pad("qz test pad");
        std::unique_ptr<sdl::SdlGamepad> opened;
        sdl::Event e;
        while (sdl::pollEvent(e))
            if (e.kind == sdl::Event::Kind::GamepadAdded) opened = sdl::SdlGamepad::open(e.device);
        ASSERT_TRUE(opened);
        pad.setButton(c.button, true);
        install(cameraMul(3, false));
        const CinematicResult result = play();
        EXPECT_EQ(result.skipped, c.skipped) << c.button;
        EXPECT_EQ(result.frames, c.frames) << c.button;
        EXPECT_EQ(log.find(" (skipped)") != std::string::npos, c.skipped) << c.button;
    }
    sdl::shutDown();
}

TEST_F(CinematicPlayerTest, FrameLimitReadsBackAndShotsSpreadOverTheStream) {
    install(cameraMul(9, false));
    view.frameLimit = 4;
    CinematicResult result = play();
    EXPECT_EQ(result.frames, 4);
    ASSERT_TRUE(result.image);
    EXPECT_EQ(renderer.presents, 4);

    fixtures::FrameRenderer second;
    view.renderer = &second;
    view.frameLimit = 0;
    view.shotCount = 3;
    std::vector<int> shots;
    view.shotSink = [&](int frame, const render::Image&) { shots.push_back(frame); };
    result = play();
    EXPECT_EQ(result.frames, 9);
    EXPECT_EQ(shots, (std::vector<int>{0, 4, 8}));
}

TEST_F(CinematicPlayerTest, BusesAreSilencedWhilePlayingAndGivenBackOnEveryExit) {
    install(cameraMul(6, true));
    audio::Mixer mixer;
    view.mixer = &mixer;
    std::vector<float> during;
    view.frameCallback = [&](const render::Camera&, float, render::FrameOptions&) {
        std::lock_guard<std::mutex> lock(mixer.mutex);
        during.push_back(mixer.busGain[audio::bus::kMusic] + mixer.busGain[audio::bus::kEffects]);
    };
    play();
    EXPECT_EQ(during, std::vector<float>(6, 0.0f));
    EXPECT_FLOAT_EQ(mixer.busGain[audio::bus::kMusic], 0.7f);
    EXPECT_FLOAT_EQ(mixer.busGain[audio::bus::kEffects], 0.5f);
    EXPECT_NE(log.find("qz-game: cinematic shot ends: music / sfx buses back to 0.7 / 0.5\n"), std::string::npos);

    // A callback throwing inside the loop still gives the buses back.
    mixer.busGain = {1.0f, 1.0f, 1.0f};
    view.frameCallback = [](const render::Camera&, float, render::FrameOptions&) {
        throw std::runtime_error("frame failed");
    };
    EXPECT_THROW(play(), std::runtime_error);
    EXPECT_FLOAT_EQ(mixer.busGain[audio::bus::kMusic], 0.7f);
    EXPECT_FLOAT_EQ(mixer.busGain[audio::bus::kEffects], 0.5f);
    EXPECT_FLOAT_EQ(mixer.busGain[audio::bus::kDialogue], 1.0f); // the cinematic bus is never touched
}

TEST_F(CinematicPlayerTest, SetUpErrors) {
    install(cameraMul(3, false));
    try {
        playCinematic("missing", view);
        FAIL() << "no throw";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "pc-w\\cinstream\\missing.mul not in bigfile");
    }
    install(cameraMul(0, false));
    try {
        play();
        FAIL() << "no throw";
    } catch (const vrx::FormatError& e) {
        EXPECT_STREQ(e.what(), "cine: no frames");
    }
    EXPECT_EQ(renderer.uploads, 0); // nothing drawn before the set-up succeeded
    EXPECT_EQ(renderer.draws, 0);
}

TEST(CinematicSubtitlesTest, LinesScrollUpAndExpireAfterNinetyFrames) {
    CinematicView view;
    view.language = 0;
    CinematicSession s;
    s.view = &view;
    // Two cues of the shown language in one frame, one of another.
    s.cues = {{0, 0, "First"}, {0, 1, "Autre"}, {0, 0, "Second"}};
    updateCinematicSubtitles(s, 0.0);
    EXPECT_EQ(s.line1, "First");
    EXPECT_EQ(s.line2, "Second");
    s.cues.clear();
    updateCinematicSubtitles(s, 89.0 / 30.0); // 89 frames on: still shown
    EXPECT_EQ(s.line2, "Second");
    updateCinematicSubtitles(s, 1.0 / 30.0); // the 90th: one place up
    EXPECT_EQ(s.line1, "Second");
    EXPECT_EQ(s.line2, "");
    updateCinematicSubtitles(s, 3.0);
    EXPECT_EQ(s.line1, "");
}

/// A portal of a unit, a 100 x 100 square at height `z` seen from above.
formats::StreamPortal portalDown(const std::string& unit, float z) {
    formats::StreamPortal p;
    p.unitName = unit;
    p.corners = {glm::vec3(-50.0f, -50.0f, z), glm::vec3(50.0f, -50.0f, z), glm::vec3(50.0f, 50.0f, z),
                 glm::vec3(-50.0f, 50.0f, z)};
    p.normal = glm::vec3(0.0f, 0.0f, 1.0f);
    return p;
}

// The camera (5 up, looking down) stands in the stream's unit, named in
// another case; the walk starts there, not in the first loaded unit, and
// sees the unit below its portal.
TEST_F(CinematicPlayerTest, DrawnUnitsAreTheStreamUnitAndWhatItsPortalsShow) {
    install(cameraMul(2, false, "Test_Unit"));
    fixtures::addUnit(*world, "first", glm::vec3(0.0f), nullptr).portals = {portalDown("below", -100.0f)};
    fixtures::addUnit(*world, "test_unit", glm::vec3(0.0f), nullptr).portals = {portalDown("below", -100.0f)};
    fixtures::addUnit(*world, "below", glm::vec3(0.0f), nullptr);
    fixtures::addUnit(*world, "apart", glm::vec3(0.0f), nullptr);
    view.unitHandles = {3, 2, 1, 0}; // handle i names unitMeshes[i]
    view.unitMeshes = {{40, 5}, {30, 4}, {20, 3}, {10, 2}};
    play();
    ASSERT_EQ(renderer.draws, 2);
    ASSERT_EQ(renderer.cellRects.size(), 4u);
    const auto empty = [](const render::CellRect& c) { return c.x1 <= c.x0 || c.y1 <= c.y0; };
    const std::vector<render::CellRect>& cells = renderer.cellRects;
    // In the World's order, each with its handle's meshes.
    EXPECT_EQ(cells[0].firstMesh, 10u);
    EXPECT_EQ(cells[1].firstMesh, 20u);
    EXPECT_EQ(cells[2].firstMesh, 30u);
    EXPECT_EQ(cells[3].firstMesh, 40u);
    EXPECT_EQ(cells[3].meshCount, 5u);
    EXPECT_TRUE(empty(cells[0])) << "the first unit holds no camera";
    EXPECT_FLOAT_EQ(cells[1].x0, -1.0f);
    EXPECT_FLOAT_EQ(cells[1].x1, 1.0f);
    EXPECT_FALSE(empty(cells[2]));
    EXPECT_GT(cells[2].x0, -1.0f) << "seen through the portal only";
    EXPECT_TRUE(empty(cells[3]));

    // Handles that do not match the loaded units: no cells, all drawn.
    view.unitHandles.pop_back();
    play();
    EXPECT_TRUE(renderer.cellRects.empty());
}

// The shade folds the look's filter and, while the camera asks for depth of
// field, the global depth-of-field filter into the look's base; filters
// that do not shade add nothing.
TEST_F(CinematicPlayerTest, TheLooksFiltersShadeEveryFrame) {
    testkit::FilterResourceRecord dof;
    dof.shadeOn = 1;
    dof.shadeColour = 0x010101;
    dof.fogStartOffset = 100.0f;
    dof.fogEndOffset = 500.0f;
    testkit::GlobalAnimInfoSpec info;
    info.filterId = 610;
    info.sections = {testkit::filterResourceSection(dof, 610)};
    const std::vector<uint8_t> animInfo = testkit::writeDrm(testkit::globalAnimInfoDrm(info));

    fx::FilterResource look;
    look.shadeOn = 1;
    look.shadeColour = 0x204060; // R 0x60, G 0x40, B 0x20
    look.fogStartOffset = 300.0f;
    look.fogEndOffset = 4000.0f;
    look.shadeCurve.fill(10);
    fx::FilterResource dull = look;
    dull.shadeOn = 0;
    view.lookBase = {0.5f, 0.5f, 0.5f, 1000.0f, 5000.0f};
    struct Case {
        const char* name;
        bool hasLook;
        const fx::FilterResource* filter;
        bool cameraDof;
        std::array<int, 3> colour; ///< bytes
        float fogStart, fogEnd;
        int curve5; ///< curve entry 5
    };
    // Weight 0 keeps the base (0.5 is byte 128, the curve the identity);
    // each filter at weight 1 takes the base's share away and adds its own.
    const Case cases[] = {
        {"no look", false, &look, true, {}, 0, 0, 0},
        {"look without filter", true, nullptr, false, {128, 128, 128}, 1000.0f, 5000.0f, 5},
        {"filter that shades", true, &look, false, {0x60, 0x40, 0x20}, 300.0f, 4000.0f, 10},
        {"and depth of field", true, &look, true, {0x61, 0x41, 0x21}, 400.0f, 4500.0f, 10},
        {"filter that does not", true, &dull, true, {1, 1, 1}, 100.0f, 500.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        install(cameraMul(1, false, "test_unit", c.cameraDof), {{"pc-w\\globalaniminfo.drm", animInfo}});
        view.hasLook = c.hasLook;
        view.lookFilter = c.filter ? std::make_shared<fx::FilterResource>(*c.filter) : nullptr;
        play();
        ASSERT_EQ(renderer.shade.has_value(), c.hasLook);
        if (!c.hasLook) continue;
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(renderer.shade->colour[i], c.colour[size_t(i)] / 255.0f, 1e-6f) << i;
        EXPECT_FLOAT_EQ(renderer.shade->fogStart, c.fogStart);
        EXPECT_FLOAT_EQ(renderer.shade->fogEnd, c.fogEnd);
        EXPECT_EQ(renderer.shade->curve[5], c.curve5);
    }
}

// With effects on, the game's frame callback adds its effect lists to each
// frame; the depth-of-field filter, composed with the running filters,
// still reaches the screen.
TEST_F(CinematicPlayerTest, TheDepthOfFieldFilterReachesTheScreenWithEffectsOn) {
    testkit::FilterResourceRecord blur;
    blur.colourOn = 1;
    blur.dofOn = 1;
    testkit::GlobalAnimInfoSpec info;
    info.filterId = 611;
    info.sections = {testkit::filterResourceSection(blur, 611)};
    const std::vector<uint8_t> animInfo = testkit::writeDrm(testkit::globalAnimInfoDrm(info));
    for (const bool cameraDof : {true, false}) {
        SCOPED_TRACE(cameraDof ? "camera asks for depth of field" : "camera does not");
        EffectsView effects;
        std::vector<std::string> warnings;
        install(cameraMul(2, false, "test_unit", cameraDof), {{"pc-w\\globalaniminfo.drm", animInfo}});
        view.depthOfField = true;
        view.fx = &effects.runtime();
        view.frameCallback = cinematicLook(effects, *world, warnings).effectsFrame;
        ASSERT_EQ(play().frames, 2);
        ASSERT_EQ(renderer.screenFilter.has_value(), cameraDof);
        if (!cameraDof) continue;
        // Aperture 2 gives blur scale 2, capped at 1 as the blend.
        EXPECT_EQ(renderer.screenFilter->dof, 1);
        EXPECT_FLOAT_EQ(renderer.screenFilter->alphaA, 1.0f);
        EXPECT_GT(renderer.screenFilter->dofScale, 0.0f);
    }
}

// The depth-of-field copy takes the camera's blur, limits and table, and
// keeps the resource's own switches: a resource whose depth of field is off
// blurs without it. It is composed with the running filters as seen from the
// camera: a filter of radius 2 standing at the camera counts in full.
TEST_F(CinematicPlayerTest, TheDepthOfFieldCopyKeepsItsSwitchesAndLooksFromTheCamera) {
    fx::ObjectFx near;
    fx::FilterDef def;
    auto red = std::make_shared<fx::FilterResource>();
    red->colourOn = 1;
    red->tint = 200; // red 200
    def.resource = red;
    def.intensity = 1.0f;
    def.radius = 2.0f;
    def.falloffBlend = 1.0f; // measured from the focus point alone
    def.holdFrames = -1;
    near.filters_ = {def};
    for (const uint8_t dofOn : {uint8_t(1), uint8_t(0)}) {
        SCOPED_TRACE(int(dofOn));
        testkit::FilterResourceRecord blur;
        blur.colourOn = 1;
        blur.dofOn = dofOn;
        testkit::GlobalAnimInfoSpec info;
        info.filterId = 612;
        info.sections = {testkit::filterResourceSection(blur, 612)};
        install(cameraMul(2, false), {{"pc-w\\globalaniminfo.drm", testkit::writeDrm(testkit::globalAnimInfoDrm(info))}});
        fx::Runtime runtime;
        // At the camera, 5 units up (it looks down -Z, so 4 up is a unit ahead).
        ASSERT_TRUE(runtime.runCommand(fx::test::share(near), fx::test::command(11, 0), fx::test::at({0, 0, 5}), 9, false));
        view.depthOfField = true;
        view.fx = &runtime;
        ASSERT_EQ(play().frames, 2);
        ASSERT_TRUE(renderer.screenFilter.has_value());
        EXPECT_EQ(renderer.screenFilter->dof, dofOn);
        EXPECT_EQ(renderer.screenFilter->dofScale > 0.0f, dofOn != 0);
        EXPECT_NEAR(renderer.screenFilter->tintA.r, 200.0f / 255.0f, 1e-5f);
    }
}

// The runner of the sample unit plays an actor: every mesh of it takes the
// texture id its actor block's third channel holds in the first frame,
// rounded to the nearest id, and the renderer gets the scene with it.
TEST(CinematicActors, EveryMeshOfAnActorTakesTheFirstFramesSubstituteTexture) {
    for (const auto& [value, id] : {std::pair{7.4f, 7u}, std::pair{7.6f, 8u}, std::pair{0.0f, 0u}}) {
        SCOPED_TRACE(value);
        testkit::CineStreamSpec s;
        s.header.unit = "sample_unit";
        testkit::CineActorSpec runner;
        runner.introUid = uint32_t(testkit::sample::kRunnerUid);
        for (int b = 0; b < 4; ++b) runner.bones.push_back(testkit::cineBoneFloats({{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}));
        s.header.actors = {runner};
        for (int f = 0; f < 2; ++f) {
            std::vector<float> v(testkit::cineChannelCount(s.header), 0.0f);
            v[2] = f == 0 ? value : value + 5.0f; // later frames do not change it
            for (int b = 0; b < 4; ++b)
                for (unsigned c : {0u, 1u, 2u}) v[3 + 14 * b + c] = 1.0f;
            s.values.push_back(testkit::floatBits(v));
        }
        testkit::MulHeaderSpec h;
        h.sampleRate = 22050;
        h.cinematic = 1;
        testkit::SampleInstall install = testkit::makeSampleInstall();
        install.bigfile.push_back({kPath, testkit::writeMul(h, testkit::mulSplitPackets(1, testkit::writeCineStream(s), {}))});
        testkit::TempDir dir;
        testkit::writeInstall(dir.path(), install);
        const vrx::BigfileSet archives(dir.path(), 1u);
        const game::AnimLibrary anims;
        game::ObjectCaches caches;
        std::unique_ptr<game::World> world = game::makeWorld(
            [&](const std::string& n) { return game::loadUnit(caches, archives, n); }, "sample_unit", anims, game::Spawn{});

        fixtures::FrameRenderer renderer;
        CinematicView view;
        view.archives = &archives;
        view.world = world.get();
        view.renderer = &renderer;
        view.viewport = {320, 240};
        view.renderHz = 30.0;
        testing::internal::CaptureStderr();
        EXPECT_EQ(playCinematic("shot", view).frames, 2);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("1 actors"), std::string::npos) << log;
        // Without a world scene every mesh of the cinematic scene is the runner's.
        ASSERT_FALSE(renderer.substituteTextures.empty()) << log;
        for (uint32_t got : renderer.substituteTextures) EXPECT_EQ(got, id);
    }
}

} // namespace
} // namespace qz::app
