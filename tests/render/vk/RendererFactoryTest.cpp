// The renderer factory: which back end each argument makes, what it reads
// of the environment, and the choice preparing Vulkan on lavapipe.
#include "render/RendererChoice.h"
#include "render/factory/RendererFactory.h"
#include "render/vk/VkRendererTestKit.h"
#include "render/vk/VkTestWindow.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace qz::render {
namespace {

using vk::VkRenderer;
using vk::test::EnvGuard;

TEST(RendererFactory, TrueMakesAVulkanRendererFalseAnOpenGlOne) {
    std::unique_ptr<Renderer> const vulkan = createRenderer(true);
    ASSERT_NE(vulkan, nullptr);
    EXPECT_EQ(vulkan->windowFlags(), uint64_t{SDL_WINDOW_VULKAN});
    EXPECT_NE(dynamic_cast<VkRenderer*>(vulkan.get()), nullptr);

    std::unique_ptr<Renderer> const gl = createRenderer(false);
    ASSERT_NE(gl, nullptr);
    EXPECT_EQ(dynamic_cast<VkRenderer*>(gl.get()), nullptr);
    EXPECT_EQ(gl->windowFlags() & uint64_t{SDL_WINDOW_OPENGL}, uint64_t{SDL_WINDOW_OPENGL});
    EXPECT_EQ(gl->windowFlags() & uint64_t{SDL_WINDOW_VULKAN}, 0u);
}

TEST(RendererFactory, VulkanReadsCaptureDirAndPresentStats) {
    {
        EnvGuard const dir("QZ_VK_CAPTURE_DIR", nullptr);
        EnvGuard const stats("QZ_VK_PRESENT_STATS", nullptr);
        auto r = createRenderer(true);
        auto* vk = dynamic_cast<VkRenderer*>(r.get());
        ASSERT_NE(vk, nullptr);
        EXPECT_FALSE(vk->captureDir_.has_value());
        EXPECT_FALSE(vk->presentStats_);
    }
    {
        // Any value switches statistics on, the empty one too.
        EnvGuard const dir("QZ_VK_CAPTURE_DIR", "/tmp/qz frames");
        EnvGuard const stats("QZ_VK_PRESENT_STATS", "");
        auto r = createRenderer(true);
        auto* vk = dynamic_cast<VkRenderer*>(r.get());
        ASSERT_NE(vk, nullptr);
        ASSERT_TRUE(vk->captureDir_.has_value());
        EXPECT_EQ(*vk->captureDir_, "/tmp/qz frames");
        EXPECT_TRUE(vk->presentStats_);
    }
}

TEST(RendererFactory, ConstructionTouchesNoDriver) {
    auto r = createRenderer(true);
    auto* vk = dynamic_cast<VkRenderer*>(r.get());
    ASSERT_NE(vk, nullptr);
    EXPECT_EQ(vk->instance_.instance, VK_NULL_HANDLE);
    EXPECT_FALSE(vk->instance_.libraryLoaded);
    EXPECT_EQ(vk->dev_.device, VK_NULL_HANDLE);
    EXPECT_TRUE(vk->vsync_);
    EXPECT_TRUE(vk->swapchainDirty_);
    EXPECT_EQ(vk->fsrQuality_, 1);
    EXPECT_EQ(vk->generatedImage_, -1);
}

TEST(RendererFactory, ChoosingVulkanPreparesOnLavapipe) {
    std::string why;
    if (vk::test::vkTestWindow(why) == nullptr) GTEST_SKIP() << "no test window: " << why;
    std::string chosen, note, error;
    std::unique_ptr<Renderer> r = chooseRenderer("vulkan", createRenderer, chosen, note, error);
    ASSERT_NE(r, nullptr) << error;
    EXPECT_EQ(chosen, "vulkan");
    EXPECT_EQ(note, "");
    auto* vk = dynamic_cast<VkRenderer*>(r.get());
    ASSERT_NE(vk, nullptr);
    EXPECT_NE(vk->instance_.instance, VK_NULL_HANDLE);
    EXPECT_NE(vk->prepareChoice_.gpu, VK_NULL_HANDLE);
    r->shutdown();
    EXPECT_EQ(vk->instance_.instance, VK_NULL_HANDLE);
}

TEST(RendererFactory, ChoosingVulkanWithoutADriverFailsWithoutTryingOpenGl) {
    std::string why;
    if (vk::test::vkTestWindow(why) == nullptr) GTEST_SKIP() << "no test window: " << why;
    EnvGuard const driverFiles("VK_DRIVER_FILES", "/nonexistent/qz-no-driver.json");
    EnvGuard const icdFiles("VK_ICD_FILENAMES", "/nonexistent/qz-no-driver.json");
    int calls = 0;
    RendererFactory const counting = [&](bool vulkan) {
        ++calls;
        EXPECT_TRUE(vulkan);
        return createRenderer(vulkan);
    };
    std::string chosen, note, error;
    std::unique_ptr<Renderer> r = chooseRenderer("vulkan", counting, chosen, note, error);
    EXPECT_EQ(r, nullptr);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(note, "");
}

}  // namespace
}  // namespace qz::render
