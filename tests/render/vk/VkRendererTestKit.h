#pragma once
// The Vulkan renderer object ready for a test: made by makeVkRenderer(),
// prepared, and initialised on the shared Xvfb test window (VkTestWindow.h).
//
//   TEST(MySuite, Case) {
//       QZ_VK_RENDERER_OR_SKIP(r);          // VkRenderer& r
//       uploadSmallScene(r);
//       drawAndPresent(r);
//   }
//
// or derive the test's fixture from VkRendererFixture and use renderer().
//
// A test is skipped (with the reason) when no Vulkan device or no window
// can be had; it fails when prepare or init fail on a machine that has
// both. The renderer is shut down when the holder goes out of scope.
//
// The shared window is one per process; gtest_discover_tests runs every test
// in its own process, so each test gets a fresh window and renderer. The
// kit points XDG_CACHE_HOME at a directory of its own (per process, removed
// at exit) so that tests never touch the user's pipeline cache file nor race
// each other on it.
#include "render/vk/VkRenderer.h"
#include "render/vk/VkRendererTestAccess.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace qz::render::vk::test {

/// Owns a renderer made for a test; shuts it down on destruction.
struct TestRenderer {
    std::unique_ptr<VkRenderer> renderer;  ///< null unless ready
    bool skip = false;                     ///< no device or window: skip with `message`
    std::string message;                   ///< why it is not ready

    TestRenderer() = default;
    TestRenderer(TestRenderer&&) = default;
    TestRenderer& operator=(TestRenderer&&) = default;
    ~TestRenderer();
};

/// A renderer made by makeVkRenderer(), prepared and initialised on the
/// shared test window; or skip / failure with the reason.
TestRenderer makeTestRenderer();

/// A renderer made by makeVkRenderer() and nothing more (no prepare): for
/// tests of prepare, init and shutdown themselves. Never null.
std::unique_ptr<VkRenderer> makeBareRenderer();

/// The test window's size: the viewport the helpers draw with.
inline constexpr Viewport kTestViewport{320, 240};

/// A small synthetic scene: two textured quads (content keys 0x51 and
/// 0x52) facing a camera at the origin that looks along +X, and two 4 x 4
/// RGBA8 textures (ids 1 and 2, keys 0x61 and 0x62).
scene::SceneData smallScene();

/// uploadScene(smallScene()); returns its warnings.
std::vector<std::string> uploadSmallScene(VkRenderer& r);

/// A camera at the origin looking along +X (60 degrees, near 0.1, far 1000).
Camera testCamera();

/// drawFrame with testCamera(), `viewport` and `options`, then present().
void drawAndPresent(VkRenderer& r, Viewport viewport = kTestViewport, FrameOptions const& options = {});

/// The first `bytes` bytes of `buffer` (it needs transfer-source usage),
/// copied into a host-visible buffer by a one-shot submission and read back.
std::vector<uint8_t> readBuffer(VkRenderer& r, VkBuffer buffer, VkDeviceSize bytes);

/// FrameOptions with the upscaler FSR at `quality` (0 native .. 4 ultra
/// performance) and frame generation on or off.
FrameOptions fsrOptions(int32_t quality, bool frameGeneration);

/// A test fixture whose SetUp makes the renderer (skipping or failing as
/// makeTestRenderer says) and whose TearDown shuts it down.
class VkRendererFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    VkRenderer& renderer() { return *kit_.renderer; }

    TestRenderer kit_;
};

}  // namespace qz::render::vk::test

/// Declares `VkRenderer& NAME`, ready for use; skips the test when there is
/// no device or window and fails it when prepare or init fail.
#define QZ_VK_RENDERER_OR_SKIP(NAME)                                              \
    ::qz::render::vk::test::TestRenderer NAME##Kit_ =                             \
        ::qz::render::vk::test::makeTestRenderer();                               \
    if (NAME##Kit_.skip) GTEST_SKIP() << NAME##Kit_.message;                      \
    ASSERT_TRUE(NAME##Kit_.renderer != nullptr) << NAME##Kit_.message;            \
    ::qz::render::vk::VkRenderer& NAME = *NAME##Kit_.renderer

/// QZ_VK_RENDERER_OR_SKIP(NAME), and a skip when the renderer offers no FSR.
#define QZ_FSR_OR_SKIP(NAME)                                                      \
    QZ_VK_RENDERER_OR_SKIP(NAME);                                                 \
    if (!(NAME).fsrAvailable()) GTEST_SKIP() << "FSR unavailable: " << TestAccess::dev_(NAME).fsrUnavailable
