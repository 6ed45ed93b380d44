#include "GlTestWindow.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

namespace qz::render {
namespace {

// Fills back-buffer pixel (x, y) (origin bottom left, as GL counts) with
// one colour.
void paintPixel(int x, int y, uint8_t r, uint8_t g, uint8_t b) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, y, 1, 1);
    glClearColor(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
}

TEST(GlScreenshot, EmptyViewportsGiveEmptyImages) {
    QZ_GL_TEST_RENDERER(renderer);
    const Viewport viewports[] = {{0, 0}, {0, 4}, {4, 0}, {-3, 2}};
    for (const Viewport& v : viewports) {
        const Image image = renderer->screenshot(v);
        EXPECT_TRUE(image.rgb.empty()) << v.width << " x " << v.height;
        EXPECT_EQ(size_t(image.width) * size_t(image.height) * 3, image.rgb.size());
    }
}

TEST(GlScreenshot, TopRowFirst) {
    QZ_GL_TEST_RENDERER(renderer);
    test::resizeGlTestWindow(3, 2);
    // GL row 0 is the bottom of the screen.
    paintPixel(0, 0, 10, 20, 30);
    paintPixel(1, 0, 40, 50, 60);
    paintPixel(2, 0, 70, 80, 90);
    paintPixel(0, 1, 100, 110, 120);
    paintPixel(1, 1, 130, 140, 150);
    paintPixel(2, 1, 160, 170, 180);
    {
        const Image image = renderer->screenshot({2, 2});
        EXPECT_EQ(image.width, 2);
        EXPECT_EQ(image.height, 2);
        EXPECT_EQ(image.rgb, (std::vector<uint8_t>{100, 110, 120, 130, 140, 150, 10, 20, 30, 40, 50, 60}));
    }
    {
        // An odd row length (9 bytes) packs without padding.
        const Image image = renderer->screenshot({3, 2});
        EXPECT_EQ(image.rgb, (std::vector<uint8_t>{100, 110, 120, 130, 140, 150, 160, 170, 180,
                                                   10, 20, 30, 40, 50, 60, 70, 80, 90}));
    }
}

TEST(GlPresent, StampsOnlyWithStatistics) {
    {
        unsetenv("QZ_VK_PRESENT_STATS");
        QZ_GL_TEST_RENDERER(renderer);
        for (int i = 0; i < 3; ++i) renderer->present();
        EXPECT_TRUE(renderer->presentTimes().empty());
    }
    setenv("QZ_VK_PRESENT_STATS", "", 1); // defined at all is enough
    std::string why;
    auto renderer = test::makeGlTestRenderer(why);
    unsetenv("QZ_VK_PRESENT_STATS");
    if (!renderer) GTEST_SKIP() << "no OpenGL 4.6 renderer: " << why;
    const auto nanos = [] {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
    const int64_t before = nanos();
    for (int i = 0; i < 4; ++i) renderer->present();
    const int64_t after = nanos();
    const std::vector<int64_t>& times = renderer->presentTimes();
    ASSERT_EQ(times.size(), 4u);
    // Steady-clock nanoseconds, in order, each taken after its swap.
    EXPECT_GE(times.front(), before);
    EXPECT_LE(times.back(), after);
    for (size_t i = 1; i < times.size(); ++i) EXPECT_GE(times[i], times[i - 1]);
}

TEST(GlPresent, VsyncSetsTheSwapInterval) {
    QZ_GL_TEST_RENDERER(renderer);
    // Whether the driver accepts an interval is its own affair; an accepted
    // one is in force afterwards.
    for (const bool on : {false, true, false}) {
        if (renderer->setVsync(on)) {
            EXPECT_EQ(SDL_GL_GetSwapInterval(), on ? 1 : 0) << on;
        }
    }
}

TEST(GlDescribe, OneStatusLine) {
    QZ_GL_TEST_RENDERER(renderer);
    const std::string text = renderer->describe();
    const std::regex shape(R"(OpenGL (.+) \| (.+) \| s3tc (yes|NO) \| aniso (\d+)x( \| KHR_debug)?)");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(text, m, shape)) << text;
    EXPECT_EQ(m[1].str(), reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    EXPECT_EQ(m[2].str(), reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    EXPECT_EQ(m[3].str(), renderer->hasS3tc() ? "yes" : "NO");
    EXPECT_EQ(std::stof(m[4].str()), renderer->maxAnisotropy());
    EXPECT_EQ(m[5].matched, renderer->hasDebugOutput());
    // The driver's own limit, or 1 without anisotropic filtering.
    GLfloat limit = 1.0f;
    if (epoxy_gl_version() >= 46 || epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic") ||
        epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic"))
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY, &limit);
    EXPECT_EQ(std::stof(m[4].str()), limit);
}

TEST(GlDescribe, WithoutAContext) {
    GlRenderer renderer;
    EXPECT_EQ(renderer.describe(), "OpenGL ? | ? | s3tc NO | aniso 1x");
}

} // namespace
} // namespace qz::render
