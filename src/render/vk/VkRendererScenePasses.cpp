// The scene geometry of a frame: the draw list, the sun shadow atlas, the
// planar reflection pass, the scene pass (sky, depth prepass, indirect
// lighting, shading) and the screen copies with the entries that read them.
//
// Every recorder writes into the frame's command buffer and skips redundant
// state within one rendering (pipeline, mesh buffers, unit scissor, texture
// and per-pass descriptor sets); pass_ holds that state.
#include "render/camera/Bounds.h"
#include "render/camera/Camera.h"
#include "render/camera/Scissor.h"
#include "render/translated/ShaderBlocks.h"
#include "render/translated/TranslatedLights.h"
#include "render/vk/VkRenderer.h"
#include "render/vk/device/Barriers.h"
#include "render/vk/frame/RenderingInfo.h"
#include "render/vk/frame/VkDrawList.h"
#include "render/water/Water.h"

#include <cmath>
#include <cstring>
#include <memory>

namespace qz::render::vk {
namespace {

/// Background of the scene and reflection targets.
constexpr VkClearColorValue kSceneClear{{0.08f, 0.09f, 0.11f, 1.0f}};

/// Scene-shader stages of the push blocks.
constexpr VkShaderStageFlags kPushStages = VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT;

constexpr VkPipelineStageFlags2 kDepthStages =
    VK_PIPELINE_STAGE_2_EARLY_FRAGMENT_TESTS_BIT | VK_PIPELINE_STAGE_2_LATE_FRAGMENT_TESTS_BIT;
constexpr VkAccessFlags2 kDepthAccess =
    VK_ACCESS_2_DEPTH_STENCIL_ATTACHMENT_READ_BIT | VK_ACCESS_2_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT;
constexpr VkAccessFlags2 kColorAccess = VK_ACCESS_2_COLOR_ATTACHMENT_READ_BIT | VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT;
/// Stages that may still read or write a target from earlier in the frame
/// or from the previous frame in the queue.
constexpr VkPipelineStageFlags2 kEarlierUse =
    VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT | VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT |
    VK_PIPELINE_STAGE_2_COPY_BIT | VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT | kDepthStages;

/// A colour target made ready for drawing, its contents discarded.
VkImageMemoryBarrier2 colorToAttachment(VkImage image) {
    return imageBarrierInfo(image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_UNDEFINED,
                            VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, kEarlierUse, VK_ACCESS_2_NONE,
                            VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT, kColorAccess);
}

/// A depth target made ready for drawing (or for a depth resolve), its
/// contents discarded.
VkImageMemoryBarrier2 depthToAttachment(VkImage image) {
    return imageBarrierInfo(image, VK_IMAGE_ASPECT_DEPTH_BIT, VK_IMAGE_LAYOUT_UNDEFINED,
                            VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL, kEarlierUse, VK_ACCESS_2_NONE,
                            kDepthStages | VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT,
                            kDepthAccess | VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT);
}

VkViewport flippedViewport(VkExtent2D extent) {
    return VkViewport{0.0f, float(extent.height), float(extent.width), -float(extent.height), 0.0f, 1.0f};
}

VkRect2D fullRect(VkExtent2D extent) { return VkRect2D{{0, 0}, extent}; }

/// Clears the depth attachment of the rendering in progress to 1.
void clearDepth(VkCommandBuffer cmd, VkExtent2D extent) {
    VkClearAttachment a{};
    a.aspectMask = VK_IMAGE_ASPECT_DEPTH_BIT;
    a.clearValue.depthStencil = {1.0f, 0};
    VkClearRect r{fullRect(extent), 0, 1};
    vkCmdClearAttachments(cmd, 1, &a, 1, &r);
}

VkCullModeFlags cullMode(FrameOptions const& options, scene::SubMesh const& s) {
    return options.cullBackFaces && !doubleSided(s) ? VK_CULL_MODE_BACK_BIT : VK_CULL_MODE_NONE;
}

/// The whole index range of a submesh lies inside the mesh's index buffer.
bool drawable(GpuMesh const& mesh, scene::SubMesh const& s) {
    return mesh.vertices.buffer != VK_NULL_HANDLE && mesh.indices.buffer != VK_NULL_HANDLE && s.indexCount > 0 &&
           uint64_t(s.firstIndex) + s.indexCount <= mesh.indexCount;
}

}  // namespace

// ---------------------------------------------------------------------------
// Draw list

void VkRenderer::buildDrawList(FrameContext& fc) {
    ++sceneFrame_;
    reflectionRan_ = false;
    mirrorTexture_ = {};
    screenList_.clear();
    std::span<const MeshFade> const fades = fc.options ? fc.options->meshFades : std::span<const MeshFade>{};
    std::span<const CellRect> const views = fc.options ? fc.options->cellRects : std::span<const CellRect>{};
    fc.opacity = meshOpacities(meshes_.size(), fades);
    vk::buildDrawList(meshes_, fc.opacity, fc.eye, fc.drawList);
    unitRects_.assign(views.begin(), views.end());
    fc.unitView = meshUnitViews(meshes_.size(), meshSlots_, unitRects_);
    removeHiddenUnits(fc.drawList, fc.unitView, unitRects_);
}

// ---------------------------------------------------------------------------
// Shared recording helpers

void VkRenderer::bindMesh(VkCommandBuffer cmd, uint32_t mesh) {
    GpuMesh const& m = meshes_[mesh];
    VkDeviceSize const offset = 0;
    vkCmdBindVertexBuffers(cmd, 0, 1, &m.vertices.buffer, &offset);
    vkCmdBindIndexBuffer(cmd, m.indices.buffer, 0, VK_INDEX_TYPE_UINT32);
    pass_.mesh = mesh;
}

void VkRenderer::setUnitScissor(FrameContext const& fc, int64_t mesh) {
    int32_t unit = -1;
    if (mesh >= 0 && size_t(mesh) < fc.unitView.size()) unit = fc.unitView[size_t(mesh)];
    if (unit < 0 || size_t(unit) >= unitRects_.size()) unit = -1;
    if (!pass_.unitScissors || unit == pass_.unit) return;
    pass_.unit = unit;
    VkRect2D rect = fullRect(pass_.extent);
    if (unit >= 0) {
        CellRect const& r = unitRects_[size_t(unit)];
        ScissorBox const b =
            scissorFromNdc(int32_t(pass_.extent.width), int32_t(pass_.extent.height), true, r.x0, r.y0, r.x1, r.y1);
        rect = VkRect2D{{b.x, b.y}, {uint32_t(b.width), uint32_t(b.height)}};
    }
    vkCmdSetScissor(fc.cmd, 0, 1, &rect);
}

bool VkRenderer::outsideUnitView(FrameContext const& fc, uint32_t mesh) const {
    if (mesh >= fc.unitView.size()) return false;
    int32_t const unit = fc.unitView[mesh];
    return unit >= 0 && size_t(unit) < unitRects_.size() && emptyUnitView(unitRects_[size_t(unit)]);
}

uint64_t VkRenderer::translatedLightSet(FrameContext const& fc, uint32_t mesh, uint32_t subMesh) {
    GpuMesh const& m = meshes_[mesh];
    if (lightSets_.size() != meshes_.size()) lightSets_.assign(meshes_.size(), {});
    std::vector<LightSetSlot>& slots = lightSets_[mesh];
    if (slots.size() != m.pointLists.size() + 1) slots.assign(m.pointLists.size() + 1, {});
    int16_t const list = m.subMeshes[subMesh].lightSet;
    bool const useList = list >= 0 && size_t(list) < m.pointLists.size();
    LightSetSlot& slot = slots[useList ? size_t(list) + 1 : 0];
    if (slot.stamp == sceneFrame_ && sceneFrame_ != 0) return slot.set;
    slot.stamp = sceneFrame_;
    slot.set = useList ? original::lightSet(sceneInfo_.environment, m.pointLists[size_t(list)], m.model, m.lightGroupMask, fc.eye)
                       : original::lightSet(sceneInfo_.environment, m.lightGroupMask, glm::vec3(m.sphere), m.sphere.w, fc.eye);
    return slot.set;
}

// ---------------------------------------------------------------------------
// Recorders

void VkRenderer::drawEntry(FrameContext& fc, DrawEntry const& entry, bool reflection) {
    if (entry.mesh >= meshes_.size()) return;
    GpuMesh const& mesh = meshes_[entry.mesh];
    if (entry.subMesh >= mesh.subMeshes.size()) return;
    scene::SubMesh const& s = mesh.subMeshes[entry.subMesh];
    if (!drawable(mesh, s)) return;
    FrameOptions const& options = *fc.options;
    // The water pass draws these with enhanced water.
    if (!reflection && fc.waterEnhanced && isWaterSubmesh(mesh, entry.mesh, entry.subMesh, fc.inWaterVolume)) return;

    float const opacity = entry.mesh < fc.opacity.size() ? fc.opacity[entry.mesh] : 1.0f;
    uint8_t const blend = effectiveBlend(s, opacity);
    int32_t const flags =
        reflection ? 0 : sceneFlags(fc.rtActive, skySubMesh(s), blend, mesh.waterSurface, fc.rtReflections);

    // Translated shaders where the mesh has them.
    if (fc.useOriginals && entry.mesh < translatedBindings_.size() &&
        entry.subMesh < translatedBindings_[entry.mesh].size()) {
        TranslatedBinding const& b = translatedBindings_[entry.mesh][entry.subMesh];
        if (b.program >= 0 && size_t(b.program) < translatedPrograms_.size()) {
            if (b.samplerMask != 0) {
                if (!reflection) screenList_.push_back(entry);
                return;
            }
            unsigned const variant =
                reflection ? (fc.sunShadowNeeded ? kVariantSunShadows : kVariantPlain)
                           : shadingVariant(flags, fc.sunShadowNeeded);
            drawTranslated(fc, entry, pipelineFor(b.program, variant, blend), blend, false);
            return;
        }
    }

    VkCommandBuffer const cmd = fc.cmd;
    VkPipelineLayout const layout = layouts_.sceneLayout;
    VkPipeline const pipeline = pipelines_.scenePipelines[blend];
    if (pipeline == VK_NULL_HANDLE) return;
    // Set 0 goes first: binding it over a set 0 of the translated layout
    // disturbs every higher set, so the per-pass sets are bound after it.
    auto const found = textureById_.find(s.texture);
    VkDescriptorSet texture = statics_.whiteSet;
    if (s.texture != 0 && found != textureById_.end() && found->second.set != VK_NULL_HANDLE)
        texture = found->second.set;
    if (texture != pass_.texture || !pass_.sceneSetsBound) {
        vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, layout, 0, 1, &texture, 0, nullptr);
        pass_.texture = texture;
        pass_.origSetsBound = false;
    }
    if (!pass_.sceneSetsBound) {
        vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, layout, 1, 1, &statics_.shadowSets[fc.slot], 0,
                                nullptr);
        if (fc.rtActive && rtSet_ != VK_NULL_HANDLE)
            vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, layout, 2, 1, &rtSet_, 0, nullptr);
        pass_.sceneSetsBound = true;
        pass_.origSetsBound = false;  // the two layouts disturb each other's sets
    }
    if (pipeline != pass_.pipeline) {
        vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline);
        pass_.pipeline = pipeline;
    }
    if (pass_.mesh != int64_t(entry.mesh)) bindMesh(cmd, entry.mesh);
    setUnitScissor(fc, entry.mesh);

    ScenePush push;
    push.viewProj = pass_.viewProj;
    push.model = mesh.model;
    push.lighting = options.lighting ? 1 : 0;
    push.alphaRef = float(s.alphaTest) / 255.0f;
    push.flags = flags;
    push.fade = pushFade(opacity, blend);
    vkCmdPushConstants(cmd, layout, kPushStages, 0, sizeof push, &push);
    vkCmdSetCullMode(cmd, cullMode(options, s));
    if (blend == 1) vkCmdSetDepthWriteEnable(cmd, blendedDepthWrite(s, opacity) ? VK_TRUE : VK_FALSE);
    vkCmdDrawIndexed(cmd, s.indexCount, 1, s.firstIndex, 0, 0);
}

void VkRenderer::drawTranslated(FrameContext& fc, DrawEntry const& entry, VkPipeline pipeline, uint8_t blend,
                                bool cullNone) {
    // A variant that could not be made leaves the entry out.
    if (pipeline == VK_NULL_HANDLE) return;
    GpuMesh const& mesh = meshes_[entry.mesh];
    scene::SubMesh const& s = mesh.subMeshes[entry.subMesh];
    if (!drawable(mesh, s)) return;
    TranslatedBinding const& binding = translatedBindings_[entry.mesh][entry.subMesh];
    VkCommandBuffer const cmd = fc.cmd;
    VkPipelineLayout const layout = layouts_.origLayout;

    if (pipeline != pass_.pipeline) {
        vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline);
        pass_.pipeline = pipeline;
    }
    if (!pass_.origSetsBound) {
        // Sets in ascending order: binding set 1 over a set 1 of the generic
        // layout would disturb every higher set bound before it.
        VkDescriptorSet const frameSet =
            pass_.mirrored ? statics_.mirrorFrameBlockSets[fc.slot] : statics_.frameBlockSets[fc.slot];
        vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, layout, 0, 1, &frameSet, 0, nullptr);
        vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, layout, 1, 1, &binding.set, 0, nullptr);
        vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, layout, 2, 1, &statics_.shadowSets[fc.slot], 0,
                                nullptr);
        if (fc.rtActive && rtSet_ != VK_NULL_HANDLE)
            vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, layout, 3, 1, &rtSet_, 0, nullptr);
        pass_.origSetsBound = true;
        // Set 0 of the translated layout is not the generic one's: the generic
        // texture and per-pass sets must be bound again after this.
        pass_.sceneSetsBound = false;
        pass_.texture = VK_NULL_HANDLE;
    } else {
        // Set 1 was last bound with this layout: the higher sets stay.
        vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, layout, 1, 1, &binding.set, 0, nullptr);
    }

    float const opacity = entry.mesh < fc.opacity.size() ? fc.opacity[entry.mesh] : 1.0f;
    QzObject block{};
    drawConstants(block, pass_.viewProj, mesh.model, translatedLightSet(fc, entry.mesh, entry.subMesh), opacity);
    std::vector<int32_t> const& slots = irradiance_.slots();
    int32_t const slot = entry.mesh < slots.size() ? slots[entry.mesh] : 0;
    block.irradiance = slot > 0 ? uint32_t(slot) : 0u;
    glm::mat4 waves(0.0f);
    waterWaves(waves, fc.options->waterVolumes, mesh.sphere.x, mesh.sphere.y, mesh.sphere.w);
    for (int c = 0; c < 4; ++c) block.waves[size_t(c)] = waves[c];
    // The reflection matrix only once the reflection exists (never inside
    // the pass that draws it).
    if (reflectionRan_ && !pass_.mirrored && binding.waterStageMask != 0) block.inst = mirrorTexture_;
    vkCmdPushConstants(cmd, layout, kPushStages, 0, sizeof block, &block);

    if (pass_.mesh != int64_t(entry.mesh)) bindMesh(cmd, entry.mesh);
    setUnitScissor(fc, entry.mesh);
    vkCmdSetCullMode(cmd, cullNone ? VkCullModeFlags(VK_CULL_MODE_NONE) : cullMode(*fc.options, s));
    if (blend == 1 || opacity < 1.0f)
        vkCmdSetDepthWriteEnable(cmd, blendedDepthWrite(s, opacity) ? VK_TRUE : VK_FALSE);
    vkCmdDrawIndexed(cmd, s.indexCount, 1, s.firstIndex, 0, 0);
}

void VkRenderer::drawPrepass(FrameContext& fc, size_t first, size_t count) {
    if (!rtPipelines_ || count == 0 || pipelines_.prepassPipeline == VK_NULL_HANDLE) return;
    VkCommandBuffer const cmd = fc.cmd;
    VkPipelineLayout const layout = layouts_.sceneLayout;
    size_t const end = std::min(first + count, fc.drawList.size());
    for (size_t i = first; i < end; ++i) {
        DrawEntry const& entry = fc.drawList[i];
        if (entry.mesh >= meshes_.size()) continue;
        GpuMesh const& mesh = meshes_[entry.mesh];
        if (entry.subMesh >= mesh.subMeshes.size()) continue;
        scene::SubMesh const& s = mesh.subMeshes[entry.subMesh];
        float const opacity = entry.mesh < fc.opacity.size() ? fc.opacity[entry.mesh] : 1.0f;
        if (opacity < 1.0f || blendMode(s) != 0) break;  // end of the opaque prefix
        if (mesh.waterSurface) continue;
        if (fc.waterEnhanced && isWaterSubmesh(mesh, entry.mesh, entry.subMesh, fc.inWaterVolume)) continue;
        if (!drawable(mesh, s)) continue;

        if (fc.useOriginals && entry.mesh < translatedBindings_.size() &&
            entry.subMesh < translatedBindings_[entry.mesh].size()) {
            TranslatedBinding const& b = translatedBindings_[entry.mesh][entry.subMesh];
            if (b.program >= 0 && size_t(b.program) < translatedPrograms_.size() && b.samplerMask == 0) {
                drawTranslated(fc, entry, pipelineFor(b.program, kVariantPrepass, 0), 0, false);
                continue;
            }
        }
        if (pass_.pipeline != pipelines_.prepassPipeline) {
            vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, pipelines_.prepassPipeline);
            pass_.pipeline = pipelines_.prepassPipeline;
        }
        if (pass_.mesh != int64_t(entry.mesh)) bindMesh(cmd, entry.mesh);
        setUnitScissor(fc, entry.mesh);
        ScenePush push;
        push.viewProj = pass_.viewProj;
        push.model = mesh.model;
        push.lighting = fc.options->lighting ? 1 : 0;
        push.alphaRef = float(s.alphaTest) / 255.0f;
        push.fade = pushFade(opacity, 0);
        vkCmdPushConstants(cmd, layout, kPushStages, 0, sizeof push, &push);
        vkCmdSetCullMode(cmd, cullMode(*fc.options, s));
        auto const found = textureById_.find(s.texture);
        VkDescriptorSet texture = statics_.whiteSet;
        if (s.texture != 0 && found != textureById_.end() && found->second.set != VK_NULL_HANDLE)
            texture = found->second.set;
        if (texture != pass_.texture) {
            vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, layout, 0, 1, &texture, 0, nullptr);
            pass_.texture = texture;
            pass_.origSetsBound = false;
        }
        vkCmdDrawIndexed(cmd, s.indexCount, 1, s.firstIndex, 0, 0);
    }
}

// ---------------------------------------------------------------------------
// Sun shadows

void VkRenderer::recordSunShadows(FrameContext& fc) {
    if (statics_.sunShadowMap.image == VK_NULL_HANDLE || layouts_.shadowPipeline == VK_NULL_HANDLE) return;
    drawSunShadows(fc.cmd, fc.sunCascades, fc.clip, fc.eye);
}

void VkRenderer::drawSunShadows(VkCommandBuffer cmd, std::array<glm::mat4, 3> const& cascades, glm::mat4 const& post,
                                glm::vec3 const& eye) {
    VkImage const atlas = statics_.sunShadowMap.image;
    imageBarrier(cmd, imageBarrierInfo(atlas, VK_IMAGE_ASPECT_DEPTH_BIT, VK_IMAGE_LAYOUT_UNDEFINED,
                                       VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL, VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT,
                                       VK_ACCESS_2_NONE, kDepthStages, kDepthAccess));

    VkRenderingAttachmentInfo const depth =
        depthAttachment(statics_.sunShadowMap.view, VK_ATTACHMENT_LOAD_OP_CLEAR, VK_ATTACHMENT_STORE_OP_STORE);
    VkRenderingInfo const ri = renderingInfo({kSunShadowWidth, kSunShadowHeight}, nullptr, &depth);
    vkCmdBeginRendering(cmd, &ri);
    vkCmdSetCullMode(cmd, VK_CULL_MODE_NONE);
    vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, layouts_.shadowPipeline);

    VkPipelineLayout const layout = layouts_.sceneLayout;
    constexpr uint32_t tile = kSunShadowHeight;
    for (uint32_t c = 0; c < 3; ++c) {
        VkViewport const vp{float(tile * c), 0.0f, float(tile), float(tile), 0.0f, 1.0f};
        VkRect2D const sc{{int32_t(tile * c), 0}, {tile, tile}};
        vkCmdSetViewport(cmd, 0, 1, &vp);
        vkCmdSetScissor(cmd, 0, 1, &sc);
        ScenePush push;
        push.viewProj = post * cascades[c];
        push.lighting = 0;
        VkDescriptorSet bound = VK_NULL_HANDLE;
        for (size_t i = 0; i < meshes_.size(); ++i) {
            GpuMesh const& mesh = meshes_[i];
            if (!inLodRange(mesh, eye) || cullSphereXY(cascades[c], glm::vec3(mesh.sphere), mesh.sphere.w)) continue;
            bool meshBound = false;
            for (scene::SubMesh const& s : mesh.subMeshes) {
                std::optional<float> const reference = shadowAlphaReference(s);
                if (!reference || !drawable(mesh, s)) continue;
                if (!meshBound) {
                    bindMesh(cmd, uint32_t(i));
                    push.model = mesh.model;
                    meshBound = true;
                }
                push.alphaRef = *reference;
                vkCmdPushConstants(cmd, layout, kPushStages, 0, sizeof push, &push);
                auto const found = textureById_.find(s.texture);
                VkDescriptorSet texture = statics_.whiteSet;
                if (s.texture != 0 && found != textureById_.end() && found->second.set != VK_NULL_HANDLE)
                    texture = found->second.set;
                if (texture != bound) {
                    vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, layout, 0, 1, &texture, 0, nullptr);
                    bound = texture;
                }
                vkCmdDrawIndexed(cmd, s.indexCount, 1, s.firstIndex, 0, 0);
            }
        }
    }
    vkCmdEndRendering(cmd);
    pass_.mesh = -1;
    imageBarrier(cmd, imageBarrierInfo(atlas, VK_IMAGE_ASPECT_DEPTH_BIT, VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL,
                                       VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, kDepthStages,
                                       VK_ACCESS_2_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT,
                                       VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT, VK_ACCESS_2_SHADER_SAMPLED_READ_BIT));
}

// ---------------------------------------------------------------------------
// Reflection pass

void VkRenderer::recordReflectionPass(FrameContext& fc) {
    reflectionRan_ = false;
    mirrorTexture_ = {};
    if (!fc.useOriginals || fc.drawList.empty() || targets_.reflection.image == VK_NULL_HANDLE) return;

    // The nearest reflective surface gives the plane.
    auto const reflective = [&](DrawEntry const& e) {
        if (e.mesh >= translatedBindings_.size() || e.subMesh >= translatedBindings_[e.mesh].size()) return false;
        TranslatedBinding const& b = translatedBindings_[e.mesh][e.subMesh];
        if (b.program < 0 || b.waterStageMask == 0) return false;
        return !(fc.waterEnhanced && isWaterSubmesh(meshes_[e.mesh], e.mesh, e.subMesh, fc.inWaterVolume));
    };
    std::optional<uint32_t> const nearest = nearestReflective(meshes_, fc.drawList, fc.eye, reflective);
    if (!nearest) return;
    float const plane = meshes_[*nearest].waterHeight;
    if (!(plane < fc.eye.z)) return;  // camera below the plane (or no plane height)
    MirrorCamera const mirror = mirrorCamera(fc.camera, false, fc.aspect, plane);

    VkExtent2D const half = targets_.halfExtent;
    auto block = std::make_unique<QzFrame>();
    fillViewFrameBlock(fc, mirror.camera, half, *block);
    if (void* mapped = statics_.mirrorFrameBlocks[fc.slot].mapped) std::memcpy(mapped, block.get(), sizeof(QzFrame));

    VkCommandBuffer const cmd = fc.cmd;
    bool const msaa = targets_.reflectionMsaa.image != VK_NULL_HANDLE;
    VkImageMemoryBarrier2 barriers[3] = {colorToAttachment(targets_.reflection.image),
                                         depthToAttachment(targets_.reflectionDepth.image),
                                         colorToAttachment(targets_.reflectionMsaa.image)};
    imageBarriers(cmd, barriers, msaa ? 3 : 2);

    // With MSAA the multisampled colour is resolved by averaging into the
    // reflection colour and dropped.
    VkRenderingAttachmentInfo color =
        colorAttachment(msaa ? targets_.reflectionMsaa.view : targets_.reflection.view, VK_ATTACHMENT_LOAD_OP_CLEAR,
                        msaa ? VK_ATTACHMENT_STORE_OP_DONT_CARE : VK_ATTACHMENT_STORE_OP_STORE, kSceneClear);
    if (msaa) resolveInto(color, VK_RESOLVE_MODE_AVERAGE_BIT, targets_.reflection.view);
    VkRenderingAttachmentInfo const depth = depthAttachment(targets_.reflectionDepth.view, VK_ATTACHMENT_LOAD_OP_CLEAR,
                                                            VK_ATTACHMENT_STORE_OP_DONT_CARE);
    VkRenderingInfo const ri = renderingInfo(half, &color, &depth);
    vkCmdBeginRendering(cmd, &ri);

    pass_ = ScenePassState{};
    pass_.extent = half;
    pass_.mirrored = true;
    pass_.viewProj = fc.clip * mirror.camera.projection(fc.aspect) * mirror.camera.view();
    VkViewport const vp = flippedViewport(half);
    VkRect2D const sc = fullRect(half);
    vkCmdSetViewport(cmd, 0, 1, &vp);
    vkCmdSetScissor(cmd, 0, 1, &sc);

    size_t const sky = leadingSkyEntries(meshes_, fc.drawList);
    for (size_t i = 0; i < fc.drawList.size(); ++i) {
        if (i == sky && sky > 0) clearDepth(cmd, half);  // the sky lies behind everything
        DrawEntry const& e = fc.drawList[i];
        if (e.mesh >= meshes_.size() || meshes_[e.mesh].waterSurface) continue;
        drawEntry(fc, e, true);
    }
    vkCmdEndRendering(cmd);
    imageBarrier(cmd, imageBarrierInfo(targets_.reflection.image, VK_IMAGE_ASPECT_COLOR_BIT,
                                       VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
                                       VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT,
                                       VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT, VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT,
                                       VK_ACCESS_2_SHADER_SAMPLED_READ_BIT));
    pass_ = ScenePassState{};
    pass_.viewProj = fc.viewProj;
    reflectionRan_ = true;
    mirrorTexture_ = mirror.textureMatrix;
}

// ---------------------------------------------------------------------------
// Scene pass

void VkRenderer::beginSceneRendering(FrameContext& fc, bool first, bool resolve, bool resolveDepth) {
    bool const msaa = targets_.msaaColor.image != VK_NULL_HANDLE;
    bool const indirect = fc.indirectBits != 0;
    // The MSAA colour and the depth outlive the rendering only when it is
    // interrupted later in the frame.
    bool const keep = fc.sceneCopyNeeded || indirect;
    VkAttachmentLoadOp const load = first ? VK_ATTACHMENT_LOAD_OP_CLEAR : VK_ATTACHMENT_LOAD_OP_LOAD;

    VkAttachmentStoreOp const kept = keep ? VK_ATTACHMENT_STORE_OP_STORE : VK_ATTACHMENT_STORE_OP_DONT_CARE;

    VkRenderingAttachmentInfo color = colorAttachment(msaa ? targets_.msaaColor.view : targets_.color.view, load,
                                                      msaa ? kept : VK_ATTACHMENT_STORE_OP_STORE, kSceneClear);
    if (msaa && resolve) resolveInto(color, VK_RESOLVE_MODE_AVERAGE_BIT, targets_.color.view);
    VkRenderingAttachmentInfo depth = depthAttachment(targets_.depth.view, load, kept);
    if (msaa && resolveDepth && targets_.depthCopy.view != VK_NULL_HANDLE)
        resolveInto(depth, VK_RESOLVE_MODE_SAMPLE_ZERO_BIT, targets_.depthCopy.view);
    VkRenderingInfo const ri = renderingInfo(fc.renderExtent, &color, &depth);
    vkCmdBeginRendering(fc.cmd, &ri);

    pass_ = ScenePassState{};
    pass_.extent = fc.renderExtent;
    pass_.unitScissors = true;
    pass_.viewProj = fc.viewProj;
    VkViewport const vp = flippedViewport(fc.renderExtent);
    VkRect2D const sc = fullRect(fc.renderExtent);
    vkCmdSetViewport(fc.cmd, 0, 1, &vp);
    vkCmdSetScissor(fc.cmd, 0, 1, &sc);
}

void VkRenderer::recordScenePass(FrameContext& fc) {
    VkCommandBuffer const cmd = fc.cmd;
    bool const msaa = targets_.msaaColor.image != VK_NULL_HANDLE;
    bool const indirect = fc.indirectBits != 0;
    bool const depthResolve = msaa && fc.sceneCopyNeeded;

    VkImageMemoryBarrier2 barriers[4];
    uint32_t n = 0;
    barriers[n++] = colorToAttachment(targets_.color.image);
    barriers[n++] = depthToAttachment(targets_.depth.image);
    if (msaa) barriers[n++] = colorToAttachment(targets_.msaaColor.image);
    if (depthResolve) barriers[n++] = depthToAttachment(targets_.depthCopy.image);
    imageBarriers(cmd, barriers, n);

    // With indirect lighting the first part neither resolves nor discards.
    beginSceneRendering(fc, true, !indirect, !indirect && depthResolve);
    size_t const sky = leadingSkyEntries(meshes_, fc.drawList);
    drawPrepass(fc, 0, sky);
    for (size_t i = 0; i < sky; ++i) drawEntry(fc, fc.drawList[i], false);
    if (sky > 0) clearDepth(cmd, fc.renderExtent);
    drawPrepass(fc, sky, fc.drawList.size() - sky);

    if (indirect) {
        vkCmdEndRendering(cmd);
        recordIndirectLighting(fc);
        beginSceneRendering(fc, false, true, depthResolve);
    }
    for (size_t i = sky; i < fc.drawList.size(); ++i) drawEntry(fc, fc.drawList[i], false);
    setUnitScissor(fc, -1);
    writeTimestamp(fc, 5);
}

// ---------------------------------------------------------------------------
// Screen copies

void VkRenderer::copyScene(VkCommandBuffer cmd, bool withDepth) {
    bool const depth = withDepth && targets_.msaaColor.image == VK_NULL_HANDLE;
    VkImageMemoryBarrier2 before[4] = {
        imageBarrierInfo(targets_.color.image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                         VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT,
                         VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT, VK_PIPELINE_STAGE_2_COPY_BIT,
                         VK_ACCESS_2_TRANSFER_READ_BIT),
        imageBarrierInfo(targets_.sceneCopy.image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_UNDEFINED,
                         VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT,
                         VK_ACCESS_2_NONE, VK_PIPELINE_STAGE_2_COPY_BIT, VK_ACCESS_2_TRANSFER_WRITE_BIT),
        imageBarrierInfo(targets_.depth.image, VK_IMAGE_ASPECT_DEPTH_BIT, VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL,
                         VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, kDepthStages,
                         VK_ACCESS_2_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT, VK_PIPELINE_STAGE_2_COPY_BIT,
                         VK_ACCESS_2_TRANSFER_READ_BIT),
        imageBarrierInfo(targets_.depthCopy.image, VK_IMAGE_ASPECT_DEPTH_BIT, VK_IMAGE_LAYOUT_UNDEFINED,
                         VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT,
                         VK_ACCESS_2_NONE, VK_PIPELINE_STAGE_2_COPY_BIT, VK_ACCESS_2_TRANSFER_WRITE_BIT)};
    uint32_t const count = depth ? 4 : 2;
    imageBarriers(cmd, before, count);

    VkExtent2D const extent = targets_.renderExtent;
    VkImageCopy region{};
    region.srcSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    region.dstSubresource = region.srcSubresource;
    region.extent = {extent.width, extent.height, 1};
    vkCmdCopyImage(cmd, targets_.color.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, targets_.sceneCopy.image,
                   VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &region);
    if (depth) {
        region.srcSubresource.aspectMask = VK_IMAGE_ASPECT_DEPTH_BIT;
        region.dstSubresource.aspectMask = VK_IMAGE_ASPECT_DEPTH_BIT;
        vkCmdCopyImage(cmd, targets_.depth.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, targets_.depthCopy.image,
                       VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &region);
    }

    VkImageMemoryBarrier2 after[4] = {
        imageBarrierInfo(targets_.color.image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                         VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_PIPELINE_STAGE_2_COPY_BIT, VK_ACCESS_2_NONE,
                         VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT, kColorAccess),
        imageBarrierInfo(targets_.sceneCopy.image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                         VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_PIPELINE_STAGE_2_COPY_BIT,
                         VK_ACCESS_2_TRANSFER_WRITE_BIT, VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT,
                         VK_ACCESS_2_SHADER_SAMPLED_READ_BIT),
        imageBarrierInfo(targets_.depth.image, VK_IMAGE_ASPECT_DEPTH_BIT, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                         VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL, VK_PIPELINE_STAGE_2_COPY_BIT, VK_ACCESS_2_NONE,
                         kDepthStages, kDepthAccess),
        imageBarrierInfo(targets_.depthCopy.image, VK_IMAGE_ASPECT_DEPTH_BIT, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                         VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_PIPELINE_STAGE_2_COPY_BIT,
                         VK_ACCESS_2_TRANSFER_WRITE_BIT, VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT,
                         VK_ACCESS_2_SHADER_SAMPLED_READ_BIT)};
    imageBarriers(cmd, after, count);
}

void VkRenderer::recordScreenCopies(FrameContext& fc) {
    if (!fc.sceneCopyNeeded) {
        screenList_.clear();
        return;
    }
    VkCommandBuffer const cmd = fc.cmd;
    bool const msaa = targets_.msaaColor.image != VK_NULL_HANDLE;
    vkCmdEndRendering(cmd);
    // With MSAA the depth copy was filled by the resolve at that end.
    if (msaa)
        imageBarrier(cmd, imageBarrierInfo(targets_.depthCopy.image, VK_IMAGE_ASPECT_DEPTH_BIT,
                                           VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL,
                                           VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
                                           kDepthStages | VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT,
                                           VK_ACCESS_2_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT |
                                               VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT,
                                           VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT,
                                           VK_ACCESS_2_SHADER_SAMPLED_READ_BIT));
    copyScene(cmd, true);
    beginSceneRendering(fc, false, true, false);
    vkCmdSetCullMode(cmd, VK_CULL_MODE_NONE);
    for (DrawEntry const& e : screenList_) {
        TranslatedBinding const& b = translatedBindings_[e.mesh][e.subMesh];
        scene::SubMesh const& s = meshes_[e.mesh].subMeshes[e.subMesh];
        float const opacity = e.mesh < fc.opacity.size() ? fc.opacity[e.mesh] : 1.0f;
        VariantBlend const vb = screenVariant(effectiveBlend(s, opacity), opacity, fc.rtActive, fc.sunShadowNeeded);
        drawTranslated(fc, e, pipelineFor(b.program, vb.variant, vb.blend), uint8_t(vb.blend), true);
    }
    screenList_.clear();
    setUnitScissor(fc, -1);
    writeTimestamp(fc, 6);
}

}  // namespace qz::render::vk
