#include "render/Glslang.h"

#include "render/glsl/GlslIncludes.h"

#include <gtest/gtest.h>

namespace qz::render {
namespace {

// Stand-in bodies with the shape of the shared includes: the caustics text
// brings the waves in, and the waves text guards against a second copy.
constexpr std::string_view kSun = "float qzSunVisibility(vec3 p) { return 1.0; }\n";
constexpr std::string_view kCaustics =
    "#include \"shaders/waves.glsl\"\nvec3 qzCausticLight(vec3 p) { return vec3(qzWaves(p.xy)); }\n";
constexpr std::string_view kWaves =
    "#ifndef QZ_WAVES_GLSL\n#define QZ_WAVES_GLSL\nfloat qzWaves(vec2 p) { return sin(p.x); }\n#endif\n";

const std::array<GlslInclude, 3> kIncludes{{
    {kGlslIncludeLines[0], kSun},
    {kGlslIncludeLines[1], kCaustics},
    {kGlslIncludeLines[2], kWaves},
}};

std::string expand(std::string text) { return expandGlslIncludes(std::move(text), kIncludes); }

size_t count(const std::string& text, std::string_view what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(ExpandGlslIncludes, Cases) {
    struct Case {
        const char* what;
        std::string source;
        std::string expected;
    };
    const std::string waves(kWaves);
    const Case cases[] = {
        {"no include", "void main() {}\n", "void main() {}\n"},
        {"trailing comment stays", "#include \"shaders/waves.glsl\" // comment\n",
         waves + " // comment\n"},
        {"other include stays", "#include \"atmosphere.glsl\"\n", "#include \"atmosphere.glsl\"\n"},
        {"twice", "#include \"sun.glsl\"\nx\n#include \"sun.glsl\"\n",
         std::string(kSun) + "\nx\n" + std::string(kSun) + "\n"},
        {"not bound to the line start", "  /* a */ #include \"sun.glsl\"",
         "  /* a */ " + std::string(kSun)},
    };
    for (const Case& c : cases) EXPECT_EQ(expand(c.source), c.expected) << c.what;
}

TEST(ExpandGlslIncludes, WaterShaderShape) {
    const std::string water =
        "#version 460\n#include \"sun.glsl\"\n#include \"shaders/waves.glsl\"\n"
        "#include \"shaders/caustics.glsl\"\nlayout(location = 0) out vec4 colour;\n"
        "void main() { colour = vec4(qzCausticLight(vec3(1.0)) * qzSunVisibility(vec3(0.0)), 1.0); }\n";
    const std::string out = expand(water);
    EXPECT_EQ(count(out, "#include"), 0u) << out;
    EXPECT_EQ(count(out, "float qzWaves"), 2u);
    EXPECT_EQ(count(out, "qzSunVisibility(vec3 p)"), 1u);
    // The second copy of the waves compiles to nothing.
    const test::GlslangResult r = test::compileGlsl("", "water.frag", out);
    EXPECT_EQ(r.status, 0) << r.output << "\n" << out;
}

TEST(ExpandGlslIncludes, BodyNamingItselfStaysFinite) {
    const std::array<GlslInclude, 1> self{{{kGlslIncludeLines[0], "a #include \"sun.glsl\" b"}}};
    EXPECT_EQ(expandGlslIncludes("<#include \"sun.glsl\">", self), "<a #include \"sun.glsl\" b>");
}

TEST(RayQueryPrelude, SwitchesOnTheRayTracedCode) {
    EXPECT_EQ(count(std::string(kRayQueryPrelude), "\n"), 6u);
    EXPECT_EQ(kRayQueryPrelude.find("#version"), std::string_view::npos);
    // A pixel shader with the prelude after its version line compiles for
    // Vulkan and sees the two macros.
    const std::string shader = "#version 460\n" + std::string(kRayQueryPrelude) +
                               "#if QZ_RT != 1 || QZ_RT_SET != 3\n#error macros\n#endif\n"
                               "layout(set = QZ_RT_SET, binding = 0) uniform accelerationStructureEXT uTlas;\n"
                               "layout(location = 0) out vec4 colour;\n"
                               "void main() {\n"
                               "  rayQueryEXT q;\n"
                               "  rayQueryInitializeEXT(q, uTlas, gl_RayFlagsOpaqueEXT, 0xFF, vec3(0), 0.0, vec3(0, 0, 1), 1.0);\n"
                               "  uint64_t bits = 1ul;\n"
                               "  colour = vec4(rayQueryProceedEXT(q) ? 1.0 : float(bits));\n"
                               "}\n";
    const test::GlslangResult r =
        test::compileGlsl("-V --target-env vulkan1.2 -o /dev/null", "prelude.frag", shader);
    EXPECT_EQ(r.status, 0) << r.output;
}

} // namespace
} // namespace qz::render
