#version 460
// The provider's temporal upscaler, accumulation step: one invocation per
// 2 x 2 block of output pixels. The current frame is reconstructed from the
// jittered render-size colour with a tent filter over the 2 x 2 render
// pixels whose samples surround the output pixel; the history (last frame's
// result) is fetched where the motion vector says the pixel was with a
// Catmull-Rom filter (a bilinear fetch would blur it a little more every
// frame of a pan), clamped to the colour range of the 3 x 3 render pixels
// around the output pixel, and blended with the reconstruction by how many
// samples it holds (alpha) against how close this frame's samples lie. The
// reactive mask takes weight away from the history; a reset discards it.
//
// The render size is at most the display size, so the block's four output
// pixels lie within one render pixel of each other: their tent and box
// pixels all fall in one 4 x 4 patch of render pixels, fetched once (CPU
// drivers such as lavapipe pay per fetch and per invocation).

layout(local_size_x = 16, local_size_y = 16, local_size_z = 1) in;

layout(set = 0, binding = 0) uniform sampler2D uColor;    // render size
layout(set = 0, binding = 1) uniform sampler2D uMotion;   // render size, texture units after scaling
layout(set = 0, binding = 2) uniform sampler2D uReactive; // render size
layout(set = 0, binding = 3) uniform sampler2D uHistory;  // display size, rgb + sample weight
layout(set = 0, binding = 4, rgba16f) uniform writeonly image2D uHistoryOut;

layout(push_constant) uniform Upscale {
    ivec2 renderSize;
    ivec2 displaySize;
    vec2 jitter;        // render pixels, y up
    vec2 motionScale;   // motion * motionScale = texture units
    int reset;
    int hasReactive;
    float maxWeight;    // cap of the accumulated sample weight
    float pad;
} pc;

vec3 toYCoCg(vec3 c) {
    return vec3(0.25 * c.r + 0.5 * c.g + 0.25 * c.b, 0.5 * c.r - 0.5 * c.b, -0.25 * c.r + 0.5 * c.g - 0.25 * c.b);
}

vec3 fromYCoCg(vec3 c) {
    return vec3(c.x + c.y - c.z, c.x + c.z, c.x - c.y - c.z);
}

// The history at `uv` through a Catmull-Rom filter, from five bilinear
// fetches (the four corner taps, whose weights are small, left out); its
// alpha is the sample weight at the middle fetch.
vec4 historyCatmullRom(vec2 uv) {
    const vec2 size = vec2(pc.displaySize);
    const vec2 at = uv * size;
    const vec2 t1 = floor(at - 0.5) + 0.5;
    const vec2 f = at - t1;
    const vec2 w0 = f * (-0.5 + f * (1.0 - 0.5 * f));
    const vec2 w1 = 1.0 + f * f * (-2.5 + 1.5 * f);
    const vec2 w2 = f * (0.5 + f * (2.0 - 1.5 * f));
    const vec2 w3 = f * f * (-0.5 + 0.5 * f);
    const vec2 w12 = w1 + w2;
    const vec2 t0 = (t1 - 1.0) / size;
    const vec2 t3 = (t1 + 2.0) / size;
    const vec2 t12 = (t1 + w2 / w12) / size;
    const vec4 middle = textureLod(uHistory, t12, 0.0);
    vec3 sum = textureLod(uHistory, vec2(t12.x, t0.y), 0.0).rgb * (w12.x * w0.y);
    sum += textureLod(uHistory, vec2(t0.x, t12.y), 0.0).rgb * (w0.x * w12.y);
    sum += middle.rgb * (w12.x * w12.y);
    sum += textureLod(uHistory, vec2(t3.x, t12.y), 0.0).rgb * (w3.x * w12.y);
    sum += textureLod(uHistory, vec2(t12.x, t3.y), 0.0).rgb * (w12.x * w3.y);
    const float total = w12.x * w0.y + w0.x * w12.y + w12.x * w12.y + w3.x * w12.y + w12.x * w3.y;
    return vec4(max(sum / total, vec3(0.0)), middle.a);
}

/// The block's 4 x 4 render pixels in YCoCg, row by row; cells[0] is `lo`.
vec3 cells[16];

/// cells[y * 4 + x] for a column x in 0..3 chosen at run time (selects,
/// so that the patch stays in registers).
vec3 patchAt(int y, int x) {
    const int r = y * 4;
    return x <= 0 ? cells[r] : x == 1 ? cells[r + 1] : x == 2 ? cells[r + 2] : cells[r + 3];
}

vec3 patchAt(ivec2 q) {
    return q.y <= 0 ? patchAt(0, q.x) : q.y == 1 ? patchAt(1, q.x) : q.y == 2 ? patchAt(2, q.x) : patchAt(3, q.x);
}

/// Accumulates output pixel p; `lo` is the patch's first render pixel and
/// box[i] (i = y * 2 + x) the YCoCg range of the 3 x 3 pixels from lo + (x, y).
vec4 accumulate(ivec2 p, ivec2 lo, vec3 boxLo[4], vec3 boxHi[4]) {
    const vec2 uv = (vec2(p) + 0.5) / vec2(pc.displaySize);
    // The output pixel's centre in render pixels, and where the samples lie:
    // render pixel q shows the scene at q + 0.5 - jitter (texture rows run
    // down, the jitter's y up).
    const vec2 rp = uv * vec2(pc.renderSize);
    const vec2 shift = vec2(-pc.jitter.x, pc.jitter.y);
    // The four render pixels whose samples surround the output pixel.
    const ivec2 base = ivec2(floor(rp - shift - 0.5));
    const float scale = float(pc.displaySize.x) / float(pc.renderSize.x);

    vec3 sum = vec3(0.0);
    float weights = 0.0;
    float nearest = 0.0;
    for (int y = 0; y <= 1; ++y) {
        for (int x = 0; x <= 1; ++x) {
            const vec3 c = patchAt(base + ivec2(x, y) - lo);
            const vec2 d = vec2(base + ivec2(x, y)) + 0.5 + shift - rp;
            // A tent over the sample spacing (render pixels).
            const vec2 t = max(vec2(0.0), 1.0 - abs(d));
            const float w = t.x * t.y + 1e-4;
            sum += c * w;
            weights += w;
            // The sample's weight for the history: its distance in output pixels.
            const vec2 od = d * scale;
            nearest = max(nearest, max(0.0, 1.0 - 0.5 * dot(od, od)));
        }
    }
    // The colour box of the 3 x 3 render pixels around the output pixel.
    const ivec2 at = clamp(ivec2(floor(rp - shift)) - 1 - lo, ivec2(0), ivec2(1));
    const int box = at.y * 2 + at.x;
    const vec3 lo3 = box == 0 ? boxLo[0] : box == 1 ? boxLo[1] : box == 2 ? boxLo[2] : boxLo[3];
    const vec3 hi3 = box == 0 ? boxHi[0] : box == 1 ? boxHi[1] : box == 2 ? boxHi[2] : boxHi[3];
    const vec3 current = sum / max(weights, 1e-6);
    const float currentWeight = max(nearest, 0.02);

    // The history where this pixel was in the previous frame.
    const ivec2 centre = clamp(ivec2(rp), ivec2(0), pc.renderSize - 1);
    const vec2 motion = texelFetch(uMotion, centre, 0).rg * pc.motionScale;
    const vec2 prevUv = uv + motion;
    float historyWeight = 0.0;
    vec3 history = current;
    if (pc.reset == 0 && all(greaterThanEqual(prevUv, vec2(0.0))) && all(lessThanEqual(prevUv, vec2(1.0)))) {
        const vec4 h = historyCatmullRom(prevUv);
        history = clamp(toYCoCg(h.rgb), lo3, hi3);
        historyWeight = h.a;
        if (length(motion * vec2(pc.displaySize)) > 0.5) historyWeight = min(historyWeight, pc.maxWeight * 0.5);
    }
    if (pc.hasReactive != 0) historyWeight *= 1.0 - clamp(texelFetch(uReactive, centre, 0).r, 0.0, 1.0);

    const float total = historyWeight + currentWeight;
    const vec3 result = fromYCoCg((history * historyWeight + current * currentWeight) / total);
    return vec4(max(result, vec3(0.0)), min(total, pc.maxWeight));
}

void main() {
    const ivec2 block = ivec2(gl_GlobalInvocationID.xy) * 2;
    if (block.x >= pc.displaySize.x || block.y >= pc.displaySize.y) return;
    const ivec2 last = pc.displaySize - 1;

    // The patch starts one pixel before the box middle of the block's first pixel.
    const vec2 rp0 = (vec2(block) + 0.5) / vec2(pc.displaySize) * vec2(pc.renderSize);
    const vec2 shift = vec2(-pc.jitter.x, pc.jitter.y);
    const ivec2 lo = ivec2(floor(rp0 - shift)) - 1;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            cells[y * 4 + x] = toYCoCg(texelFetch(uColor, clamp(lo + ivec2(x, y), ivec2(0), pc.renderSize - 1), 0).rgb);
    // The ranges of the four 3 x 3 boxes in the patch: per row over columns
    // 0..2 and 1..3, then over rows 0..2 and 1..3.
    vec3 rowLo[8];
    vec3 rowHi[8];
    for (int y = 0; y < 4; ++y) {
        const vec3 mLo = min(cells[y * 4 + 1], cells[y * 4 + 2]);
        const vec3 mHi = max(cells[y * 4 + 1], cells[y * 4 + 2]);
        rowLo[y * 2] = min(mLo, cells[y * 4]);
        rowHi[y * 2] = max(mHi, cells[y * 4]);
        rowLo[y * 2 + 1] = min(mLo, cells[y * 4 + 3]);
        rowHi[y * 2 + 1] = max(mHi, cells[y * 4 + 3]);
    }
    vec3 boxLo[4];
    vec3 boxHi[4];
    for (int by = 0; by < 2; ++by) {
        for (int bx = 0; bx < 2; ++bx) {
            boxLo[by * 2 + bx] = min(min(rowLo[by * 2 + bx], rowLo[(by + 1) * 2 + bx]), rowLo[(by + 2) * 2 + bx]);
            boxHi[by * 2 + bx] = max(max(rowHi[by * 2 + bx], rowHi[(by + 1) * 2 + bx]), rowHi[(by + 2) * 2 + bx]);
        }
    }

    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 2; ++x) {
            const ivec2 p = block + ivec2(x, y);
            if (p.x > last.x || p.y > last.y) continue;
            imageStore(uHistoryOut, p, accumulate(p, lo, boxLo, boxHi));
        }
    }
}
