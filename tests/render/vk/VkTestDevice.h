#pragma once
// A minimal headless Vulkan 1.3 device for the back end's tests.
//
// One instance, physical device, logical device and queue are made on first
// use and shared by every test of the program (they live until exit). No
// surface and no instance extensions are used, so it works without a
// display. The device is created with the Vulkan 1.3 features
// synchronization2 and dynamicRendering enabled. On Mesa's lavapipe the
// device is a CPU device; any driver that offers Vulkan 1.3 is accepted.
//
// Typical use in a test:
//
//   std::string why;
//   const VkTestDevice* dev = vkTestDevice(why);
//   if (!dev) GTEST_SKIP() << why;
//
// (or the QZ_VK_TEST_DEVICE_OR_SKIP(dev) macro below, which does the same).
#include <vulkan/vulkan.h>

#include <cstdint>
#include <functional>
#include <string>

namespace qz::render::vk::test {

/// The shared test device. All handles are valid for the whole run.
struct VkTestDevice {
    VkInstance instance = VK_NULL_HANDLE;
    VkPhysicalDevice gpu = VK_NULL_HANDLE;
    VkDevice device = VK_NULL_HANDLE;
    /// A queue of family `queueFamily` with graphics, compute and transfer.
    VkQueue queue = VK_NULL_HANDLE;
    uint32_t queueFamily = 0;
    /// The physical device's memory types and heaps.
    VkPhysicalDeviceMemoryProperties memory{};
    /// The physical device's properties (limits, API version, name).
    VkPhysicalDeviceProperties properties{};
};

/// Returns the shared test device, creating it on the first call. Returns
/// nullptr when no Vulkan 1.3 driver with a graphics queue is present, and
/// then sets `why` to a one-line reason (the tests skip with it). Thread
/// safe; the result of the first call is kept (a failure is not retried).
const VkTestDevice* vkTestDevice(std::string& why);

/// Records `record` into a fresh primary command buffer of a transient pool,
/// submits it to the test queue, waits for the queue to be idle and frees
/// the pool. Returns the first failing VkResult of begin/end/submit/wait
/// (VK_SUCCESS when all went well). Not thread safe against other users of
/// the same queue.
VkResult runOneShot(const VkTestDevice& dev, const std::function<void(VkCommandBuffer)>& record);

}  // namespace qz::render::vk::test

/// Declares `const VkTestDevice* NAME` and skips the current test when no
/// Vulkan device is available.
#define QZ_VK_TEST_DEVICE_OR_SKIP(NAME)                                   \
    std::string NAME##Why_;                                               \
    const ::qz::render::vk::test::VkTestDevice* NAME =                    \
        ::qz::render::vk::test::vkTestDevice(NAME##Why_);                 \
    if (NAME == nullptr) GTEST_SKIP() << "no Vulkan device: " << NAME##Why_
