#pragma once
// The back end's error convention for Vulkan calls.
#include <vulkan/vulkan.h>

namespace qz::render::vk {

/// Returns when `result` is VK_SUCCESS. Any other value, positive status
/// codes such as VK_SUBOPTIMAL_KHR included, throws std::runtime_error with
/// the text `call` + " failed (VkResult " + the signed decimal value + ")".
/// `call` is the source text of the checked call (for example
/// "vkCreateDevice(gpu_, &dci, nullptr, &device_)"); it is shown to users,
/// so callers pass it verbatim. Callers that accept status codes test the
/// result themselves before calling this.
void vkCheck(VkResult result, const char* call);

}  // namespace qz::render::vk
