// One frame of the OpenGL renderer: the per-frame state, the draw list and
// the passes in their fixed order, and the FFT ocean dispatch.

#include "render/ScreenFilter.h"
#include "render/gl/GlDrawList.h"
#include "render/gl/GlRenderer.h"
#include "render/shadow/ShadowSplits.h"
#include "render/shadow/SunShadow.h"
#include "render/translated/FrameBlock.h"
#include "render/water/Ocean.h"
#include "render/water/WaterBlock.h"

#include <epoxy/gl.h>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

namespace qz::render {
namespace {

/// Bytes of texture and mesh data the streamed parts may upload per frame.
constexpr uint64_t kFrameUploadBudget = 8388608;

constexpr float kClearColour[4] = {0.08f, 0.09f, 0.11f, 1.0f};

/// Bytes of the FFT work storage.
constexpr uint64_t kOceanWorkBytes = 1572864;

/// Copies the look fields of an override environment into `environment`.
void applyLookOverride(scene::Environment& environment, const scene::Environment& look) {
    environment.fogColor = look.fogColor;
    environment.fogNear = look.fogNear;
    environment.fogFar = look.fogFar;
    environment.scaledColor = look.scaledColor;
    environment.waterPass = look.waterPass;
}

/// Whole-size blit of one buffer between framebuffers, nearest filtering.
void blitWhole(uint32_t from, uint32_t to, int32_t width, int32_t height, GLbitfield mask) {
    glBlitNamedFramebuffer(from, to, 0, 0, width, height, 0, 0, width, height, mask, GL_NEAREST);
}

/// Linear blit of the colour at half size into a mip chain, whose mipmaps
/// are then regenerated.
void blitHalfChain(uint32_t from, uint32_t toFramebuffer, uint32_t toTexture, int32_t width,
                   int32_t height) {
    glBlitNamedFramebuffer(from, toFramebuffer, 0, 0, width, height, 0, 0, halfSize(width),
                           halfSize(height), GL_COLOR_BUFFER_BIT, GL_LINEAR);
    glGenerateTextureMipmap(toTexture);
}

/// True when the filter carries the previous frame's image into this one.
bool capturesFeedback(const ScreenFilter* filter) {
    return filter != nullptr && (filter->feedbackAmount > 0.0f || filter->feedbackKeep < 1.0f);
}

} // namespace

void GlRenderer::drawFrame(const Camera& camera, Viewport viewport, const FrameOptions& options) {
    if (viewport.width <= 0 || viewport.height <= 0) return;
    GlResources& gl = *gl_;

    // Frame lights and the look override patch the environment copy.
    const size_t lightCount = std::min(environment_.lights.size(), options.lights.size());
    for (size_t i = 0; i < lightCount; ++i) environment_.lights[i] = options.lights[i];
    if (options.lookOverride != nullptr && environment_.present && options.lookOverride->present)
        applyLookOverride(environment_, *options.lookOverride);

    std::vector<std::string> discarded;
    uploadPending(kFrameUploadBudget, discarded);

    followSky(gl.meshes, options.followSky ? camera.position - options.followAnchor : glm::vec3(0.0f));

    ensureSceneTargets(viewport, options);
    GlSceneTargets& targets = gl.sceneTargets;
    const int32_t width = viewport.width;
    const int32_t height = viewport.height;

    const float aspect = float(width) / float(height);
    const glm::mat4 view = camera.view();
    const glm::mat4 projection = camera.projection(aspect);
    const glm::mat4 viewProj = projection * view;

    // The water block, with the FFT ocean and the feedback flag settled.
    WaterBlock water;
    makeWaterBlock(water, camera, width, height, viewProj, environment_, options);
    if (options.water != 1) water.fogColor.w = 0.0f;
    if (water.ocean[0].x > 0.5f) {
        if (gl.oceanProgram) dispatchOcean(options);
        else water.ocean[0].x = 0.0f;
    }
    const bool captureFeedback = capturesFeedback(options.screenFilter);
    water.filters[7].w = captureFeedback && feedbackValid_ ? 1.0f : 0.0f;
    glNamedBufferSubData(gl.waterBlockBuffer.get(), 0, sizeof(WaterBlock), &water);
    glBindBufferBase(GL_UNIFORM_BUFFER, 4, gl.waterBlockBuffer.get());

    // Per-mesh state and the draw list.
    fillMeshFades(gl.meshes.size(), options.meshFades, fades_);
    fillInWater(gl.meshes, options.waterVolumes, options.water == 1, inWater_);
    buildDrawList(gl.meshes, fades_, camera.position, drawList_);
    cellRects_ = options.cellRects;
    cameraPosition_ = camera.position;
    assignMeshCells(gl.meshes, cellRects_, meshCells_);
    removeHiddenCells(drawList_, meshCells_, cellRects_);

    // Sun shadows.
    const glm::vec3 sunward = towardSun(environment_);
    const glm::vec3 sceneMin(gl.sceneBounds[0], gl.sceneBounds[1], gl.sceneBounds[2]);
    const glm::vec3 sceneMax(gl.sceneBounds[3], gl.sceneBounds[4], gl.sceneBounds[5]);
    const bool sunOn = options.sunShadows || options.rtMode != 0;
    const SunShadow sun =
        makeSunShadowBlock(camera, width, height, sceneMin, sceneMax, false, sunOn, sunward, 0, 0);
    if (sunOn) drawSunShadowMap(sun);
    glNamedBufferSubData(gl.sunShadowBuffer.get(), 0, sizeof(SunShadowBlock), &sun.block);
    glBindBufferBase(GL_UNIFORM_BUFFER, 3, gl.sunShadowBuffer.get());
    glBindTextureUnit(16, gl.sunShadowMap.get());

    // Shadows of the translated shaders.
    const bool originals = options.originalShaders && translatedProgramsReady(gl);
    shadowSplits_ = {};
    shadowCamera_ = camera;
    if (options.originalShadows && originals) {
        shadowSplits_ = original::sunShadowSplits(camera, environment_, aspect);
        if (shadowSplits_.sun != 0) drawOriginalShadowAtlas(shadowSplits_);
    }

    const MirrorRecord mirror = drawReflection(camera, viewport, options);

    // The scene pass.
    glBindFramebuffer(GL_FRAMEBUFFER, targets.sceneFramebuffer.get());
    glViewport(0, 0, width, height);
    scissorCell_ = -1;
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClearNamedFramebufferfv(targets.sceneFramebuffer.get(), GL_COLOR, 0, kClearColour);
    const float farDepth = 1.0f;
    glClearNamedFramebufferfv(targets.sceneFramebuffer.get(), GL_DEPTH, 0, &farDepth);
    glEnable(GL_DEPTH_TEST);
    glUseProgram(gl.sceneProgram.get());
    glProgramUniformMatrix4fv(gl.sceneProgram.get(), 0, 1, GL_FALSE, glm::value_ptr(viewProj));
    glProgramUniform1i(gl.sceneProgram.get(), 2, options.lighting ? 1 : 0);
    glBlendColor(0.5f, 0.5f, 0.5f, 0.5f);
    if (originals) prepareOriginalConstants(camera, viewport, options, mirror.valid ? &mirror : nullptr);

    deferredOriginals_.clear();
    drawSceneList(options, viewport, originals);
    scissorCell_ = -1;
    glDisable(GL_SCISSOR_TEST);
    if (originals && !deferredOriginals_.empty()) drawDeferredOriginals(viewport);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
    glDisable(GL_BLEND);

    // Water, or the depth copy the post pass reads.
    if (options.water == 1) {
        drawWater(camera, viewport, options);
    } else if (water.haze.w > 0.5f || water.weather.x > 0.5f || water.waterPass[2].x > 0.0f) {
        blitWhole(targets.sceneFramebuffer.get(), targets.depthCopyFramebuffer.get(), width, height,
                  GL_DEPTH_BUFFER_BIT);
    }

    drawParticles(camera, viewport, viewProj, options);
    drawLines(viewProj, options.lineSegments);

    // Resolve, the screen filter's blur copy and the post pass.
    const bool multisampled = targets.drawnSamples > 1;
    if (multisampled)
        blitWhole(targets.sceneFramebuffer.get(), targets.resolveFramebuffer.get(), width, height,
                  GL_COLOR_BUFFER_BIT);
    const ScreenFilter* filter = options.screenFilter;
    if (filter != nullptr && filter->active()) {
        const uint32_t resolved =
            multisampled ? targets.resolveFramebuffer.get() : targets.sceneFramebuffer.get();
        blitHalfChain(resolved, targets.filterBlurFramebuffer.get(), targets.filterBlur.get(), width,
                      height);
        if (filter->dof != 0)
            blitWhole(targets.sceneFramebuffer.get(), targets.depthCopyFramebuffer.get(), width,
                      height, GL_DEPTH_BUFFER_BIT);
    }
    drawPost(viewport, options);

    // The finished image for the next frame's feedback.
    if (captureFeedback)
        blitHalfChain(0, targets.feedbackFramebuffer.get(), targets.feedback.get(), width, height);
    feedbackValid_ = captureFeedback;

    if (!options.overlayLines.empty() || !options.overlayVertices.empty()) drawOverlay(viewport, options);
}

void GlRenderer::dispatchOcean(const FrameOptions& options) {
    GlResources& gl = *gl_;
    const ocean::FrameParams params = ocean::frameParams(gl.oceanState, options);
    const int32_t n = params.cfg.y;
    const uint32_t program = gl.oceanProgram.get();
    const uint32_t texture = gl.oceanTexture.get();
    const GLbitfield barrier =
        GL_SHADER_IMAGE_ACCESS_BARRIER_BIT | GL_SHADER_STORAGE_BARRIER_BIT | GL_TEXTURE_FETCH_BARRIER_BIT;

    glUseProgram(program);
    const uint64_t spectrumOffset = n == 128 ? 0 : ocean::kGrid64ByteOffset;
    glBindBufferRange(GL_SHADER_STORAGE_BUFFER, 0, gl.oceanSpectrumBuffer.get(),
                      GLintptr(spectrumOffset), GLsizeiptr(uint64_t(n) * uint64_t(n) * 48));
    glBindBufferRange(GL_SHADER_STORAGE_BUFFER, 1, gl.oceanWorkBuffer.get(), 0,
                      GLsizeiptr(kOceanWorkBytes));
    glProgramUniform4fv(program, 1, 1, glm::value_ptr(params.par));
    glProgramUniform4fv(program, 2, 3, glm::value_ptr(params.cas[0]));

    const auto bindLevels = [&](int32_t source, int32_t destination) {
        glBindImageTexture(0, texture, source, GL_TRUE, 0, GL_READ_WRITE, GL_RGBA16F);
        glBindImageTexture(1, texture, destination, GL_TRUE, 0, GL_WRITE_ONLY, GL_RGBA16F);
    };
    const auto setConfig = [&](int32_t pass, int32_t size) {
        glProgramUniform4i(program, 0, pass, size, params.cfg.z, params.cfg.w);
    };

    // Evolve, transform and assemble the grid; the 64-grid works on level 1.
    const int32_t base = n == 128 ? 0 : 1;
    for (int32_t pass = 0; pass < 4; ++pass) {
        bindLevels(base, base + 1);
        setConfig(pass, n);
        const GLuint groups = pass == 1 || pass == 2 ? GLuint(n) : GLuint((n * n + 63) / 64);
        glDispatchCompute(groups, 1, 3);
        glMemoryBarrier(barrier);
    }
    if (n == 64) {
        // Bring level 1 up to level 0.
        bindLevels(1, 0);
        setConfig(5, 128);
        glDispatchCompute(256, 1, 3);
        glMemoryBarrier(barrier);
    }
    // The mip chain down to 1 x 1.
    for (int32_t level = base; level <= 6; ++level) {
        const int32_t size = 128 >> (level + 1);
        bindLevels(level, level + 1);
        setConfig(4, size);
        glDispatchCompute(GLuint((size * size + 63) / 64), 1, 3);
        glMemoryBarrier(barrier);
    }
}

} // namespace qz::render
