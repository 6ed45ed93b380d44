#version 460
// FSR masks, camera motion: for every pixel, where its depth-buffer point
// lay in the previous frame. The reprojection maps the current jittered
// clip space to the previous frame's; the motion vector is taken from the
// unjittered pixel position (the jitter is FSR's own input). The reactive
// value starts at 0 everywhere.

#include "clip.glsl"

layout(location = 0) in vec2 vUv;

layout(set = 0, binding = 0) uniform sampler2D uDepthTarget;

layout(push_constant) uniform Camera {
    mat4 reprojection;
    vec2 jitter; // pixel jitter / render size
} pc;

layout(location = 0) out vec2 oMotion;
layout(location = 1) out float oReactive;

void main() {
    const float d = textureLod(uDepthTarget, vUv, 0.0).r;
    const vec4 prev = pc.reprojection * vec4(2.0 * vUv.x - 1.0, QZ_NDC_Y(vUv), QZ_NDC_Z(d), 1.0);
    vec2 prevUv = vUv;
    if (abs(prev.w) > 1e-12) {
        const vec2 ndc = prev.xy / prev.w;
        prevUv = vec2(0.5 + 0.5 * ndc.x, QZ_UV_Y(ndc.y));
    }
    // Texture rows run down the screen: the jitter's y turns round.
    const vec2 unjittered = vUv - vec2(pc.jitter.x, -pc.jitter.y);
    oMotion = prevUv - unjittered;
    oReactive = 0.0;
}
