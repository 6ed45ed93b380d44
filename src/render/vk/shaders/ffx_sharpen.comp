#version 460
// The provider's temporal upscaler, output step: the accumulated image
// written into the upscaler's output, sharpened when asked. Sharpening adds
// the difference to the four neighbours' mean, scaled by the sharpness and
// limited to the neighbours' range so that edges do not ring.

layout(local_size_x = 32, local_size_y = 32, local_size_z = 1) in;

layout(set = 0, binding = 0) uniform sampler2D uHistory;  // display size
layout(set = 0, binding = 1, rgba8) uniform writeonly image2D uOutput;

layout(push_constant) uniform Sharpen {
    ivec2 displaySize;
    float sharpness;    // 0..1; 0 = a plain copy
    int pad;
} pc;

void main() {
    const ivec2 p = ivec2(gl_GlobalInvocationID.xy);
    if (p.x >= pc.displaySize.x || p.y >= pc.displaySize.y) return;
    const ivec2 last = pc.displaySize - 1;
    const vec3 c = texelFetch(uHistory, p, 0).rgb;
    vec3 result = c;
    if (pc.sharpness > 0.0) {
        const vec3 n = texelFetch(uHistory, clamp(p + ivec2(0, -1), ivec2(0), last), 0).rgb;
        const vec3 s = texelFetch(uHistory, clamp(p + ivec2(0, 1), ivec2(0), last), 0).rgb;
        const vec3 w = texelFetch(uHistory, clamp(p + ivec2(-1, 0), ivec2(0), last), 0).rgb;
        const vec3 e = texelFetch(uHistory, clamp(p + ivec2(1, 0), ivec2(0), last), 0).rgb;
        const vec3 lo = min(min(min(n, s), min(w, e)), c);
        const vec3 hi = max(max(max(n, s), max(w, e)), c);
        const vec3 detail = c - 0.25 * (n + s + w + e);
        result = clamp(c + detail * (2.0 * pc.sharpness), lo, hi);
    }
    imageStore(uOutput, p, vec4(clamp(result, 0.0, 1.0), 1.0));
}
