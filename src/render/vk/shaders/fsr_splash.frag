#version 460
// FSR masks, splash droplets: the disc of each droplet quad (vertices of
// splash.vert) is reactive by the droplet's opacity.

layout(location = 0) in vec2 vUv;
layout(location = 1) in float vAlpha;
layout(location = 2) in vec3 vWorld;

layout(location = 0) out vec2 oMotion;
layout(location = 1) out float oReactive;

void main() {
    const float r2 = dot(vUv, vUv);
    if (r2 >= 1.0) discard;
    oMotion = vec2(0.0);
    oReactive = clamp(0.8 * vAlpha, 0.0, 0.8);
}
