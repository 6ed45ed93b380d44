#version 460
// The provider's temporal upscaler, accumulation step: one invocation per
// output pixel. The current frame is reconstructed from the jittered
// render-size colour with a tent filter over the 2 x 2 render pixels whose
// samples surround the output pixel; the history (last frame's result) is
// fetched where the motion vector says the pixel was with a Catmull-Rom
// filter (a bilinear fetch would blur it a little more every frame of a
// pan), clamped to the colour range of the 3 x 3 render pixels around the
// output pixel, and blended with the reconstruction by how
// many samples it holds (alpha) against how close this frame's samples lie.
// The reactive mask takes weight away from the history; a reset discards it.

layout(local_size_x = 32, local_size_y = 32, local_size_z = 1) in;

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
// fetches (the four corner taps, whose weights are small, left out).
vec3 historyCatmullRom(vec2 uv) {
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
    vec3 sum = textureLod(uHistory, vec2(t12.x, t0.y), 0.0).rgb * (w12.x * w0.y);
    sum += textureLod(uHistory, vec2(t0.x, t12.y), 0.0).rgb * (w0.x * w12.y);
    sum += textureLod(uHistory, t12, 0.0).rgb * (w12.x * w12.y);
    sum += textureLod(uHistory, vec2(t3.x, t12.y), 0.0).rgb * (w3.x * w12.y);
    sum += textureLod(uHistory, vec2(t12.x, t3.y), 0.0).rgb * (w12.x * w3.y);
    const float total = w12.x * w0.y + w0.x * w12.y + w12.x * w12.y + w3.x * w12.y + w12.x * w3.y;
    return max(sum / total, vec3(0.0));
}

void main() {
    const ivec2 p = ivec2(gl_GlobalInvocationID.xy);
    if (p.x >= pc.displaySize.x || p.y >= pc.displaySize.y) return;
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
    vec3 lo = vec3(1e9);
    vec3 hi = vec3(-1e9);
    for (int y = 0; y <= 1; ++y) {
        for (int x = 0; x <= 1; ++x) {
            const ivec2 q = clamp(base + ivec2(x, y), ivec2(0), pc.renderSize - 1);
            const vec3 c = texelFetch(uColor, q, 0).rgb;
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
    const ivec2 middle = ivec2(floor(rp - shift));
    for (int y = -1; y <= 1; ++y) {
        for (int x = -1; x <= 1; ++x) {
            const ivec2 q = clamp(middle + ivec2(x, y), ivec2(0), pc.renderSize - 1);
            const vec3 y3 = toYCoCg(texelFetch(uColor, q, 0).rgb);
            lo = min(lo, y3);
            hi = max(hi, y3);
        }
    }
    const vec3 current = sum / max(weights, 1e-6);
    const float currentWeight = max(nearest, 0.02);

    // The history where this pixel was in the previous frame.
    const ivec2 centre = clamp(ivec2(rp), ivec2(0), pc.renderSize - 1);
    const vec2 motion = texelFetch(uMotion, centre, 0).rg * pc.motionScale;
    const vec2 prevUv = uv + motion;
    float historyWeight = 0.0;
    vec3 history = current;
    if (pc.reset == 0 && all(greaterThanEqual(prevUv, vec2(0.0))) && all(lessThanEqual(prevUv, vec2(1.0)))) {
        history = fromYCoCg(clamp(toYCoCg(historyCatmullRom(prevUv)), lo, hi));
        historyWeight = textureLod(uHistory, prevUv, 0.0).a;
        if (length(motion * vec2(pc.displaySize)) > 0.5) historyWeight = min(historyWeight, pc.maxWeight * 0.5);
    }
    if (pc.hasReactive != 0) historyWeight *= 1.0 - clamp(texelFetch(uReactive, centre, 0).r, 0.0, 1.0);

    const float total = historyWeight + currentWeight;
    const vec3 result = (history * historyWeight + current * currentWeight) / total;
    imageStore(uHistoryOut, p, vec4(max(result, vec3(0.0)), min(total, pc.maxWeight)));
}
