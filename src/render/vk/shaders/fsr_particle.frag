#version 460
// FSR masks, particles: how much of a pixel a sprite covers, as reactive
// value (FSR then trusts the history less there). Additive and subtractive
// sprites count by their brightness, the others by their alpha.

layout(location = 0) in vec2 vUv;
layout(location = 1) in vec4 vColor;

layout(set = 0, binding = 0) uniform sampler2D uTex;

layout(push_constant) uniform Fx {
    layout(offset = 64) vec4 draw; // x: blend mode (0 alpha, 1 additive, 2 subtractive, 3 multiply)
} fx;

layout(location = 0) out vec2 oMotion;
layout(location = 1) out float oReactive;

void main() {
    const vec4 c = texture(uTex, vUv) * vColor;
    const int blend = int(fx.draw.x + 0.5);
    float cover = c.a;
    if (blend == 1 || blend == 2) cover *= max(c.r, max(c.g, c.b));
    oMotion = vec2(0.0);
    oReactive = clamp(0.9 * cover, 0.0, 0.9);
}
