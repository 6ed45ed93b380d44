#version 460
// The provider's temporal upscaler, output step: the accumulated image
// written into the upscaler's output, sharpened when asked. Sharpening adds
// the difference to the four neighbours' mean, scaled by the sharpness and
// limited to the neighbours' range so that edges do not ring. One
// invocation per 2 x 2 block of pixels: the block and the eight pixels next
// to it are fetched once.

layout(local_size_x = 16, local_size_y = 16, local_size_z = 1) in;

layout(set = 0, binding = 0) uniform sampler2D uHistory;  // display size
layout(set = 0, binding = 1, rgba8) uniform writeonly image2D uOutput;

layout(push_constant) uniform Sharpen {
    ivec2 displaySize;
    float sharpness;    // 0..1; 0 = a plain copy
    int pad;
} pc;

vec3 at(ivec2 p) {
    return texelFetch(uHistory, clamp(p, ivec2(0), pc.displaySize - 1), 0).rgb;
}

void main() {
    const ivec2 block = ivec2(gl_GlobalInvocationID.xy) * 2;
    if (block.x >= pc.displaySize.x || block.y >= pc.displaySize.y) return;
    const ivec2 last = pc.displaySize - 1;
    // c[y][x]: the block; the neighbours above, below, left and right of it.
    vec3 c[2][2];
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) c[y][x] = at(block + ivec2(x, y));
    vec3 r[2][2] = c;
    if (pc.sharpness > 0.0) {
        const vec3 above[2] = {at(block + ivec2(0, -1)), at(block + ivec2(1, -1))};
        const vec3 below[2] = {at(block + ivec2(0, 2)), at(block + ivec2(1, 2))};
        const vec3 left[2] = {at(block + ivec2(-1, 0)), at(block + ivec2(-1, 1))};
        const vec3 right[2] = {at(block + ivec2(2, 0)), at(block + ivec2(2, 1))};
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 2; ++x) {
                // Pixels past the image's edges are fetched clamped, so the
                // edge pixel repeats there.
                const vec3 m = c[y][x];
                const vec3 n = y == 0 ? above[x] : c[0][x];
                const vec3 s = y == 1 ? below[x] : c[1][x];
                const vec3 w = x == 0 ? left[y] : c[y][0];
                const vec3 e = x == 1 ? right[y] : c[y][1];
                const vec3 lo = min(min(min(n, s), min(w, e)), m);
                const vec3 hi = max(max(max(n, s), max(w, e)), m);
                const vec3 detail = m - 0.25 * (n + s + w + e);
                r[y][x] = clamp(m + detail * (2.0 * pc.sharpness), lo, hi);
            }
        }
    }
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 2; ++x) {
            const ivec2 p = block + ivec2(x, y);
            if (p.x <= last.x && p.y <= last.y) imageStore(uOutput, p, vec4(clamp(r[y][x], 0.0, 1.0), 1.0));
        }
    }
}
