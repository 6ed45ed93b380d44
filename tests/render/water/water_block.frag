#version 460
// The water block as the water, splash and post shaders declare it; every
// member is read so that the reflection lists it.
layout(std140, binding = 4) uniform Water {
    mat4 viewProj; mat4 invViewProj; vec4 eye; vec4 screen; vec4 sunDir; vec4 sunColor;
    vec4 fogColor; vec4 fogRange; vec4 ripple; vec4 rippleInfo; vec4 ambient; vec4 detail;
    vec4 lamps[4]; vec4 lampColor[4]; vec4 haze; vec4 mist; vec4 weather; vec4 volumes[16];
    vec4 filters[9]; uvec4 filterLut[640]; vec4 waterPass[3]; uvec4 rays[157]; mat4 seaWaves;
    vec4 optics[3]; vec4 ocean[2];
} w;

layout(location = 0) flat in int index;
layout(location = 0) out vec4 colour;

void main() {
    colour = w.viewProj[index & 3] + w.invViewProj[index & 3] + w.eye + w.screen + w.sunDir +
             w.sunColor + w.fogColor + w.fogRange + w.ripple + w.rippleInfo + w.ambient + w.detail;
    colour += w.lamps[index] + w.lampColor[index] + w.haze + w.mist + w.weather + w.volumes[index];
    colour += w.filters[index] + vec4(w.filterLut[index]) + w.waterPass[index] + vec4(w.rays[index]);
    colour += w.seaWaves[index & 3] + w.optics[index] + w.ocean[index];
}
