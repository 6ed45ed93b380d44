#version 460
// Splash pass 2: one direction of the separable depth-aware blur of the
// splat target, run horizontally and then vertically. Taps across a depth
// gap barely count, so separate droplets stay apart while overlapping
// spheres melt into one surface; empty taps count toward the thickness
// weight only, so the thickness tapers at the edges and empty pixels beside
// droplets take a thin layer at their depth.

// The leading members of the per-frame water block (the whole block is
// bound; these passes read only its first eleven members).
#ifdef VULKAN
layout(std140, set = 0, binding = 0)
#else
layout(std140, binding = 4)
#endif
uniform Water {
    mat4 viewProj; mat4 invViewProj; vec4 eye; vec4 screen; vec4 sunDir; vec4 sunColor;
    vec4 fogColor; vec4 fogRange; vec4 ripple; vec4 rippleInfo; vec4 ambient;
} w;

#ifdef VULKAN
layout(set = 0, binding = 1) uniform sampler2D uSplash;
layout(push_constant) uniform Blur { vec2 dir; } blur;
#define QZ_BLUR_DIR (blur.dir)
#else
layout(binding = 10) uniform sampler2D uSplash;
layout(location = 0) uniform vec2 uDir;
#define QZ_BLUR_DIR (uDir)
#endif

layout(location = 0) out vec2 oSplat;

// Splat texels with r at or below this are empty.
const float kEmpty = -1e19;
// Depth difference (world units) over which a tap's weight falls by 1/e.
const float kRange = 6.0;

// The blur radius in pixels for a target of the given height: 8 at 1080
// lines, scaled with the height and kept within 2..24.
int blurRadius(float lines) {
    return int(clamp(floor(8.0 * lines / 1080.0 + 0.5), 2.0, 24.0));
}

void main() {
    ivec2 size = textureSize(uSplash, 0);
    ivec2 here = ivec2(gl_FragCoord.xy);
    vec2 c = texelFetch(uSplash, here, 0).rg;
    bool filled = c.r > kEmpty;
    int radius = blurRadius(w.screen.y);
    // 1 / (2 sigma^2) with sigma = radius / 2.
    float falloff = 2.0 / float(radius * radius);
    ivec2 step = ivec2(round(QZ_BLUR_DIR));
    float depthSum = 0.0;
    float depthWeight = 0.0;
    float thicknessSum = 0.0;
    float totalWeight = 0.0;
    for (int i = -radius; i <= radius; ++i) {
        vec2 s = texelFetch(uSplash, clamp(here + step * i, ivec2(0), size - 1), 0).rg;
        float wt = exp(-float(i * i) * falloff);
        if (s.r <= kEmpty) {
            totalWeight += wt;
            continue;
        }
        if (filled) {
            float gap = (s.r - c.r) / kRange;
            wt *= exp(-gap * gap);
        }
        depthSum += s.r * wt;
        depthWeight += wt;
        thicknessSum += s.g * wt;
        totalWeight += wt;
    }
    oSplat = depthWeight > 0.0 ? vec2(depthSum / depthWeight, thicknessSum / totalWeight) : c;
}
