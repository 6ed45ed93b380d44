// Around the translated GLSL: the sun-lit pixel variants, the process-wide
// GLSL -> SPIR-V cache through shaderc, and the warm-up that fills it for a
// newly streamed scene before the render thread asks.

#include "render/glsl/GlslIncludes.h"
#include "render/glsl/ShaderSources.h"
#include "render/translated/ShaderTranslate.h"
#include "render/translated/SpirvCache.h"

#include <shaderc/shaderc.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <memory>
#include <system_error>
#include <thread>

namespace qz::render::original {
namespace {

constexpr size_t kSpirvCacheLimit = 4096;
constexpr unsigned kMaxWarmParticipants = 8;

SpirvCache& spirvCache() {
    static SpirvCache cache(kSpirvCacheLimit);
    return cache;
}

/// The text with `prelude` after its first line (at its start when it has
/// no line feed) and sun.glsl appended.
std::string withPrelude(std::string text, std::string_view prelude) {
    const size_t lf = text.find('\n');
    text.insert(lf == std::string::npos ? 0 : lf + 1, prelude);
    text += sharedShaderSource("sun.glsl");
    return text;
}

std::string sunPrelude(bool shadowSet) {
    std::string prelude = "#define QZ_SUN 1\n";
    if (shadowSet) prelude += "#define QZ_SHADOW_SET 2\n";
    return prelude;
}

} // namespace

std::string withSunTerm(std::string_view pixel, bool shadowSet) {
    return withPrelude(std::string(pixel), sunPrelude(shadowSet));
}

std::string withSunTermRt(std::string_view pixel, bool shadowSet, bool rayQueries) {
    std::string text(pixel);
    std::string prelude = sunPrelude(shadowSet);
    if (rayQueries) {
        // The ray-query extensions need GLSL 4.60.
        constexpr std::string_view k450 = "#version 450";
        if (text.size() > 11 && text.starts_with(k450)) text.replace(0, k450.size(), "#version 460");
        prelude += kRayQueryPrelude;
    }
    return withPrelude(std::move(text), prelude);
}

namespace {

shaderc_shader_kind shadercKind(GlslStage stage) {
    switch (stage) {
    case GlslStage::vertex: return shaderc_vertex_shader;
    case GlslStage::fragment: return shaderc_fragment_shader;
    case GlslStage::compute: break;
    }
    return shaderc_compute_shader;
}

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

std::vector<uint32_t> compileGlsl(std::string_view glsl, GlslStage stage, const char* name, std::string& error) {
    const std::unique_ptr<shaderc_compiler, CompilerDeleter> compiler(shaderc_compiler_initialize());
    const std::unique_ptr<shaderc_compile_options, OptionsDeleter> options(shaderc_compile_options_initialize());
    if (!compiler || !options) {
        error = "shaderc could not be initialised";
        return {};
    }
    shaderc_compile_options_set_target_env(options.get(), shaderc_target_env_vulkan, shaderc_env_version_vulkan_1_3);
    shaderc_compile_options_set_optimization_level(options.get(), shaderc_optimization_level_performance);
    const std::unique_ptr<shaderc_compilation_result, ResultDeleter> result(shaderc_compile_into_spv(
        compiler.get(), glsl.data(), glsl.size(), shadercKind(stage), name, "main", options.get()));
    if (!result) {
        error = "shaderc returned no result";
        return {};
    }
    if (shaderc_result_get_compilation_status(result.get()) != shaderc_compilation_status_success) {
        const char* message = shaderc_result_get_error_message(result.get());
        error = message && *message ? message : "shaderc compilation failed";
        return {};
    }
    const size_t length = shaderc_result_get_length(result.get()) / 4;
    std::vector<uint32_t> words(length);
    if (length) std::memcpy(words.data(), shaderc_result_get_bytes(result.get()), length * 4);
    if (words.empty()) error = "shaderc produced no SPIR-V";
    return words;
}

std::vector<uint32_t> compileSpirv(std::string_view glsl, bool fragment, std::string& error) {
    std::string key(fragment ? "p" : "v");
    key += glsl;
    SpirvCache& cache = spirvCache();
    if (std::optional<std::vector<uint32_t>> hit = cache.find(key)) return std::move(*hit);
    // Compiled outside the lock: several threads compile at once, and the
    // first to insert a text wins.
    std::string message;
    std::vector<uint32_t> words =
        compileGlsl(glsl, fragment ? GlslStage::fragment : GlslStage::vertex, fragment ? "crd.frag" : "crd.vert", message);
    if (words.empty()) {
        error = std::move(message);
        return words;
    }
    cache.insert(std::move(key), words);
    return words;
}

unsigned spirvWarmParticipants(unsigned hardwareThreads) {
    return std::clamp(hardwareThreads / 2, 1u, kMaxWarmParticipants);
}

size_t spirvCacheSize() { return spirvCache().size(); }

void warmSpirv(const scene::SceneData& scene, bool rayQueries) {
    const ProgramSet set = translatePrograms(scene, true);
    std::atomic<size_t> next{0};
    const auto work = [&] {
        std::string error;
        for (size_t i; (i = next.fetch_add(1)) < set.programs.size();) {
            const Program& program = set.programs[i];
            try {
                if (compileSpirv(program.vertex.glsl, false, error).empty()) continue;
                compileSpirv(program.pixel.glsl, true, error);
                compileSpirv(withSunTerm(program.pixel.glsl, true), true, error);
                if (rayQueries) compileSpirv(withSunTermRt(program.pixel.glsl, true, true), true, error);
            } catch (const std::exception&) {
                // Out of memory or the like: the render thread compiles this
                // program itself and reports what goes wrong then.
            }
        }
    };
    std::vector<std::thread> workers;
    const unsigned participants = spirvWarmParticipants(std::thread::hardware_concurrency());
    for (unsigned i = 1; i < participants; ++i) {
        try {
            workers.emplace_back(work);
        } catch (const std::system_error&) {
            break; // fewer workers; the others share the programs
        }
    }
    work();
    for (std::thread& worker : workers) worker.join();
}

} // namespace qz::render::original
