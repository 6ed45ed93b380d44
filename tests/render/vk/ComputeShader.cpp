#include "render/vk/ComputeShader.h"

#include <shaderc/shaderc.h>

#include <cstring>
#include <memory>

namespace qz::render::vk::test {
namespace {

struct CompilerDeleter {
    void operator()(shaderc_compiler_t c) const { shaderc_compiler_release(c); }
};
struct OptionsDeleter {
    void operator()(shaderc_compile_options_t o) const { shaderc_compile_options_release(o); }
};
struct ResultDeleter {
    void operator()(shaderc_compilation_result_t r) const { shaderc_result_release(r); }
};

} // namespace

std::vector<uint32_t> compileComputeShader(std::string_view source, std::string& why, char const* name) {
    const std::unique_ptr<shaderc_compiler, CompilerDeleter> compiler(shaderc_compiler_initialize());
    const std::unique_ptr<shaderc_compile_options, OptionsDeleter> options(shaderc_compile_options_initialize());
    if (!compiler || !options) {
        why = "shaderc could not be initialised";
        return {};
    }
    shaderc_compile_options_set_target_env(options.get(), shaderc_target_env_vulkan, shaderc_env_version_vulkan_1_3);
    shaderc_compile_options_set_optimization_level(options.get(), shaderc_optimization_level_performance);
    const std::unique_ptr<shaderc_compilation_result, ResultDeleter> result(shaderc_compile_into_spv(
        compiler.get(), source.data(), source.size(), shaderc_compute_shader, name, "main", options.get()));
    if (!result || shaderc_result_get_compilation_status(result.get()) != shaderc_compilation_status_success) {
        const char* message = result ? shaderc_result_get_error_message(result.get()) : nullptr;
        why = message && *message ? message : "shaderc could not compile the compute shader";
        return {};
    }
    std::vector<uint32_t> words(shaderc_result_get_length(result.get()) / 4);
    if (!words.empty()) std::memcpy(words.data(), shaderc_result_get_bytes(result.get()), words.size() * 4);
    if (words.empty()) why = "shaderc produced no SPIR-V";
    return words;
}

} // namespace qz::render::vk::test
