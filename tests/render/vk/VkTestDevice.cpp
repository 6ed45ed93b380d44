#include "render/vk/VkTestDevice.h"

#include <gtest/gtest.h>

#include <vector>

namespace qz::render::vk::test {
namespace {

struct Shared {
    VkTestDevice dev;
    bool ok = false;
    std::string why;
};

std::string resultText(const char* what, VkResult r) {
    return std::string(what) + " failed (VkResult " + std::to_string(static_cast<int>(r)) + ")";
}

void create(Shared& s) {
    VkApplicationInfo app{};
    app.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
    app.pApplicationName = "qz_render_vk_tests";
    app.apiVersion = VK_API_VERSION_1_3;
    VkInstanceCreateInfo ici{};
    ici.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
    ici.pApplicationInfo = &app;
    VkInstance instance = VK_NULL_HANDLE;
    if (VkResult r = vkCreateInstance(&ici, nullptr, &instance); r != VK_SUCCESS) {
        s.why = resultText("vkCreateInstance", r);
        return;
    }
    uint32_t count = 0;
    vkEnumeratePhysicalDevices(instance, &count, nullptr);
    std::vector<VkPhysicalDevice> gpus(count);
    if (count > 0) vkEnumeratePhysicalDevices(instance, &count, gpus.data());

    for (VkPhysicalDevice gpu : gpus) {
        VkPhysicalDeviceProperties props{};
        vkGetPhysicalDeviceProperties(gpu, &props);
        if (props.apiVersion < VK_API_VERSION_1_3) continue;
        VkPhysicalDeviceVulkan13Features have13{};
        have13.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES;
        VkPhysicalDeviceFeatures2 have{};
        have.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2;
        have.pNext = &have13;
        vkGetPhysicalDeviceFeatures2(gpu, &have);
        if (!have13.synchronization2 || !have13.dynamicRendering) continue;

        uint32_t familyCount = 0;
        vkGetPhysicalDeviceQueueFamilyProperties(gpu, &familyCount, nullptr);
        std::vector<VkQueueFamilyProperties> families(familyCount);
        vkGetPhysicalDeviceQueueFamilyProperties(gpu, &familyCount, families.data());
        const VkQueueFlags need = VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_COMPUTE_BIT;
        uint32_t family = familyCount;
        for (uint32_t i = 0; i < familyCount; ++i) {
            if ((families[i].queueFlags & need) == need && families[i].queueCount > 0) {
                family = i;
                break;
            }
        }
        if (family == familyCount) continue;

        float priority = 1.0f;
        VkDeviceQueueCreateInfo qci{};
        qci.sType = VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO;
        qci.queueFamilyIndex = family;
        qci.queueCount = 1;
        qci.pQueuePriorities = &priority;
        VkPhysicalDeviceVulkan13Features want13{};
        want13.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES;
        want13.synchronization2 = VK_TRUE;
        want13.dynamicRendering = VK_TRUE;
        VkPhysicalDeviceFeatures2 want{};
        want.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2;
        want.pNext = &want13;
        VkDeviceCreateInfo dci{};
        dci.sType = VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO;
        dci.pNext = &want;
        dci.queueCreateInfoCount = 1;
        dci.pQueueCreateInfos = &qci;
        VkDevice device = VK_NULL_HANDLE;
        if (VkResult r = vkCreateDevice(gpu, &dci, nullptr, &device); r != VK_SUCCESS) {
            s.why = resultText("vkCreateDevice", r);
            continue;
        }
        s.dev.instance = instance;
        s.dev.gpu = gpu;
        s.dev.device = device;
        s.dev.queueFamily = family;
        vkGetDeviceQueue(device, family, 0, &s.dev.queue);
        vkGetPhysicalDeviceMemoryProperties(gpu, &s.dev.memory);
        s.dev.properties = props;
        s.ok = true;
        return;
    }
    if (s.why.empty()) s.why = "no physical device with Vulkan 1.3, synchronization2, dynamicRendering and a graphics queue";
    vkDestroyInstance(instance, nullptr);
}

}  // namespace

const VkTestDevice* vkTestDevice(std::string& why) {
    // Never destroyed: the device outlives every test and static destructor.
    static Shared* shared = [] {
        auto* s = new Shared;
        create(*s);
        return s;
    }();
    if (!shared->ok) {
        why = shared->why;
        return nullptr;
    }
    return &shared->dev;
}

namespace {

/// Makes the shared device before the first test. Its instance keeps the
/// Vulkan loader and the driver loaded for the whole run, so tests that
/// make and destroy instances of their own never unload the driver: what
/// the driver keeps after an instance is destroyed is then still
/// attributed to it by the leak checker instead of to an unloaded module.
class SharedDeviceFirst : public ::testing::Environment {
public:
    void SetUp() override {
        std::string why;
        vkTestDevice(why);
    }
};

const bool kSharedDeviceFirst = (::testing::AddGlobalTestEnvironment(new SharedDeviceFirst), true);

}  // namespace

VkResult runOneShot(const VkTestDevice& dev, const std::function<void(VkCommandBuffer)>& record) {
    VkCommandPoolCreateInfo pci{};
    pci.sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO;
    pci.flags = VK_COMMAND_POOL_CREATE_TRANSIENT_BIT;
    pci.queueFamilyIndex = dev.queueFamily;
    VkCommandPool pool = VK_NULL_HANDLE;
    if (VkResult r = vkCreateCommandPool(dev.device, &pci, nullptr, &pool); r != VK_SUCCESS) return r;

    VkResult result = VK_SUCCESS;
    VkCommandBufferAllocateInfo ai{};
    ai.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
    ai.commandPool = pool;
    ai.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    ai.commandBufferCount = 1;
    VkCommandBuffer cmd = VK_NULL_HANDLE;
    result = vkAllocateCommandBuffers(dev.device, &ai, &cmd);
    if (result == VK_SUCCESS) {
        VkCommandBufferBeginInfo bi{};
        bi.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
        bi.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
        result = vkBeginCommandBuffer(cmd, &bi);
    }
    if (result == VK_SUCCESS) {
        record(cmd);
        result = vkEndCommandBuffer(cmd);
    }
    if (result == VK_SUCCESS) {
        VkSubmitInfo si{};
        si.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
        si.commandBufferCount = 1;
        si.pCommandBuffers = &cmd;
        result = vkQueueSubmit(dev.queue, 1, &si, VK_NULL_HANDLE);
    }
    if (result == VK_SUCCESS) result = vkQueueWaitIdle(dev.queue);
    vkDestroyCommandPool(dev.device, pool, nullptr);
    return result;
}

}  // namespace qz::render::vk::test
