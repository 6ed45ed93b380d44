// FSR 3 through the FidelityFX API on lavapipe: the contexts made with the
// swapchain, the render size of each quality, frame generation with its
// second image, the status line, and what happens when a FidelityFX call
// fails (a provider of the test's own answers chosen codes and otherwise
// hands the call to the project's provider).
#include "render/vk/ImageCompare.h"
#include "render/vk/VkRendererTestKit.h"
#include "render/vk/VkTestWindow.h"
#include "render/PpmFile.h"
#include "render/vk/frame/Swapchain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace qz::render::vk::test {
namespace {

/// The test provider: counts calls, fails the chosen description type with
/// the chosen code, remembers the last upscale dispatch.
struct FakeFfx {
    uint64_t failType = 0;               ///< description type to fail; 0 = none
    ffx::ReturnCode failCode = 0;
    int creates = 0;                     ///< createContext calls
    int upscales = 0;                    ///< upscale dispatches that reached the provider
    int generations = 0;                 ///< frame-generation dispatches that reached the provider
    ffx::DispatchDescUpscale lastUpscale;
};
FakeFfx gFake;

ffx::ReturnCode fakeCreate(ffx::Context* c, ffx::Header* d, ffx::AllocationCallbacks const* cb) {
    ++gFake.creates;
    if (d != nullptr && d->type == gFake.failType) return gFake.failCode;
    return ffx::providerApi().createContext(c, d, cb);
}
ffx::ReturnCode fakeDestroy(ffx::Context* c, ffx::AllocationCallbacks const* cb) {
    return ffx::providerApi().destroyContext(c, cb);
}
ffx::ReturnCode fakeConfigure(ffx::Context* c, ffx::Header const* d) {
    if (d != nullptr && d->type == gFake.failType) return gFake.failCode;
    return ffx::providerApi().configure(c, d);
}
ffx::ReturnCode fakeQuery(ffx::Context* c, ffx::Header* d) {
    return ffx::providerApi().query(c, d);
}
ffx::ReturnCode fakeDispatch(ffx::Context* c, ffx::Header const* d) {
    if (d != nullptr && d->type == gFake.failType) return gFake.failCode;
    if (d != nullptr && d->type == ffx::kDispatchUpscale) {
        ++gFake.upscales;
        gFake.lastUpscale = *reinterpret_cast<ffx::DispatchDescUpscale const*>(d);
    }
    if (d != nullptr && d->type == ffx::kDispatchFrameGeneration) ++gFake.generations;
    return ffx::providerApi().dispatch(c, d);
}
ffx::Api const kFakeApi{fakeCreate, fakeDestroy, fakeConfigure, fakeQuery, fakeDispatch};

/// Installs the test provider (before the first frame builds the swapchain).
void useFake(VkRenderer& r, uint64_t failType = 0, ffx::ReturnCode code = 0) {
    gFake = FakeFfx{};
    gFake.failType = failType;
    gFake.failCode = code;
    TestAccess::fsrApi_(r) = &kFakeApi;
}

TEST(VkRendererFsr, QualityRatiosGiveTheRenderSize) {
    struct Case {
        int32_t quality;
        VkExtent2D display;
        VkExtent2D render;
    };
    Case const cases[] = {
        {-3, {1920, 1080}, {1920, 1080}},  // below the table: native
        {0, {1920, 1080}, {1920, 1080}},   {1, {1920, 1080}, {1280, 720}},
        {2, {1920, 1080}, {1129, 635}},    {3, {1280, 720}, {640, 360}},
        {4, {1920, 1080}, {640, 360}},     {9, {1920, 1080}, {640, 360}},  // above: ultra performance
        {4, {2, 2}, {1, 1}},               // never 0
    };
    for (Case const& c : cases) {
        VkExtent2D const got = fsrRenderExtent(c.display, c.quality);
        EXPECT_EQ(got.width, c.render.width) << "quality " << c.quality;
        EXPECT_EQ(got.height, c.render.height) << "quality " << c.quality;
    }
}

TEST(VkRendererFsr, PerformanceWithFrameGenerationDrawsThroughTheProvider) {
    QZ_FSR_OR_SKIP(r);
    uploadSmallScene(r);
    drawAndPresent(r, kTestViewport, FrameOptions{});
    size_t const plainImages = TestAccess::swapchain_(r).images.size();

    FrameOptions const o = fsrOptions(3, true);
    drawAndPresent(r, kTestViewport, o);
    ASSERT_TRUE(TestAccess::fsrUpscale(r)) << r.fsrStatus();
    ASSERT_TRUE(TestAccess::fsrFrameGen(r));
    EXPECT_EQ(TestAccess::targets_(r).renderExtent.width, 160u);
    EXPECT_EQ(TestAccess::targets_(r).renderExtent.height, 120u);
    EXPECT_EQ(TestAccess::swapchain_(r).images.size(), plainImages + 1);  // the generated frame's image
    uint64_t const before = r.generatedFrames();
    for (int i = 0; i < 4; ++i) drawAndPresent(r, kTestViewport, o);
    EXPECT_EQ(r.generatedFrames(), before + 4);
    EXPECT_EQ(r.fsrStatus(), "FSR qz upscaler 1.0 performance 160x120 -> 320x240 | frame generation on, FG "
                             "qz frame generation 1.0 (" +
                                 std::to_string(r.generatedFrames()) + " generated)");
    Image const shot = r.screenshot(kTestViewport);
    EXPECT_EQ(shot.width, kTestViewport.width);
    EXPECT_EQ(shot.height, kTestViewport.height);
}

TEST(VkRendererFsr, FrameGenerationWithoutTheUpscalerMakesNothing) {
    QZ_FSR_OR_SKIP(r);
    drawAndPresent(r);
    size_t const plainImages = TestAccess::swapchain_(r).images.size();
    FrameOptions o;
    o.frameGeneration = true;  // upscaler off
    drawAndPresent(r, kTestViewport, o);
    drawAndPresent(r, kTestViewport, o);
    EXPECT_FALSE(TestAccess::fsrFrameGenWanted_(r));
    EXPECT_FALSE(TestAccess::fsrUpscale(r));
    EXPECT_FALSE(TestAccess::fsrFrameGen(r));
    EXPECT_EQ(TestAccess::targets_(r).fsrOutput.image, VkImage(VK_NULL_HANDLE));
    EXPECT_EQ(TestAccess::targets_(r).fsrGenerated.image, VkImage(VK_NULL_HANDLE));
    EXPECT_EQ(TestAccess::swapchain_(r).images.size(), plainImages);
    EXPECT_EQ(r.generatedFrames(), 0u);
    EXPECT_EQ(r.fsrStatus(), "FSR off");
}

TEST(VkRendererFsr, FailingFrameGenerationContextDropsTheUpscalerAndRetriesOnAnOptionChange) {
    QZ_FSR_OR_SKIP(r);
    useFake(r, ffx::kCreateContextFrameGeneration, ffx::kRuntimeError);
    testing::internal::CaptureStderr();
    drawAndPresent(r, kTestViewport, fsrOptions(3, true));
    std::string const err = testing::internal::GetCapturedStderr();
    std::string const reason = "FSR frame generation context failed (ffx-api 3)";
    EXPECT_NE(err.find("qz: FSR off: " + reason + "\n"), std::string::npos) << err;
    EXPECT_EQ(TestAccess::fsrInactive_(r), reason);
    EXPECT_FALSE(TestAccess::fsrUpscale(r));
    EXPECT_FALSE(TestAccess::fsrFrameGen(r));
    EXPECT_EQ(r.fsrStatus(), "!FSR inactive: " + reason);

    // The next frame runs at display size without FSR and tries nothing.
    int const creates = gFake.creates;
    drawAndPresent(r, kTestViewport, fsrOptions(3, true));
    EXPECT_EQ(TestAccess::targets_(r).renderExtent.width, uint32_t(kTestViewport.width));
    EXPECT_EQ(TestAccess::targets_(r).fsrOutput.image, VkImage(VK_NULL_HANDLE));
    EXPECT_EQ(gFake.creates, creates);
    EXPECT_EQ(r.generatedFrames(), 0u);

    // A changed FSR option clears the reason and tries again.
    gFake.failType = 0;
    drawAndPresent(r, kTestViewport, fsrOptions(2, true));
    EXPECT_TRUE(TestAccess::fsrInactive_(r).empty()) << TestAccess::fsrInactive_(r);
    EXPECT_GT(gFake.creates, creates);
    EXPECT_TRUE(TestAccess::fsrUpscale(r));
    EXPECT_TRUE(TestAccess::fsrFrameGen(r));
}

TEST(VkRendererFsr, FailingDispatchesSwitchFsrOffWithTheStageText) {
    struct Case {
        uint64_t type;
        ffx::ReturnCode code;
        char const* reason;
    };
    Case const cases[] = {
        {ffx::kDispatchUpscale, ffx::kParameter, "FSR upscale dispatch failed (ffx-api 6)"},
        {ffx::kConfigureFrameGeneration, ffx::kError, "FSR frame generation configure failed (ffx-api 1)"},
        {ffx::kDispatchFrameGenerationPrepareCamera, ffx::kRuntimeError,
         "FSR frame generation prepare failed (ffx-api 3)"},
        {ffx::kDispatchFrameGeneration, ffx::kParameter, "FSR frame generation dispatch failed (ffx-api 6)"},
    };
    QZ_FSR_OR_SKIP(r);
    for (Case const& c : cases) {
        useFake(r);
        FrameOptions const o = fsrOptions(c.type == ffx::kDispatchUpscale ? 3 : 1, true);
        drawAndPresent(r, kTestViewport, fsrOptions(4, false));  // a change of options resets any reason
        drawAndPresent(r, kTestViewport, o);
        ASSERT_TRUE(TestAccess::fsrUpscale(r)) << r.fsrStatus();
        gFake.failType = c.type;
        gFake.failCode = c.code;
        testing::internal::CaptureStderr();
        drawAndPresent(r, kTestViewport, o);
        std::string const err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(std::string("qz: FSR off: ") + c.reason + "\n"), std::string::npos) << err;
        EXPECT_EQ(TestAccess::fsrInactive_(r), c.reason);
        EXPECT_EQ(TestAccess::generatedImage_(r), -1);
        EXPECT_FALSE(TestAccess::fsrHistoryValid_(r).load());
        // The next frame rebuilds without FSR at display size.
        drawAndPresent(r, kTestViewport, o);
        EXPECT_FALSE(TestAccess::fsrUpscale(r));
        EXPECT_EQ(TestAccess::targets_(r).renderExtent.width, uint32_t(kTestViewport.width));
        EXPECT_EQ(r.fsrStatus(), std::string("!FSR inactive: ") + c.reason);
    }
}

TEST(VkRendererFsr, SharpnessZeroTurnsSharpeningOffAndAboveOneCountsAsOne) {
    struct Case {
        float sharpness;
        bool enabled;
        float handed;
    };
    Case const cases[] = {{0.0f, false, 0.0f}, {0.4f, true, 0.4f}, {3.0f, true, 1.0f}, {-1.0f, false, 0.0f}};
    QZ_FSR_OR_SKIP(r);
    useFake(r);
    for (Case const& c : cases) {
        FrameOptions o = fsrOptions(1, false);
        o.sharpness = c.sharpness;
        drawAndPresent(r, kTestViewport, o);
        ASSERT_GT(gFake.upscales, 0);
        EXPECT_EQ(gFake.lastUpscale.enableSharpening, c.enabled) << c.sharpness;
        EXPECT_FLOAT_EQ(gFake.lastUpscale.sharpness, c.handed) << c.sharpness;
    }
    // What the upscale is handed besides.
    ffx::DispatchDescUpscale const& d = gFake.lastUpscale;
    EXPECT_EQ(d.renderSize.width, TestAccess::targets_(r).renderExtent.width);
    EXPECT_EQ(d.upscaleSize.width, uint32_t(kTestViewport.width));
    EXPECT_FLOAT_EQ(d.motionVectorScale.x, float(d.renderSize.width));
    EXPECT_FLOAT_EQ(d.viewSpaceToMetersFactor, 0.01f);
    EXPECT_EQ(d.output.state, ffx::kStateUnorderedAccess);
    EXPECT_EQ(d.color.state, ffx::kStateComputeRead);
    EXPECT_EQ(d.output.description.usage & ffx::kUsageUav, ffx::kUsageUav);
}

TEST(VkRendererFsr, FailedSecondAcquireStillGeneratesAndShowsTheRealImageOnly) {
    QZ_FSR_OR_SKIP(r);
    useFake(r);
    FrameOptions const o = fsrOptions(3, true);
    drawAndPresent(r, kTestViewport, o);
    ASSERT_TRUE(TestAccess::fsrFrameGen(r)) << r.fsrStatus();
    uint64_t const generated = r.generatedFrames();
    int const dispatches = gFake.generations;
    TestAccess::acquireGeneratedHook_(r) = [](VkSemaphore, uint32_t&, VkResult& result) {
        result = VK_ERROR_OUT_OF_DATE_KHR;
        return false;
    };
    TestAccess::waitPresentIdle(r);  // the earlier frames are out
    std::vector<uint32_t> presented;
    TestAccess::queuePresentHook_(r) = [&](VkSwapchainKHR, uint32_t image) {
        presented.push_back(image);
        return VK_SUCCESS;
    };
    r.drawFrame(testCamera(), kTestViewport, o);
    EXPECT_TRUE(TestAccess::frameSubmitted_(r));
    EXPECT_EQ(TestAccess::generatedImage_(r), -1);
    EXPECT_EQ(gFake.generations, dispatches + 1);  // frame generation still ran
    uint32_t const real = TestAccess::imageIndex_(r);
    r.present();
    TestAccess::waitPresentIdle(r);
    EXPECT_EQ(r.generatedFrames(), generated);
    ASSERT_EQ(presented.size(), 1u);
    EXPECT_EQ(presented[0], real);
    TestAccess::queuePresentHook_(r) = nullptr;
    TestAccess::acquireGeneratedHook_(r) = nullptr;
    TestAccess::waitDeviceIdle(r);
}

TEST(VkRendererFsr, TimersRecordTheStepsOfEachFsrFrameWithinItsEnd) {
    QZ_FSR_OR_SKIP(r);
    TestAccess::presentStats_(r) = true;  // the GPU timers run
    uploadSmallScene(r);
    for (int i = 0; i < 3; ++i) drawAndPresent(r);
    EXPECT_TRUE(r.fsrStepTimes().empty());  // no FSR frame yet
    EXPECT_FALSE(r.gpuFrameTimes().empty());

    // The records of a frame come back when its slot is used again; the last
    // ones of both lists are the same FSR frames, and their steps make up
    // FSR/end. `taken` says which steps the frames took.
    auto lastThree = [&](std::array<bool, 6> const& taken) {
        std::vector<FsrStepTimes> const steps = r.fsrStepTimes();
        std::vector<GpuFrameTimes> const frames = r.gpuFrameTimes();
        ASSERT_GE(steps.size(), 3u);
        for (size_t k = 1; k <= 3; ++k) {
            FsrStepTimes const& s = steps[steps.size() - k];
            double sum = 0.0;
            for (size_t i = 0; i < s.size(); ++i) {
                if (taken[i]) EXPECT_GT(s[i], 0.0) << "step " << i;
                else EXPECT_EQ(s[i], 0.0) << "step " << i;
                sum += s[i];
            }
            EXPECT_NEAR(sum, frames[frames.size() - k].back(), 1e-6);
        }
    };
    // Frame generation with its second image: every step.
    for (int i = 0; i < 6; ++i) drawAndPresent(r, kTestViewport, fsrOptions(3, true));
    lastThree({true, true, true, true, true, true});
    // The upscaler alone: no frame generation, no generated image.
    for (int i = 0; i < 6; ++i) drawAndPresent(r, kTestViewport, fsrOptions(3, false));
    lastThree({true, false, false, false, true, true});

    // Without FSR no more records come, once the frames in flight are read.
    for (int i = 0; i < 3; ++i) drawAndPresent(r);
    size_t const settled = r.fsrStepTimes().size();
    for (int i = 0; i < 3; ++i) drawAndPresent(r);
    EXPECT_EQ(r.fsrStepTimes().size(), settled);
}

TEST(VkRendererFsr, NoFsrEnvironmentMakesItUnavailable) {
    std::string why;
    if (vkTestWindow(why) == nullptr) GTEST_SKIP() << "no test window: " << why;
    EnvGuard const noFsr("QZ_VK_NO_FSR", "");
    QZ_VK_RENDERER_OR_SKIP(r);
    EXPECT_FALSE(r.fsrAvailable());
    EXPECT_EQ(r.fsrStatus(), "FSR off (unavailable: disabled by QZ_VK_NO_FSR)");
    drawAndPresent(r, kTestViewport, fsrOptions(3, true));
    EXPECT_FALSE(TestAccess::fsrUpscale(r));
    EXPECT_EQ(TestAccess::targets_(r).renderExtent.width, uint32_t(kTestViewport.width));
    EXPECT_EQ(r.fsrStatus(), "!FSR inactive: disabled by QZ_VK_NO_FSR");
}

}  // namespace
}  // namespace qz::render::vk::test

namespace qz::render::vk::test {
namespace {

TEST(VkRendererFsr, UpscaledFrameConvergesOnTheNativeFrame) {
    QZ_FSR_OR_SKIP(r);
    uploadSmallScene(r);
    Camera camera = testCamera();
    camera.yaw = 0.05f;  // the quads' edges across pixels at an angle
    camera.pitch = 0.03f;
    auto shot = [&](FrameOptions const& o) {
        r.drawFrame(camera, kTestViewport, o);
        Image const image = r.screenshot(kTestViewport);
        r.present();
        return image;
    };
    FrameOptions native;
    for (int i = 0; i < 2; ++i) shot(native);
    Image const reference = shot(native);

    FrameOptions o = fsrOptions(3, false);
    o.sharpness = 0.0f;
    Image const first = shot(o);  // the first frame after the rebuild resets the history
    Image last;
    for (int i = 0; i < 8; ++i) last = shot(o);
    double const firstDb = psnr(first, reference);
    double const lastDb = psnr(last, reference);
    std::printf("FSR performance against native: first frame %.2f dB, after 8 frames %.2f dB\n", firstDb, lastDb);
    if (char const* dir = std::getenv("QZ_FSR_TEST_DUMP")) {
        writePpm(std::string(dir) + "/native.ppm", reference);
        writePpm(std::string(dir) + "/first.ppm", first);
        writePpm(std::string(dir) + "/last.ppm", last);
    }
    EXPECT_GT(firstDb, 20.0);
    EXPECT_GT(lastDb, firstDb);
}

TEST(VkRendererFsr, GeneratedFrameShowsTheMiddleOfAPan) {
    QZ_FSR_OR_SKIP(r);
    uploadSmallScene(r);
    // The camera turns 0.02 radians a frame; the generated image of the
    // last frame stands for the camera halfway between the last two.
    auto at = [](float yaw) {
        Camera c = testCamera();
        c.yaw = yaw;
        return c;
    };
    FrameOptions o = fsrOptions(0, true);  // native ratio: frame generation alone changes the image
    o.sharpness = 0.0f;
    constexpr float kStep = 0.02f;
    constexpr int kFrames = 6;
    Image previous, generated, current;
    for (int i = 0; i < kFrames; ++i) {
        r.drawFrame(at(kStep * float(i)), kTestViewport, o);
        ASSERT_TRUE(TestAccess::frameSubmitted_(r));
        if (i == kFrames - 2) previous = r.screenshot(kTestViewport);
        if (i == kFrames - 1) {
            ASSERT_NE(TestAccess::generatedImage_(r), -1);
            generated = TestAccess::readSwapImage(r, uint32_t(TestAccess::generatedImage_(r)));
            current = r.screenshot(kTestViewport);
        }
        r.present();
    }
    FrameOptions native;
    native.sharpness = 0.0f;
    Image middle;
    for (int i = 0; i < 3; ++i) {
        r.drawFrame(at(kStep * (float(kFrames) - 1.5f)), kTestViewport, native);
        middle = r.screenshot(kTestViewport);
        r.present();
    }
    double const genDb = psnr(generated, middle);
    double const prevDb = psnr(previous, middle);
    double const curDb = psnr(current, middle);
    std::printf("generated frame against the native middle frame: generated %.2f dB, previous %.2f dB, current %.2f dB\n",
                genDb, prevDb, curDb);
    EXPECT_GT(genDb, prevDb);
    EXPECT_GT(genDb, curDb);
}

}  // namespace
}  // namespace qz::render::vk::test
