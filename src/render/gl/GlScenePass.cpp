// The scene pass of the OpenGL renderer: the draw-list walk with the
// generic scene program or the translated game shaders, the deferred draws
// that read a copy of the scene, the planar reflection and the portal-cell
// scissor.

#include "render/camera/Scissor.h"
#include "render/gl/GlDrawList.h"
#include "render/gl/GlRenderer.h"

#include <epoxy/gl.h>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <span>

namespace qz::render {
namespace {

constexpr float kClearColour[4] = {0.08f, 0.09f, 0.11f, 1.0f};

/// The GL state a walk has set, so that it changes only what differs.
struct WalkState {
    uint32_t program = 0; ///< program in use; 0 = none yet
    int64_t mesh = -1;    ///< mesh whose vertex array is bound; -1 = none
    int blendMode = -1;   ///< blend mode set; -1 = none
    int64_t slot = -1;    ///< per-draw slot bound at uniform binding 2; -1 = none
    int cull = -1;        ///< face culling: -1 unknown, 0 off, 1 on
};

/// True for the modes that blend like mode 1 (alpha blending).
bool alphaLike(uint8_t mode) { return mode != 0 && mode != 2 && mode != 3; }

void applyBlendState(const BlendState& b) {
    glDepthMask(b.depthWrite ? GL_TRUE : GL_FALSE);
    glDepthFunc(b.lessEqual ? GL_LEQUAL : GL_LESS);
    if (b.blend) {
        glEnable(GL_BLEND);
        glBlendFunc(b.sourceFactor, b.destinationFactor);
    } else {
        glDisable(GL_BLEND);
    }
}

/// Sets `mode` when it differs from the current one; the depth-write rule
/// of alpha blending is applied on every alpha-blended item.
void setBlendMode(WalkState& st, uint8_t mode, bool alphaDepthWrites) {
    if (int(mode) != st.blendMode) {
        applyBlendState(blendStateFor(mode, alphaDepthWrites));
        st.blendMode = mode;
    } else if (alphaLike(mode)) {
        glDepthMask(alphaDepthWrites ? GL_TRUE : GL_FALSE);
    }
}

void setCulling(WalkState& st, bool on) {
    if (int(on) == st.cull) return;
    if (on) glEnable(GL_CULL_FACE);
    else glDisable(GL_CULL_FACE);
    st.cull = on ? 1 : 0;
}

/// Puts translated program `program` in use and binds the vertex array of
/// `mesh` (mesh index `meshIndex`), each only when the walk has not set it.
void useTranslatedProgram(WalkState& st, uint32_t program, const GlMesh& mesh, uint32_t meshIndex) {
    if (st.program != program) {
        glUseProgram(program);
        st.program = program;
    }
    if (st.mesh != int64_t(meshIndex)) {
        glBindVertexArray(mesh.vao.get());
        st.mesh = meshIndex;
    }
}

void drawRange(const scene::SubMesh& s) {
    glDrawElements(GL_TRIANGLES, GLsizei(s.indexCount), GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(uintptr_t(s.firstIndex) * sizeof(uint32_t)));
}

/// The texture the generic programs sample for a texture id: the scene's
/// 2D texture, or white when the id has none or names a cube map.
uint32_t genericTexture(const GlResources& gl, const std::unordered_set<uint32_t>& cubes,
                        uint32_t id) {
    if (cubes.count(id) != 0) return gl.whiteTexture.get();
    const auto it = gl.texturesById.find(id);
    return it != gl.texturesById.end() ? it->second : gl.whiteTexture.get();
}

/// `uAlphaRef`, `uFade` and the texture of a generic draw, then the draw.
void drawGeneric(const GlResources& gl, const std::unordered_set<uint32_t>& cubes,
                 const scene::SubMesh& s, float fade) {
    const uint32_t program = gl.sceneProgram.get();
    glProgramUniform1f(program, 3, float(alphaReference(s)) / 255.0f);
    glProgramUniform2f(program, 4, fade, blendMode(s) == 0 ? 1.0f : 0.0f);
    glBindTextureUnit(0, genericTexture(gl, cubes, s.texture));
    drawRange(s);
}

/// GL program of translated program index `p`, 0 when there is none.
uint32_t translatedProgram(const GlResources& gl, int32_t p) {
    return p >= 0 && size_t(p) < gl.originalPrograms.size() ? gl.originalPrograms[size_t(p)] : 0u;
}

void bindSlot(const GlResources& gl, uint64_t slot, uint64_t stride) {
    glBindBufferRange(GL_UNIFORM_BUFFER, 2, gl.objectBuffer.get(), GLintptr(slot * stride),
                      GLsizeiptr(kObjectSlotBytes));
}

void bindMaterial(const GlResources& gl, const GlMesh& mesh, size_t j) {
    const uint64_t offset = j < mesh.materialOffsets.size() ? mesh.materialOffsets[j] : 0;
    glBindBufferRange(GL_UNIFORM_BUFFER, 1, gl.materialBuffer.get(), GLintptr(offset),
                      GLsizeiptr(kMaterialBlockBytes));
}

const StageTextures& stageTexturesOf(const GlMesh& mesh, size_t j) {
    static const StageTextures none{};
    return j < mesh.stageTextures.size() ? mesh.stageTextures[j] : none;
}

void bindStageTextures(const StageTextures& names) {
    GLuint units[16];
    std::copy(names.begin(), names.end(), units);
    glBindTextures(0, 16, units);
}

} // namespace

void GlRenderer::applyCellScissor(uint32_t mesh, Viewport viewport) {
    if (mesh >= meshCells_.size()) {
        if (scissorCell_ != -1) {
            scissorCell_ = -1;
            glDisable(GL_SCISSOR_TEST);
        }
        return;
    }
    const int32_t c = meshCells_[mesh];
    if (c == scissorCell_) return;
    scissorCell_ = c;
    if (c >= 0 && size_t(c) < cellRects_.size()) {
        const CellRect& r = cellRects_[size_t(c)];
        const ScissorBox box =
            scissorFromNdc(viewport.width, viewport.height, false, r.x0, r.y0, r.x1, r.y1);
        glEnable(GL_SCISSOR_TEST);
        glScissor(box.x, box.y, box.width, box.height);
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
}

void GlRenderer::drawSceneList(const FrameOptions& options, Viewport viewport, bool originals) {
    GlResources& gl = *gl_;
    const std::span<const GlMesh> meshes(gl.meshes);
    const size_t meshCount = meshes.size();
    const size_t skyItems = leadingSkyItems(meshes, drawList_);
    const bool enhancedWater = options.water == 1;
    const uint64_t stride = objectSlotStride(gl.uboAlignment);
    const uint64_t slotCount = std::max<uint64_t>(2 * meshCount, objectSlotCount_);
    const uint32_t reflection = reflectionValid_ ? gl.sceneTargets.reflection.get() : 0u;
    const uint32_t generic = gl.sceneProgram.get();

    WalkState st;
    st.program = generic;
    for (size_t k = 0; k < drawList_.size(); ++k) {
        const DrawItem item = drawList_[k];
        const GlMesh& mesh = meshes[item.mesh];
        const scene::SubMesh& s = mesh.submeshes[item.submesh];
        if (skyItems > 0 && k == skyItems) {
            // The sky never occludes the world.
            scissorCell_ = -1;
            glDisable(GL_SCISSOR_TEST);
            glDepthMask(GL_TRUE);
            glClear(GL_DEPTH_BUFFER_BIT);
            st.blendMode = -1;
        }
        const float fade = meshFade(fades_, item.mesh);
        const uint8_t mode = effectiveBlendMode(s, fade);
        if (enhancedWater &&
            (mesh.isWater != 0 || (item.mesh < inWater_.size() && inWater_[item.mesh] != 0 &&
                                   hasReflectionStage(mesh, item.submesh))))
            continue; // drawn by the water pass
        const int32_t p = originals ? programIndex(mesh, item.submesh) : -1;
        const uint32_t translated = translatedProgram(gl, p);
        if (translated != 0 && sceneCopyMask(mesh, item.submesh) != 0) {
            deferredOriginals_.push_back(item); // reads the scene colour: drawn after a copy
            continue;
        }
        applyCellScissor(item.mesh, viewport);

        if (translated == 0) {
            bool setModel = false;
            if (st.program != generic) {
                glUseProgram(generic);
                st.program = generic;
                setModel = true;
            }
            if (st.mesh != int64_t(item.mesh)) {
                glBindVertexArray(mesh.vao.get());
                st.mesh = item.mesh;
                setModel = true;
            }
            if (setModel) glProgramUniformMatrix4fv(generic, 1, 1, GL_FALSE, glm::value_ptr(mesh.model));
        } else {
            useTranslatedProgram(st, translated, mesh, item.mesh);
        }

        setBlendMode(st, mode, alphaDepthWrite(s, fade));
        setCulling(st, options.cullBackFaces && s.twoSided == 0);

        if (translated == 0) {
            drawGeneric(gl, cubeTextureIds_, s, fade);
            continue;
        }
        const uint32_t mask = reflectionMask(mesh, item.submesh);
        const uint64_t slot =
            drawSlot(mesh, item.mesh, item.submesh, meshCount, slotCount, reflection != 0 && mask != 0);
        if (int64_t(slot) != st.slot) {
            bindSlot(gl, slot, stride);
            st.slot = int64_t(slot);
        }
        bindMaterial(gl, mesh, item.submesh);
        bindStageTextures(
            substituteStageTextures(stageTexturesOf(mesh, item.submesh), mask, reflection, 0, 0, 0));
        drawRange(s);
    }
}

void GlRenderer::drawDeferredOriginals(Viewport viewport) {
    GlResources& gl = *gl_;
    GlSceneTargets& t = gl.sceneTargets;
    const int32_t w = t.width;
    const int32_t h = t.height;
    scissorCell_ = -1;
    glDisable(GL_SCISSOR_TEST); // the copies are whole
    glBlitNamedFramebuffer(t.sceneFramebuffer.get(), t.colorCopyFramebuffer.get(), 0, 0, w, h, 0, 0,
                           w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBlitNamedFramebuffer(t.sceneFramebuffer.get(), t.depthCopyFramebuffer.get(), 0, 0, w, h, 0, 0,
                           w, h, GL_DEPTH_BUFFER_BIT, GL_NEAREST);

    const std::span<const GlMesh> meshes(gl.meshes);
    const size_t meshCount = meshes.size();
    const uint64_t stride = objectSlotStride(gl.uboAlignment);
    const uint64_t slotCount = std::max<uint64_t>(2 * meshCount, objectSlotCount_);
    const uint32_t reflection = reflectionValid_ ? t.reflection.get() : 0u;

    WalkState st;
    glDisable(GL_CULL_FACE);
    for (const DrawItem item : deferredOriginals_) {
        const GlMesh& mesh = meshes[item.mesh];
        const scene::SubMesh& s = mesh.submeshes[item.submesh];
        glUseProgram(translatedProgram(gl, programIndex(mesh, item.submesh)));
        glBindVertexArray(mesh.vao.get());
        applyCellScissor(item.mesh, viewport);
        const float fade = meshFade(fades_, item.mesh);
        setBlendMode(st, effectiveBlendMode(s, fade), false);
        const uint32_t mask = reflectionMask(mesh, item.submesh);
        bindSlot(gl, drawSlot(mesh, item.mesh, item.submesh, meshCount, slotCount, reflection != 0 && mask != 0),
                 stride);
        bindMaterial(gl, mesh, item.submesh);
        bindStageTextures(substituteStageTextures(stageTexturesOf(mesh, item.submesh), mask,
                                                  reflection, sceneCopyMask(mesh, item.submesh),
                                                  t.colorCopy.get(), t.depthCopy.get()));
        drawRange(s);
    }
    scissorCell_ = -1;
    glDisable(GL_SCISSOR_TEST);
}

MirrorRecord GlRenderer::drawReflection(const Camera& camera, Viewport viewport,
                                        const FrameOptions& options) {
    reflectionValid_ = false;
    GlResources& gl = *gl_;
    if (!options.originalShaders || !translatedProgramsReady(gl)) return {};
    const std::span<const GlMesh> meshes(gl.meshes);
    const std::optional<uint32_t> reflective = reflectionMesh(meshes, drawList_, camera.position);
    if (!reflective) return {};
    const float planeZ = meshes[*reflective].reflectionHeight;
    if (!(planeZ < camera.position.z)) return {};

    const float aspect = float(viewport.width) / float(viewport.height);
    MirrorRecord record;
    record.mirror = mirrorCamera(camera, true, aspect, planeZ);
    record.planeZ = planeZ;
    const Camera& mirrored = record.mirror.camera;
    const glm::mat4 viewProj = mirrored.projection(aspect) * mirrored.view();

    GlSceneTargets& t = gl.sceneTargets;
    const Viewport half{halfSize(viewport.width), halfSize(viewport.height)};
    glBindFramebuffer(GL_FRAMEBUFFER, t.reflectionFramebuffer.get());
    glViewport(0, 0, half.width, half.height);
    glDisable(GL_SCISSOR_TEST);
    scissorCell_ = -1;
    glDepthMask(GL_TRUE);
    glClearNamedFramebufferfv(t.reflectionFramebuffer.get(), GL_COLOR, 0, kClearColour);
    const float one = 1.0f;
    glClearNamedFramebufferfv(t.reflectionFramebuffer.get(), GL_DEPTH, 0, &one);
    glEnable(GL_DEPTH_TEST);
    glBlendColor(0.5f, 0.5f, 0.5f, 0.5f);

    prepareOriginalConstants(mirrored, half, options, nullptr);

    const size_t meshCount = meshes.size();
    const size_t skyItems = leadingSkyItems(meshes, drawList_);
    const uint64_t stride = objectSlotStride(gl.uboAlignment);
    const uint64_t slotCount = std::max<uint64_t>(2 * meshCount, objectSlotCount_);
    const uint32_t generic = gl.sceneProgram.get();

    WalkState st;
    for (size_t k = 0; k < drawList_.size(); ++k) {
        const DrawItem item = drawList_[k];
        const GlMesh& mesh = meshes[item.mesh];
        const scene::SubMesh& s = mesh.submeshes[item.submesh];
        if (skyItems > 0 && k == skyItems) {
            glDepthMask(GL_TRUE);
            glClear(GL_DEPTH_BUFFER_BIT);
            st.blendMode = -1;
        }
        if (mesh.isWater != 0) continue;
        const uint32_t translated = translatedProgram(gl, programIndex(mesh, item.submesh));
        if (translated != 0 &&
            (reflectionMask(mesh, item.submesh) != 0 || sceneCopyMask(mesh, item.submesh) != 0))
            continue; // nothing reflects itself, nothing reads the scene copy here
        const float fade = meshFade(fades_, item.mesh);

        if (translated == 0) {
            if (st.program != generic) {
                glUseProgram(generic);
                st.program = generic;
                glProgramUniformMatrix4fv(generic, 0, 1, GL_FALSE, glm::value_ptr(viewProj));
                glProgramUniform1i(generic, 2, options.lighting ? 1 : 0);
            }
            glProgramUniformMatrix4fv(generic, 1, 1, GL_FALSE, glm::value_ptr(mesh.model));
            glBindVertexArray(mesh.vao.get());
            st.mesh = item.mesh;
        } else {
            useTranslatedProgram(st, translated, mesh, item.mesh);
        }
        setBlendMode(st, effectiveBlendMode(s, fade), alphaDepthWrite(s, fade));
        setCulling(st, options.cullBackFaces && s.twoSided == 0);

        if (translated == 0) {
            drawGeneric(gl, cubeTextureIds_, s, fade);
            continue;
        }
        const uint64_t slot = drawSlot(mesh, item.mesh, item.submesh, meshCount, slotCount, false);
        if (int64_t(slot) != st.slot) {
            bindSlot(gl, slot, stride);
            st.slot = int64_t(slot);
        }
        bindMaterial(gl, mesh, item.submesh);
        bindStageTextures(stageTexturesOf(mesh, item.submesh));
        drawRange(s);
    }

    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
    glDisable(GL_BLEND);
    reflectionValid_ = true;
    record.valid = true;
    return record;
}

} // namespace qz::render
