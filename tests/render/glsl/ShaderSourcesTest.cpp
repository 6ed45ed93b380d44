#include "render/GlRun.h"
#include "render/Glslang.h"

#include "render/glsl/GlslIncludes.h"
#include "render/glsl/ShaderSources.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>

namespace qz::render {
namespace {

// The clip-space conventions every source that needs them spells out the
// same way, so that any combination of them compiles.
constexpr std::string_view kClipMacros = R"(#ifndef QZ_CLIP_MACROS
#define QZ_CLIP_MACROS
#ifdef VULKAN
#define QZ_NDC_Y(uv) (1.0 - 2.0 * (uv).y)
#define QZ_NDC_Z(d) (d)
#define QZ_UV_Y(y) (0.5 - 0.5 * (y))
#define QZ_VERTEX_ID gl_VertexIndex
#else
#define QZ_NDC_Y(uv) (2.0 * (uv).y - 1.0)
#define QZ_NDC_Z(d) (2.0 * (d) - 1.0)
#define QZ_UV_Y(y) (0.5 + 0.5 * (y))
#define QZ_VERTEX_ID gl_VertexID
#endif
#endif
)";

constexpr std::string_view kIncludes[] = {"shaders/water_block.glsl", "sun.glsl",
                                          "shaders/waves.glsl",       "shaders/caustics.glsl",
                                          "underwater.glsl",          "atmosphere.glsl",
                                          "shaders/tonemap.glsl",     "shaders/filter.glsl"};
constexpr std::string_view kShaders[] = {"water.vert",           "water.frag",       "splash.vert",
                                         "splash_splat.frag",    "splash_triangle.vert",
                                         "splash_blur.frag",     "splash_composite.frag",
                                         "shaders/ocean.comp"};

std::string text(std::string_view name) { return std::string(sharedShaderSource(name)); }

// The file name glslangValidator takes the stage from.
std::string stageFile(std::string_view name) {
    const size_t dot = name.rfind('.');
    return "shader" + std::string(name.substr(dot));
}

TEST(SharedShaderSources, InventoryInOrder) {
    std::vector<std::string_view> names;
    for (const ShaderSource& s : sharedShaderSources()) names.push_back(s.name);
    std::vector<std::string_view> expected(std::begin(kIncludes), std::end(kIncludes));
    expected.insert(expected.end(), std::begin(kShaders), std::end(kShaders));
    EXPECT_EQ(names, expected);
    for (const ShaderSource& s : sharedShaderSources()) {
        EXPECT_FALSE(s.text.empty()) << s.name;
        EXPECT_EQ(sharedShaderSource(s.name).data(), s.text.data()) << s.name;
    }
    EXPECT_THROW(sharedShaderSource("waves.glsl"), std::out_of_range);
    EXPECT_THROW(sharedShaderSource(""), std::out_of_range);
}

TEST(SharedShaderSources, VersionLinesAndMacros) {
    const std::regex macroUse(R"(\bQZ_(NDC_Y|NDC_Z|UV_Y|VERTEX_ID)\b)");
    // The macros the sources may test: the back end, the ray-traced and
    // translated-shader variants, their descriptor sets and the guards.
    const std::set<std::string> allowed{"VULKAN",        "QZ_RT",          "QZ_SUN",
                                        "QZ_SHADOW_SET", "QZ_RT_SET",      "QZ_WATER_SET",
                                        "QZ_WAVES_GLSL", "QZ_CLIP_MACROS", "QZ_WATER_BLOCK_GLSL"};
    const std::regex condition(R"(^\s*#\s*(ifdef|ifndef|if|elif)\b(.*)$)");
    const std::regex name(R"(\b[A-Za-z_]\w*\b)");
    for (const ShaderSource& s : sharedShaderSources()) {
        const std::string body(s.text);
        const bool standalone = std::find(std::begin(kShaders), std::end(kShaders), s.name) != std::end(kShaders);
        if (standalone) {
            EXPECT_EQ(body.rfind("#version 460\n", 0), 0u) << s.name;
        } else {
            EXPECT_EQ(body.find("#version"), std::string::npos) << s.name;
        }
        if (std::regex_search(body, macroUse)) {
            EXPECT_NE(body.find(kClipMacros), std::string::npos) << s.name << " uses a clip-space macro";
        }
        std::istringstream lines(body);
        for (std::string line; std::getline(lines, line);) {
            std::smatch m;
            if (!std::regex_match(line, m, condition)) continue;
            const std::string tail = m[2].str().substr(0, m[2].str().find("//"));
            for (std::sregex_iterator it(tail.begin(), tail.end(), name), end; it != end; ++it) {
                if (it->str() != "defined") {
                    EXPECT_TRUE(allowed.count(it->str())) << s.name << " tests " << it->str();
                }
            }
        }
    }
}

TEST(SharedShaderSources, EveryShaderCompilesForBothBackEnds) {
    struct Variant {
        const char* what;
        std::string options;
    };
    const Variant variants[] = {
        {"OpenGL", ""},
        {"Vulkan", "-V --target-env vulkan1.3 -o /dev/null"},
    };
    for (std::string_view name : kShaders) {
        const std::string source = expandGlslIncludes(text(name));
        EXPECT_EQ(source.find("#include"), std::string::npos) << name;
        for (const Variant& v : variants) {
            const test::GlslangResult r = test::compileGlsl(v.options, stageFile(name), source);
            EXPECT_EQ(r.status, 0) << name << " for " << v.what << ":\n" << r.output;
        }
    }
    const test::GlslangResult rt = test::compileGlsl("-V --target-env vulkan1.3 -DQZ_RT -o /dev/null", "water_rt.frag",
                                                     expandGlslIncludes(text("water.frag")));
    EXPECT_EQ(rt.status, 0) << "water.frag with ray-traced reflections:\n" << rt.output;
}

// The programs the OpenGL back end builds from the shared sources link on
// the machine's own driver, not only in the reference compiler.
TEST(SharedShaderSources, OpenGlProgramsLinkOnTheDriver) {
    QZ_REQUIRE_GL();
    struct Program {
        std::vector<std::pair<GLenum, std::string_view>> stages;
    };
    const Program programs[] = {
        {{{GL_VERTEX_SHADER, "water.vert"}, {GL_FRAGMENT_SHADER, "water.frag"}}},
        {{{GL_VERTEX_SHADER, "splash.vert"}, {GL_FRAGMENT_SHADER, "splash_splat.frag"}}},
        {{{GL_VERTEX_SHADER, "splash_triangle.vert"}, {GL_FRAGMENT_SHADER, "splash_blur.frag"}}},
        {{{GL_VERTEX_SHADER, "splash_triangle.vert"}, {GL_FRAGMENT_SHADER, "splash_composite.frag"}}},
        {{{GL_COMPUTE_SHADER, "shaders/ocean.comp"}}},
    };
    for (const Program& p : programs) {
        std::string names;
        std::vector<GLuint> shaders;
        bool compiled = true;
        for (const auto& [stage, name] : p.stages) {
            names += std::string(name) + " ";
            const std::string source = expandGlslIncludes(text(name));
            const char* s = source.c_str();
            const GLuint shader = glCreateShader(stage);
            glShaderSource(shader, 1, &s, nullptr);
            glCompileShader(shader);
            GLint ok = 0;
            glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
            if (!ok) {
                char log[4096] = {};
                glGetShaderInfoLog(shader, sizeof log, nullptr, log);
                ADD_FAILURE() << name << " does not compile on the driver:\n" << log;
                compiled = false;
            }
            shaders.push_back(shader);
        }
        if (compiled) {
            const GLuint program = glCreateProgram();
            for (GLuint s : shaders) glAttachShader(program, s);
            glLinkProgram(program);
            GLint ok = 0;
            glGetProgramiv(program, GL_LINK_STATUS, &ok);
            char log[4096] = {};
            glGetProgramInfoLog(program, sizeof log, nullptr, log);
            EXPECT_TRUE(ok) << names << "does not link:\n" << log;
            glDeleteProgram(program);
        }
        for (GLuint s : shaders) glDeleteShader(s);
    }
}

// Both branches of the clip-space macros, evaluated by the driver: a
// depth-buffer value and a screen uv to NDC, and NDC y back to uv.
TEST(SharedShaderSources, ClipMacrosOfBothBackEnds) {
    QZ_REQUIRE_GL();
    struct Case {
        bool vulkan;
        std::vector<float> expected; // NDC y of uv.y 0.25, NDC z of depth 0.25, uv y of NDC y -0.5
    };
    const Case cases[] = {
        {false, {-0.5f, -0.5f, 0.25f}},
        {true, {0.5f, 0.25f, 0.75f}},
    };
    for (const Case& c : cases) {
        const std::string cs = std::string("#version 460\n") + (c.vulkan ? "#define VULKAN\n" : "") +
                               std::string(kClipMacros) + "layout(local_size_x = 1) in;\n" + test::kGlRunBuffers +
                               "void main() {\n"
                               "    qzOut[0] = QZ_NDC_Y(vec2(0.75, 0.25));\n"
                               "    qzOut[1] = QZ_NDC_Z(0.25);\n"
                               "    qzOut[2] = QZ_UV_Y(-0.5);\n"
                               "}\n";
        EXPECT_EQ(test::runCompute(cs, {}, 3), c.expected) << (c.vulkan ? "Vulkan" : "OpenGL");
    }
}

// The test kit's full-screen run covers every pixel once, bottom row first.
TEST(GlRun, FragmentCoversTheTarget) {
    QZ_REQUIRE_GL();
    const std::string fs = "#version 460\nlayout(location = 0) out vec4 o;\n"
                           "void main() { o = vec4(gl_FragCoord.xy, 1.0, 2.0); }\n";
    const std::vector<float> px = test::runFragment(fs, {}, 2, 3);
    ASSERT_EQ(px.size(), 24u);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 2; ++x) {
            const float* p = &px[(y * 2 + x) * 4];
            EXPECT_EQ(p[0], x + 0.5f);
            EXPECT_EQ(p[1], y + 0.5f);
            EXPECT_EQ(p[3], 2.0f);
        }
}

// A test of the program's own platform session ends it with SDL_Quit,
// which takes the kit's window and context with it; the next run makes them
// again instead of calling into no context.
TEST(GlRun, RunsAgainAfterThePlatformWasShutDown) {
    QZ_REQUIRE_GL();
    const std::string fs = "#version 460\nlayout(location = 0) out vec4 o;\nvoid main() { o = vec4(3.0); }\n";
    ASSERT_EQ(test::runFragment(fs, {}, 1, 1), std::vector<float>(4, 3.0f));
    SDL_Quit();
    QZ_REQUIRE_GL();
    EXPECT_EQ(test::runFragment(fs, {}, 1, 1), std::vector<float>(4, 3.0f));
}

} // namespace
} // namespace qz::render
