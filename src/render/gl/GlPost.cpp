// The post pass: one full-screen triangle from the scene colour into the
// default framebuffer with optional FXAA, the tone curve, the game's screen
// filters, display gamma, atmosphere and weather, the under-water view and
// the fade to black.

#include "render/gl/GlRenderer.h"
#include "render/gl/GlSources.h"
#include "render/glsl/GlslIncludes.h"
#include "render/glsl/ShaderSources.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <string>

namespace qz::render {
namespace {

// The buffer-less full-screen triangle: vertex i at p = ((i << 1) & 2, i & 2),
// so the three vertices (0, 0), (2, 0), (0, 2) cover the screen.
constexpr const char* kFullscreenVertex = R"(#version 460 core
out vec2 vUv;

void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vUv = p;
    gl_Position = vec4(2.0 * p - 1.0, 0.0, 1.0);
}
)";

constexpr const char* kPostFragmentHead = R"(#version 460 core
in vec2 vUv;

layout(location = 0) uniform int uFxaa;
layout(location = 1) uniform int uHdr;
layout(location = 2) uniform float uBrightness; // display gamma, 1 = neutral
layout(location = 3) uniform float uFade;       // 0 none .. 1 black
layout(location = 4) uniform int uTonemap;      // 1 = AgX
layout(binding = 0) uniform sampler2D uScene;

layout(location = 0) out vec4 oColor;
)";

// The scene colour through the chosen tone curve, and FXAA over it.
constexpr const char* kFetchAndFxaa = R"(
vec3 fetch(vec2 uv) {
    vec3 c = textureLod(uScene, uv, 0.0).rgb;
    if (uTonemap != 0) return qzTonemapAgx(c);
    // The ACES filmic fit for floating-point targets.
    if (uHdr != 0) return clamp(c * (2.51 * c + 0.03) / (c * (2.43 * c + 0.59) + 0.14), 0.0, 1.0);
    return c;
}

float luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }

// FXAA with the edge direction from four diagonal taps.
vec3 fxaa(vec2 uv) {
    vec2 r = 1.0 / vec2(textureSize(uScene, 0));
    vec3 m = fetch(uv);
    float nw = luma(fetch(uv + vec2(-1.0, -1.0) * r));
    float ne = luma(fetch(uv + vec2(1.0, -1.0) * r));
    float sw = luma(fetch(uv + vec2(-1.0, 1.0) * r));
    float se = luma(fetch(uv + vec2(1.0, 1.0) * r));
    float lm = luma(m);
    float lo = min(lm, min(min(nw, ne), min(sw, se)));
    float hi = max(lm, max(max(nw, ne), max(sw, se)));

    vec2 dir = vec2(-((nw + ne) - (sw + se)), (nw + sw) - (ne + se));
    float reduce = max((nw + ne + sw + se) * (0.25 / 8.0), 1.0 / 128.0);
    dir = clamp(dir / (min(abs(dir.x), abs(dir.y)) + reduce), -8.0, 8.0) * r;

    vec3 a = 0.5 * (fetch(uv + dir * (1.0 / 3.0 - 0.5)) + fetch(uv + dir * (2.0 / 3.0 - 0.5)));
    vec3 b = 0.5 * a + 0.25 * (fetch(uv - 0.5 * dir) + fetch(uv + 0.5 * dir));
    float lb = luma(b);
    return (lb < lo || lb > hi) ? a : b;
}
)";

// Gamma works on non-negative colours only, and a brightness of 0 or below
// would turn the exponent infinite; both are held off.
constexpr const char* kPostFragmentBody = R"(
void main() {
    vec3 c = qzScreenFilter(uFxaa != 0 ? fxaa(vUv) : fetch(vUv), vUv);
    c = pow(max(c, vec3(0.0)), vec3(1.0 / max(uBrightness, 1e-3)));
    c = qzUnderwater(qzAtmosphere(c, vUv), vUv);
    oColor = vec4(c * (1.0 - uFade), 1.0);
}
)";

} // namespace

std::string glsl::fullscreenVertex() { return kFullscreenVertex; }

std::string glsl::postFragment() {
    std::string text = kPostFragmentHead;
    text += sharedShaderSource("shaders/tonemap.glsl");
    text += kFetchAndFxaa;
    text += sharedShaderSource("sun.glsl");
    std::string includes(sharedShaderSource("underwater.glsl"));
    includes += sharedShaderSource("atmosphere.glsl");
    includes += sharedShaderSource("shaders/filter.glsl");
    text += expandGlslIncludes(std::move(includes));
    text += kPostFragmentBody;
    return text;
}

void GlRenderer::drawPost(Viewport viewport, const FrameOptions& options) {
    GlResources& gl = *gl_;
    const GlSceneTargets& targets = gl.sceneTargets;

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, viewport.width, viewport.height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    // The triangle replaces every pixel: nothing of an earlier pass may
    // blend into it or clip it.
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);

    glUseProgram(gl.postProgram.get());
    glUniform1i(0, options.fxaa ? 1 : 0);
    glUniform1i(1, options.hdr ? 1 : 0);
    glUniform1f(2, options.brightness);
    glUniform1f(3, std::clamp(options.screenFade, 0.0f, 1.0f));
    glUniform1i(4, options.tonemap == 1 ? 1 : 0);

    glBindTextureUnit(0, targets.sceneColor.get());
    glBindTextureUnit(6, targets.depthCopy.get());
    glBindTextureUnit(7, targets.filterBlur.get());
    glBindTextureUnit(11, targets.feedback.get());
    glBindTextureUnit(9, gl.waveFieldTexture ? gl.waveFieldTexture.get() : gl.whiteTexture.get());
    glBindTextureUnit(12, gl.oceanTexture.get());

    glBindVertexArray(gl.emptyVao.get());
    glDrawArrays(GL_TRIANGLES, 0, 3);
}

} // namespace qz::render
