#version 460
// The three constant blocks of the translated shaders as a shader declares
// them; every member is read so that the reflection lists it.
layout(std140, binding = 0) uniform QzFrame {
    vec4 vs[256];
    vec4 ps[224];
    ivec4 vsI[16];
    ivec4 psI[16];
    uvec4 bools;
    vec4 screen;
    vec4 lights[576];
    vec4 irradiance[896];
} qzFrame;

layout(std140, binding = 1) uniform QzMaterial {
    vec4 vs[40];
    vec4 ps[40];
    vec4 fixedParams;
} qzMat;

layout(std140, binding = 2) uniform QzObject {
    vec4 v[8];
    uvec2 lightSet;
    float opacity;
    uint irradiance;
    vec4 inst[3];
    vec4 waves[4];
} qzObj;

layout(location = 0) flat in int index;
layout(location = 0) out vec4 colour;

void main() {
    colour = qzFrame.vs[index] + qzFrame.ps[index] + vec4(qzFrame.vsI[index]) +
             vec4(qzFrame.psI[index]) + vec4(qzFrame.bools) + qzFrame.screen +
             qzFrame.lights[index] + qzFrame.irradiance[index];
    colour += qzMat.vs[index] + qzMat.ps[index] + qzMat.fixedParams;
    colour += qzObj.v[index] + vec4(qzObj.lightSet, qzObj.opacity, float(qzObj.irradiance)) +
              qzObj.inst[index] + qzObj.waves[index];
}
