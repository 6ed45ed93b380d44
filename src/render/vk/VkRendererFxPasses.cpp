// The frame's passes besides the scene geometry: the translated shaders'
// shadow map, and inside the scene rendering the enhanced water surfaces,
// the three-pass screen-space splash, the effect particles and the debug
// lines, with the growable per-frame vertex buffers they draw from.
#include "render/camera/Bounds.h"
#include "render/vk/VkRenderer.h"
#include "render/vk/device/Barriers.h"
#include "render/vk/frame/FxRules.h"
#include "render/vk/frame/RenderingInfo.h"
#include "render/vk/frame/VkDrawList.h"
#include "render/water/Splash.h"
#include "render/water/Water.h"

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

#include <cstring>

namespace qz::render::vk {
namespace {

constexpr VkShaderStageFlags kVertexFragment = VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT;

/// The water pipelines' push block: model, then the sea-wave rows as
/// columns (all zero = flat water).
struct WaterPush {
    glm::mat4 model{1.0f};
    glm::mat4 waves{0.0f};
};
static_assert(sizeof(WaterPush) == 128);

/// The full render area of `extent`.
VkRect2D fullArea(VkExtent2D extent) { return {{0, 0}, extent}; }

/// The scene passes' viewport (rows flipped: 0, height, width, -height,
/// depth 0..1) and a scissor over the whole area.
void setSceneViewport(VkCommandBuffer cmd, VkExtent2D extent) {
    auto const w = static_cast<float>(extent.width);
    auto const h = static_cast<float>(extent.height);
    VkViewport const vp{0.0f, h, w, -h, 0.0f, 1.0f};
    vkCmdSetViewport(cmd, 0, 1, &vp);
    VkRect2D const area = fullArea(extent);
    vkCmdSetScissor(cmd, 0, 1, &area);
}

/// One colour attachment of the splash passes, stored; a clear writes the
/// below-empty marker (-1e20, 0, 0, 0).
VkRenderingAttachmentInfo splashAttachment(VkImageView view, VkAttachmentLoadOp load) {
    return colorAttachment(view, load, VK_ATTACHMENT_STORE_OP_STORE, VkClearColorValue{{-1e20f, 0.0f, 0.0f, 0.0f}});
}

void beginColorRendering(VkCommandBuffer cmd, VkExtent2D extent, VkRenderingAttachmentInfo const& color) {
    VkRenderingInfo const ri = renderingInfo(extent, &color, nullptr);
    vkCmdBeginRendering(cmd, &ri);
}

/// A colour image made an attachment after earlier sampling or attachment
/// writes (its contents dropped when `from` is undefined).
VkImageMemoryBarrier2 toAttachment(VkImage image, VkImageLayout from) {
    return imageBarrierInfo(image, VK_IMAGE_ASPECT_COLOR_BIT, from, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                            VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT | VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT,
                            VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT,
                            VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT,
                            VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT | VK_ACCESS_2_COLOR_ATTACHMENT_READ_BIT);
}

/// A colour attachment made readable by fragment shaders.
VkImageMemoryBarrier2 toShaderRead(VkImage image) {
    return imageBarrierInfo(image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                            VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
                            VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT, VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT,
                            VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT, VK_ACCESS_2_SHADER_SAMPLED_READ_BIT);
}

}  // namespace

// ---------------------------------------------------------------------------
// Per-frame vertex buffers

void* VkRenderer::growFrameBuffer(uint32_t pool, VkDeviceSize need, VkBuffer& buffer, void*& mapped,
                                  VkDeviceSize& capacity) {
    if (buffer != VK_NULL_HANDLE && need <= capacity) return mapped;
    // The slot's fence has been waited: nothing in flight reads the old
    // buffer, and the pool holds nothing else, so it is freed whole.
    GpuAllocator& memory = perFramePools_.at(pool);
    vkDestroyBuffer(dev_.device, buffer, nullptr);
    buffer = VK_NULL_HANDLE;
    mapped = nullptr;
    capacity = 0;
    memory.releaseAll();
    VkDeviceSize const size = grownCapacity(need);
    GpuBuffer const made = createBuffer(memory, size, VK_BUFFER_USAGE_VERTEX_BUFFER_BIT,
                                        VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
    buffer = made.buffer;
    mapped = made.mapped;
    capacity = size;
    return mapped;
}

void VkRenderer::destroyFxBuffers() {
    for (auto* list : {&splashBuffers_, &particleBuffers_}) {
        for (FrameVertexBuffer& b : *list) {
            if (b.buffer != VK_NULL_HANDLE) vkDestroyBuffer(dev_.device, b.buffer, nullptr);
            b = {};
        }
    }
}

// ---------------------------------------------------------------------------
// Translated shaders' shadow map

void VkRenderer::recordOriginalShadows(FrameContext& fc) {
    original::ShadowSplits const& splits = fc.splits;
    GpuImage const& map = statics_.origShadowMap;
    VkPipeline const pipeline = layouts_.shadowDynamicBiasPipeline;
    if (!fc.originalSplits || splits.sun == 0 || map.image == VK_NULL_HANDLE || pipeline == VK_NULL_HANDLE) return;
    VkCommandBuffer const cmd = fc.cmd;

    // The previous contents are of no use: every texel is cleared.
    imageBarrier(cmd, imageBarrierInfo(map.image, VK_IMAGE_ASPECT_DEPTH_BIT, VK_IMAGE_LAYOUT_UNDEFINED,
                                       VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL, VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT,
                                       VK_ACCESS_2_NONE,
                                       VK_PIPELINE_STAGE_2_EARLY_FRAGMENT_TESTS_BIT |
                                           VK_PIPELINE_STAGE_2_LATE_FRAGMENT_TESTS_BIT,
                                       VK_ACCESS_2_DEPTH_STENCIL_ATTACHMENT_READ_BIT |
                                           VK_ACCESS_2_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT));

    VkRenderingAttachmentInfo depth{};

    depth.sType = VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO;
    depth.imageView = map.view;
    depth.imageLayout = VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL;
    depth.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
    depth.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
    depth.clearValue.depthStencil = {1.0f, 0};
    VkRenderingInfo ri{};
    ri.sType = VK_STRUCTURE_TYPE_RENDERING_INFO;
    ri.renderArea = {{0, 0}, {kOrigShadowWidth, kOrigShadowHeight}};
    ri.layerCount = 1;
    ri.pDepthAttachment = &depth;
    vkCmdBeginRendering(cmd, &ri);

    vkCmdSetCullMode(cmd, VK_CULL_MODE_NONE);
    vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline);
    vkCmdSetDepthBias(cmd, 0.0f, 0.0f, splits.biasFactor);

    for (size_t k = 0; k < splits.tiles.size(); ++k) {
        VkViewport const vp = origShadowViewport(splits.tiles[k]);
        VkRect2D const scissor = origShadowScissor(splits.tiles[k]);
        vkCmdSetViewport(cmd, 0, 1, &vp);
        vkCmdSetScissor(cmd, 0, 1, &scissor);
        glm::mat4 const& viewProj = splits.drawMatrices[k];
        for (GpuMesh const& mesh : meshes_) {
            if (mesh.vertices.buffer == VK_NULL_HANDLE || mesh.indices.buffer == VK_NULL_HANDLE) continue;
            if (!inLodRange(mesh, fc.eye)) continue;
            if (cullSphereXY(viewProj, glm::vec3(mesh.sphere), mesh.sphere.w)) continue;
            bool bound = false;
            for (scene::SubMesh const& sub : mesh.subMeshes) {
                std::optional<float> const alphaRef = shadowAlphaReference(sub);
                if (!alphaRef || sub.indexCount == 0) continue;
                if (!bound) {
                    VkDeviceSize const zero = 0;
                    vkCmdBindVertexBuffers(cmd, 0, 1, &mesh.vertices.buffer, &zero);
                    vkCmdBindIndexBuffer(cmd, mesh.indices.buffer, 0, VK_INDEX_TYPE_UINT32);
                    bound = true;
                }
                ScenePush push;
                push.viewProj = viewProj;
                push.model = mesh.model;
                push.lighting = fc.options->lighting ? 1 : 0;
                push.alphaRef = *alphaRef;
                vkCmdPushConstants(cmd, layouts_.sceneLayout, kVertexFragment, 0, sizeof(push), &push);
                VkDescriptorSet const set = textureSet(sub.texture);
                vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, layouts_.sceneLayout, 0, 1, &set, 0,
                                        nullptr);
                vkCmdDrawIndexed(cmd, sub.indexCount, 1, sub.firstIndex, 0, 0);
            }
        }
    }
    vkCmdEndRendering(cmd);

    imageBarrier(cmd, imageBarrierInfo(map.image, VK_IMAGE_ASPECT_DEPTH_BIT, VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL,
                                       VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
                                       VK_PIPELINE_STAGE_2_LATE_FRAGMENT_TESTS_BIT,
                                       VK_ACCESS_2_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT,
                                       VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT, VK_ACCESS_2_SHADER_SAMPLED_READ_BIT));
}

VkDescriptorSet VkRenderer::textureSet(uint32_t textureId) const {
    auto const it = textureById_.find(textureId);
    if (textureId != 0 && it != textureById_.end() && it->second.set != VK_NULL_HANDLE) return it->second.set;
    return statics_.whiteSet;
}

// ---------------------------------------------------------------------------
// Water and splash

void VkRenderer::recordWaterPasses(FrameContext& fc) {
    if (!fc.waterEnhanced) return;
    recordWaterMeshes(fc);
    recordSplash(fc);
}

void VkRenderer::recordWaterMeshes(FrameContext& fc) {
    bool const traced =
        fc.rtActive && fc.options->rtReflections && pipelines_.waterRtPipeline != VK_NULL_HANDLE;
    VkPipeline const pipeline = traced ? pipelines_.waterRtPipeline : pipelines_.waterPipeline;
    if (pipeline == VK_NULL_HANDLE) return;
    VkCommandBuffer const cmd = fc.cmd;

    bool bound = false;
    for (uint32_t i = 0; i < meshes_.size(); ++i) {
        GpuMesh const& mesh = meshes_[i];
        bool const inVolume = i < fc.inWaterVolume.size() && fc.inWaterVolume[i] != 0;
        if (!mesh.waterSurface && !inVolume) continue;
        if (mesh.vertices.buffer == VK_NULL_HANDLE || mesh.indices.buffer == VK_NULL_HANDLE) continue;
        // Water of a unit seen through an empty rectangle is not drawn.
        if (outsideUnitView(fc, i)) continue;

        if (!bound) {
            vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline);
            vkCmdSetCullMode(cmd, VK_CULL_MODE_NONE);
            std::array<VkDescriptorSet, 3> const sets{statics_.waterSets[fc.slot], statics_.shadowSets[fc.slot],
                                                      rtSet_};
            vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, layouts_.waterLayout, 0, traced ? 3 : 2,
                                    sets.data(), 0, nullptr);
            // The scene recorders' binds no longer hold.
            pass_.pipeline = pipeline;
            pass_.sceneSetsBound = false;
            pass_.origSetsBound = false;
            pass_.texture = VK_NULL_HANDLE;
            bound = true;
        }
        if (pass_.mesh != int64_t(i)) bindMesh(cmd, i);
        setUnitScissor(fc, i);

        WaterPush push;
        push.model = mesh.model;
        waterWaves(push.waves, fc.options->waterVolumes, mesh.sphere.x, mesh.sphere.y, mesh.sphere.w);
        vkCmdPushConstants(cmd, layouts_.waterLayout, VK_SHADER_STAGE_VERTEX_BIT, 0, sizeof(push), &push);
        for (size_t j = 0; j < mesh.subMeshes.size(); ++j) {
            scene::SubMesh const& sub = mesh.subMeshes[j];
            if (sub.indexCount == 0 || !isWaterSubmesh(mesh, i, j, fc.inWaterVolume)) continue;
            vkCmdDrawIndexed(cmd, sub.indexCount, 1, sub.firstIndex, 0, 0);
        }
    }
    setUnitScissor(fc, -1);
}

void VkRenderer::recordSplash(FrameContext& fc) {
    FormatPipelines const& p = pipelines_;
    if (fc.options->splashDroplets.empty() || p.splashAccumPipeline == VK_NULL_HANDLE ||
        p.splashResolvePipeline == VK_NULL_HANDLE || p.splashCompositePipeline == VK_NULL_HANDLE)
        return;
    GpuImage const& a = targets_.splashTargets[0];
    GpuImage const& b = targets_.splashTargets[1];
    if (a.image == VK_NULL_HANDLE || b.image == VK_NULL_HANDLE) return;
    std::vector<SplashVertex> const vertices = splashVertices(fc.camera, fc.options->splashDroplets);
    if (vertices.empty()) return;

    FrameVertexBuffer& buffer = splashBuffers_[fc.slot];
    VkDeviceSize const bytes = vertices.size() * sizeof(SplashVertex);
    void* const mapped = growFrameBuffer(perFramePoolIndex(FrameBufferKind::Splash, fc.slot), bytes, buffer.buffer,
                                         buffer.mapped, buffer.capacity);
    std::memcpy(mapped, vertices.data(), bytes);
    fc.splashVertexCount = static_cast<uint32_t>(vertices.size());

    VkCommandBuffer const cmd = fc.cmd;
    VkExtent2D const extent = fc.renderExtent;
    auto const& sets = statics_.splashSets[fc.slot];
    auto const bindSet = [&](uint32_t index) {
        vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, layouts_.splashLayout, 0, 1, &sets[index], 0,
                                nullptr);
    };
    auto const begin = [&](VkImageView view, VkAttachmentLoadOp load) {
        beginColorRendering(cmd, extent, splashAttachment(view, load));
        setSceneViewport(cmd, extent);
        vkCmdSetCullMode(cmd, VK_CULL_MODE_NONE);
    };
    auto const blur = [&](VkImageView target, uint32_t set, glm::vec2 dir) {
        begin(target, VK_ATTACHMENT_LOAD_OP_DONT_CARE);
        vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, p.splashResolvePipeline);
        bindSet(set);
        vkCmdPushConstants(cmd, layouts_.splashLayout, VK_SHADER_STAGE_FRAGMENT_BIT, 0, sizeof(dir), &dir);
        vkCmdDraw(cmd, 3, 1, 0, 0);
        vkCmdEndRendering(cmd);
    };

    vkCmdEndRendering(cmd);

    // Pass 1: every droplet as a sphere splat into A (max blending).
    imageBarrier(cmd, toAttachment(a.image, VK_IMAGE_LAYOUT_UNDEFINED));
    begin(a.view, VK_ATTACHMENT_LOAD_OP_CLEAR);
    vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, p.splashAccumPipeline);
    bindSet(0);
    VkDeviceSize const zero = 0;
    vkCmdBindVertexBuffers(cmd, 0, 1, &buffer.buffer, &zero);
    vkCmdDraw(cmd, static_cast<uint32_t>(vertices.size()), 1, 0, 0);
    vkCmdEndRendering(cmd);

    // Pass 2: horizontal blur of A into B.
    std::array<VkImageMemoryBarrier2, 2> const toB{toAttachment(b.image, VK_IMAGE_LAYOUT_UNDEFINED),
                                                   toShaderRead(a.image)};
    imageBarriers(cmd, toB.data(), static_cast<uint32_t>(toB.size()));
    blur(b.view, 1, {1.0f, 0.0f});

    // Pass 3: vertical blur of B back into A.
    std::array<VkImageMemoryBarrier2, 2> const toA{toShaderRead(b.image),
                                                   toAttachment(a.image, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL)};
    imageBarriers(cmd, toA.data(), static_cast<uint32_t>(toA.size()));
    blur(a.view, 2, {0.0f, 1.0f});

    // The blurred splats shaded as liquid over the scene colour.
    imageBarrier(cmd, toShaderRead(a.image));
    beginSceneRendering(fc, false, true, false);
    vkCmdSetCullMode(cmd, VK_CULL_MODE_NONE);
    vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, p.splashCompositePipeline);
    pass_.pipeline = p.splashCompositePipeline;
    bindSet(1);
    vkCmdDraw(cmd, 3, 1, 0, 0);
}

// ---------------------------------------------------------------------------
// Particles and debug lines

void VkRenderer::recordFxPasses(FrameContext& fc) {
    recordParticles(fc);
    recordDebugLines(fc);
    vkCmdEndRendering(fc.cmd);
}

void VkRenderer::recordParticles(FrameContext& fc) {
    FrameOptions const& o = *fc.options;
    if (o.particleBatches.empty() || o.particleVertices.empty()) return;
    VkCommandBuffer const cmd = fc.cmd;

    FrameVertexBuffer& buffer = particleBuffers_[fc.slot];
    VkDeviceSize const bytes = o.particleVertices.size_bytes();
    void* const mapped = growFrameBuffer(perFramePoolIndex(FrameBufferKind::Particles, fc.slot), bytes,
                                         buffer.buffer, buffer.mapped, buffer.capacity);
    std::memcpy(mapped, o.particleVertices.data(), bytes);

    // Refracting particles see the scene with the water and splash in it.
    if (fc.sceneCopyNeeded && particlesRefractScene(o.particleBatches)) {
        vkCmdEndRendering(cmd);
        copyScene(cmd, false);
        beginSceneRendering(fc, false, true, false);
    }

    vkCmdSetCullMode(cmd, VK_CULL_MODE_NONE);
    VkDeviceSize const zero = 0;
    vkCmdBindVertexBuffers(cmd, 0, 1, &buffer.buffer, &zero);
    glm::vec2 const depthTerms = particleDepthTerms(fc.camera.zNear, fc.camera.zFar);
    VkPipelineLayout const layout = layouts_.fxLayout;

    VkPipeline last = VK_NULL_HANDLE;
    for (ParticleBatch const& batch : o.particleBatches) {
        std::optional<VertexRange> const range = clampParticleBatch(batch, o.particleVertices.size());
        VkPipeline const pipeline = pipelines_.fxPipelines[fxPipelineIndex(batch.blend)];
        if (!range || pipeline == VK_NULL_HANDLE) continue;
        if (pipeline != last) {
            vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline);
            vkCmdPushConstants(cmd, layout, kVertexFragment, 0, sizeof(glm::mat4), &fc.viewProj);
            vkCmdPushConstants(cmd, layout, kVertexFragment, 80, sizeof(depthTerms), &depthTerms);
            last = pipeline;
        }
        glm::vec4 const values = particleDrawValues(batch);
        vkCmdPushConstants(cmd, layout, kVertexFragment, 64, sizeof(values), &values);
        std::array<VkDescriptorSet, 3> const sets{textureSet(batch.texture), statics_.waterSets[fc.slot],
                                                  textureSet(batch.normalMap)};
        vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, layout, 0, static_cast<uint32_t>(sets.size()),
                                sets.data(), 0, nullptr);
        vkCmdDraw(cmd, range->count, 1, range->first, 0);
    }
}

void VkRenderer::recordDebugLines(FrameContext& fc) {
    std::span<const LineSegment> const segments = fc.options->lineSegments;
    if (segments.empty() || pipelines_.linePipeline == VK_NULL_HANDLE) return;
    Frame& frame = dev_.frames[fc.slot];
    std::vector<LineVertex> const vertices = lineVertices(segments);
    VkDeviceSize const bytes = segments.size() * kLineSegmentBytes;
    void* const mapped = growFrameBuffer(perFramePoolIndex(FrameBufferKind::Lines, fc.slot), bytes, frame.lineBuffer,
                                         frame.lineMapped, frame.lineCapacity);
    std::memcpy(mapped, vertices.data(), bytes);

    VkCommandBuffer const cmd = fc.cmd;
    vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, pipelines_.linePipeline);
    vkCmdSetCullMode(cmd, VK_CULL_MODE_NONE);
    vkCmdPushConstants(cmd, layouts_.lineLayout, VK_SHADER_STAGE_VERTEX_BIT, 0, sizeof(glm::mat4), &fc.viewProj);
    VkDeviceSize const zero = 0;
    vkCmdBindVertexBuffers(cmd, 0, 1, &frame.lineBuffer, &zero);
    vkCmdDraw(cmd, static_cast<uint32_t>(vertices.size()), 1, 0, 0);
}

}  // namespace qz::render::vk
