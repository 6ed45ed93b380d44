#pragma once
// A small SPIR-V reader for the back end's tests: just enough of a module's
// types, decorations and variables to describe its interface the way a
// pipeline and its layout see it (stage inputs and outputs, descriptors,
// uniform blocks, the push-constant block, execution modes).
//
// Sizes follow the module's decorated layout (Offset, ArrayStride and
// MatrixStride), so they are the byte ranges the host must provide.
#include <vulkan/vulkan.h>

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace qz::render::vk::test {

/// One descriptor variable of a module.
struct SpirvDescriptor {
    std::uint32_t set = 0;
    std::uint32_t binding = 0;
    /// The descriptor type a layout must give it; VK_DESCRIPTOR_TYPE_MAX_ENUM
    /// for a resource this reader does not classify.
    VkDescriptorType type = VK_DESCRIPTOR_TYPE_MAX_ENUM;
    /// Array length; 1 for a single resource, 0 for a runtime array.
    std::uint32_t count = 1;
    /// GLSL-like description: "sampler2DShadow", "image2DArray", "accel",
    /// "ubo Water", "ssbo QzGeoms", "sampler2D[]", "sampler2D[4]".
    std::string kind;
};

/// The interface of one module.
struct SpirvInterface {
    /// Execution model of the entry point: 0 vertex, 4 fragment, 5 compute;
    /// ~0u when the module has none.
    std::uint32_t model = ~0u;
    std::map<std::uint32_t, std::string> in;    ///< location -> type ("vec3", "float", ...)
    std::map<std::uint32_t, std::string> out;   ///< location -> type
    std::vector<SpirvDescriptor> descriptors;   ///< in result-id order
    std::map<std::string, std::uint32_t> blockSizes;                ///< uniform block name -> bytes
    std::map<std::string, std::vector<std::uint32_t>> blockOffsets; ///< block name -> member offsets
    std::uint32_t pushBegin = 0;   ///< lowest member offset of the push block, bytes
    std::uint32_t pushEnd = 0;     ///< end of its last member, bytes (0 = no push block)
    bool upperLeft = false;        ///< fragment origin upper left
    bool rayQuery = false;         ///< declares the RayQueryKHR capability
    std::vector<std::uint32_t> localSize;   ///< compute local size (empty if none)

    /// "set.binding" -> kind of every descriptor.
    std::map<std::string, std::string> descriptorKinds() const;
};

/// Reads `code`. Throws std::runtime_error for words that are not a SPIR-V
/// module, a truncated instruction, a stage variable without a location or
/// a resource without a set and binding.
SpirvInterface reflectSpirv(std::span<const std::uint32_t> code);

} // namespace qz::render::vk::test
