// FSR on the sample course, on lavapipe, in the qualities "quality",
// "balanced" and "performance". Each FSR image is compared, by PSNR, with
// the same view drawn natively at display size:
// - the camera pans over the course's tiers and blocks (their edges against
//   the floor below them, the course's pattern texture repeated over every
//   top): the upscaled frame after 8 frames beats the first frame after the
//   reset and a bilinear upscale of the view drawn natively at render size;
//   in "performance" with frame generation, the generated frame beats both
//   real neighbours against the native frame between them;
// - the camera stands still: 32 frames of accumulation beat a bicubic
//   upscale of the render-size frame by at least 1 dB. The upscaler samples
//   textures with a mip bias of log2(render / display) - 1, so the
//   render-size frame is drawn with that bias and the native reference with
//   the bias that picks the same mip levels at display size (-1): all three
//   images show the same texture detail and differ only in how they reach
//   display size.
#include "render/vk/ImageCompare.h"
#include "render/vk/VkRendererTestKit.h"
#include "render/vk/VkTestWindow.h"
#include "render/PpmFile.h"
#include "render/vk/frame/Swapchain.h"
#include "scene/UnitScene.h"
#include "support/sample/SampleCourse.h"
#include "vrx/BigfileSet.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace qz::render::vk::test {
namespace {

/// The upscaling qualities the checks run.
struct Quality {
    int32_t index;
    char const* name;
};
constexpr Quality kQualities[] = {{1, "quality"}, {2, "balanced"}, {3, "performance"}};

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

/// The renderer on the sample course with the test window.
class VkRendererFsrCourse : public VkRendererFixture {
protected:
    void SetUp() override {
        VkRendererFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (!renderer().fsrAvailable()) GTEST_SKIP() << "FSR unavailable: " << renderer().fsrStatus();
        std::string why;
        window_ = vkTestWindow(why);
        ASSERT_NE(window_, nullptr) << why;
        vrx::BigfileSet const archives(testkit::processSampleInstall(), 1);
        renderer().uploadScene(scene::buildUnitScene(archives, testkit::sample::kCourse));
    }

    /// The view drawn without FSR in `viewport` (the test window resized to
    /// it) with the scene textures' mip bias `bias`; the third of three
    /// draws, so that nothing of an earlier frame lingers.
    Image nativeFrame(Camera const& camera, Viewport viewport, float bias = 0.0f) {
        VkRenderer& r = renderer();
        SDL_SetWindowSize(window_, viewport.width, viewport.height);
        TestAccess::mipBiasWithoutUpscaler_(r) = bias;
        TestAccess::waitDeviceIdle(r);
        TestAccess::applyMipBias(r);
        FrameOptions native;
        native.sharpness = 0.0f;
        Image image;
        for (int i = 0; i < 3; ++i) {
            r.drawFrame(camera, viewport, native);
            image = r.screenshot(viewport);
            r.present();
        }
        SDL_SetWindowSize(window_, kTestViewport.width, kTestViewport.height);
        TestAccess::mipBiasWithoutUpscaler_(r) = 0.0f;
        return image;
    }

    /// Draws `frames` FSR frames of `quality` from a reset, the camera of
    /// frame i given by `camera`; `seen` gets each frame's index and image.
    template <class CameraAt, class Seen>
    void fsrFrames(int32_t quality, bool frameGeneration, int frames, CameraAt const& camera, Seen const& seen) {
        VkRenderer& r = renderer();
        FrameOptions o = fsrOptions(quality, frameGeneration);
        o.sharpness = 0.0f;
        for (int i = 0; i < frames; ++i) {
            r.drawFrame(camera(i), kTestViewport, o);
            ASSERT_TRUE(TestAccess::frameSubmitted_(r));
            ASSERT_TRUE(TestAccess::fsrUpscale(r)) << r.fsrStatus();
            seen(i);
            r.present();
        }
    }

    /// The render size of `quality` on the test window.
    static Viewport renderSize(int32_t quality) {
        VkExtent2D const e = fsrRenderExtent({uint32_t(kTestViewport.width), uint32_t(kTestViewport.height)}, quality);
        return {int32_t(e.width), int32_t(e.height)};
    }

    static void dump(char const* name, Image const& image) {
        if (char const* dir = std::getenv("QZ_FSR_TEST_DUMP")) writePpm(std::string(dir) + "/" + name + ".ppm", image);
    }

    SDL_Window* window_ = nullptr;
};

TEST_F(VkRendererFsrCourse, PanningUpscaleAndGeneratedFramesBeatTheirPlainCounterparts) {
    VkRenderer& r = renderer();
    constexpr int kLast = 8;
    for (Quality const& q : kQualities) {
        SCOPED_TRACE(q.name);
        // The first frame after the reset, 8 frames accumulated on it and,
        // in performance, the frame generated between the last two.
        bool const generation = q.index == 3;
        Image first, previous, generated, last;
        fsrFrames(q.index, generation, kLast + 1, [](int i) { return panCamera(float(i)); }, [&](int i) {
            if (i == 0) first = r.screenshot(kTestViewport);
            if (i == kLast - 1) previous = r.screenshot(kTestViewport);
            if (i == kLast) {
                last = r.screenshot(kTestViewport);
                if (!generation) return;
                ASSERT_NE(TestAccess::generatedImage_(r), -1);
                generated = TestAccess::readSwapImage(r, uint32_t(TestAccess::generatedImage_(r)));
            }
        });
        if (HasFatalFailure()) return;
        Viewport const small = renderSize(q.index);
        ASSERT_EQ(TestAccess::targets_(r).renderExtent.width, uint32_t(small.width));

        Image const nativeFirst = nativeFrame(panCamera(0.0f), kTestViewport);
        Image const nativeLast = nativeFrame(panCamera(float(kLast)), kTestViewport);
        Image const smallLast = nativeFrame(panCamera(float(kLast)), small);
        ASSERT_EQ(smallLast.width, small.width);
        ASSERT_EQ(smallLast.height, small.height);
        Rgb const plain = bilinear(toRgb(smallLast), uint32_t(small.width), uint32_t(small.height),
                                   uint32_t(kTestViewport.width), uint32_t(kTestViewport.height));
        double const bilinearDb = psnr(plain, toRgb(nativeLast));
        double const firstDb = psnr(first, nativeFirst);
        double const lastDb = psnr(last, nativeLast);
        std::printf("sample course pan, FSR %s against native: bilinear %.2f dB, first frame %.2f dB, after %d "
                    "frames %.2f dB\n",
                    q.name, bilinearDb, firstDb, kLast, lastDb);
        EXPECT_GT(lastDb, bilinearDb);
        EXPECT_GT(lastDb, firstDb);
        if (!generation) continue;

        Image const nativeMiddle = nativeFrame(panCamera(float(kLast) - 0.5f), kTestViewport);
        double const genDb = psnr(generated, nativeMiddle);
        double const prevDb = psnr(previous, nativeMiddle);
        double const curDb = psnr(last, nativeMiddle);
        std::printf("generated frame against the native middle frame: generated %.2f dB, previous %.2f dB, current "
                    "%.2f dB\n",
                    genDb, prevDb, curDb);
        dump("course-first", first);
        dump("course-last", last);
        dump("course-generated", generated);
        dump("course-native", nativeLast);
        dump("course-middle", nativeMiddle);
        dump("course-small", smallLast);
        EXPECT_GT(genDb, prevDb);
        EXPECT_GT(genDb, curDb);
    }
}

TEST_F(VkRendererFsrCourse, StillCameraAccumulatesPastABicubicUpscale) {
    VkRenderer& r = renderer();
    constexpr int kFrames = 32;
    Camera const camera = panCamera(0.0f);
    for (Quality const& q : kQualities) {
        SCOPED_TRACE(q.name);
        Image accumulated;
        fsrFrames(q.index, false, kFrames, [&](int) { return camera; }, [&](int i) {
            if (i == kFrames - 1) accumulated = r.screenshot(kTestViewport);
        });
        if (HasFatalFailure()) return;
        float const fsrBias = TestAccess::mipBias_(r);
        Viewport const small = renderSize(q.index);
        EXPECT_FLOAT_EQ(fsrBias, std::log2(float(small.width) / float(kTestViewport.width)) - 1.0f);

        // The same texture detail at both sizes: the render-size frame with
        // the upscaler's bias, the display-size one with the bias that picks
        // the same mip levels there.
        Image const native = nativeFrame(camera, kTestViewport, fsrBias + std::log2(float(kTestViewport.width) /
                                                                                     float(small.width)));
        Image const frame = nativeFrame(camera, small, fsrBias);
        Rgb const upscaled = bicubic(toRgb(frame), uint32_t(small.width), uint32_t(small.height),
                                     uint32_t(kTestViewport.width), uint32_t(kTestViewport.height));
        double const bicubicDb = psnr(upscaled, toRgb(native));
        double const accumulatedDb = psnr(accumulated, native);
        std::printf("sample course still, FSR %s after %d frames: %.2f dB against %.2f dB of a bicubic upscale "
                    "(both against native with the same texture detail)\n",
                    q.name, kFrames, accumulatedDb, bicubicDb);
        dump((std::string("still-") + q.name).c_str(), accumulated);
        dump((std::string("still-native-") + q.name).c_str(), native);
        EXPECT_GE(accumulatedDb, bicubicDb + 1.0);
    }
}

}  // namespace
}  // namespace qz::render::vk::test
