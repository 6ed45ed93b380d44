#version 460
// The depth prepass, fragment stage: cuts out the texels the scene pass
// would cut out (texture x vertex alpha below the reference); writes depth
// only.

layout(location = 0) in vec2 vUv;
layout(location = 1) in vec4 vColor;

layout(set = 0, binding = 0) uniform sampler2D uTex;

layout(push_constant) uniform Scene {
    mat4 viewProj;
    mat4 model;
    int lighting;
    float alphaRef;
} pc;

void main() {
    if (texture(uTex, vUv).a * vColor.a < pc.alphaRef) discard;
}
