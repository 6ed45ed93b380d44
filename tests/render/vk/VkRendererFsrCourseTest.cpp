// FSR "performance" with frame generation on the sample course, on
// lavapipe: the camera pans over the course's tiers and blocks (their edges
// against the floor below them, the course's pattern texture repeated over
// every top) and each FSR image is compared, by PSNR, with the same view
// drawn natively at display size.
#include "render/vk/ImageCompare.h"
#include "render/vk/VkRendererTestKit.h"
#include "render/vk/VkTestWindow.h"
#include "render/PpmFile.h"
#include "scene/UnitScene.h"
#include "support/sample/SampleCourse.h"
#include "vrx/BigfileSet.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace qz::render::vk::test {
namespace {

/// The view `frame` frames into the pan: from above the course's far
/// corner across the upper tier, the lower tier and the traversal blocks,
/// turning 0.008 radians (about 2 display pixels) a frame.
Camera panCamera(float frame) {
    Camera c;
    c.position = {-1500.0f, 1500.0f, 1600.0f};
    c.yaw = -0.73f + 0.008f * frame;
    c.pitch = -0.29f;
    c.fovDeg = 60.0f;
    c.zNear = 5.0f;
    c.zFar = 30000.0f;
    return c;
}

/// The view drawn without FSR in `viewport` (the test window resized to
/// it); the third of three draws, so that nothing of an earlier frame
/// lingers.
Image nativeFrame(VkRenderer& r, SDL_Window* window, Camera const& camera, Viewport viewport) {
    SDL_SetWindowSize(window, viewport.width, viewport.height);
    FrameOptions native;
    native.sharpness = 0.0f;
    Image image;
    for (int i = 0; i < 3; ++i) {
        r.drawFrame(camera, viewport, native);
        image = r.screenshot(viewport);
        r.present();
    }
    SDL_SetWindowSize(window, kTestViewport.width, kTestViewport.height);
    return image;
}

TEST(VkRendererFsrCourse, PanningUpscaleAndGeneratedFramesBeatTheirPlainCounterparts) {
    QZ_FSR_OR_SKIP(r);
    std::string why;
    SDL_Window* window = vkTestWindow(why);
    ASSERT_NE(window, nullptr) << why;
    vrx::BigfileSet const archives(testkit::processSampleInstall(), 1);
    r.uploadScene(scene::buildUnitScene(archives, testkit::sample::kCourse));

    // The first frame after the reset, 8 frames accumulated on it, and the
    // frame generated between the last two.
    FrameOptions o = fsrOptions(3, true);
    o.sharpness = 0.0f;
    constexpr int kLast = 8;
    Image first, previous, generated, last;
    for (int i = 0; i <= kLast; ++i) {
        r.drawFrame(panCamera(float(i)), kTestViewport, o);
        ASSERT_TRUE(TestAccess::frameSubmitted_(r));
        ASSERT_TRUE(TestAccess::fsrUpscale(r)) << r.fsrStatus();
        if (i == 0) first = r.screenshot(kTestViewport);
        if (i == kLast - 1) previous = r.screenshot(kTestViewport);
        if (i == kLast) {
            ASSERT_NE(TestAccess::generatedImage_(r), -1);
            generated = TestAccess::readSwapImage(r, uint32_t(TestAccess::generatedImage_(r)));
            last = r.screenshot(kTestViewport);
        }
        r.present();
    }
    ASSERT_EQ(TestAccess::targets_(r).renderExtent.width, uint32_t(kTestViewport.width / 2));

    Viewport const half{kTestViewport.width / 2, kTestViewport.height / 2};
    Image const nativeFirst = nativeFrame(r, window, panCamera(0.0f), kTestViewport);
    Image const nativeLast = nativeFrame(r, window, panCamera(float(kLast)), kTestViewport);
    Image const nativeMiddle = nativeFrame(r, window, panCamera(float(kLast) - 0.5f), kTestViewport);
    Image const small = nativeFrame(r, window, panCamera(float(kLast)), half);
    ASSERT_EQ(small.width, half.width);
    ASSERT_EQ(small.height, half.height);
    Rgb const plain = bilinear(toRgb(small), uint32_t(half.width), uint32_t(half.height),
                               uint32_t(kTestViewport.width), uint32_t(kTestViewport.height));

    double const bilinearDb = psnr(plain, toRgb(nativeLast));
    double const firstDb = psnr(first, nativeFirst);
    double const lastDb = psnr(last, nativeLast);
    double const genDb = psnr(generated, nativeMiddle);
    double const prevDb = psnr(previous, nativeMiddle);
    double const curDb = psnr(last, nativeMiddle);
    std::printf("sample course, FSR performance against native: bilinear %.2f dB, first frame %.2f dB, after %d "
                "frames %.2f dB; generated frame against the native middle frame: generated %.2f dB, previous "
                "%.2f dB, current %.2f dB\n",
                bilinearDb, firstDb, kLast, lastDb, genDb, prevDb, curDb);
    if (char const* dir = std::getenv("QZ_FSR_TEST_DUMP")) {
        for (auto const& [name, image] : {std::pair<char const*, Image const&>{"course-first", first},
                                          {"course-last", last},
                                          {"course-generated", generated},
                                          {"course-native", nativeLast},
                                          {"course-middle", nativeMiddle},
                                          {"course-small", small}})
            writePpm(std::string(dir) + "/" + name + ".ppm", image);
    }
    EXPECT_GT(lastDb, bilinearDb);
    EXPECT_GT(lastDb, firstDb);
    EXPECT_GT(genDb, prevDb);
    EXPECT_GT(genDb, curDb);
}

}  // namespace
}  // namespace qz::render::vk::test
