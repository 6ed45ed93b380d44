#version 460
// Shadow maps, fragment stage: texels whose texture alpha lies below the
// reference cast no shadow (vertex alpha is ignored). Depth only.

layout(location = 0) in vec2 vUv;

layout(set = 0, binding = 0) uniform sampler2D uTex;

layout(push_constant) uniform Scene {
    mat4 viewProj;
    mat4 model;
    int lighting;
    float alphaRef;
} pc;

void main() {
    if (texture(uTex, vUv).a < pc.alphaRef) discard;
}
