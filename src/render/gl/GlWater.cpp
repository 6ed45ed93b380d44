// The enhanced water pass: the water surfaces over copies of the scene
// colour and depth, then the screen-space splash droplets (splat, two blur
// directions, composite) into the same scene framebuffer.

#include "render/gl/GlRenderer.h"
#include "render/gl/GlSources.h"
#include "render/water/Splash.h"
#include "render/water/Water.h"

#include <glm/gtc/type_ptr.hpp>

#include <cstdint>
#include <limits>
#include <vector>

namespace qz::render {
namespace {

/// Copies the scene colour and depth into the colour- and depth-copy targets
/// (full size, nearest) and leaves the scene framebuffer bound with a
/// full-size viewport.
void copyScene(const GlSceneTargets& targets) {
    const GLuint scene = targets.sceneFramebuffer.get();
    const GLint w = targets.width;
    const GLint h = targets.height;
    glBlitNamedFramebuffer(scene, targets.colorCopyFramebuffer.get(), 0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT,
                           GL_NEAREST);
    glBlitNamedFramebuffer(scene, targets.depthCopyFramebuffer.get(), 0, 0, w, h, 0, 0, w, h, GL_DEPTH_BUFFER_BIT,
                           GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, scene);
    glViewport(0, 0, w, h);
}

/// Brings the wave-field texture in line with the frame's ripple field: a
/// new texture when there is none or the size changed, the heights uploaded
/// whole when the version moved on. A field without heights, or with fewer
/// heights than size x size, changes nothing.
void updateWaveField(GlResources& gl, const RippleField& field) {
    if (!field.usable() || field.heights == nullptr) return;
    const uint64_t cells = uint64_t(field.size) * uint64_t(field.size);
    if (field.count < cells) return;
    if (!gl.waveFieldTexture || gl.waveFieldSize != field.size) {
        gl.waveFieldTexture.reset(createGlName(GlKind::Texture, GL_TEXTURE_2D));
        const GLuint tex = gl.waveFieldTexture.get();
        glTextureStorage2D(tex, 1, GL_R32F, field.size, field.size);
        glTextureParameteri(tex, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTextureParameteri(tex, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTextureParameteri(tex, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTextureParameteri(tex, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Flat until the first version arrives: version 0 is never uploaded.
        const float zero = 0.0f;
        glClearTexImage(tex, 0, GL_RED, GL_FLOAT, &zero);
        gl.waveFieldSize = field.size;
        gl.waveFieldVersion = 0;
    }
    if (field.version != gl.waveFieldVersion) {
        glTextureSubImage2D(gl.waveFieldTexture.get(), 0, 0, 0, field.size, field.size, GL_RED, GL_FLOAT,
                            field.heights);
        gl.waveFieldVersion = field.version;
    }
}

/// The three splash passes over `vertices` (not empty). The depth copy is on
/// unit 6 and the depth test is on when this is called; the depth test is on
/// again and the scene framebuffer bound when it returns.
void drawSplashes(const GlResources& gl, const std::vector<SplashVertex>& vertices) {
    const GlSceneTargets& targets = gl.sceneTargets;
    glNamedBufferData(gl.splashVertexBuffer.get(), GLsizeiptr(vertices.size() * sizeof(SplashVertex)),
                      vertices.data(), GL_STREAM_DRAW);
    glDisable(GL_DEPTH_TEST);

    // Pass 1: every droplet as a sphere, nearest front and thickest wins.
    const GLfloat empty[4] = {-1e20f, 0.0f, 0.0f, 0.0f};
    glClearNamedFramebufferfv(targets.splashAFramebuffer.get(), GL_COLOR, 0, empty);
    glBindFramebuffer(GL_FRAMEBUFFER, targets.splashAFramebuffer.get());
    glUseProgram(gl.splashSplatProgram.get());
    glEnable(GL_BLEND);
    glBlendEquation(GL_MAX);
    glBlendFunc(GL_ONE, GL_ONE);
    glBindVertexArray(gl.splashVao.get());
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(vertices.size()));
    glBlendEquation(GL_FUNC_ADD);
    glDisable(GL_BLEND);

    // Pass 2: the depth-aware blur, horizontally into B, vertically back into A.
    glUseProgram(gl.splashBlurProgram.get());
    glBindVertexArray(gl.emptyVao.get());
    glBindFramebuffer(GL_FRAMEBUFFER, targets.splashBFramebuffer.get());
    glBindTextureUnit(10, targets.splashA.get());
    glUniform2f(0, 1.0f, 0.0f);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindFramebuffer(GL_FRAMEBUFFER, targets.splashAFramebuffer.get());
    glBindTextureUnit(10, targets.splashB.get());
    glUniform2f(0, 0.0f, 1.0f);
    glDrawArrays(GL_TRIANGLES, 0, 3);

    // Pass 3: the liquid shaded over the scene, premultiplied.
    glBindFramebuffer(GL_FRAMEBUFFER, targets.sceneFramebuffer.get());
    glBindTextureUnit(10, targets.splashA.get());
    glUseProgram(gl.splashCompositeProgram.get());
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
}

} // namespace

void GlRenderer::drawWater(const Camera& camera, Viewport viewport, const FrameOptions& options) {
    if (!gl_ || options.water != 1) return;
    GlResources& gl = *gl_;
    const GlSceneTargets& targets = gl.sceneTargets;
    if (!targets.valid) return;

    updateWaveField(gl, options.ripples);
    copyScene(targets);

    glBindTextureUnit(5, targets.colorCopy.get());
    glBindTextureUnit(6, targets.depthCopy.get());
    glBindTextureUnit(7, gl.waveFieldTexture ? gl.waveFieldTexture.get() : gl.whiteTexture.get());
    glBindTextureUnit(12, gl.oceanTexture.get());
    glUseProgram(gl.waterProgram.get());
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);

    for (size_t i = 0; i < gl.meshes.size(); ++i) {
        const GlMesh& mesh = gl.meshes[i];
        const bool inWater = i < inWater_.size() && inWater_[i] != 0;
        if (mesh.isWater == 0 && !inWater) continue;
        // A mesh seen through an empty portal rectangle is not drawn.
        const int32_t cell = i < meshCells_.size() ? meshCells_[i] : -1;
        if (cell >= 0 && size_t(cell) < cellRects_.size()) {
            const CellRect& rect = cellRects_[size_t(cell)];
            if (!(rect.x1 > rect.x0) || !(rect.y1 > rect.y0)) continue;
        }
        applyCellScissor(uint32_t(i), viewport);

        glm::mat4 waves(0.0f);
        waterWaves(waves, options.waterVolumes, mesh.sphere.x, mesh.sphere.y, mesh.sphere.w);
        glUniformMatrix4fv(0, 1, GL_FALSE, glm::value_ptr(mesh.model));
        glUniformMatrix4fv(1, 1, GL_FALSE, glm::value_ptr(waves));
        glBindVertexArray(mesh.vao.get());
        for (size_t j = 0; j < mesh.submeshes.size(); ++j) {
            const bool reflective = j < mesh.hasReflectionStage.size() && mesh.hasReflectionStage[j] != 0;
            if (mesh.isWater == 0 && !reflective) continue;
            const scene::SubMesh& sub = mesh.submeshes[j];
            glDrawElements(GL_TRIANGLES, GLsizei(sub.indexCount), GL_UNSIGNED_INT,
                           reinterpret_cast<const void*>(uintptr_t(sub.firstIndex) * sizeof(uint32_t)));
        }
    }
    applyCellScissor(std::numeric_limits<uint32_t>::max(), viewport);

    if (!options.splashDroplets.empty()) {
        const std::vector<SplashVertex> vertices = splashVertices(camera, options.splashDroplets);
        if (!vertices.empty()) drawSplashes(gl, vertices);
    }

    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
}

} // namespace qz::render
