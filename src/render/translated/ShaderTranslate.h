#pragma once

// Translation of the game's Direct3D 9 shader programs to GLSL, per scene.

#include "render/sm3/ProgramInfo.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qz::scene {
struct Material;
struct SceneData;
} // namespace qz::scene

namespace qz::render::sm3 {

/// One translated program.
struct Translation {
    std::string glsl;  ///< empty on failure
    std::string error; ///< empty on success
    ProgramInfo info;
};

} // namespace qz::render::sm3

namespace qz::render::original {

/// One translated program pair.
struct Program {
    uint64_t vertexKey = 0;
    uint64_t pixelKey = 0;
    sm3::Translation vertex;
    sm3::Translation pixel;
};

/// The translated programs of one scene. `materialById` points into the
/// scene, which must outlive the set.
struct ProgramSet {
    std::vector<Program> programs; ///< in the order materials first use them
    std::unordered_map<uint32_t, int32_t> programByMaterial;
    std::unordered_map<uint32_t, const scene::Material*> materialById;
    uint64_t translatedCount = 0;
    uint64_t fallbackCount = 0;
    std::vector<std::string> notes; ///< one line per material that falls back
};

/// Translates every program combination the scene's materials use (the
/// OpenGL form with `vulkan` false). Never throws for bad programs: they
/// become notes.
ProgramSet translatePrograms(const scene::SceneData& scene, bool vulkan);

/// A translated pixel program with the sun visibility code: "#define QZ_SUN 1"
/// (and with `shadowSet` "#define QZ_SHADOW_SET 2") after the first line,
/// sun.glsl appended at the end.
std::string withSunTerm(std::string_view pixel, bool shadowSet);

/// withSunTerm for the Vulkan ray-query pipeline: with `rayQueries` the
/// prelude also holds the ray-query extensions, "#define QZ_RT 1" and
/// "#define QZ_RT_SET 3", and a leading "#version 450" becomes 460.
std::string withSunTermRt(std::string_view pixel, bool shadowSet, bool rayQueries);

/// The stage a GLSL text is compiled for.
enum class GlslStage { vertex, fragment, compute };

/// The SPIR-V (Vulkan 1.3, optimised for performance) of `glsl` for `stage`,
/// compiled now with a compiler of its own (nothing cached); `name` is the
/// file name shaderc's messages give. Empty on failure with the message in
/// `error`. Any thread may call it.
std::vector<uint32_t> compileGlsl(std::string_view glsl, GlslStage stage, const char* name, std::string& error);

/// The SPIR-V (Vulkan 1.3, optimised for performance) of a vertex or, with
/// `fragment`, a fragment program, from a process-wide cache of at most 4096
/// texts. Empty on failure with shaderc's message in `error` (left untouched
/// on success); failures are not cached. Any thread may call it.
std::vector<uint32_t> compileSpirv(std::string_view glsl, bool fragment, std::string& error);

/// Compiles every variant the Vulkan renderer asks for of the scene's
/// translated programs (vertex, pixel, sun-lit pixel with the shadow set and,
/// with `rayQueries`, the ray-query pixel program) into the SPIR-V cache, on
/// the calling thread and spirvWarmParticipants() - 1 workers. Failures are
/// ignored (the renderer meets them again when it compiles).
void warmSpirv(const scene::SceneData& scene, bool rayQueries);

/// The threads warmSpirv compiles on, the caller included, for a machine of
/// `hardwareThreads`: half of them, at most 8, at least the caller alone.
unsigned spirvWarmParticipants(unsigned hardwareThreads);

/// Entries in the SPIR-V cache now.
size_t spirvCacheSize();

} // namespace qz::render::original
