#version 460
// The post pass: one full-screen triangle from the scene colour into the
// output image with optional FXAA, the tone curve, the game's screen
// filters, display gamma, atmosphere and weather, the under-water view and
// the fade to black.

#define QZ_SHADOW_SET 2

layout(location = 0) in vec2 vUv;

layout(push_constant) uniform Post {
    int fxaa;
    int hdr;
    float brightness; // display gamma, 1 = neutral
    float fade;       // 0 none .. 1 black
    int tonemap;      // 1 = AgX
} post;

layout(set = 0, binding = 0) uniform sampler2D uScene;

layout(location = 0) out vec4 oColor;

#include "shaders/tonemap.glsl"

// The scene colour through the chosen tone curve, and FXAA over it.
vec3 fetch(vec2 uv) {
    vec3 c = textureLod(uScene, uv, 0.0).rgb;
    if (post.tonemap != 0) return qzTonemapAgx(c);
    // The ACES filmic fit for floating-point targets.
    if (post.hdr != 0) return clamp(c * (2.51 * c + 0.03) / (c * (2.43 * c + 0.59) + 0.14), 0.0, 1.0);
    return c;
}

float luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }

// FXAA with the edge direction from four diagonal taps.
vec3 fxaa(vec2 uv) {
    vec2 r = 1.0 / vec2(textureSize(uScene, 0));
    vec3 m = fetch(uv);
    float nw = luma(fetch(uv + vec2(-1.0, -1.0) * r));
    float ne = luma(fetch(uv + vec2(1.0, -1.0) * r));
    float sw = luma(fetch(uv + vec2(-1.0, 1.0) * r));
    float se = luma(fetch(uv + vec2(1.0, 1.0) * r));
    float lm = luma(m);
    float lo = min(lm, min(min(nw, ne), min(sw, se)));
    float hi = max(lm, max(max(nw, ne), max(sw, se)));

    vec2 dir = vec2(-((nw + ne) - (sw + se)), (nw + sw) - (ne + se));
    float reduce = max((nw + ne + sw + se) * (0.25 / 8.0), 1.0 / 128.0);
    dir = clamp(dir / (min(abs(dir.x), abs(dir.y)) + reduce), -8.0, 8.0) * r;

    vec3 a = 0.5 * (fetch(uv + dir * (1.0 / 3.0 - 0.5)) + fetch(uv + dir * (2.0 / 3.0 - 0.5)));
    vec3 b = 0.5 * a + 0.25 * (fetch(uv - 0.5 * dir) + fetch(uv + 0.5 * dir));
    float lb = luma(b);
    return (lb < lo || lb > hi) ? a : b;
}

#include "sun.glsl"
#include "underwater.glsl"
#include "atmosphere.glsl"
#include "shaders/filter.glsl"

// Gamma works on non-negative colours only, and a brightness of 0 or below
// would turn the exponent infinite; both are held off.
void main() {
    vec3 c = qzScreenFilter(post.fxaa != 0 ? fxaa(vUv) : fetch(vUv), vUv);
    c = pow(max(c, vec3(0.0)), vec3(1.0 / max(post.brightness, 1e-3)));
    c = qzUnderwater(qzAtmosphere(c, vUv), vUv);
    oColor = vec4(c * (1.0 - post.fade), 1.0);
}
