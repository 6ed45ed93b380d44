#include "render/vk/device/VkInstance.h"

#include "render/vk/device/VkCheck.h"
#include "render/vk/device/VkDevice.h"

#include <SDL.h>
#include <SDL_vulkan.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>

namespace qz::render::vk {

namespace {

bool contains(std::vector<std::string> const& names, std::string const& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::vector<std::string> instanceExtensionNames() {
    uint32_t count = 0;
    vkEnumerateInstanceExtensionProperties(nullptr, &count, nullptr);
    std::vector<VkExtensionProperties> props(count);
    if (count > 0) vkEnumerateInstanceExtensionProperties(nullptr, &count, props.data());
    props.resize(count);
    std::vector<std::string> names;
    names.reserve(count);
    for (auto const& p : props) names.emplace_back(p.extensionName);
    return names;
}

std::vector<std::string> instanceLayerNames() {
    uint32_t count = 0;
    vkEnumerateInstanceLayerProperties(&count, nullptr);
    std::vector<VkLayerProperties> props(count);
    if (count > 0) vkEnumerateInstanceLayerProperties(&count, props.data());
    props.resize(count);
    std::vector<std::string> names;
    names.reserve(count);
    for (auto const& p : props) names.emplace_back(p.layerName);
    return names;
}

/// The loader's instance version; a loader without vkEnumerateInstanceVersion
/// is a 1.0 loader.
uint32_t loaderVersion() {
    uint32_t version = VK_API_VERSION_1_0;
    auto enumerate = reinterpret_cast<PFN_vkEnumerateInstanceVersion>(
        vkGetInstanceProcAddr(VK_NULL_HANDLE, "vkEnumerateInstanceVersion"));
    if (enumerate != nullptr && enumerate(&version) != VK_SUCCESS) version = VK_API_VERSION_1_0;
    return version;
}

/// SDL's surface extensions. Before a window exists SDL2 accepts a null
/// window here.
std::vector<std::string> surfaceExtensions() {
    unsigned count = 0;
    if (!SDL_Vulkan_GetInstanceExtensions(nullptr, &count, nullptr))
        throw std::runtime_error(std::string("SDL_Vulkan_GetInstanceExtensions: ") + SDL_GetError());
    std::vector<char const*> names(count);
    if (count > 0 && !SDL_Vulkan_GetInstanceExtensions(nullptr, &count, names.data()))
        throw std::runtime_error(std::string("SDL_Vulkan_GetInstanceExtensions: ") + SDL_GetError());
    names.resize(count);
    return {names.begin(), names.end()};
}

} // namespace

bool validationRequested(char const* value) {
    return value != nullptr && value[0] == '1';
}

InstanceConfig chooseInstanceConfig(std::vector<std::string> surfaceExtensions,
                                    std::vector<std::string> const& availableExtensions,
                                    std::vector<std::string> const& availableLayers,
                                    char const* validationEnv) {
    InstanceConfig config;
    config.extensions = std::move(surfaceExtensions);
    if (contains(availableExtensions, VK_EXT_DEBUG_UTILS_EXTENSION_NAME)) {
        if (!contains(config.extensions, VK_EXT_DEBUG_UTILS_EXTENSION_NAME))
            config.extensions.emplace_back(VK_EXT_DEBUG_UTILS_EXTENSION_NAME);
        config.debugUtils = true;
    }
    if (validationRequested(validationEnv) && contains(availableLayers, kValidationLayer)) {
        config.layers.emplace_back(kValidationLayer);
        config.validation = true;
    }
    if (contains(availableLayers, kAntiLagLayer)) config.layers.emplace_back(kAntiLagLayer);
    return config;
}

void checkLoaderVersion(uint32_t version) {
    if (version < VK_API_VERSION_1_3) throw std::runtime_error("Vulkan loader < 1.3");
}

VkDebugUtilsMessengerCreateInfoEXT messengerCreateInfo() {
    VkDebugUtilsMessengerCreateInfoEXT dci{};
    dci.sType = VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT;
    dci.messageSeverity =
        VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
    dci.messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT |
                      VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT |
                      VK_DEBUG_UTILS_MESSAGE_TYPE_PERFORMANCE_BIT_EXT;
    dci.pfnUserCallback = debugCallback;
    dci.pUserData = nullptr;
    return dci;
}

VKAPI_ATTR VkBool32 VKAPI_CALL debugCallback(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
                                             VkDebugUtilsMessageTypeFlagsEXT /*types*/,
                                             VkDebugUtilsMessengerCallbackDataEXT const* data,
                                             void* /*userData*/) {
    if (severity < VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT) return VK_FALSE;
    char const* tag = severity >= VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT ? "error" : "warn";
    char const* message = (data != nullptr && data->pMessage != nullptr) ? data->pMessage : "";
    std::fprintf(stderr, "[vk %s] %s\n", tag, message);
    return VK_FALSE;
}

void createInstance(VulkanInstance& out) {
    if (SDL_Vulkan_LoadLibrary(nullptr) != 0)
        throw std::runtime_error(std::string("SDL_Vulkan_LoadLibrary: ") + SDL_GetError());
    out.libraryLoaded = true;

    checkLoaderVersion(loaderVersion());

    InstanceConfig config = chooseInstanceConfig(surfaceExtensions(), instanceExtensionNames(),
                                                 instanceLayerNames(), std::getenv("QZ_VK_VALIDATION"));
    out.validation = config.validation;

    std::vector<char const*> extensions;
    for (auto const& e : config.extensions) extensions.push_back(e.c_str());
    std::vector<char const*> layers;
    for (auto const& l : config.layers) layers.push_back(l.c_str());

    VkApplicationInfo app{};
    app.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
    app.pApplicationName = "Quillmoor";
    app.applicationVersion = 1;
    app.pEngineName = "Quillmoor";
    app.engineVersion = 1;
    app.apiVersion = VK_API_VERSION_1_3;

    // Chained so that messages of instance creation itself are reported too.
    VkDebugUtilsMessengerCreateInfoEXT dci = messengerCreateInfo();

    VkInstanceCreateInfo ci{};
    ci.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
    ci.pNext = config.debugUtils ? &dci : nullptr;
    ci.flags = 0;
    ci.pApplicationInfo = &app;
    ci.enabledLayerCount = static_cast<uint32_t>(layers.size());
    ci.ppEnabledLayerNames = layers.empty() ? nullptr : layers.data();
    ci.enabledExtensionCount = static_cast<uint32_t>(extensions.size());
    ci.ppEnabledExtensionNames = extensions.empty() ? nullptr : extensions.data();
    vkCheck(vkCreateInstance(&ci, nullptr, &out.instance), "vkCreateInstance(&ci, nullptr, &instance_)");

    if (config.debugUtils) {
        auto create = reinterpret_cast<PFN_vkCreateDebugUtilsMessengerEXT>(
            vkGetInstanceProcAddr(out.instance, "vkCreateDebugUtilsMessengerEXT"));
        // The extension was enabled, so the loader provides the entry point;
        // a null pointer is treated as the extension's failure.
        VkResult r = create != nullptr ? create(out.instance, &dci, nullptr, &out.messenger)
                                       : VK_ERROR_EXTENSION_NOT_PRESENT;
        vkCheck(r, "create(instance_, &dci, nullptr, &messenger_)");
    }
}

void destroyInstance(VulkanInstance& inst, VkSurfaceKHR& surface) {
    if (inst.instance != VK_NULL_HANDLE) {
        if (surface != VK_NULL_HANDLE) {
            vkDestroySurfaceKHR(inst.instance, surface, nullptr);
            surface = VK_NULL_HANDLE;
        }
        if (inst.messenger != VK_NULL_HANDLE) {
            auto destroy = reinterpret_cast<PFN_vkDestroyDebugUtilsMessengerEXT>(
                vkGetInstanceProcAddr(inst.instance, "vkDestroyDebugUtilsMessengerEXT"));
            if (destroy != nullptr) destroy(inst.instance, inst.messenger, nullptr);
            inst.messenger = VK_NULL_HANDLE;
        }
        vkDestroyInstance(inst.instance, nullptr);
        inst.instance = VK_NULL_HANDLE;
    }
    if (inst.libraryLoaded) {
        SDL_Vulkan_UnloadLibrary();
        inst.libraryLoaded = false;
    }
}

bool prepare(VulkanInstance& out, GpuChoice& choice, std::string& error) {
    try {
        createInstance(out);
        choice = pickGpu(out.instance, VK_NULL_HANDLE);
        return true;
    } catch (std::exception const& e) {
        error = e.what();
        VkSurfaceKHR noSurface = VK_NULL_HANDLE;
        destroyInstance(out, noSurface);
        return false;
    }
}

} // namespace qz::render::vk
