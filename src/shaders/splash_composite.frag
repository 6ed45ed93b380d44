#version 460
// Splash pass 3: shades the blurred splat target as aerated water over the
// scene colour (gamma-encoded). The output is premultiplied and blended
// with ONE, ONE_MINUS_SRC_ALPHA. The scene behind is not refracted: the
// only copy of it predates the water surface and would show the bed
// through the water behind a splash.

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
layout(set = 0, binding = 1) uniform sampler2D uSplash;
#else
layout(binding = 10) uniform sampler2D uSplash;
#endif

layout(location = 0) out vec4 oColor;

// Splat texels with r at or below this are empty.
const float kEmpty = -1e19;
// Thinner layers than this are not drawn.
const float kMinThickness = 0.05;
// Extinction per unit of thickness.
const float kSigma = 0.15;

vec3 toLinear(vec3 c) { return pow(max(c, vec3(0.0)), vec3(2.2)); }
vec3 toGamma(vec3 c) { return pow(max(c, vec3(0.0)), vec3(1.0 / 2.2)); }

// The unit direction from the eye through the centre of pixel px.
vec3 viewRay(ivec2 px) {
    vec2 uv = (vec2(px) + 0.5) * w.screen.zw;
    vec4 far = w.invViewProj * vec4(2.0 * uv.x - 1.0, QZ_NDC_Y(uv), 1.0, 1.0);
    return normalize(far.xyz / far.w - w.eye.xyz);
}

// The liquid surface seen through pixel px at eye distance d.
vec3 surfacePoint(ivec2 px, float d) { return w.eye.xyz + viewRay(px) * d; }

// The surface's one-sided difference along step (one pixel): toward the
// neighbour before or after whose distance is nearer this pixel's, among
// those inside the target and not empty; zero when neither counts.
vec3 surfaceDifference(ivec2 here, ivec2 step, ivec2 size, vec3 pc, float dist) {
    ivec2 before = clamp(here - step, ivec2(0), size - 1);
    ivec2 after = clamp(here + step, ivec2(0), size - 1);
    float rBefore = texelFetch(uSplash, before, 0).r;
    float rAfter = texelFetch(uSplash, after, 0).r;
    bool useBefore = before != here && rBefore > kEmpty;
    bool useAfter = after != here && rAfter > kEmpty;
    if (!useBefore && !useAfter) return vec3(0.0);
    if (useBefore && (!useAfter || abs(-rBefore - dist) < abs(-rAfter - dist)))
        return pc - surfacePoint(before, -rBefore);
    return surfacePoint(after, -rAfter) - pc;
}

void main() {
    ivec2 size = textureSize(uSplash, 0);
    ivec2 here = ivec2(gl_FragCoord.xy);
    vec2 s = texelFetch(uSplash, here, 0).rg;
    if (s.r <= kEmpty || s.g <= kMinThickness) discard;
    float dist = -s.r;
    vec3 pc = surfacePoint(here, dist);
    // Toward the eye; taken from the ray so that it stays valid when the
    // front lies at or behind the eye.
    vec3 v = -viewRay(here);

    vec3 dx = surfaceDifference(here, ivec2(1, 0), size, pc, dist);
    vec3 dy = surfaceDifference(here, ivec2(0, 1), size, pc, dist);
    vec3 n = cross(dx, dy);
    n = dot(n, n) > 1e-12 ? normalize(n) : v; // a lone pixel faces the camera
    if (dot(n, v) < 0.0) n = -n;

    float fresnel = 0.02 + 0.98 * pow(1.0 - max(dot(n, v), 0.0), 5.0);
    vec3 r = reflect(-v, n);
    vec3 rs = normalize(vec3(r.xy, abs(r.z)));
    vec3 sky = toLinear(w.fogColor.rgb * (0.6 + 0.6 * pow(1.0 - rs.z, 3.0)) +
                        w.sunColor.rgb * 0.12 * pow(max(dot(rs, w.sunDir.xyz), 0.0), 12.0));
    vec3 h = w.sunDir.xyz + v;
    float spec = dot(h, h) > 1e-12 ? pow(max(dot(n, normalize(h)), 0.0), 200.0) * w.sunDir.w * 4.0 : 0.0;

    // Aerated water scatters light back.
    vec3 lit = min(w.ambient.rgb + w.sunColor.rgb * max(w.sunDir.z, 0.0), vec3(1.0));
    float brightness = max(0.55 + 0.45 * max(w.sunDir.z, 0.0), (lit.r + lit.g + lit.b) / 3.0);
    vec3 body = toLinear(vec3(0.82, 0.92, 0.97) * brightness);

    float t = exp(-s.g * kSigma);
    float edge = smoothstep(kMinThickness, 2.0, s.g);
    float a = (1.0 - t * (1.0 - fresnel)) * edge;
    if (a < 0.004) discard;
    vec3 lin = body * (1.0 - t) * (1.0 - fresnel) + sky * fresnel +
               spec * toLinear(min(w.sunColor.rgb, vec3(1.0)));
    // The straight colour of the covered part.
    vec3 c = toGamma(lin * edge / a);

    float fogT = clamp((dist - w.fogRange.x) / max(1.0, w.fogRange.y - w.fogRange.x), 0.0, 1.0);
    oColor = vec4(mix(c, w.fogColor.rgb, fogT) * a, a);
}
