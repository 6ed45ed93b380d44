// The two depth-only shadow targets drawn before the scene pass: the sun
// shadow map (three 2048 x 2048 cascades side by side) and the shadow atlas
// of the translated game shaders (four 1024 x 1024 tiles). Both draw the same
// casters with the shadow program; only the target, the matrices, the
// viewports and the depth bias differ.

#include "render/camera/Bounds.h"
#include "render/gl/GlRenderer.h"
#include "render/gl/GlSources.h"

#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cstdint>

namespace qz::render {
namespace {

constexpr const char* kShadowVs = R"(#version 460 core
layout(location = 0) in vec3 aPos;
layout(location = 2) in vec2 aUv;

layout(location = 0) uniform mat4 uViewProj;
layout(location = 1) uniform mat4 uModel;

out vec2 vUv;

void main() {
    vUv = aUv;
    gl_Position = uViewProj * (uModel * vec4(aPos, 1.0));
}
)";

constexpr const char* kShadowFs = R"(#version 460 core
in vec2 vUv;

layout(location = 3) uniform float uAlphaRef;
layout(binding = 0) uniform sampler2D uTex;

void main() {
    if (texture(uTex, vUv).a < uAlphaRef) discard;
}
)";

constexpr GLint kShadowViewProj = 0;
constexpr GLint kShadowModel = 1;
constexpr GLint kShadowAlphaRef = 3;

/// Depth-only pass state shared by both targets: depth test (less) with
/// writes, no blending, no culling, no scissor, the target cleared to 1.
void beginDepthPass(uint32_t framebuffer) {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    const GLfloat one = 1.0f;
    glClearNamedFramebufferfv(framebuffer, GL_DEPTH, 0, &one);
}

/// Draws every shadow caster of the uploaded scene under `viewProj` with the
/// shadow program (already in use) into the bound target and viewport.
void drawShadowCasters(const GlResources& gl, const std::unordered_set<uint32_t>& cubeIds,
                       const glm::vec3& eye, const glm::mat4& viewProj) {
    glProgramUniformMatrix4fv(gl.shadowProgram.get(), kShadowViewProj, 1, GL_FALSE,
                              glm::value_ptr(viewProj));
    for (const GlMesh& mesh : gl.meshes) {
        if (!mesh.inDrawRange(eye)) continue;
        if (cullSphereXY(viewProj, glm::vec3(mesh.sphere), mesh.sphere.w)) continue;
        bool bound = false;
        for (const scene::SubMesh& submesh : mesh.submeshes) {
            const float reference = GlRenderer::shadowAlphaReference(submesh);
            if (reference < 0.0f || submesh.indexCount == 0) continue;
            if (!bound) {
                glProgramUniformMatrix4fv(gl.shadowProgram.get(), kShadowModel, 1, GL_FALSE,
                                          glm::value_ptr(mesh.model));
                glBindVertexArray(mesh.vao.get());
                bound = true;
            }
            glProgramUniform1f(gl.shadowProgram.get(), kShadowAlphaRef, reference);
            uint32_t texture = gl.whiteTexture.get();
            if (!cubeIds.contains(submesh.texture)) {
                const auto found = gl.texturesById.find(submesh.texture);
                if (found != gl.texturesById.end()) texture = found->second;
            }
            glBindTextureUnit(0, texture);
            glDrawElements(GL_TRIANGLES, GLsizei(submesh.indexCount), GL_UNSIGNED_INT,
                           reinterpret_cast<const void*>(uintptr_t(submesh.firstIndex) * 4u));
        }
    }
}

} // namespace

std::string glsl::shadowVertex() { return kShadowVs; }
std::string glsl::shadowFragment() { return kShadowFs; }

float GlRenderer::shadowAlphaReference(const scene::SubMesh& submesh) {
    const uint8_t mode = blendMode(submesh);
    if (mode > 1 || submesh.castsShadow == 0) return -1.0f;
    uint8_t reference = alphaReference(submesh);
    if (mode == 1) reference = std::max<uint8_t>(reference, 128);
    return float(reference) / 255.0f;
}

glm::mat4 GlRenderer::atlasClipMatrix(const glm::mat4& drawMatrix) {
    // Rows (1, 0, 0, 0), (0, -1, 0, 0), (0, 0, 2, -1), (0, 0, 0, 1); glm is
    // column-major, so the columns are written here.
    glm::mat4 toGl(1.0f);
    toGl[1][1] = -1.0f;
    toGl[2][2] = 2.0f;
    toGl[3][2] = -1.0f;
    return toGl * drawMatrix;
}

void GlRenderer::drawSunShadowMap(const SunShadow& shadow) {
    if (!gl_ || !gl_->sunShadowFramebuffer) return;
    beginDepthPass(gl_->sunShadowFramebuffer.get());
    scissorCell_ = -1;
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(2.0f, 2.0f);
    glUseProgram(gl_->shadowProgram.get());
    for (size_t c = 0; c < kSunShadowCascades; ++c) {
        glViewport(GLint(c) * kSunShadowTileTexels, 0, kSunShadowTileTexels, kSunShadowTileTexels);
        drawShadowCasters(*gl_, cubeTextureIds_, cameraPosition_, shadow.lightViewProj[c]);
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
}

void GlRenderer::drawOriginalShadowAtlas(const original::ShadowSplits& splits) {
    if (!gl_ || !gl_->originalShadowFramebuffer || !splits.sun) return;
    beginDepthPass(gl_->originalShadowFramebuffer.get());
    scissorCell_ = -1;
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(splits.biasFactor, 0.0f);
    glUseProgram(gl_->shadowProgram.get());
    for (size_t k = 0; k < splits.tiles.size(); ++k) {
        glViewport(splits.tiles[k].x, splits.tiles[k].y, 1024, 1024);
        drawShadowCasters(*gl_, cubeTextureIds_, cameraPosition_,
                          atlasClipMatrix(splits.drawMatrices[k]));
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
}

} // namespace qz::render
