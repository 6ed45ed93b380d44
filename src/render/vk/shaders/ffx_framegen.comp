#version 460
// The provider's frame generator: the frame halfway between the previous
// and the current upscaled image. A pixel of the middle frame is where a
// point of the current frame was half its motion ago: it is fetched at
// p - motion / 2 in the current image and p + motion / 2 in the previous one
// and the two are averaged. Where the motion is unknown (no motion this
// frame, a position off screen, or motion that disagrees with the motion at
// the point it leads to) the two images are blended in place. Every
// invocation also keeps the current image for the next frame.

layout(local_size_x = 32, local_size_y = 32, local_size_z = 1) in;

layout(set = 0, binding = 0) uniform sampler2D uCurrent;   // display size
layout(set = 0, binding = 1) uniform sampler2D uPrevious;  // display size
layout(set = 0, binding = 2) uniform sampler2D uMotion;    // render size
layout(set = 0, binding = 3, rgba8) uniform writeonly image2D uOutput;
layout(set = 0, binding = 4, rgba8) uniform writeonly image2D uKeep;

layout(push_constant) uniform FrameGen {
    ivec2 displaySize;
    vec2 motionScale;   // motion * motionScale = texture units
    int hasPrevious;
    int hasMotion;
} pc;

bool inside(vec2 uv) {
    return all(greaterThanEqual(uv, vec2(0.0))) && all(lessThanEqual(uv, vec2(1.0)));
}

void main() {
    const ivec2 p = ivec2(gl_GlobalInvocationID.xy);
    if (p.x >= pc.displaySize.x || p.y >= pc.displaySize.y) return;
    const vec2 uv = (vec2(p) + 0.5) / vec2(pc.displaySize);
    const vec4 current = texelFetch(uCurrent, p, 0);
    imageStore(uKeep, p, current);
    if (pc.hasPrevious == 0) {
        imageStore(uOutput, p, vec4(current.rgb, 1.0));
        return;
    }
    vec3 result = 0.5 * (current.rgb + texelFetch(uPrevious, p, 0).rgb);
    if (pc.hasMotion != 0) {
        const vec2 motion = textureLod(uMotion, uv, 0.0).rg * pc.motionScale;
        const vec2 atCurrent = uv - 0.5 * motion;
        const vec2 atPrevious = uv + 0.5 * motion;
        if (inside(atCurrent) && inside(atPrevious)) {
            const vec2 there = textureLod(uMotion, atCurrent, 0.0).rg * pc.motionScale;
            const vec2 px = vec2(pc.displaySize);
            const float disagreement = length((there - motion) * px);
            if (disagreement <= 1.0 + 0.25 * length(motion * px)) {
                result = 0.5 * (textureLod(uCurrent, atCurrent, 0.0).rgb + textureLod(uPrevious, atPrevious, 0.0).rgb);
            }
        }
    }
    imageStore(uOutput, p, vec4(result, 1.0));
}
