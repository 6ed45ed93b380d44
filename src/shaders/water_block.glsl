// The per-frame water block, instance `w`: the std140 layout of the C++
// record qz::render::WaterBlock (src/render/water/WaterBlock.h, 13,808
// bytes), member for member. OpenGL: uniform block binding 4. Vulkan:
// binding 0 of the descriptor set QZ_WATER_SET, which the includer defines
// (0 in the water and splash passes, 1 in the post pass).

#ifndef QZ_WATER_BLOCK_GLSL
#define QZ_WATER_BLOCK_GLSL
#ifdef VULKAN
#ifndef QZ_WATER_SET
#error "water_block.glsl needs QZ_WATER_SET"
#endif
layout(std140, set = QZ_WATER_SET, binding = 0) uniform Water {
#else
layout(std140, binding = 4) uniform Water {
#endif
    mat4 viewProj; mat4 invViewProj; vec4 eye; vec4 screen; vec4 sunDir; vec4 sunColor;
    vec4 fogColor; vec4 fogRange; vec4 ripple; vec4 rippleInfo; vec4 ambient; vec4 detail;
    vec4 lamps[4]; vec4 lampColor[4]; vec4 haze; vec4 mist; vec4 weather; vec4 volumes[16];
    vec4 filters[9]; uvec4 filterLut[640]; vec4 waterPass[3]; uvec4 rays[157]; mat4 seaWaves;
    vec4 optics[3]; vec4 ocean[2];
} w;
#endif
