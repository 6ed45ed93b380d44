#version 460
// The provider's frame generator: the frame halfway between the previous
// and the current upscaled image. A pixel of the middle frame is where a
// point of the current frame was halfMotion its motion ago: it is fetched at
// p - motion / 2 in the current image and p + motion / 2 in the previous one
// and the two are averaged. Where the motion is unknown (no motion this
// frame, a position off screen, or motion that disagrees with the motion at
// the point it leads to) the two images are blended in place. Every
// invocation also keeps the current image for the next frame.
//
// Each invocation makes a 4 x 4 block of pixels as four 2 x 2 quads; a
// quad moves with the motion of the render pixel at its centre. CPU drivers
// such as lavapipe pay for every fetch, store and divergent branch far more
// than for arithmetic: the quad's previous-image taps (3 x 3 texels for its
// four bilinear fetches) are fetched once, both results are made for every
// pixel and one is selected, and every pixel stores unconditionally (a
// pixel past the last column or row stores into the last one; the block
// makes its quads and pixels from the last to the first, so that the last
// pixel's own result is stored after it).

#extension GL_EXT_control_flow_attributes : require

layout(local_size_x = 32, local_size_y = 2, local_size_z = 1) in;

layout(set = 0, binding = 0) uniform sampler2D uCurrent;               // display size
layout(set = 0, binding = 1) uniform sampler2D uMotion;                // render size
layout(set = 0, binding = 2, rgba8) uniform readonly image2D uPrevious; // display size
layout(set = 0, binding = 3, rgba8) uniform writeonly image2D uOutput;
layout(set = 0, binding = 4, rgba8) uniform writeonly image2D uKeep;

layout(push_constant) uniform FrameGen {
    ivec2 displaySize;
    vec2 motionScale;   // motion * motionScale = texture units
    int hasPrevious;
    int hasMotion;
    ivec2 renderSize;   // of the motion vectors
} pc;

vec4 previousTexel(ivec2 t) {
    return imageLoad(uPrevious, clamp(t, ivec2(0), pc.displaySize - 1));
}

/// The motion (display pixels) of the render pixel that holds display
/// position `at` (pixels).
vec2 motionAt(vec2 at) {
    const ivec2 q = clamp(ivec2(floor(at * vec2(pc.renderSize) / vec2(pc.displaySize))), ivec2(0), pc.renderSize - 1);
    return texelFetch(uMotion, q, 0).rg * pc.motionScale * vec2(pc.displaySize) * float(pc.hasMotion);
}

void main() {
    const ivec2 block0 = ivec2(gl_GlobalInvocationID.xy) * 4;
    if (block0.x >= pc.displaySize.x || block0.y >= pc.displaySize.y) return;
    const vec2 size = vec2(pc.displaySize);
    [[unroll]] for (int qy = 1; qy >= 0; --qy) {
        [[unroll]] for (int qx = 1; qx >= 0; --qx) {
            const ivec2 quad = block0 + 2 * ivec2(qx, qy);
            const vec2 motion = motionAt(vec2(quad) + 1.0);
            // The quad's pixels at p + motion / 2 in the previous image: the
            // same fraction past texels tap + (x, y), bilinearly.
            const vec2 halfMotion = 0.5 * motion;
            const vec2 whole = floor(halfMotion);
            const vec2 f = halfMotion - whole;
            const ivec2 tap = quad + ivec2(whole);
            vec4 t[3][3];
            [[unroll]] for (int j = 0; j < 3; ++j)
                [[unroll]] for (int i = 0; i < 3; ++i) t[j][i] = previousTexel(tap + ivec2(i, j));
            // Where the quad's point lies in the current image, and whether
            // the motion there agrees.
            const vec2 there = motionAt(vec2(quad) + 1.0 - halfMotion);
            const float disagreement = length(there - motion);
            const bool followed = pc.hasMotion != 0 && disagreement <= 1.0 + 0.25 * length(motion);
            [[unroll]] for (int y = 1; y >= 0; --y) {
                [[unroll]] for (int x = 1; x >= 0; --x) {
                    const ivec2 p = min(quad + ivec2(x, y), pc.displaySize - 1);
                    const vec4 current = texelFetch(uCurrent, p, 0);
                    imageStore(uKeep, p, current);
                    const vec3 previous = previousTexel(p).rgb;
                    const vec2 at = vec2(p) + 0.5;
                    const vec2 atCurrent = at - halfMotion;
                    const vec2 atPrevious = at + halfMotion;
                    const vec3 moved =
                        0.5 * (textureLod(uCurrent, atCurrent / size, 0.0).rgb +
                               mix(mix(t[y][x], t[y][x + 1], f.x), mix(t[y + 1][x], t[y + 1][x + 1], f.x), f.y).rgb);
                    const bool inside = all(greaterThanEqual(atCurrent, vec2(0.0))) &&
                                        all(lessThanEqual(atCurrent, size)) &&
                                        all(greaterThanEqual(atPrevious, vec2(0.0))) &&
                                        all(lessThanEqual(atPrevious, size));
                    vec3 result = followed && inside ? moved : 0.5 * (current.rgb + previous);
                    if (pc.hasPrevious == 0) result = current.rgb;
                    imageStore(uOutput, p, vec4(result, 1.0));
                }
            }
        }
    }
}
