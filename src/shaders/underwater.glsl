// The submerged view of the post pass: caustics on the scene, the game's
// full-screen water fog, volumetric sun shafts and the game's own light rays.
// qzUnderwater returns its input unchanged unless the camera is under water
// (and the game's water pass and rays, whose weights are zero above water,
// are on).
//
// Declares the Water block `w`, the depth copy `uDepth`, the wave field
// `uRipples` and the FFT ocean `uOcean`, and brings in the caustics (and
// through them the waves). The includer defines qzSunShadowVisibility
// (declared by the caustics) and qzPhase (declared below): the post pass's
// atmosphere text, which follows this one. Colours are gamma-encoded; world
// units, z up.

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

#define QZ_WATER_SET 1
#include "shaders/water_block.glsl"

#ifdef VULKAN
layout(set = 1, binding = 1) uniform sampler2D uDepth;
layout(set = 1, binding = 3) uniform sampler2D uRipples;
layout(set = 1, binding = 5) uniform sampler2DArray uOcean;
#else
layout(binding = 6) uniform sampler2D uDepth;
layout(binding = 9) uniform sampler2D uRipples;
layout(binding = 12) uniform sampler2DArray uOcean;
#endif

#include "shaders/caustics.glsl"

// Henyey-Greenstein phase function normalised over the sphere, defined by
// the includer.
float qzPhase(float cosT, float g);

// World point of the depth-buffer value `depth` at screen uv.
vec3 qzWorld(vec2 uv, float depth, mat4 invViewProj) {
    vec4 q = invViewProj * vec4(2.0 * uv.x - 1.0, QZ_NDC_Y(uv), QZ_NDC_Z(depth), 1.0);
    return q.xyz / q.w;
}

// Caustics on the scene: c lit by the light the surface above focuses on
// the opaque point at uv, when the camera is submerged and that point lies
// inside a water volume.
vec3 qzCaustics(vec3 c, vec2 uv) {
    float d = textureLod(uDepth, uv, 0.0).r;
    vec3 p = qzWorld(uv, d, w.invViewProj);
    // Derivatives before any branch.
    vec3 n = cross(dFdx(p), dFdy(p));
    float footprint = length(fwidth(p.xy));
    if (w.fogColor.w < 0.5 || d >= 0.999999) return c;
    float surf = -1e30;
    int count = min(int(w.detail.w), 8);
    for (int i = 0; i < count; ++i) {
        vec3 lo = w.volumes[2 * i].xyz;
        vec3 hi = w.volumes[2 * i + 1].xyz;
        if (all(greaterThanEqual(p, lo)) && all(lessThan(p, hi))) {
            surf = hi.z;
            break;
        }
    }
    return c * qzCausticLight(p, n, surf - p.z, footprint);
}

// The water colour preset's in-scatter hue at the luminance of the
// gamma-encoded colour g, gamma-encoded.
vec3 qzPresetHue(vec3 g) {
    float lum = dot(pow(max(g, vec3(0.0)), vec3(2.2)), vec3(0.2126, 0.7152, 0.0722));
    return pow(max(w.optics[1].rgb * lum, vec3(0.0)), vec3(1.0 / 2.2));
}

// The game's full-screen water pass: the view fogged toward the deep colour
// looking down and the surface colour looking up, up to the water surface,
// by distance and the pass weight waterPass[2].x.
vec3 qzWaterPass(vec3 c, vec2 uv) {
    if (w.waterPass[2].x <= 0.0) return c;
    vec3 eye = w.eye.xyz;
    float up = clamp(0.5 + 0.5 * normalize(qzWorld(uv, 1.0, w.invViewProj) - eye).z, 0.0, 1.0);
    vec3 col = mix(w.waterPass[1].rgb, w.waterPass[0].rgb, up);

    vec3 q = qzWorld(uv, textureLod(uDepth, uv, 0.0).r, w.invViewProj);
    if (w.fogColor.w > 0.5 && w.detail.w > 0.5) {
        // The water fogs only up to its surface.
        float surf = w.volumes[1].z;
        if (eye.z < surf && q.z > surf) q = eye + (q - eye) * ((surf - eye.z) / (q.z - eye.z));
    }
    float viewZ = (w.viewProj * vec4(q, 1.0)).w;

    if (w.optics[0].w > 0.5) {
        vec3 a = 1.0 - (1.0 - w.waterPass[0].w) * exp(-w.optics[0].rgb * min(viewZ, 1e5));
        return mix(c, qzPresetHue(col), clamp(a * w.waterPass[2].x, 0.0, 1.0));
    }
    // A look without a full-fog distance fogs fully at any distance.
    float full = max(w.waterPass[1].w, 1e-6);
    float a = mix(w.waterPass[0].w, 1.0, clamp(viewZ / full, 0.0, 1.0)) * w.waterPass[2].x;
    return mix(c, col, clamp(a, 0.0, 1.0));
}

// Byte (x, y) of the 50 x 50 light-ray image in `rays` (row-major, rows
// top-down), clamped to the image, as 0..1.
float qzRayTexel(ivec2 t) {
    t = clamp(t, ivec2(0), ivec2(49));
    int i = t.y * 50 + t.x;
    uint word = w.rays[i >> 4][(i >> 2) & 3];
    return float((word >> (8 * (i & 3))) & 255u) / 255.0;
}

// The game's light rays: the image, bilinearly filtered, added with the
// light-ray weight waterPass[2].y.
vec3 qzRays(vec3 c, vec2 uv) {
    if (w.waterPass[2].y <= 0.0) return c;
    vec2 pos = vec2(uv.x, 0.5 - 0.5 * QZ_NDC_Y(uv)) * 50.0 - 0.5;
    vec2 cell = floor(pos);
    vec2 f = pos - cell;
    ivec2 i = ivec2(cell);
    float top = mix(qzRayTexel(i), qzRayTexel(i + ivec2(1, 0)), f.x);
    float bottom = mix(qzRayTexel(i + ivec2(0, 1)), qzRayTexel(i + ivec2(1, 1)), f.x);
    return c + mix(top, bottom, f.y) * w.waterPass[2].y;
}

// Drifting patches, about 3000 units across, where the shafts are lit, at
// surface point e and time t (s): 0..1.
float qzShaftGroups(vec2 e, float t) {
    float m = sin(dot(e, vec2(0.0021, 0.0009)) + 0.23 * t) * sin(dot(e, vec2(-0.0008, 0.0019)) - 0.17 * t) +
              0.5 * sin(dot(e, vec2(0.0013, -0.0027)) + 0.31 * t);
    return smoothstep(-0.45, 0.9, m);
}

// Mean of v over the pixel's 2 x 2 quad, from fine derivatives; call it in
// uniform control flow.
vec3 qzQuadMean(vec3 v) {
    ivec2 px = ivec2(gl_FragCoord.xy);
    vec3 dx = dFdxFine(v);
    vec3 row = (px.x & 1) == 0 ? 2.0 * v + dx : 2.0 * v - dx;
    vec3 dy = dFdyFine(row);
    vec3 sum = (px.y & 1) == 0 ? 2.0 * row + dy : 2.0 * row - dy;
    return 0.25 * sum;
}

// Volumetric sun shafts: the caustics continued through the water between
// the eye and the scene (or the surface), four interleaved steps a pixel
// averaged over its quad.
vec3 qzShafts(vec3 c, vec2 uv) {
    if (w.fogColor.w < 0.5 || w.sunColor.w <= 0.0 || w.sunDir.z < 0.05 || w.detail.w < 0.5) return c;
    vec3 eye = w.eye.xyz;
    vec3 q = qzWorld(uv, textureLod(uDepth, uv, 0.0).r, w.invViewProj);
    vec3 dir = normalize(q - eye);
    float len = length(q - eye);
    float surf = w.volumes[1].z;
    if (eye.z >= surf) return c;
    if (dir.z > 1e-4) len = min(len, (surf - eye.z) / dir.z);
    len = min(len, 4000.0);

    vec3 l = -refract(-w.sunDir.xyz, vec3(0.0, 0.0, 1.0), 1.0 / 1.334);
    vec3 sf = w.waterPass[1].w > 0.0 ? w.waterPass[0].rgb : vec3(0.447, 0.780, 0.792);
    vec3 sigma = (1.0 - 0.85 * pow(max(sf, vec3(0.0)), vec3(2.2))) *
                 (30.0 / (w.waterPass[1].w > 0.0 ? w.waterPass[1].w : 100000.0));
    if (w.optics[0].w > 0.5) {
        sigma = w.optics[0].rgb;
        sf = max(qzPresetHue(sf), vec3(1e-3));
    }

    ivec2 px = ivec2(gl_FragCoord.xy);
    float o = (float(px.x & 1) + 2.0 * float(px.y & 1) + 0.5) * 0.25;
    vec3 lit = vec3(0.0);
    for (int i = 0; i < 4; ++i) {
        float u = (float(i) + o) / 4.0;
        float t = len * u * u;
        float dt = len * 2.0 * u / 4.0;
        vec3 p = eye + dir * t;
        float h = max(surf - p.z, 1.0);
        float sunPath = h / l.z;
        vec2 e = p.xy + l.xy * sunPath;
        float g = qzShaftGroups(e, w.eye.w);
        float v = g > 0.0 ? qzSunShadowVisibility(p) : 0.0;
        if (v <= 0.01) continue;
        vec3 b = smoothstep(1.15, 2.2, qzCausticFocus(e, h, 0.005 * h + 0.025 * dt, 1)) * g;
        lit += exp(-sigma * (sunPath + t)) * b * v * dt;
    }
    lit = qzQuadMean(lit);

    vec3 s = w.sunColor.rgb * w.sunColor.w * lit * (0.5 * 4.0e-3 * 12.566371 * qzPhase(dot(dir, l), 0.7));
    // A soft clamp under the water's own colour.
    vec3 cap = max(0.5 * 0.3 * sf, vec3(1e-6));
    return c + cap * (1.0 - exp(-s / cap));
}

// The submerged view of the post pass at screen uv for the colour c:
// caustics light the scene, the water pass fogs it, then the shafts and
// the game's rays add light.
vec3 qzUnderwater(vec3 c, vec2 uv) {
    return qzRays(qzShafts(qzWaterPass(qzCaustics(c, uv), uv), uv), uv);
}
