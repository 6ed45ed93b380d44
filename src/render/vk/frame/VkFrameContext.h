#pragma once
// What one frame's recording knows once drawFrame has set it up: the
// command buffer, the cameras and matrices, the frame's decisions and the
// per-frame blocks. Made by drawFrame on its stack and handed to every pass
// recorder; it lives only while the frame is recorded.
#include "render/RenderCommon.h"
#include "render/camera/Camera.h"
#include "render/shadow/ShadowSplits.h"
#include "render/shadow/SunShadow.h"
#include "render/translated/IrradianceTable.h"
#include "render/translated/ShaderBlocks.h"
#include "render/vk/device/VkDevice.h"
#include "render/water/WaterBlock.h"

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <vulkan/vulkan.h>

#include <array>
#include <cstdint>
#include <vector>

namespace qz::render::vk {

/// One entry of the frame's draw list: a submesh of an uploaded mesh.
struct DrawEntry {
    uint32_t mesh = 0;      ///< index into meshes_
    uint32_t subMesh = 0;   ///< index into the mesh's subMeshes
    float opacity = 1.0f;   ///< the mesh's fade, 0..1
    float distance = 0.0f;  ///< from the eye to the mesh's sphere centre (sorting)
    // --- further draw-entry fields (scene passes) ---
};

struct FrameContext {
    VkCommandBuffer cmd = VK_NULL_HANDLE;  ///< the frame's primary command buffer, recording
    Frame* frame = nullptr;                ///< frames_[frameIndex_]
    uint32_t slot = 0;                     ///< frameIndex_
    FrameOptions const* options = nullptr;
    Viewport viewport{};
    VkExtent2D renderExtent{};             ///< the scene's render size
    VkExtent2D displayExtent{};            ///< the swapchain size

    Camera camera;                         ///< the frame's camera, jitter applied
    Camera unjittered;                     ///< the same camera without jitter
    glm::vec2 jitter{0.0f};                ///< sub-pixel jitter in clip units
    glm::vec3 eye{0.0f};                   ///< camera position
    glm::mat4 view{1.0f};
    glm::mat4 projection{1.0f};            ///< jittered, OpenGL depth range
    glm::mat4 viewProj{1.0f};              ///< clip correction x jittered projection x view (Vulkan depth 0..1)
    glm::mat4 viewProjUnjittered{1.0f};
    float frameTimeMs = 16.7f;

    bool rtActive = false;         ///< ray tracing runs this frame
    bool sunShadowNeeded = false;  ///< the sun shadow map is drawn
    bool useOriginals = false;     ///< translated game shaders draw where a mesh has them
    bool waterEnhanced = false;    ///< water mode 1
    bool sceneCopyNeeded = false;  ///< the scene colour (and depth) are copied for later passes
    bool filterActive = false;     ///< the screen filter blurs the scene colour
    bool keepFeedback = false;     ///< the post pass keeps its output as next frame's feedback
    bool originalSplits = false;   ///< the translated shaders' shadow splits exist this frame
    uint32_t indirectBits = 0;     ///< bit 0 traced AO, bit 1 traced sun GI

    WaterBlock water{};            ///< written to the frame's water buffer
    SunShadowBlock shadow{};       ///< written to the frame's shadow buffer

    std::vector<DrawEntry> drawList;       ///< sky first, then per group opaque, then translucent back to front
    std::vector<float> opacity;            ///< per meshes_ entry
    std::vector<int32_t> unitView;         ///< per meshes_ entry: index of its unit view, -1 = none
    std::vector<uint8_t> inWaterVolume;    ///< per meshes_ entry, water mode 1 only
    // --- further frame-context fields (name the pass that fills them) ---
    // Filled by drawFrame (frame recording):
    VkImage swapImage = VK_NULL_HANDLE;    ///< the acquired swapchain image (imageIndex_)
    VkImageView swapView = VK_NULL_HANDLE; ///< its view
    glm::mat4 clip{1.0f};                  ///< clip correction (OpenGL depth -1..1 to 0..1)
    float aspect = 1.0f;                   ///< render width / height
    bool rtReflections = false;            ///< traced water reflections (rtActive and the option)
    /// Light view-projection of each sun cascade (valid when sunShadowNeeded).
    std::array<glm::mat4, 3> sunCascades{};
    original::ShadowSplits splits{};       ///< the translated shaders' shadow splits (originalSplits)
    /// Timestamps written so far this frame (bit i = query i); the timers
    /// run only when `timers` is set.
    uint32_t timestampsWritten = 0;
    bool timers = false;
    /// Set by the post pass when it moved the swapchain image to
    /// VK_IMAGE_LAYOUT_PRESENT_SRC_KHR itself; otherwise drawFrame records
    /// that transition (from colour-attachment layout) before it ends.
    bool presentTransitionDone = false;
    /// FSR upscales this frame (the upscaler context exists): the post pass
    /// writes the FSR colour input at render size and the overlay waits for
    /// the FSR output.
    bool fsr = false;
    /// This frame's FSR jitter in render pixels (x right, y up); zero without FSR.
    glm::vec2 jitterPixels{0.0f};
    /// Splash vertices drawn this frame (the splash pass); the FSR mask
    /// pass draws them into the reactive mask.
    uint32_t splashVertexCount = 0;
};

}  // namespace qz::render::vk
