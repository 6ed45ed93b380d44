#version 460
// The depth prepass, vertex stage: the scene's positions (bit-identical to
// scene.vert) with the texture coordinate and colour of the alpha test.

layout(location = 0) in vec3 aPos;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;

// The leading 136 bytes of the scene block.
layout(push_constant) uniform Scene {
    mat4 viewProj;
    mat4 model;
    int lighting;
    float alphaRef;
} pc;

layout(location = 0) out vec2 vUv;
layout(location = 1) out vec4 vColor;

invariant gl_Position;

void main() {
    const vec4 world = pc.model * vec4(aPos, 1.0);
    vUv = aUv;
    vColor = aColor;
    gl_Position = pc.viewProj * world;
}
