#pragma once

// Runs GLSL on the machine's OpenGL driver (Mesa's llvmpipe here: no GPU
// needed) so that shader functions can be checked against CPU references.
// One hidden offscreen OpenGL 4.6 core context serves the whole test
// process; it is made on first use through SDL's offscreen video driver.
// Tests that need it start with QZ_REQUIRE_GL(), which skips the test when
// no context can be made (and says why).

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qz::render::test {

/// Storage buffers of a run, declared by the test's own shader text as
/// kGlRunBuffers: qzIn (binding 6, read-only) holds GlRun::input and qzOut
/// (binding 7) the floats the run reads back.
inline constexpr const char* kGlRunBuffers =
    "layout(std430, binding = 6) readonly buffer QzTestIn { float qzIn[]; };\n"
    "layout(std430, binding = 7) buffer QzTestOut { float qzOut[]; };\n";

/// A texture made for a run and bound to texture unit `unit`.
struct GlTexture {
    int unit = 0;
    int width = 1;
    int height = 1;
    int layers = 0;          ///< above 0: a 2D array texture of that many layers
    int levels = 1;          ///< mip levels; levels above 0 are made by glGenerateMipmap
    std::vector<float> data; ///< level 0: RGBA floats per texel (one float per texel with depthCompare), layer after layer
    bool depthCompare = false; ///< a 32-bit float depth texture compared LEQUAL (for sampler2DShadow)
    bool linear = false;     ///< linear filtering (and linear between levels); else nearest
    bool repeat = false;     ///< repeat wrapping; else clamp to edge
    bool halfFloat = false;  ///< RGBA16F storage instead of RGBA32F
    int imageUnit = -1;      ///< 0 or above: also bound as a read-write layered image of level imageLevel
    int imageLevel = 0;
};

/// A uniform buffer bound at `binding` (std140 bytes as the C++ block holds them).
struct GlUniformBlock {
    int binding = 0;
    std::vector<uint8_t> bytes;
};

/// A plain uniform at an explicit location: `ints` (1-4 of them, ivec) when
/// not empty, else `floats` (1-4 of them as float..vec4, 16 as a mat4).
struct GlUniform {
    int location = 0;
    std::vector<float> floats;
    std::vector<int32_t> ints;
};

/// What a run binds.
struct GlRun {
    std::vector<float> input;           ///< qzIn
    std::vector<GlTexture> textures;
    std::vector<GlUniformBlock> blocks;
    std::vector<GlUniform> uniforms;
};

/// Empty when an OpenGL 4.6 context is current on this thread (made on
/// first call), else why none could be made.
std::string glUnavailable();

#define QZ_REQUIRE_GL()                                                                  \
    do {                                                                                 \
        if (const std::string why = ::qz::render::test::glUnavailable(); !why.empty())   \
            GTEST_SKIP() << "no OpenGL 4.6 context: " << why;                           \
    } while (0)

/// Compiles and runs the compute shader `source` (a whole shader with its
/// #version line) with `groups` work groups and returns the first
/// `outputCount` floats of qzOut (which starts zeroed). Throws
/// std::runtime_error with the driver's log when the shader does not build.
std::vector<float> runCompute(const std::string& source, const GlRun& run, size_t outputCount,
                              uint32_t groupsX = 1, uint32_t groupsY = 1, uint32_t groupsZ = 1);

/// Draws a triangle covering a width x height RGBA32F target (cleared to 0)
/// with the fragment shader `fragment` (writing location 0) and returns the
/// target's pixels, RGBA floats, bottom row first. qzOut is also available
/// to the shader; its first `outputCount` floats are returned in `out` when
/// it is not null.
std::vector<float> runFragment(const std::string& fragment, const GlRun& run, int width, int height,
                               size_t outputCount = 0, std::vector<float>* out = nullptr);

/// The clear colour runDraw uses unless told otherwise.
inline constexpr float kNoClear[4] = {0.0f, 0.0f, 0.0f, 0.0f};

/// One vertex attribute of runDraw: `size` floats at location `location`.
struct GlAttribute {
    int location = 0;
    int size = 4;
};

/// Draws `vertexData` (interleaved floats of `attributes`, in their order)
/// as triangles (or points when `points`) with the vertex and fragment
/// shaders into a width x height RGBA32F target cleared to `clear`, with
/// blending off and no depth buffer, and returns the pixels as runFragment
/// does.
std::vector<float> runDraw(const std::string& vertex, const std::string& fragment, const GlRun& run,
                           std::span<const GlAttribute> attributes, std::span<const float> vertexData,
                           int width, int height, bool points = false,
                           std::span<const float, 4> clear = std::span<const float, 4>(kNoClear),
                           size_t outputCount = 0, std::vector<float>* out = nullptr);

} // namespace qz::render::test
