#pragma once
// The Vulkan instance of the back end: library loading through SDL, the 1.3
// loader check, instance extensions and layers (validation, Mesa Anti-Lag),
// and the debug messenger that prints warnings and errors.

#include <vulkan/vulkan.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qz::render::vk {

struct GpuChoice;

/// The instance-level handles of the back end and what was switched on while
/// making them. Plain handles: released explicitly by destroyInstance.
struct VulkanInstance {
    VkInstance instance = VK_NULL_HANDLE;                ///< null until vkCreateInstance succeeded
    VkDebugUtilsMessengerEXT messenger = VK_NULL_HANDLE; ///< null when VK_EXT_debug_utils is not offered
    bool validation = false;    ///< VK_LAYER_KHRONOS_validation was enabled
    bool libraryLoaded = false; ///< SDL_Vulkan_LoadLibrary succeeded; destroyInstance unloads only then
};

/// What an instance enables, decided from what the loader offers.
struct InstanceConfig {
    /// The surface extensions SDL names, then "VK_EXT_debug_utils" when offered.
    std::vector<std::string> extensions;
    /// "VK_LAYER_KHRONOS_validation" when asked for and installed, then
    /// "VK_LAYER_MESA_anti_lag" whenever installed.
    std::vector<std::string> layers;
    bool debugUtils = false; ///< VK_EXT_debug_utils enabled: a messenger is made
    bool validation = false; ///< the validation layer is in `layers`
};

/// Name of the validation layer and of the Mesa Anti-Lag layer.
inline constexpr char kValidationLayer[] = "VK_LAYER_KHRONOS_validation";
inline constexpr char kAntiLagLayer[] = "VK_LAYER_MESA_anti_lag";

/// True when the value of QZ_VK_VALIDATION asks for validation: the variable
/// exists (non-null) and its first character is '1' ("1x" counts, "true" does not).
bool validationRequested(char const* value);

/// Decides the instance extensions and layers. `surfaceExtensions` are SDL's,
/// `availableExtensions` / `availableLayers` what the loader enumerates,
/// `validationEnv` the value of QZ_VK_VALIDATION (null when unset). A missing
/// validation layer is silently left out.
InstanceConfig chooseInstanceConfig(std::vector<std::string> surfaceExtensions,
                                    std::vector<std::string> const& availableExtensions,
                                    std::vector<std::string> const& availableLayers,
                                    char const* validationEnv);

/// Throws "Vulkan loader < 1.3" when `loaderVersion` (as Vulkan packs versions)
/// is below 1.3.0.
void checkLoaderVersion(uint32_t loaderVersion);

/// The messenger's create info: warning and error severities; general,
/// validation and performance types; callback debugCallback; no user data.
VkDebugUtilsMessengerCreateInfoEXT messengerCreateInfo();

/// Messenger callback: below warning prints nothing; otherwise one line
/// "[vk warn] <message>" or, for error severity, "[vk error] <message>" on the
/// standard error stream. Always returns VK_FALSE (the call goes on).
VKAPI_ATTR VkBool32 VKAPI_CALL debugCallback(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
                                             VkDebugUtilsMessageTypeFlagsEXT types,
                                             VkDebugUtilsMessengerCallbackDataEXT const* data,
                                             void* userData);

/// Loads the Vulkan library through SDL (SDL's video subsystem must be
/// initialised), checks the loader, creates the instance (application and
/// engine "Quillmoor", version 1, API 1.3) and the messenger. Reads
/// QZ_VK_VALIDATION. Throws std::runtime_error with the failure texts
/// "SDL_Vulkan_LoadLibrary: ...", "Vulkan loader < 1.3",
/// "SDL_Vulkan_GetInstanceExtensions: ..." or the result-check message of the
/// instance or messenger creation. `out` holds whatever was made before a
/// throw, for destroyInstance to release.
void createInstance(VulkanInstance& out);

/// Destroys the surface (when set), the messenger (looked up by name again),
/// the instance, and unloads the library when it was loaded; the handles and
/// `libraryLoaded` are cleared, so a second call does nothing.
void destroyInstance(VulkanInstance& inst, VkSurfaceKHR& surface);

/// The back end's first step before any window exists: createInstance, then
/// the GPU check without a surface (pickGpu), whose result goes to `choice`.
/// True on success. On failure `error` gets the exception's text, everything
/// made so far is released with destroyInstance, and false is returned.
bool prepare(VulkanInstance& out, GpuChoice& choice, std::string& error);

} // namespace qz::render::vk
