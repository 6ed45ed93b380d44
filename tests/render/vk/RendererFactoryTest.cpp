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
        EXPECT_FALSE(vk::TestAccess::captureDir_(*vk).has_value());
        EXPECT_FALSE(vk::TestAccess::presentStats_(*vk));
    }
    {
        // Any value switches statistics on, the empty one too.
        EnvGuard const dir("QZ_VK_CAPTURE_DIR", "/tmp/qz frames");
        EnvGuard const stats("QZ_VK_PRESENT_STATS", "");
        auto r = createRenderer(true);
        auto* vk = dynamic_cast<VkRenderer*>(r.get());
        ASSERT_NE(vk, nullptr);
        ASSERT_TRUE(vk::TestAccess::captureDir_(*vk).has_value());
        EXPECT_EQ(*vk::TestAccess::captureDir_(*vk), "/tmp/qz frames");
        EXPECT_TRUE(vk::TestAccess::presentStats_(*vk));
    }
}

TEST(RendererFactory, ConstructionTouchesNoDriver) {
    auto r = createRenderer(true);
    auto* vk = dynamic_cast<VkRenderer*>(r.get());
    ASSERT_NE(vk, nullptr);
    EXPECT_EQ(vk::TestAccess::instance_(*vk).instance, VK_NULL_HANDLE);
    EXPECT_FALSE(vk::TestAccess::instance_(*vk).libraryLoaded);
    EXPECT_EQ(vk::TestAccess::dev_(*vk).device, VK_NULL_HANDLE);
    EXPECT_TRUE(vk::TestAccess::vsync_(*vk));
    EXPECT_TRUE(vk::TestAccess::swapchainDirty_(*vk));
    EXPECT_EQ(vk::TestAccess::fsrQuality_(*vk), 1);
    EXPECT_EQ(vk::TestAccess::generatedImage_(*vk), -1);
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
    EXPECT_NE(vk::TestAccess::instance_(*vk).instance, VK_NULL_HANDLE);
    EXPECT_NE(vk::TestAccess::prepareChoice_(*vk).gpu, VK_NULL_HANDLE);
    r->shutdown();
    EXPECT_EQ(vk::TestAccess::instance_(*vk).instance, VK_NULL_HANDLE);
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
