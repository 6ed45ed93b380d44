#pragma once

// The SPIR-V modules of the Vulkan back end, compiled from GLSL at build
// time (with VULKAN defined) and embedded in the program. Every module's
// entry point is "main"; every fragment stage uses the upper-left origin.
//
// Role names: a module is named after its source, "vk/shaders/..." for the
// back end's own sources and the shared name (ShaderSources.h) for the
// sources both back ends use. Interfaces ("in"/"out" are vertex-input and
// colour-output locations, set.binding for descriptors, push blocks start at
// byte 0 unless an offset is given; `WaterBlock` is the 13,808-byte and
// `SunShadowBlock` the 304-byte std140 block):
//
// Scene geometry (sceneLayout_, 144-byte push block: mat4 viewProj, mat4
// model, int lighting, float alphaRef, int flags, float fade):
//   "vk/shaders/scene.vert"        in 0 vec3 position, 1 vec3 normal, 2 vec2
//                                  uv, 3 vec4 colour; push: the first 140
//                                  bytes (viewProj .. flags).
//   "vk/shaders/scene.frag"        0.0 material texture; 1.0 sun shadow map;
//                                  1.1 SunShadowBlock; push: all 144 bytes;
//                                  out 0 vec4.
//   "vk/shaders/scene_rt.frag"     as scene.frag plus 1.2 and 1.3 (indirect
//                                  light and its geometry map, sampler2D),
//                                  2.0 acceleration structure, 2.1 geometry
//                                  records, 2.2 unsized sampler2D array.
//                                  Needs ray queries (the vertex stage is
//                                  scene.vert).
//   "vk/shaders/prepass.vert"      in 0, 2, 3; push: 136 bytes (viewProj ..
//                                  alphaRef).
//   "vk/shaders/prepass.frag"      0.0 material texture (alpha test); push:
//                                  136 bytes; no colour output.
//   "vk/shaders/shadow.vert"       in 0 vec3, 2 vec2; push: 136 bytes.
//   "vk/shaders/shadow.frag"       0.0 material texture (alpha test); push:
//                                  136 bytes; no colour output.
//
// Lines, overlay, full screen and post:
//   "vk/shaders/line.vert"         in 0 vec3, 1 vec4; push: mat4 (64 bytes).
//   "vk/shaders/line.frag"         the colour passed through; out 0 vec4.
//   "vk/shaders/overlay.vert"      in 0 vec2 pixels, 1 vec2 atlas uv, 2 vec4
//                                  colour; push: vec2 viewport size (8 bytes).
//   "vk/shaders/overlay.frag"      0.0 debug font, 1.0, 2.0, 3.0 the UI
//                                  image pages 0 to 2; out 0 vec4.
//   "vk/shaders/fullscreen.vert"   three vertices from the vertex index, no
//                                  inputs; out 0 vec2 texture coordinate.
//   "vk/shaders/post.frag"         0.0 scene colour; 1.0 WaterBlock, 1.1
//                                  depth copy, 1.2 filter blur, 1.3 ripples,
//                                  1.4 feedback, 1.5 ocean (sampler2DArray);
//                                  2.0 sun shadow map, 2.1 SunShadowBlock;
//                                  push: int fxaa, int hdr, float brightness,
//                                  float fade, int tonemap (20 bytes); out 0
//                                  vec4.
//
// Water and splash (the shared sources; the five splash stages declare only
// the leading 272 bytes of WaterBlock, at the same offsets):
//   "water.vert"                   in 0 to 3 as the scene; 0.0 WaterBlock,
//                                  0.3 ripples, 0.4 ocean; push: mat4 model,
//                                  mat4 waves (128 bytes).
//   "water.frag"                   0.0 WaterBlock, 0.1 scene-colour copy, 0.2
//                                  depth copy, 0.3 ripples, 0.4 ocean; 1.0
//                                  sun shadow map, 1.1 SunShadowBlock; out 0
//                                  vec4.
//   "water_rt.frag"                water.frag with ray queries: plus 1.2, 1.3
//                                  and set 2 (2.0, 2.1, 2.2 as scene_rt.frag).
//   "splash.vert"                  in 0 vec3, 1 vec2, 2 float; 0.0 WaterBlock.
//   "splash_splat.frag"            0.0 WaterBlock, 0.1 depth copy; out 0 vec2.
//   "splash_triangle.vert"         full-screen triangle, no inputs.
//   "splash_blur.frag"             0.0 WaterBlock, 0.1 splash image; push:
//                                  vec2 direction (8 bytes); out 0 vec2.
//   "splash_composite.frag"        0.0 WaterBlock, 0.1 splash image; out 0
//                                  vec4.
//
// Particles (fxLayout_, 96-byte push block):
//   "vk/shaders/particle.vert"     in 0 vec3, 1 vec2, 2 vec4 (colour at half
//                                  scale); push: mat4 viewProj (64 bytes).
//   "vk/shaders/particle.frag"     0.0 texture; 1.1 scene-colour copy, 1.2
//                                  depth copy; 2.0 normal map; push at 64:
//                                  vec4 (distortion, soft scale, soft bias,
//                                  0), at 80: vec4 (depth terms xy, 0, 0);
//                                  out 0 vec4.
//
// FSR masks (every fragment stage writes out 0 vec2 motion and out 1 float
// reactive value):
//   "vk/shaders/fsr_mask.vert"     in 0 vec3, 2 vec2, 3 vec4 from the current
//                                  vertices, 4 vec3 the previous position;
//                                  push: three mat4 and a vec4 (208 bytes).
//   "vk/shaders/fsr_mask.frag"     0.0 material texture (alpha test); push as
//                                  the vertex stage.
//   "vk/shaders/fsr_camera.frag"   0.0 depth target; push: mat4
//                                  reprojection, vec2 jitter (72 bytes);
//                                  vertex stage fullscreen.vert.
//   "vk/shaders/fsr_particle.vert" particle layout; push: mat4 (64 bytes).
//   "vk/shaders/fsr_particle.frag" 0.0 particle texture; push at 64: vec4
//                                  (blend mode, 0, 0, 0).
//   "vk/shaders/fsr_splash.frag"   no resources; vertex stage splash.vert.
//   "vk/shaders/fsr_weather.frag"  1.0 WaterBlock, 1.1 depth copy; vertex
//                                  stage fullscreen.vert.
//
// Compute (local sizes: ocean 64 x 1 x 1, indirect light 8 x 8 x 1):
//   "shaders/ocean.comp"           0.0 spectrum, 0.1 work buffer, 0.2 and 0.3
//                                  images; push: 80 bytes.
//   "vk/shaders/indirect_trace.comp"     0.0 depth (sampler2D), storage
//                                  images 0.1 to 0.11; set 1 as scene_rt's
//                                  set 2; 2.1 SunShadowBlock; push: mat4,
//                                  three vec4, ivec4 (128 bytes). Ray queries.
//   "vk/shaders/indirect_trace_ms.comp"  the same over a multisampled depth
//                                  (0.0 sampler2DMS).
//   "vk/shaders/indirect_denoise.comp"   storage images 0.1 to 0.11; 2.1
//                                  SunShadowBlock; push as the trace.
//
// The FSR provider's compute modules (FfxProvider.cpp; local size 32 x 2 x 1,
// 4 x 4 pixels an invocation):
//   "vk/shaders/ffx_upscale.comp"  0.0 colour, 0.1 motion, 0.2 reactive
//                                  (sampler2D); 0.3 history and 0.4 next
//                                  history (rgba16f storage images), 0.5 rgba8
//                                  storage image; push: 68 bytes. A patch of
//                                  4 render pixels a side.
//   "vk/shaders/ffx_upscale_p5.comp", "vk/shaders/ffx_upscale_p6.comp"  the
//                                  same with patches of 5 and 6.
//   "vk/shaders/ffx_framegen.comp" 0.0 current, 0.1 motion (sampler2D);
//                                  0.2 previous, 0.3 output and 0.4 kept
//                                  image (rgba8 storage images); push: 32
//                                  bytes.
//
// The modules marked "ray queries" are only valid on devices with
// VK_KHR_ray_query; the others need core Vulkan 1.3 only.

#include <cstdint>
#include <span>
#include <string_view>

namespace qz::render::vk {

/// One embedded SPIR-V module.
struct ShaderModuleInfo {
    std::string_view role;          ///< the role name listed above
    std::span<const uint32_t> code; ///< the SPIR-V words, starting with the magic number 0x07230203
    bool rayQuery = false;          ///< true when the module needs VK_KHR_ray_query
};

/// The SPIR-V words of the module called `role` (a name listed above).
/// Throws std::out_of_range whose text names the role when there is none.
/// The words live as long as the program.
std::span<const uint32_t> shaderModule(std::string_view role);

/// Every embedded module, in the order of the list above.
std::span<const ShaderModuleInfo> shaderModules();

} // namespace qz::render::vk
