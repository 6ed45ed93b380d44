#pragma once
// The rules of the effect passes and compute passes of a Vulkan frame, as
// pure functions over plain values: the growth of the per-frame vertex
// buffers, the particle batch ranges and pipelines, the translated shaders'
// shadow tiles, the ocean's dispatch plan, and the indirect-lighting push
// block with its history test. The recorders (VkRendererFxPasses.cpp,
// VkRendererCompute.cpp) apply them; being pure they are checked without a
// device.
#include "render/RenderCommon.h"
#include "render/camera/Camera.h"
#include "render/shadow/ShadowSplits.h"

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <glm/ext/matrix_double4x4.hpp>
#include <glm/ext/vector_double3.hpp>
#include <vulkan/vulkan.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace qz::scene {
struct Environment;
}

namespace qz::render::vk {

// ---------------------------------------------------------------------------
// Growable per-frame vertex buffers

/// Smallest capacity a growable per-frame vertex buffer is made with, bytes.
inline constexpr VkDeviceSize kMinFrameBufferBytes = 65536;

/// The three growable per-frame vertex buffers. Each frame slot of each kind
/// has its own memory pool: perFramePools_[poolIndex(kind, slot)].
enum class FrameBufferKind : uint32_t { Lines = 0, Splash = 1, Particles = 2 };

/// Index of the pool of `kind` for frame slot `slot` (0 or 1): kind * 2 + slot.
constexpr uint32_t perFramePoolIndex(FrameBufferKind kind, uint32_t slot) {
    return static_cast<uint32_t>(kind) * 2u + slot;
}

/// The capacity a buffer that must hold `need` bytes is made with: the
/// smallest power of two that is at least `need` and at least
/// kMinFrameBufferBytes.
VkDeviceSize grownCapacity(VkDeviceSize need);

/// Bytes of one debug-line vertex (vec3 position, uint32 colour) and of one
/// segment (two vertices, 32 bytes).
inline constexpr VkDeviceSize kLineVertexBytes = 16;
inline constexpr VkDeviceSize kLineSegmentBytes = 2 * kLineVertexBytes;

/// One debug-line vertex as the line pipeline reads it.
struct LineVertex {
    glm::vec3 position{0.0f};
    uint32_t colour = 0;  ///< RGBA8, red in the lowest byte
};
static_assert(sizeof(LineVertex) == kLineVertexBytes);

/// The two vertices of every segment, in segment order: (from, colour),
/// (to, colour).
std::vector<LineVertex> lineVertices(std::span<const LineSegment> segments);

// ---------------------------------------------------------------------------
// Particles

/// A particle draw's vertex range after clamping to the uploaded vertices.
struct VertexRange {
    uint32_t first = 0;
    uint32_t count = 0;
    bool operator==(VertexRange const&) const = default;
};

/// The part of `batch` that lies inside `vertexCount` uploaded vertices;
/// empty when nothing of it does (a batch starting past the end, or with no
/// vertices). A batch reaching past the end draws only what exists.
std::optional<VertexRange> clampParticleBatch(ParticleBatch const& batch, size_t vertexCount);

/// Index into fxPipelines_ of a particle blend mode: min(blend, 3).
constexpr uint32_t fxPipelineIndex(uint8_t blend) { return blend < 3 ? blend : 3u; }

/// True when some batch refracts the scene through its normal map
/// (distortion above 0): the scene colour is then copied again after the
/// water, so that the particles see it.
bool particlesRefractScene(std::span<const ParticleBatch> batches);

/// The particle shader's depth terms: (-(far - near) / (far * near),
/// 1 / near), which turn a 0..1 depth value into 1 / view depth.
glm::vec2 particleDepthTerms(float zNear, float zFar);

/// The 16 bytes a particle draw pushes at offset 64: distortion, soft scale,
/// soft bias, 0.
glm::vec4 particleDrawValues(ParticleBatch const& batch);

// ---------------------------------------------------------------------------
// Translated shaders' shadow map

/// Side of one tile of the translated shaders' shadow map, texels.
inline constexpr uint32_t kOrigShadowTile = 1024;

/// Viewport of a tile: x = tile x, y = tile y + 1024, 1024 wide, -1024
/// high (rows flipped), depth 0..1.
VkViewport origShadowViewport(original::TileOrigin tile);
/// Scissor of a tile: its offset and 1024 x 1024.
VkRect2D origShadowScissor(original::TileOrigin tile);

// ---------------------------------------------------------------------------
// Ocean compute

/// One dispatch of the ocean compute: set index, the block's cfg.x (pass)
/// and cfg.y (size), and the workgroup count in x (y is 1, z the three
/// cascades).
struct OceanDispatch {
    uint32_t set = 0;
    int32_t pass = 0;
    int32_t size = 0;
    uint32_t groupsX = 0;
    bool operator==(OceanDispatch const&) const = default;
};

/// Workgroups in z of every ocean dispatch: one per cascade.
inline constexpr uint32_t kOceanGroupsZ = 3;
/// cfg.x of the mip passes and of the up-sampling pass.
inline constexpr int32_t kOceanMipPass = 4;
inline constexpr int32_t kOceanUpPass = 5;

/// The dispatches of one frame's ocean for grid `grid` (128, else 64), in
/// order: passes 0 to 3 on set 0 (grid 128) or 1 (grid 64); for grid 64 the
/// up-sampling pass 5 on set 7 at size 128; then the mip passes on sets
/// (grid 128 ? 0 : 1) to 6, each of the destination level's width 128 >>
/// (k + 1). Passes 1 and 2 dispatch one group per row or column (N), the
/// others one group per 64 texels.
std::vector<OceanDispatch> oceanDispatches(int32_t grid);

// ---------------------------------------------------------------------------
// Indirect lighting

/// The compute push block of the indirect-lighting modules (std430, 128
/// bytes).
struct IndirectPush {
    /// Previous view-projection x translation(current camera position):
    /// camera-relative positions to the previous frame's clip space.
    glm::mat4 reprojection{1.0f};
    glm::vec4 depth{0.0f};     ///< (m22, m32) of the 0..1 projection, 250, 2000
    glm::vec4 sunLight{0.0f};  ///< sun colour x 1.5 (1.05 grey without sun), 0.85
    glm::vec4 ambient{0.0f};   ///< ambient colour x 0.225, 0
    glm::ivec4 control{0};     ///< flags, frame & 1023, pass value, sun-GI samples
};
static_assert(sizeof(IndirectPush) == 128);

/// Bits of IndirectPush::control.x.
inline constexpr int32_t kIndirectAo = 1;
inline constexpr int32_t kIndirectGi = 2;
inline constexpr int32_t kIndirectHistory = 4;

/// Pass values of the four filter dispatches, in order.
inline constexpr std::array<int32_t, 4> kIndirectFilterPasses{0, 1, 2, 4};

/// Camera movement (world units) from which the history is dropped.
inline constexpr double kIndirectHistoryDistance = 500.0;

/// Sun-GI samples per pixel: 2 when sun GI is on and the rays per pixel
/// exceed 3, else 1.
int32_t sunGiSamples(bool rtGi, int32_t raysPerPixel);

/// What the history test reads: the stored frame stamp (presentCount_ + 1
/// of the last run, 0 = none), the stamp the swapchain rebuild resets (the
/// same value, 0 after a rebuild), the present count now, and the stored
/// and the current camera positions.
struct IndirectHistory {
    uint64_t historyFrame = 0;
    int64_t targetStamp = 0;
    uint64_t presentCount = 0;
    glm::dvec3 previousEye{0.0};
    glm::dvec3 eye{0.0};
};

/// True when the previous frame ran the pass on the same targets (a stamp
/// of 0 is never history) and the camera moved less than 500 units.
bool indirectHistoryValid(IndirectHistory const& h);

/// `zeroOneProjection` (the clip correction x the projection, depth 0..1) x
/// the camera's view, in double precision (the view's translation computed
/// from the double camera position).
glm::dmat4 doubleViewProjection(Camera const& camera, glm::mat4 const& zeroOneProjection);

/// previousViewProj x translation(eye), converted to float.
glm::mat4 reprojectionMatrix(glm::dmat4 const& previousViewProj, glm::dvec3 eye);

/// The frame-wide part of the push block: depth terms (m22, m32) of
/// `zeroOneProjection`, sun and ambient terms from `environment`,
/// flags from the indirect bits (bit 0 AO, bit 1 GI) and `history`, the
/// frame counter, sun-GI samples; pass value 0; the reprojection left as
/// given.
IndirectPush indirectPush(glm::mat4 const& reprojection, glm::mat4 const& zeroOneProjection,
                          scene::Environment const& environment, uint32_t indirectBits, bool history,
                          uint64_t presentCount, int32_t giSamples);

/// Workgroups of the trace and filter dispatches over `extent`: 8 x 8
/// pixels each.
VkExtent2D indirectGroups(VkExtent2D extent);

}  // namespace qz::render::vk
