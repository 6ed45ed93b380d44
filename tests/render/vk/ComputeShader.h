#pragma once
// GLSL compute shaders of the back end's tests and benchmarks (probes,
// baselines) compiled to SPIR-V in the process, through shaderc.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qz::render::vk::test {

/// SPIR-V (Vulkan 1.3, optimised for speed) of the compute shader
/// `source`; empty with the compiler's message in `why` when it fails.
/// `name` is the file name the messages give.
std::vector<uint32_t> compileComputeShader(std::string_view source, std::string& why,
                                           char const* name = "test.comp");

} // namespace qz::render::vk::test
