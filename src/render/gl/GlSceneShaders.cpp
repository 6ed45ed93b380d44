// The generic scene program: textured, vertex-coloured, alpha-tested and
// faded submeshes lit by the sun with the shadow map of sun.glsl.

#include "render/gl/GlSources.h"
#include "render/glsl/ShaderSources.h"

#include <string>

namespace qz::render {
namespace {

constexpr const char* kSceneVertex = R"(#version 460 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;

layout(location = 0) uniform mat4 uViewProj;
layout(location = 1) uniform mat4 uModel;

out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
out vec3 vWorld;

void main() {
    const vec4 world = uModel * vec4(aPos, 1.0);
    // Meshes carry no non-uniform scale, so the upper 3 x 3 serves normals.
    vNormal = mat3(uModel) * aNormal;
    vUv = aUv;
    vColor = aColor;
    vWorld = world.xyz;
    gl_Position = uViewProj * world;
}
)";

constexpr const char* kSceneFragmentHead = R"(#version 460 core
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
in vec3 vWorld;

layout(location = 2) uniform int uLighting;
layout(location = 3) uniform float uAlphaRef;
layout(location = 4) uniform vec2 uFade; // x instance opacity, y 1 = opaque material
layout(binding = 0) uniform sampler2D uTex;

layout(location = 0) out vec4 oColor;
)";

constexpr const char* kSceneFragmentBody = R"(
void main() {
    vec4 c = texture(uTex, vUv) * vColor;
    if (c.a < uAlphaRef) discard;
    if (uFade.x < 1.0) {
        // An opaque material fades as a whole; a blended one scales its own alpha.
        c.a = (uFade.y > 0.5 ? 1.0 : c.a) * uFade.x;
    }
    const float len = length(vNormal);
    if (uLighting != 0 && len > 1e-6) {
        vec3 n = vNormal / len;
        if (!gl_FrontFacing) n = -n; // two-sided materials light both faces
        const float ndl = max(dot(n, qzShadow.sun.xyz), 0.0);
        // The shadow-map taps read an explicit level and need no derivatives.
        c.rgb *= 0.45 + 0.55 * ndl * qzSunVisibility(vWorld, n, ndl > 0.0, false);
    }
    oColor = c;
}
)";

} // namespace

std::string glsl::sceneVertex() { return kSceneVertex; }

std::string glsl::sceneFragment() {
    std::string text = kSceneFragmentHead;
    text += sharedShaderSource("sun.glsl");
    text += kSceneFragmentBody;
    return text;
}

} // namespace qz::render
