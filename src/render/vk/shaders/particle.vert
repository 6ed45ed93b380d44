#version 460
// Effects particles, vertex stage.

layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;

layout(push_constant) uniform Fx {
    mat4 viewProj; // the frame's jittered view-projection
} fx;

layout(location = 0) out vec2 vUv;
layout(location = 1) out vec4 vColor;

void main() {
    vUv = aUv;
    // Colours arrive at half scale: 128 is full intensity. Colour may
    // brighten up to twice the texture; alpha saturates at 1.
    vColor = min(aColor * 2.0, vec4(2.0, 2.0, 2.0, 1.0));
    gl_Position = fx.viewProj * vec4(aPos, 1.0);
}
