// Building GLSL programs: failures and their texts, objects left behind, and
// the interface (locations, units, bindings) of the programs init builds,
// read back from the linked programs.
#include "GlTestWindow.h"

#include "render/gl/GlPrograms.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace qz::render {
namespace {

constexpr const char* kGoodVertex = R"(#version 460 core
layout(location = 0) in vec3 aPos;
void main() { gl_Position = vec4(aPos, 1.0); }
)";

constexpr const char* kGoodFragment = R"(#version 460 core
out vec4 oColor;
void main() { oColor = vec4(1.0); }
)";

// Compiles, but a vertex stage without main cannot link.
constexpr const char* kVertexWithoutMain = R"(#version 460 core
float helper(float x) { return x * 2.0; }
)";

constexpr const char* kBadVertex = R"(#version 460 core
void main() { gl_Position = vertexMarker; }
)";

constexpr const char* kBadFragment = R"(#version 460 core
out vec4 oColor;
void main() { oColor = fragmentMarker; }
)";

constexpr const char* kGoodCompute = R"(#version 460 core
layout(local_size_x = 1) in;
layout(std430, binding = 0) buffer Out { float v[]; };
void main() { v[gl_GlobalInvocationID.x] = 1.0; }
)";

/// The driver's whole log for compiling `source`, straight from GL.
std::string driverCompileLog(GLenum stage, const char* source) {
    const GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    std::string log(size_t(std::max(length, 1)), '\0');
    glGetShaderInfoLog(shader, GLsizei(log.size()), nullptr, log.data());
    glDeleteShader(shader);
    log.resize(std::strlen(log.c_str()));
    return log;
}

/// The driver's whole log for linking the given sources, straight from GL.
std::string driverLinkLog(std::vector<std::pair<GLenum, const char*>> stages) {
    const GLuint program = glCreateProgram();
    std::vector<GLuint> shaders;
    for (auto [stage, source] : stages) {
        const GLuint shader = glCreateShader(stage);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        glAttachShader(program, shader);
        shaders.push_back(shader);
    }
    glLinkProgram(program);
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::string log(size_t(std::max(length, 1)), '\0');
    glGetProgramInfoLog(program, GLsizei(log.size()), nullptr, log.data());
    for (GLuint shader : shaders) glDeleteShader(shader);
    glDeleteProgram(program);
    log.resize(std::strlen(log.c_str()));
    return log;
}

/// Shader and program objects alive in the current context.
int liveShaderObjects() {
    int count = 0;
    for (GLuint name = 1; name < 4096; ++name) count += glIsShader(name) + glIsProgram(name);
    return count;
}

TEST(GlPrograms, FailuresReportTheDriverLogAndLeaveNoObjects) {
    QZ_GL_TEST_RENDERER(r);
    const std::string compile = "shader compile failed: ";
    const std::string link = "program link failed: ";
    struct Case {
        const char* name;
        const char* vertex; // null: a compute program
        const char* fragment;
        std::string expected;
    };
    const Case cases[] = {
        {"vertex stage fails", kBadVertex, kGoodFragment,
         compile + driverCompileLog(GL_VERTEX_SHADER, kBadVertex)},
        {"fragment stage fails", kGoodVertex, kBadFragment,
         compile + driverCompileLog(GL_FRAGMENT_SHADER, kBadFragment)},
        {"both fail: the vertex error", kBadVertex, kBadFragment,
         compile + driverCompileLog(GL_VERTEX_SHADER, kBadVertex)},
        {"link fails", kVertexWithoutMain, kGoodFragment,
         link + driverLinkLog({{GL_VERTEX_SHADER, kVertexWithoutMain},
                               {GL_FRAGMENT_SHADER, kGoodFragment}})},
        {"compute stage fails", nullptr, kBadFragment,
         compile + driverCompileLog(GL_COMPUTE_SHADER, kBadFragment)},
        {"compute link fails", nullptr, kVertexWithoutMain,
         link + driverLinkLog({{GL_COMPUTE_SHADER, kVertexWithoutMain}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GT(c.expected.size(), link.size()) << "the driver gave a log";
        const int before = liveShaderObjects();
        std::string error;
        const uint32_t program = c.vertex != nullptr ? linkProgram(c.vertex, c.fragment, error)
                                                     : linkComputeProgram(c.fragment, error);
        EXPECT_EQ(program, 0u);
        EXPECT_EQ(error, c.expected);
        EXPECT_EQ(liveShaderObjects(), before);
    }

    const int before = liveShaderObjects();
    std::string error;
    EXPECT_EQ(compileShader(GL_FRAGMENT_SHADER, kBadVertex, error), 0u);
    EXPECT_EQ(error, compile + driverCompileLog(GL_FRAGMENT_SHADER, kBadVertex));
    EXPECT_EQ(liveShaderObjects(), before);
}

TEST(GlPrograms, LongLogsAreCutAt2047Characters) {
    QZ_GL_TEST_RENDERER(r);
    // Hundreds of undeclared names: one error line each.
    std::string source = "#version 460 core\nout vec4 oColor;\nvoid main() {\n";
    for (int i = 0; i < 300; ++i)
        source += "    oColor += vec4(undeclaredName" + std::to_string(i) + ");\n";
    source += "}\n";
    const std::string log = driverCompileLog(GL_FRAGMENT_SHADER, source.c_str());
    ASSERT_GT(log.size(), 2047u) << "the driver's log is too short to show the cut";

    std::string error;
    EXPECT_EQ(compileShader(GL_FRAGMENT_SHADER, source.c_str(), error), 0u);
    EXPECT_EQ(error, "shader compile failed: " + log.substr(0, 2047));
    EXPECT_EQ(linkProgram(kGoodVertex, source.c_str(), error), 0u);
    EXPECT_EQ(error, "shader compile failed: " + log.substr(0, 2047));
}

TEST(GlPrograms, SuccessKeepsOnlyTheProgram) {
    QZ_GL_TEST_RENDERER(r);
    const int before = liveShaderObjects();
    std::string error;

    const uint32_t shader = compileShader(GL_VERTEX_SHADER, kGoodVertex, error);
    ASSERT_NE(shader, 0u) << error;
    GLint type = 0, compiled = 0;
    glGetShaderiv(shader, GL_SHADER_TYPE, &type);
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    EXPECT_EQ(type, GL_VERTEX_SHADER);
    EXPECT_EQ(compiled, GL_TRUE);
    glDeleteShader(shader);

    for (bool compute : {false, true}) {
        SCOPED_TRACE(compute ? "compute" : "vertex + fragment");
        const uint32_t program = compute ? linkComputeProgram(kGoodCompute, error)
                                         : linkProgram(kGoodVertex, kGoodFragment, error);
        ASSERT_NE(program, 0u) << error;
        GLint linked = 0, attached = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        glGetProgramiv(program, GL_ATTACHED_SHADERS, &attached);
        EXPECT_EQ(linked, GL_TRUE);
        ASSERT_EQ(attached, compute ? 1 : 2);
        // The shaders stay attached but are already marked for deletion.
        GLuint shaders[2] = {};
        glGetAttachedShaders(program, 2, nullptr, shaders);
        for (GLint i = 0; i < attached; ++i) {
            GLint deleting = GL_FALSE;
            glGetShaderiv(shaders[i], GL_DELETE_STATUS, &deleting);
            EXPECT_EQ(deleting, GL_TRUE);
        }
        glDeleteProgram(program);
        EXPECT_EQ(liveShaderObjects(), before);
    }
}

// Compile errors are reported as shader-compiler messages on a debug
// context: a vertex failure must show no message about the fragment stage.
std::vector<std::string>* gCompilerMessages = nullptr;

void GLAPIENTRY recordCompilerMessage(GLenum source, GLenum, GLuint, GLenum, GLsizei,
                                      const GLchar* message, const void*) {
    if (gCompilerMessages != nullptr && source == GL_DEBUG_SOURCE_SHADER_COMPILER)
        gCompilerMessages->emplace_back(message);
}

TEST(GlPrograms, AFailedVertexStageNeverCompilesTheFragmentStage) {
    std::string why;
    SDL_Window* window = test::glTestWindow(why);
    if (window == nullptr) GTEST_SKIP() << why;
    GlRenderer renderer;
    ASSERT_TRUE(renderer.prepare(why)) << why;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_DEBUG_FLAG);
    const bool ok = renderer.init(window, why);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, 0);
    if (!ok && test::glDriverMissing(why)) GTEST_SKIP() << why;
    ASSERT_TRUE(ok) << why;

    std::vector<std::string> messages;
    gCompilerMessages = &messages;
    glDebugMessageCallback(&recordCompilerMessage, nullptr);
    glDebugMessageControl(GL_DONT_CARE, GL_DONT_CARE, GL_DONT_CARE, 0, nullptr, GL_TRUE);
    std::string error;
    EXPECT_EQ(linkProgram(kBadVertex, kBadFragment, error), 0u);
    glDebugMessageCallback(&GlRenderer::debugMessage, nullptr);
    gCompilerMessages = nullptr;

    EXPECT_NE(error.find("vertexMarker"), std::string::npos) << error;
    bool vertexReported = false;
    for (const std::string& m : messages) {
        EXPECT_EQ(m.find("fragmentMarker"), std::string::npos) << m;
        vertexReported |= m.find("vertexMarker") != std::string::npos;
    }
    if (!vertexReported) GTEST_SKIP() << "the driver reports no compiler messages";
}

// --- The programs of init ----------------------------------------------------

enum class Query { Attribute, Location, Unit, Block, Storage };

struct InterfaceCase {
    const char* program;
    GlProgramName GlResources::*field;
    Query query;
    const char* name;
    GLint expected;
};

GLint queryInterface(uint32_t program, Query query, const char* name) {
    switch (query) {
    case Query::Attribute: return glGetAttribLocation(program, name);
    case Query::Location: return glGetUniformLocation(program, name);
    case Query::Unit: {
        const GLint location = glGetUniformLocation(program, name);
        if (location < 0) return -1;
        GLint unit = -1;
        glGetUniformiv(program, location, &unit);
        return unit;
    }
    case Query::Block: {
        const GLuint index = glGetProgramResourceIndex(program, GL_UNIFORM_BLOCK, name);
        if (index == GL_INVALID_INDEX) return -1;
        GLint binding = -1;
        glGetActiveUniformBlockiv(program, index, GL_UNIFORM_BLOCK_BINDING, &binding);
        return binding;
    }
    case Query::Storage: {
        const GLuint index = glGetProgramResourceIndex(program, GL_SHADER_STORAGE_BLOCK, name);
        if (index == GL_INVALID_INDEX) return -1;
        const GLenum property = GL_BUFFER_BINDING;
        GLint binding = -1;
        glGetProgramResourceiv(program, GL_SHADER_STORAGE_BLOCK, index, 1, &property, 1, nullptr,
                               &binding);
        return binding;
    }
    }
    return -1;
}

TEST(GlPrograms, InitProgramsExposeTheirInterface) {
    QZ_GL_TEST_RENDERER(r);
    const GlResources& gl = *r->resources();
    using Q = Query;
    using G = GlResources;
    const InterfaceCase cases[] = {
        // Scene: the mesh layout, its uniforms, and sun.glsl between head and body.
        {"scene", &G::sceneProgram, Q::Attribute, "aPos", 0},
        {"scene", &G::sceneProgram, Q::Attribute, "aNormal", 1},
        {"scene", &G::sceneProgram, Q::Attribute, "aUv", 2},
        {"scene", &G::sceneProgram, Q::Attribute, "aColor", 3},
        {"scene", &G::sceneProgram, Q::Location, "uViewProj", 0},
        {"scene", &G::sceneProgram, Q::Location, "uModel", 1},
        {"scene", &G::sceneProgram, Q::Location, "uLighting", 2},
        {"scene", &G::sceneProgram, Q::Location, "uAlphaRef", 3},
        {"scene", &G::sceneProgram, Q::Location, "uFade", 4},
        {"scene", &G::sceneProgram, Q::Unit, "uTex", 0},
        {"scene", &G::sceneProgram, Q::Unit, "qzShadowMap", 16},
        {"scene", &G::sceneProgram, Q::Block, "QzShadow", 3},
        // Shadow casters.
        {"shadow", &G::shadowProgram, Q::Attribute, "aPos", 0},
        {"shadow", &G::shadowProgram, Q::Attribute, "aUv", 2},
        {"shadow", &G::shadowProgram, Q::Location, "uViewProj", 0},
        {"shadow", &G::shadowProgram, Q::Location, "uModel", 1},
        {"shadow", &G::shadowProgram, Q::Location, "uAlphaRef", 3},
        {"shadow", &G::shadowProgram, Q::Unit, "uTex", 0},
        // Overlay and lines.
        {"overlay", &G::overlayProgram, Q::Attribute, "aPos", 0},
        {"overlay", &G::overlayProgram, Q::Attribute, "aUv", 1},
        {"overlay", &G::overlayProgram, Q::Attribute, "aColor", 2},
        {"overlay", &G::overlayProgram, Q::Location, "uScreen", 0},
        {"overlay", &G::overlayProgram, Q::Unit, "uFont", 0},
        {"overlay", &G::overlayProgram, Q::Unit, "uImage0", 1},
        {"overlay", &G::overlayProgram, Q::Unit, "uImage1", 2},
        {"overlay", &G::overlayProgram, Q::Unit, "uImage2", 3},
        {"line", &G::lineProgram, Q::Attribute, "aPos", 0},
        {"line", &G::lineProgram, Q::Attribute, "aColor", 1},
        {"line", &G::lineProgram, Q::Location, "uViewProj", 0},
        // Post: its own uniforms, sun.glsl, underwater.glsl and filter.glsl.
        {"post", &G::postProgram, Q::Location, "uFxaa", 0},
        {"post", &G::postProgram, Q::Location, "uHdr", 1},
        {"post", &G::postProgram, Q::Location, "uBrightness", 2},
        {"post", &G::postProgram, Q::Location, "uFade", 3},
        {"post", &G::postProgram, Q::Location, "uTonemap", 4},
        {"post", &G::postProgram, Q::Unit, "uScene", 0},
        {"post", &G::postProgram, Q::Unit, "uDepth", 6},
        {"post", &G::postProgram, Q::Unit, "uFilterBlur", 7},
        {"post", &G::postProgram, Q::Unit, "uRipples", 9},
        {"post", &G::postProgram, Q::Unit, "uFeedback", 11},
        {"post", &G::postProgram, Q::Unit, "uOcean", 12},
        {"post", &G::postProgram, Q::Unit, "qzShadowMap", 16},
        {"post", &G::postProgram, Q::Block, "QzShadow", 3},
        {"post", &G::postProgram, Q::Block, "Water", 4},
        // Water (shared sources with their includes expanded).
        {"water", &G::waterProgram, Q::Attribute, "aPos", 0},
        {"water", &G::waterProgram, Q::Location, "uModel", 0},
        {"water", &G::waterProgram, Q::Location, "uWaves", 1},
        {"water", &G::waterProgram, Q::Unit, "uScene", 5},
        {"water", &G::waterProgram, Q::Unit, "uDepth", 6},
        {"water", &G::waterProgram, Q::Unit, "uRipples", 7},
        {"water", &G::waterProgram, Q::Unit, "uOcean", 12},
        {"water", &G::waterProgram, Q::Unit, "qzShadowMap", 16},
        {"water", &G::waterProgram, Q::Block, "QzShadow", 3},
        {"water", &G::waterProgram, Q::Block, "Water", 4},
        // Splashes.
        {"splash splat", &G::splashSplatProgram, Q::Attribute, "aPos", 0},
        {"splash splat", &G::splashSplatProgram, Q::Attribute, "aUv", 1},
        {"splash splat", &G::splashSplatProgram, Q::Attribute, "aAlpha", 2},
        {"splash splat", &G::splashSplatProgram, Q::Unit, "uDepth", 6},
        {"splash splat", &G::splashSplatProgram, Q::Block, "Water", 4},
        {"splash blur", &G::splashBlurProgram, Q::Location, "uDir", 0},
        {"splash blur", &G::splashBlurProgram, Q::Unit, "uSplash", 10},
        {"splash composite", &G::splashCompositeProgram, Q::Unit, "uSplash", 10},
        {"splash composite", &G::splashCompositeProgram, Q::Block, "Water", 4},
        // The FFT ocean compute program, compiled as embedded.
        {"ocean", &G::oceanProgram, Q::Location, "uCfg", 0},
        {"ocean", &G::oceanProgram, Q::Location, "uPar", 1},
        {"ocean", &G::oceanProgram, Q::Location, "uCas", 2},
        {"ocean", &G::oceanProgram, Q::Storage, "Spectrum", 0},
        {"ocean", &G::oceanProgram, Q::Storage, "Work", 1},
        {"ocean", &G::oceanProgram, Q::Unit, "uOut", 0},
        {"ocean", &G::oceanProgram, Q::Unit, "uDst", 1},
        // Particles.
        {"particle", &G::particleProgram, Q::Attribute, "aPos", 0},
        {"particle", &G::particleProgram, Q::Attribute, "aUv", 1},
        {"particle", &G::particleProgram, Q::Attribute, "aColor", 2},
        {"particle", &G::particleProgram, Q::Location, "uViewProj", 0},
        {"particle", &G::particleProgram, Q::Location, "uParams", 1},
        {"particle", &G::particleProgram, Q::Location, "uDepthToW", 2},
        {"particle", &G::particleProgram, Q::Unit, "uTex", 0},
        {"particle", &G::particleProgram, Q::Unit, "uScene", 5},
        {"particle", &G::particleProgram, Q::Unit, "uDepth", 6},
        {"particle", &G::particleProgram, Q::Unit, "uNormal", 8},
    };
    for (const InterfaceCase& c : cases) {
        const uint32_t program = (gl.*c.field).get();
        ASSERT_TRUE(glIsProgram(program)) << c.program;
        EXPECT_EQ(queryInterface(program, c.query, c.name), c.expected) << c.program << ": " << c.name;
    }
}

TEST(GlPrograms, InitBuildsEveryProgramIncludingTheOcean) {
    testing::internal::CaptureStderr();
    std::string why;
    auto r = test::makeGlTestRenderer(why);
    const std::string err = testing::internal::GetCapturedStderr();
    if (!r && test::glDriverMissing(why)) GTEST_SKIP() << why;
    ASSERT_NE(r, nullptr) << why;
    EXPECT_EQ(err.find("FFT ocean unavailable"), std::string::npos) << err;
    const GlResources& gl = *r->resources();
    for (const GlProgramName* p :
         {&gl.sceneProgram, &gl.overlayProgram, &gl.lineProgram, &gl.shadowProgram, &gl.postProgram,
          &gl.waterProgram, &gl.splashSplatProgram, &gl.splashBlurProgram,
          &gl.splashCompositeProgram, &gl.oceanProgram, &gl.particleProgram}) {
        ASSERT_TRUE(glIsProgram(p->get()));
        GLint linked = GL_FALSE;
        glGetProgramiv(p->get(), GL_LINK_STATUS, &linked);
        EXPECT_EQ(linked, GL_TRUE);
    }
    GLint stages = 0;
    glGetProgramiv(gl.oceanProgram.get(), GL_ATTACHED_SHADERS, &stages);
    EXPECT_EQ(stages, 1);
}

} // namespace
} // namespace qz::render
