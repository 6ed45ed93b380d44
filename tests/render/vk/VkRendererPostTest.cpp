// The post pass in frames drawn through the renderer on lavapipe: fade to
// black with debug text on top, and the screen filter's feedback.
#include "render/vk/VkRendererTestKit.h"

#include "render/ScreenFilter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qz::render::vk {
namespace {

int brightness(Image const& img, int x, int y) {
    const size_t at = (static_cast<size_t>(y) * img.width + x) * 3;
    return img.rgb[at] + img.rgb[at + 1] + img.rgb[at + 2];
}

Image drawAndCapture(VkRenderer& r, FrameOptions const& options) {
    r.drawFrame(test::testCamera(), test::kTestViewport, options);
    Image img = r.screenshot(test::kTestViewport);
    r.present();
    return img;
}

TEST(VkRendererPost, FadeToBlackAndDebugTextOnTop) {
    QZ_VK_RENDERER_OR_SKIP(r);
    test::uploadSmallScene(r);
    const std::vector<std::string> lines{"########"};
    FrameOptions options;
    options.screenFade = 1.5f;  // clamped to fully black
    options.overlayLines = lines;
    const Image img = drawAndCapture(r, options);
    ASSERT_EQ(img.width, test::kTestViewport.width);
    ASSERT_EQ(img.rgb.size(), size_t(img.width) * img.height * 3);
    EXPECT_GT(TestAccess::overlayCount_(r)[0] + TestAccess::overlayCount_(r)[1], 0u);
    // The scene is faded out; the text (drawn after the fade) is not.
    EXPECT_EQ(brightness(img, img.width / 2, img.height / 2), 0);
    int lit = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 80; ++x) lit += brightness(img, x, y) > 300 ? 1 : 0;
    EXPECT_GT(lit, 0);
}

TEST(VkRendererPost, ScreenFilterWithoutFeedbackTermsKeepsNoFeedback) {
    QZ_VK_RENDERER_OR_SKIP(r);
    test::uploadSmallScene(r);
    ScreenFilter blur;
    blur.amountC = 0.5f;  // blurs the scene; feedbackKeep 1 and amount 0 ask for no feedback
    FrameOptions options;
    options.screenFilter = &blur;
    drawAndCapture(r, options);
    EXPECT_TRUE(TestAccess::targets_(r).sceneChainValid);
    EXPECT_FALSE(TestAccess::feedbackWritten_(r));

    ScreenFilter trail = blur;
    trail.feedbackAmount = 0.3f;
    options.screenFilter = &trail;
    drawAndCapture(r, options);
    EXPECT_EQ(TestAccess::feedbackWritten_(r), TestAccess::swapchain_(r).readable);
}

}  // namespace
}  // namespace qz::render::vk
