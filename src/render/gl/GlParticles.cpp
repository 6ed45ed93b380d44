// The effect particle pass: camera-facing sprites of the effects view drawn
// over the scene (and the water) in batches, each with its own texture,
// blend mode, soft-depth fade and normal-map distortion of the scene behind.

#include "render/gl/GlRenderer.h"
#include "render/gl/GlSources.h"

#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cstdint>
#include <string>

namespace qz::render {
namespace {

constexpr const char* kParticleVertex = R"(#version 460 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;

layout(location = 0) uniform mat4 uViewProj;

out vec2 vUv;
out vec4 vColor;

void main() {
    vUv = aUv;
    // Colours arrive at half scale: 128 is full intensity. Colour may
    // brighten up to twice the texture; alpha saturates at 1.
    vColor = min(aColor * 2.0, vec4(2.0, 2.0, 2.0, 1.0));
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

constexpr const char* kParticleFragment = R"(#version 460 core
in vec2 vUv;
in vec4 vColor;

layout(location = 1) uniform vec4 uParams;   // distortion, softness, soft offset, 0
layout(location = 2) uniform vec2 uDepthToW; // depth value -> 1 / view distance

layout(binding = 0) uniform sampler2D uTex;
layout(binding = 5) uniform sampler2D uScene;
layout(binding = 6) uniform sampler2D uDepth;
layout(binding = 8) uniform sampler2D uNormal;

layout(location = 0) out vec4 oColor;

// View distance of a depth-buffer value (0..1).
float viewDepth(float d) {
    return 1.0 / max(d * uDepthToW.x + uDepthToW.y, 1e-6);
}

void main() {
    vec4 t = texture(uTex, vUv);
    vec2 suv = gl_FragCoord.xy / vec2(textureSize(uScene, 0));
    if (uParams.x > 0.0) {
        // Heat haze and the like: the scene behind, shifted by the normal map.
        vec4 n = texture(uNormal, vUv);
        vec2 offset = (vec2(n.x, n.y * n.w) * 2.0 - 1.0) * t.a * uParams.x;
        oColor = vec4(texture(uScene, suv + vec2(offset.x, -offset.y)).rgb, t.a * vColor.a);
        return;
    }
    float a = 1.0;
    if (uParams.y > 0.0) {
        // Soft particles: fade where the sprite nears the opaque scene.
        float behind = viewDepth(texture(uDepth, suv).r) - viewDepth(gl_FragCoord.z);
        a = clamp((behind - (1.0 - t.a) * uParams.z) * uParams.y, 0.0, 1.0);
    }
    oColor = t * vColor * vec4(1.0, 1.0, 1.0, a);
}
)";

/// The texture of `id`, white when the scene has none by that id. Cube maps
/// cannot be sampled by the 2D samplers of the particle program (the unit's
/// 2D binding would stay whatever an earlier pass left), so they are white
/// too.
uint32_t particleTexture(const GlResources& gl, const std::unordered_set<uint32_t>& cubes, uint32_t id) {
    const auto it = gl.texturesById.find(id);
    if (it == gl.texturesById.end() || it->second == 0 || cubes.contains(id)) return gl.whiteTexture.get();
    return it->second;
}

} // namespace

std::string glsl::particleVertex() { return kParticleVertex; }
std::string glsl::particleFragment() { return kParticleFragment; }

void GlRenderer::drawParticles(const Camera& camera, Viewport, const glm::mat4& viewProj,
                               const FrameOptions& options) {
    if (!gl_ || options.particleVertices.empty() || options.particleBatches.empty()) return;
    GlResources& gl = *gl_;
    const GlSceneTargets& targets = gl.sceneTargets;
    const std::span<const ParticleVertex> vertices = options.particleVertices;

    // The scene copies are made only when some batch reads them.
    const bool readsScene = std::any_of(options.particleBatches.begin(), options.particleBatches.end(),
                                        [](const ParticleBatch& b) { return b.distortion > 0.0f || b.softScale > 0.0f; });
    if (readsScene && targets.valid) {
        const GLuint scene = targets.sceneFramebuffer.get();
        glBlitNamedFramebuffer(scene, targets.colorCopyFramebuffer.get(), 0, 0, targets.width, targets.height, 0, 0,
                               targets.width, targets.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBlitNamedFramebuffer(scene, targets.depthCopyFramebuffer.get(), 0, 0, targets.width, targets.height, 0, 0,
                               targets.width, targets.height, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, scene);
        glBindTextureUnit(5, targets.colorCopy.get());
        glBindTextureUnit(6, targets.depthCopy.get());
    }

    // Every particle of the frame goes up in one upload.
    const GLuint buffer = gl.particleVertexBuffer.get();
    glNamedBufferData(buffer, GLsizeiptr(vertices.size_bytes()), vertices.data(), GL_STREAM_DRAW);
    glVertexArrayVertexBuffer(gl.particleVao.get(), 0, buffer, 0, GLsizei(sizeof(ParticleVertex)));

    const GLuint program = gl.particleProgram.get();
    glUseProgram(program);
    glUniformMatrix4fv(0, 1, GL_FALSE, glm::value_ptr(viewProj));
    const float n = camera.zNear;
    const float f = camera.zFar;
    glUniform2f(2, (n - f) / (f * n), 1.0f / n);
    glBindVertexArray(gl.particleVao.get());
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);

    const uint64_t vertexCount = vertices.size();
    for (const ParticleBatch& batch : options.particleBatches) {
        // A batch reaching past the uploaded vertices draws only what exists.
        if (batch.firstVertex >= vertexCount) continue;
        const uint64_t count = std::min<uint64_t>(batch.vertexCount, vertexCount - batch.firstVertex);
        if (count == 0) continue;
        glBindTextureUnit(0, particleTexture(gl, cubeTextureIds_, batch.texture));
        glBindTextureUnit(8, particleTexture(gl, cubeTextureIds_, batch.normalMap));
        glUniform4f(1, batch.distortion, batch.softScale, batch.softBias, 0.0f);
        glBlendEquation(batch.blend == 2 ? GL_FUNC_REVERSE_SUBTRACT : GL_FUNC_ADD);
        if (batch.blend == 0) glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        else if (batch.blend == 3) glBlendFunc(GL_DST_COLOR, GL_SRC_ALPHA);
        else glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        glDrawArrays(GL_TRIANGLES, GLint(batch.firstVertex), GLsizei(count));
    }

    glBlendEquation(GL_FUNC_ADD);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
}

} // namespace qz::render
