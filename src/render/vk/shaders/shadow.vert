#version 460
// Shadow maps, vertex stage: positions only, with the texture coordinate of
// the alpha test. viewProj is the cascade's or the tile's matrix.

layout(location = 0) in vec3 aPos;
layout(location = 2) in vec2 aUv;

layout(push_constant) uniform Scene {
    mat4 viewProj;
    mat4 model;
    int lighting;
    float alphaRef;
} pc;

layout(location = 0) out vec2 vUv;

void main() {
    vUv = aUv;
    gl_Position = pc.viewProj * (pc.model * vec4(aPos, 1.0));
}
