#version 460
// FSR masks, moved meshes and the reactive surfaces, fragment stage. Writes
// the motion vector (previous minus current position in texture space) and
// the reactive value: the pushed value, scaled by the surface's alpha as
// far as the weight asks (weight 0: the value as is).

#include "clip.glsl"

layout(location = 0) in vec2 vUv;
layout(location = 1) in vec4 vColor;
layout(location = 2) in vec4 vCurrent;
layout(location = 3) in vec4 vPrevious;

layout(set = 0, binding = 0) uniform sampler2D uTex;

layout(push_constant) uniform Mask {
    mat4 jittered;
    mat4 unjittered;
    mat4 previous;
    vec4 params; // alpha reference, reactive value, reactive weight, 0
} pc;

layout(location = 0) out vec2 oMotion;
layout(location = 1) out float oReactive;

vec2 toUv(vec4 clip) {
    const vec2 ndc = clip.xy / clip.w;
    return vec2(0.5 + 0.5 * ndc.x, QZ_UV_Y(ndc.y));
}

void main() {
    const float a = texture(uTex, vUv).a * vColor.a;
    if (a < pc.params.x) discard;
    oMotion = toUv(vPrevious) - toUv(vCurrent);
    oReactive = clamp(pc.params.y * mix(1.0, a, pc.params.z), 0.0, 1.0);
}
