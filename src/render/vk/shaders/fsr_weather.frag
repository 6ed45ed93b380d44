#version 460
// FSR masks, weather reactivity: rain and snow are drawn by the post pass
// after the scene, so the upscaler's history cannot follow them; the whole
// screen is made reactive by the amount of precipitation, more where the
// view reaches far (sky and distant scene) than right in front of a wall.

#include "clip.glsl"

#define QZ_WATER_SET 1
#include "shaders/water_block.glsl"

layout(location = 0) in vec2 vUv;

layout(set = 1, binding = 1) uniform sampler2D uDepth; // opaque depth copy

layout(location = 0) out vec2 oMotion;
layout(location = 1) out float oReactive;

void main() {
    // weather: (1 rain or 2 snow, amount 0..1, wind x, wind y).
    if (w.weather.x < 0.5) discard;
    const float d = textureLod(uDepth, vUv, 0.0).r;
    float reach = 1.0;
    if (d < 0.999999) {
        const vec4 q = w.invViewProj * vec4(2.0 * vUv.x - 1.0, QZ_NDC_Y(vUv), QZ_NDC_Z(d), 1.0);
        const float dist = length(q.xyz / q.w - w.eye.xyz);
        // 290 units to the metre: full reach beyond about 10 m.
        reach = clamp(dist / 2900.0, 0.25, 1.0);
    }
    const float snow = w.weather.x > 1.5 ? 1.0 : 0.0;
    oMotion = vec2(0.0);
    oReactive = clamp(w.weather.y * reach * mix(0.5, 0.7, snow), 0.0, 1.0);
}
