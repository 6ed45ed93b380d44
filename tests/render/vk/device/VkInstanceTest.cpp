#include "render/vk/device/VkDevice.h"
#include "render/vk/device/VkInstance.h"

#include "render/vk/VkTestWindow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace qz::render::vk {
namespace {

using Names = std::vector<std::string>;

using test::EnvGuard;

TEST(VkInstanceConfig, OnlyALeadingOneAsksForValidation) {
    struct Case {
        char const* value;
        bool on;
    } const cases[] = {{nullptr, false}, {"", false}, {"0", false}, {"true", false},
                       {" 1", false},    {"1", true},  {"1x", true}};
    for (auto const& c : cases)
        EXPECT_EQ(validationRequested(c.value), c.on) << (c.value ? c.value : "(unset)");
}

TEST(VkInstanceConfig, ExtensionsAndLayersFollowWhatIsInstalled) {
    Names const sdl{"VK_KHR_surface", "VK_KHR_xlib_surface"};
    struct Case {
        char const* name;
        Names extensions;   // offered by the loader
        Names layers;       // installed
        char const* env;    // QZ_VK_VALIDATION
        Names wantExtensions;
        Names wantLayers;
        bool debugUtils;
        bool validation;
    } const cases[] = {
        {"nothing extra", {"VK_KHR_surface"}, {}, "1", sdl, {}, false, false},
        {"debug utils appended after SDL's list", {"VK_EXT_debug_utils", "VK_KHR_surface"}, {}, nullptr,
         {"VK_KHR_surface", "VK_KHR_xlib_surface", "VK_EXT_debug_utils"}, {}, true, false},
        {"validation asked and installed", {}, {kValidationLayer}, "1", sdl, {kValidationLayer}, false, true},
        {"validation asked, layer missing", {}, {"VK_LAYER_MESA_overlay"}, "1", sdl, {}, false, false},
        {"validation installed, not asked", {}, {kValidationLayer}, "0", sdl, {}, false, false},
        {"anti-lag layer without validation", {}, {kAntiLagLayer, kValidationLayer}, nullptr, sdl,
         {kAntiLagLayer}, false, false},
        {"validation then anti-lag", {}, {kAntiLagLayer, kValidationLayer}, "1x", sdl,
         {kValidationLayer, kAntiLagLayer}, false, true},
    };
    for (auto const& c : cases) {
        InstanceConfig got = chooseInstanceConfig(sdl, c.extensions, c.layers, c.env);
        EXPECT_EQ(got.extensions, c.wantExtensions) << c.name;
        EXPECT_EQ(got.layers, c.wantLayers) << c.name;
        EXPECT_EQ(got.debugUtils, c.debugUtils) << c.name;
        EXPECT_EQ(got.validation, c.validation) << c.name;
    }
}

TEST(VkInstanceConfig, LoaderBelowOnePointThreeIsRefused) {
    EXPECT_NO_THROW(checkLoaderVersion(VK_API_VERSION_1_3));
    EXPECT_NO_THROW(checkLoaderVersion(VK_MAKE_API_VERSION(0, 1, 4, 0)));
    for (uint32_t v : {VK_API_VERSION_1_0, VK_MAKE_API_VERSION(0, 1, 2, 999)}) {
        try {
            checkLoaderVersion(v);
            ADD_FAILURE() << "no throw for " << v;
        } catch (std::runtime_error const& e) {
            EXPECT_STREQ(e.what(), "Vulkan loader < 1.3");
        }
    }
}

TEST(VkDebugMessages, WarningsAndErrorsPrintOneTaggedLine) {
    VkDebugUtilsMessengerCreateInfoEXT dci = messengerCreateInfo();
    EXPECT_EQ(dci.pfnUserCallback, &debugCallback);
    EXPECT_EQ(dci.messageSeverity,
              static_cast<VkDebugUtilsMessageSeverityFlagsEXT>(VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT |
                                                               VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT));

    VkDebugUtilsMessengerCallbackDataEXT data{};
    data.sType = VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CALLBACK_DATA_EXT;
    data.pMessage = "vkFoo: bad thing";
    struct Case {
        VkDebugUtilsMessageSeverityFlagBitsEXT severity;
        char const* out;
    } const cases[] = {
        {VK_DEBUG_UTILS_MESSAGE_SEVERITY_VERBOSE_BIT_EXT, ""},
        {VK_DEBUG_UTILS_MESSAGE_SEVERITY_INFO_BIT_EXT, ""},
        {VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT, "[vk warn] vkFoo: bad thing\n"},
        {VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT, "[vk error] vkFoo: bad thing\n"},
    };
    for (auto const& c : cases) {
        testing::internal::CaptureStderr();
        VkBool32 r = debugCallback(c.severity, VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT, &data, nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.out) << c.severity;
        EXPECT_EQ(r, VK_FALSE);
    }
}

TEST(VkInstanceReal, PrepareMakesInstanceAndReleasesItWhole) {
    QZ_VK_TEST_WINDOW_OR_SKIP(window);
    // Asking for the validation layer enables it exactly when it is
    // installed; when it is not, asking must neither fail nor print anything.
    uint32_t layerCount = 0;
    vkEnumerateInstanceLayerProperties(&layerCount, nullptr);
    std::vector<VkLayerProperties> layers(layerCount);
    vkEnumerateInstanceLayerProperties(&layerCount, layers.data());
    bool installed = false;
    for (VkLayerProperties const& l : layers)
        installed = installed || std::string(l.layerName) == kValidationLayer;
    EnvGuard validation("QZ_VK_VALIDATION", "1");
    VulkanInstance inst;
    GpuChoice choice;
    std::string error;
    testing::internal::CaptureStderr();
    bool ok = prepare(inst, choice, error);
    std::string printed = testing::internal::GetCapturedStderr();
    if (!ok && error.rfind("SDL_Vulkan_LoadLibrary", 0) == 0) GTEST_SKIP() << error;
    ASSERT_TRUE(ok) << error;
    if (!installed) EXPECT_EQ(printed, "");
    EXPECT_TRUE(inst.libraryLoaded);
    EXPECT_NE(inst.instance, VK_NULL_HANDLE);
    EXPECT_EQ(inst.validation, installed);

    // The loader offers VK_EXT_debug_utils, so a messenger exists.
    uint32_t n = 0;
    vkEnumerateInstanceExtensionProperties(nullptr, &n, nullptr);
    std::vector<VkExtensionProperties> props(n);
    vkEnumerateInstanceExtensionProperties(nullptr, &n, props.data());
    bool debugUtils = false;
    for (auto const& p : props) debugUtils |= std::string(p.extensionName) == VK_EXT_DEBUG_UTILS_EXTENSION_NAME;
    EXPECT_EQ(inst.messenger != VK_NULL_HANDLE, debugUtils);

    // The provisional choice has a graphics family.
    ASSERT_NE(choice.gpu, VK_NULL_HANDLE);
    uint32_t nf = 0;
    vkGetPhysicalDeviceQueueFamilyProperties(choice.gpu, &nf, nullptr);
    std::vector<VkQueueFamilyProperties> families(nf);
    vkGetPhysicalDeviceQueueFamilyProperties(choice.gpu, &nf, families.data());
    ASSERT_LT(choice.queueFamily, nf);
    EXPECT_NE(families[choice.queueFamily].queueFlags & VK_QUEUE_GRAPHICS_BIT, 0u);

    VkSurfaceKHR surface = VK_NULL_HANDLE;
    destroyInstance(inst, surface);
    EXPECT_EQ(inst.instance, VK_NULL_HANDLE);
    EXPECT_EQ(inst.messenger, VK_NULL_HANDLE);
    EXPECT_FALSE(inst.libraryLoaded);
    destroyInstance(inst, surface);  // a second release does nothing
}

TEST(VkInstanceReal, PrepareFailsWithoutADriverAndCleansUp) {
    QZ_VK_TEST_WINDOW_OR_SKIP(window);
    // No driver manifest: the loader refuses the instance itself.
    EnvGuard drivers("VK_DRIVER_FILES", "/nonexistent/qz_no_driver.json");
    EnvGuard icds("VK_ICD_FILENAMES", "/nonexistent/qz_no_driver.json");
    VulkanInstance inst;
    GpuChoice choice;
    std::string error;
    testing::internal::CaptureStderr();
    bool ok = prepare(inst, choice, error);
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(ok);
    if (error.rfind("SDL_Vulkan_LoadLibrary", 0) == 0) GTEST_SKIP() << error;
    EXPECT_EQ(error, "vkCreateInstance(&ci, nullptr, &instance_) failed (VkResult " +
                         std::to_string(VK_ERROR_INCOMPATIBLE_DRIVER) + ")");
    EXPECT_EQ(inst.instance, VK_NULL_HANDLE);
    EXPECT_EQ(inst.messenger, VK_NULL_HANDLE);
    EXPECT_FALSE(inst.libraryLoaded);
}

}  // namespace
}  // namespace qz::render::vk
