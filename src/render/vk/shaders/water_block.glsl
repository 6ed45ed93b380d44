// The whole per-frame water block (qz::render::WaterBlock, std140, 13,808
// bytes) at binding 0 of the set QZ_WATER_SET, instance `w`.
#ifndef QZ_WATER_SET
#error "water_block.glsl needs QZ_WATER_SET"
#endif
layout(std140, set = QZ_WATER_SET, binding = 0) uniform Water {
    mat4 viewProj; mat4 invViewProj; vec4 eye; vec4 screen; vec4 sunDir; vec4 sunColor;
    vec4 fogColor; vec4 fogRange; vec4 ripple; vec4 rippleInfo; vec4 ambient; vec4 detail;
    vec4 lamps[4]; vec4 lampColor[4]; vec4 haze; vec4 mist; vec4 weather; vec4 volumes[16];
    vec4 filters[9]; uvec4 filterLut[640]; vec4 waterPass[3]; uvec4 rays[157]; mat4 seaWaves;
    vec4 optics[3]; vec4 ocean[2];
} w;
