#version 460
// Splash pass 1, fragment stage: splats each droplet as a sphere into the
// two-channel splat target, r = -(eye distance of the liquid's front) and
// g = thickness through the sphere times the droplet's opacity. The target
// is cleared to (-1e20, 0) and blended with MAX, so the nearest front and
// the thickest sphere win; fragments behind the opaque scene are dropped.

#ifndef QZ_CLIP_MACROS
#define QZ_CLIP_MACROS
#ifdef VULKAN
#define QZ_NDC_Y(uv) (1.0 - 2.0 * (uv).y)
#define QZ_NDC_Z(d) (d)
#define QZ_UV_Y(y) (0.5 - 0.5 * (y))
#define QZ_VERTEX_ID gl_VertexIndex
#else
#define QZ_NDC_Y(uv) (2.0 * (uv).y - 1.0)
#define QZ_NDC_Z(d) (2.0 * (d) - 1.0)
#define QZ_UV_Y(y) (0.5 + 0.5 * (y))
#define QZ_VERTEX_ID gl_VertexID
#endif
#endif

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
layout(set = 0, binding = 1) uniform sampler2D uDepth;
#else
layout(binding = 6) uniform sampler2D uDepth;
#endif

layout(location = 0) in vec2 vUv;
layout(location = 1) in float vAlpha;
layout(location = 2) in vec3 vWorld;

layout(location = 0) out vec2 oSplat;

// Depth-buffer values at or above this are sky (no surface).
const float kSky = 0.999999;
// Droplets fainter than this leave nothing.
const float kMinAlpha = 0.004;

// The world point of the opaque depth value d at this pixel.
vec3 opaquePoint(float d) {
    vec2 uv = gl_FragCoord.xy * w.screen.zw;
    vec4 p = w.invViewProj * vec4(2.0 * uv.x - 1.0, QZ_NDC_Y(uv), QZ_NDC_Z(d), 1.0);
    return p.xyz / p.w;
}

void main() {
    // The quad spans uv -1..1 over twice the radius along unit axes, so the
    // ratio of the two screen derivatives is the sphere's radius (world
    // units). Taken before any discard so the whole pixel quad computes it.
    float r = length(dFdx(vWorld)) / max(length(dFdx(vUv)), 1e-6);
    float q = dot(vUv, vUv);
    if (q >= 1.0 || vAlpha <= kMinAlpha) discard;
    float z = sqrt(1.0 - q);
    // The sphere's front along the view.
    float dist = length(vWorld - w.eye.xyz) - r * z;
    float d = texelFetch(uDepth, ivec2(gl_FragCoord.xy), 0).r;
    if (d < kSky && length(opaquePoint(d) - w.eye.xyz) < dist) discard;
    oSplat = vec2(-dist, 2.0 * r * z * vAlpha);
}
