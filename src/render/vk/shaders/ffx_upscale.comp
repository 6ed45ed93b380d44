#version 460
// The provider's temporal upscaler, in one pass: each invocation makes a
// 4 x 4 block of output pixels, the accumulated image (the history for the
// next frame) and the output.
//
// This frame's estimate of an output pixel weighs the jittered render
// samples around it by a bump of their distance in output pixels (about a
// pixel wide), so that over the frames each output pixel gathers the
// samples that fell near its centre. Sharpening adds the estimate's
// difference to the mean of the 3 x 3 render pixels around the pixel,
// scaled by the sharpness, and the estimate is held to those pixels' colour
// range (YCoCg). The history (last frame's result) is fetched where the
// motion vector says the pixel was, through a Catmull-Rom filter (a
// bilinear fetch would blur a moving image a little more every frame),
// held to the same range and blended with the estimate by how many samples
// it holds (alpha) against how close this frame's samples lie. The reactive
// mask takes weight away from the history; a reset discards it.
//
// CPU drivers such as lavapipe pay for every fetch, every store and every
// branch that not all invocations take, far more than for arithmetic. So
// the block's render pixels are fetched once, as a patch of kPatch x kPatch:
// the render pixels that hold the block's output pixels (kInner a side)
// and one more around them, and the estimates are separable sums over it.
// Motion vectors and reactive values are gathered four at a time. The
// block's history is fetched once, as the 7 x 7 texels its pixels'
// Catmull-Rom taps cover for the motion of its pixel (1, 1); only a pixel
// whose own motion differs from that by more than an eighth of a pixel (an
// edge between different motions) fetches its history again, bilinearly,
// under one branch for the whole block. Every pixel stores unconditionally
// (a store under a branch costs lavapipe a loop over the invocations): a
// pixel past the image's last column or row stores into the last one, and
// the block makes its pixels from the last to the first, so that the last
// pixel's own result is stored after it.
//
// The dispatch picks the module whose patch holds the render pixels of
// every block: the patch of 4 serves render sizes up to half the display
// size (performance and below), QZ_PATCH5 up to two thirds (quality,
// balanced), QZ_PATCH6 up to the display size.

#extension GL_EXT_control_flow_attributes : require

layout(local_size_x = 32, local_size_y = 2, local_size_z = 1) in;

#if defined(QZ_PATCH6)
const int kPatch = 6;
#elif defined(QZ_PATCH5)
const int kPatch = 5;
#else
const int kPatch = 4;
#endif
const int kInner = kPatch - 2;
const int kBlock = 4;

layout(set = 0, binding = 0) uniform sampler2D uColor;    // render size
layout(set = 0, binding = 1) uniform sampler2D uMotion;   // render size, texture units after scaling
layout(set = 0, binding = 2) uniform sampler2D uReactive; // render size
layout(set = 0, binding = 3, rgba16f) uniform readonly image2D uHistory;      // display size, rgb + sample weight
layout(set = 0, binding = 4, rgba16f) uniform writeonly image2D uHistoryOut;  // the same for the next frame
layout(set = 0, binding = 5, rgba8) uniform writeonly image2D uOutput;        // display size

layout(push_constant) uniform Upscale {
    ivec2 renderSize;
    ivec2 displaySize;
    vec2 toRender;      // render size / display size
    vec2 scale;         // display size / render size
    vec2 jitter;        // render pixels, y up
    vec2 motionScale;   // motion * motionScale = texture units
    int reset;
    int hasReactive;
    float maxWeight;    // cap of the accumulated sample weight
    float sharpness;    // 0..1
    float reach;        // 1 / (radius of a sample's bump, output pixels)^2
} pc;

vec3 toYCoCg(vec3 c) {
    return vec3(0.25 * c.r + 0.5 * c.g + 0.25 * c.b, 0.5 * c.r - 0.5 * c.b, -0.25 * c.r + 0.5 * c.g - 0.25 * c.b);
}

vec3 fromYCoCg(vec3 c) {
    return vec3(c.x + c.y - c.z, c.x + c.z, c.x - c.y - c.z);
}

/// Catmull-Rom weights of the taps at -1, 0, 1 and 2 for a sample at
/// fraction f past tap 0.
vec4 catmullRom(float f) {
    return vec4(f * (-0.5 + f * (1.0 - 0.5 * f)), 1.0 + f * f * (-2.5 + 1.5 * f), f * (0.5 + f * (2.0 - 1.5 * f)),
                f * f * (-0.5 + 0.5 * f));
}

vec4 historyTexel(ivec2 t) {
    return imageLoad(uHistory, clamp(t, ivec2(0), pc.displaySize - 1));
}

/// The history at display position `at` (pixels), bilinearly.
vec4 historyBilinear(vec2 at) {
    const vec2 s = at - 0.5;
    const ivec2 t = ivec2(floor(s));
    const vec2 f = s - vec2(t);
    return mix(mix(historyTexel(t), historyTexel(t + ivec2(1, 0)), f.x),
               mix(historyTexel(t + ivec2(0, 1)), historyTexel(t + ivec2(1, 1)), f.x), f.y);
}

/// Element i (0 .. kInner - 1, chosen at run time) of an array of kInner,
/// by selects (an index into the array would spill it to memory).
#define PICK(arr, i) \
    ((i) <= 0 ? arr[0] : (i) == 1 ? arr[min(1, kInner - 1)] : (i) == 2 ? arr[min(2, kInner - 1)] : arr[kInner - 1])

void main() {
    const ivec2 block0 = ivec2(gl_GlobalInvocationID.xy) * kBlock;
    if (block0.x >= pc.displaySize.x || block0.y >= pc.displaySize.y) return;
    const vec2 toRender = pc.toRender;
    const vec2 scale = pc.scale;
    // Render pixel q holds the scene at q + 0.5 + shift (texture rows run
    // down, the jitter's y up).
    const vec2 shift = vec2(-pc.jitter.x, pc.jitter.y);
    // The render pixel holding the block's first pixel; the patch starts
    // one render pixel before it.
    const ivec2 first = ivec2(floor((vec2(block0) + 0.5) * toRender));
    const ivec2 origin = first - 1;

    vec3 cells[kPatch][kPatch];
    [[unroll]] for (int j = 0; j < kPatch; ++j)
        [[unroll]] for (int i = 0; i < kPatch; ++i)
            cells[j][i] = toYCoCg(
                texelFetch(uColor, clamp(origin + ivec2(i, j), ivec2(0), pc.renderSize - 1), 0).rgb);

    // For output column (row) k: the bump weights of patch column (row) i,
    // their sum, and which inner render pixel holds the column (row).
    float wx[kBlock][kPatch], wy[kBlock][kPatch];
    float wxSum[kBlock], wySum[kBlock];
    int holdX[kBlock], holdY[kBlock];
    [[unroll]] for (int k = 0; k < kBlock; ++k) {
        const vec2 rp = (vec2(block0 + k) + 0.5) * toRender;
        holdX[k] = int(floor(rp.x)) - first.x;
        holdY[k] = int(floor(rp.y)) - first.y;
        wxSum[k] = 0.0;
        wySum[k] = 0.0;
        [[unroll]] for (int i = 0; i < kPatch; ++i) {
            const vec2 d = (vec2(origin + i) + 0.5 + shift - rp) * scale;
            const vec2 b = max(vec2(0.0), 1.0 - d * d * pc.reach);
            const vec2 w = b * b;
            wx[k][i] = w.x;
            wy[k][i] = w.y;
            wxSum[k] += w.x;
            wySum[k] += w.y;
        }
    }

    // Each patch row's sums for each output column; the colour range and
    // mean of the 3 x 3 render pixels around each inner pixel.
    vec3 rowSums[kPatch][kBlock];
    vec3 rowLo[kPatch][kInner], rowHi[kPatch][kInner], rowMean[kPatch][kInner];
    [[unroll]] for (int j = 0; j < kPatch; ++j) {
        [[unroll]] for (int x = 0; x < kBlock; ++x) {
            vec3 s = vec3(0.0);
            [[unroll]] for (int i = 0; i < kPatch; ++i) s += cells[j][i] * wx[x][i];
            rowSums[j][x] = s;
        }
        [[unroll]] for (int i = 0; i < kInner; ++i) {
            rowLo[j][i] = min(min(cells[j][i], cells[j][i + 1]), cells[j][i + 2]);
            rowHi[j][i] = max(max(cells[j][i], cells[j][i + 1]), cells[j][i + 2]);
            rowMean[j][i] = cells[j][i] + cells[j][i + 1] + cells[j][i + 2];
        }
    }
    vec3 boxLo[kInner][kInner], boxHi[kInner][kInner], boxMean[kInner][kInner];
    [[unroll]] for (int j = 0; j < kInner; ++j)
        [[unroll]] for (int i = 0; i < kInner; ++i) {
            boxLo[j][i] = min(min(rowLo[j][i], rowLo[j + 1][i]), rowLo[j + 2][i]);
            boxHi[j][i] = max(max(rowHi[j][i], rowHi[j + 1][i]), rowHi[j + 2][i]);
            boxMean[j][i] = (rowMean[j][i] + rowMean[j + 1][i] + rowMean[j + 2][i]) * (1.0 / 9.0);
        }

    // Motion (output pixels) and reactive value of each inner render pixel,
    // gathered 2 x 2 at a time.
    vec2 motions[kInner][kInner];
    float reactives[kInner][kInner];
    const vec2 texel = 1.0 / vec2(pc.renderSize);
    const vec2 toPixels = pc.motionScale * vec2(pc.displaySize);
    [[unroll]] for (int j = 0; j < kInner; j += 2)
        [[unroll]] for (int i = 0; i < kInner; i += 2) {
            // The gather's footprint: texels q .. q + 1 (clamped at the edges).
            const vec2 corner = (vec2(first + ivec2(i, j)) + 1.0) * texel;
            const vec4 mx = textureGather(uMotion, corner, 0) * toPixels.x;
            const vec4 my = textureGather(uMotion, corner, 1) * toPixels.y;
            const vec4 rr = clamp(textureGather(uReactive, corner, 0), 0.0, 1.0) * float(pc.hasReactive);
            // Gather order: (0, 1), (1, 1), (1, 0), (0, 0).
            motions[j][i] = vec2(mx.w, my.w);
            reactives[j][i] = rr.w;
            if (i + 1 < kInner) {
                motions[j][i + 1] = vec2(mx.z, my.z);
                reactives[j][i + 1] = rr.z;
            }
            if (j + 1 < kInner) {
                motions[j + 1][i] = vec2(mx.x, my.x);
                reactives[j + 1][i] = rr.x;
            }
            if (i + 1 < kInner && j + 1 < kInner) {
                motions[j + 1][i + 1] = vec2(mx.y, my.y);
                reactives[j + 1][i + 1] = rr.y;
            }
        }

    // Each pixel's motion.
    vec2 motionOf[kBlock][kBlock];
    [[unroll]] for (int y = 0; y < kBlock; ++y) {
        [[unroll]] for (int x = 0; x < kBlock; ++x) {
            vec2 m[kInner];
            [[unroll]] for (int i = 0; i < kInner; ++i) m[i] = PICK(motions[i], holdX[x]);
            motionOf[y][x] = PICK(m, holdY[y]);
        }
    }

    // The block's history for the motion of its pixel (1, 1): pixel (x, y)
    // sits at the same fraction past texel tap0 + (x + 1, y + 1), so its
    // Catmull-Rom taps are columns x .. x + 3 and rows y .. y + 3 of the
    // 7 x 7 texels from tap0, summed by rows, then by columns below.
    const vec2 blockMotion = motionOf[1][1];
    const vec2 whole = floor(blockMotion);
    const vec4 cx = catmullRom(blockMotion.x - whole.x);
    const vec4 cy = catmullRom(blockMotion.y - whole.y);
    const ivec2 tap0 = block0 + ivec2(whole) - 1;
    vec4 historyRows[kBlock + 3][kBlock];
    [[unroll]] for (int r = 0; r < kBlock + 3; ++r) {
        vec4 t[kBlock + 3];
        [[unroll]] for (int c = 0; c < kBlock + 3; ++c) t[c] = historyTexel(tap0 + ivec2(c, r));
        [[unroll]] for (int x = 0; x < kBlock; ++x)
            historyRows[r][x] = t[x] * cx.x + t[x + 1] * cx.y + t[x + 2] * cx.z + t[x + 3] * cx.w;
    }

    // Each pixel's history through the block's taps; a pixel whose motion
    // differs from the block's fetches its own.
    vec4 historyOf[kBlock][kBlock];
    bool diverges = false;
    [[unroll]] for (int y = 0; y < kBlock; ++y) {
        [[unroll]] for (int x = 0; x < kBlock; ++x) {
            diverges = diverges || any(greaterThan(abs(motionOf[y][x] - blockMotion), vec2(0.125)));
            historyOf[y][x] = historyRows[y][x] * cy.x + historyRows[y + 1][x] * cy.y + historyRows[y + 2][x] * cy.z +
                              historyRows[y + 3][x] * cy.w;
        }
    }
    if (diverges) {
        [[unroll]] for (int y = 0; y < kBlock; ++y)
            [[unroll]] for (int x = 0; x < kBlock; ++x) {
                const vec2 motion = motionOf[y][x];
                const vec2 p = vec2(min(block0 + ivec2(x, y), pc.displaySize - 1));
                if (any(greaterThan(abs(motion - blockMotion), vec2(0.125))))
                    historyOf[y][x] = historyBilinear(p + 0.5 + motion);
            }
    }

    const float keepHistory = pc.reset == 0 ? 1.0 : 0.0;
    [[unroll]] for (int y = kBlock - 1; y >= 0; --y) {
        [[unroll]] for (int x = kBlock - 1; x >= 0; --x) {
            const ivec2 p = min(block0 + ivec2(x, y), pc.displaySize - 1);
            const int hx = holdX[x];
            const int hy = holdY[y];
            vec3 lo3, hi3, mean3;
            float reactive;
            {
                vec3 l[kInner], h[kInner], a[kInner];
                float r[kInner];
                [[unroll]] for (int i = 0; i < kInner; ++i) {
                    l[i] = PICK(boxLo[i], hx);
                    h[i] = PICK(boxHi[i], hx);
                    a[i] = PICK(boxMean[i], hx);
                    r[i] = PICK(reactives[i], hx);
                }
                lo3 = PICK(l, hy);
                hi3 = PICK(h, hy);
                mean3 = PICK(a, hy);
                reactive = PICK(r, hy);
            }

            // This frame's estimate; without a sample within reach (the
            // sparse samples of ultra performance) the range's mean.
            vec3 g = vec3(0.0);
            [[unroll]] for (int j = 0; j < kPatch; ++j) g += rowSums[j][x] * wy[y][j];
            const float near = wxSum[x] * wySum[y];
            g = near > 1e-4 ? g / near : mean3;
            const vec3 current = clamp(g + (g - mean3) * pc.sharpness, lo3, hi3);
            const float currentWeight = clamp(near, 0.02, 1.0);

            // The history where the pixel was in the previous frame.
            const vec2 motion = motionOf[y][x];
            const vec2 at = vec2(p) + 0.5 + motion;
            const vec4 h = historyOf[y][x];
            const vec3 history = clamp(toYCoCg(max(h.rgb, vec3(0.0))), lo3, hi3);
            const bool inside = all(greaterThanEqual(at, vec2(0.0))) && all(lessThanEqual(at, vec2(pc.displaySize)));
            float historyWeight = inside ? max(h.a, 0.0) * keepHistory : 0.0;
            if (dot(motion, motion) > 0.25) historyWeight = min(historyWeight, pc.maxWeight * 0.5);
            historyWeight *= 1.0 - reactive;

            const float total = historyWeight + currentWeight;
            const vec3 result = max(fromYCoCg((history * historyWeight + current * currentWeight) / total), vec3(0.0));
            imageStore(uHistoryOut, p, vec4(result, min(total, pc.maxWeight)));
            imageStore(uOutput, p, vec4(min(result, vec3(1.0)), 1.0));
        }
    }
}
