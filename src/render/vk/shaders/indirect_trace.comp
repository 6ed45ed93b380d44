#version 460
// Indirect lighting, trace pass: for each half-resolution texel, the
// surface point behind it (from the depth target), one cosine-weighted
// ambient-occlusion ray and one or two sun-bounce rays against the scene's
// acceleration structure. With QZ_MS the depth target is multisampled and
// its sample 0 is read.

#extension GL_EXT_ray_query : require
#extension GL_EXT_buffer_reference : require
#extension GL_EXT_nonuniform_qualifier : require
#extension GL_EXT_shader_explicit_arithmetic_types_int64 : require

#include "indirect_common.glsl"

#ifdef QZ_MS
layout(set = 0, binding = 0) uniform sampler2DMS uDepthTarget;
#else
layout(set = 0, binding = 0) uniform sampler2D uDepthTarget;
#endif

const uint kVertexWords = 18u; // position 0-2, normal 3-5, uv 6-7, RGBA8 colour 8
const uint kMaskSolid = 1u;
const uint kMaskShadow = 4u;

struct QzGeom {
    uint64_t vertices;
    uint64_t indices;
    uint firstIndex;
    uint texture;
    float alphaRef;
    uint pad;
    uint64_t transform;
};
layout(buffer_reference, std430, buffer_reference_align = 4) readonly buffer QzWords { uint word[]; };

layout(set = 1, binding = 0) uniform accelerationStructureEXT qzRtScene;
layout(std430, set = 1, binding = 1) readonly buffer QzGeoms { QzGeom qzGeoms[]; };
layout(set = 1, binding = 2) uniform sampler2D qzRtTextures[];

// The depth value at full-resolution texel `full` (clamped to the target).
float depthAt(ivec2 full) {
#ifdef QZ_MS
    const ivec2 last = textureSize(uDepthTarget) - 1;
    return texelFetch(uDepthTarget, clamp(full, ivec2(0), last), 0).r; // sample 0
#else
    const ivec2 last = textureSize(uDepthTarget, 0) - 1;
    return texelFetch(uDepthTarget, clamp(full, ivec2(0), last), 0).r;
#endif
}

// A well-spread per-texel, per-frame random pair in [0, 1).
vec2 noise2(ivec2 p, int frame, int k) {
    const float g = fract(52.9829189 * fract(dot(vec2(p) + float(frame) * 5.588238, vec2(0.06711056, 0.00583715))));
    return fract(vec2(g, g * 1.61803399 + 0.5) + vec2(float(k) * 0.7548777, float(k) * 0.5698403));
}

vec3 tangentOf(vec3 a) {
    return normalize(abs(a.z) < 0.999 ? cross(a, vec3(0.0, 0.0, 1.0)) : cross(a, vec3(1.0, 0.0, 0.0)));
}

vec3 cosineDir(vec3 n, vec2 r) {
    const vec3 t = tangentOf(n);
    const vec3 b = cross(n, t);
    const float phi = 6.2831853 * r.x;
    const float s = sqrt(r.y);
    return normalize(t * (cos(phi) * s) + b * (sin(phi) * s) + n * sqrt(max(1.0 - r.y, 0.0)));
}

// Opaque first hit along the ray within tMax: the distance (or -1), the
// hit's albedo (texture x vertex colour) and its world normal facing o.
float traceHit(vec3 o, vec3 d, float tMax, uint mask, bool wantColour, out vec3 col, out vec3 n) {
    col = vec3(0.0);
    n = vec3(0.0);
    rayQueryEXT q;
    rayQueryInitializeEXT(q, qzRtScene, gl_RayFlagsOpaqueEXT | (wantColour ? 0u : gl_RayFlagsTerminateOnFirstHitEXT),
                          mask, o, 0.0, d, tMax);
    while (rayQueryProceedEXT(q)) {}
    if (rayQueryGetIntersectionTypeEXT(q, true) != gl_RayQueryCommittedIntersectionTriangleEXT) return -1.0;
    const float dist = rayQueryGetIntersectionTEXT(q, true);
    if (!wantColour) return dist;
    const uint record = uint(rayQueryGetIntersectionInstanceCustomIndexEXT(q, true) +
                             rayQueryGetIntersectionGeometryIndexEXT(q, true));
    const QzGeom g = qzGeoms[record];
    const uint first = g.firstIndex + 3u * uint(rayQueryGetIntersectionPrimitiveIndexEXT(q, true));
    QzWords idx = QzWords(g.indices);
    QzWords verts = QzWords(g.vertices);
    const uvec3 tri = uvec3(idx.word[first], idx.word[first + 1u], idx.word[first + 2u]);
    const vec2 bc = rayQueryGetIntersectionBarycentricsEXT(q, true);
    const vec3 bary = vec3(1.0 - bc.x - bc.y, bc.x, bc.y);
    vec2 uv = vec2(0.0);
    vec3 tint = vec3(0.0);
    vec3 p[3];
    for (int k = 0; k < 3; ++k) {
        const uint base = tri[k] * kVertexWords;
        uv += bary[k] * vec2(uintBitsToFloat(verts.word[base + 6u]), uintBitsToFloat(verts.word[base + 7u]));
        tint += bary[k] * unpackUnorm4x8(verts.word[base + 8u]).rgb;
        p[k] = vec3(uintBitsToFloat(verts.word[base]), uintBitsToFloat(verts.word[base + 1u]),
                    uintBitsToFloat(verts.word[base + 2u]));
    }
    col = textureLod(qzRtTextures[nonuniformEXT(g.texture)], uv, 4.0).rgb * tint;
    vec3 normal = mat3(rayQueryGetIntersectionObjectToWorldEXT(q, true)) * cross(p[1] - p[0], p[2] - p[0]);
    if (dot(normal, normal) > 1e-12) {
        normal = normalize(normal);
        n = dot(normal, d) > 0.0 ? -normal : normal;
    }
    return dist;
}

void main() {
    const ivec2 size = imageSize(uRaw);
    const ivec2 p = ivec2(gl_GlobalInvocationID.xy);
    if (any(greaterThanEqual(p, size))) return;

    const ivec2 full = 2 * p;
    const float t = indViewDepth(depthAt(full));
    if (t <= 0.0) {
        imageStore(uRaw, p, vec4(0.0, 0.0, 0.0, 1.0));
        imageStore(uGeometry, p, vec4(0.0));
        imageStore(uAlbedo, p, vec4(0.0));
        return;
    }
    // Normal from the neighbouring depth texels (the smaller difference on
    // each axis keeps silhouettes out).
    const vec3 c = indOffset(p, size, t);
    const float tx0 = indViewDepth(depthAt(full - ivec2(2, 0))), tx1 = indViewDepth(depthAt(full + ivec2(2, 0)));
    const float ty0 = indViewDepth(depthAt(full - ivec2(0, 2))), ty1 = indViewDepth(depthAt(full + ivec2(0, 2)));
    const vec3 ex = (abs(tx1 - t) < abs(tx0 - t) || tx0 <= 0.0) && tx1 > 0.0
                        ? indOffset(p + ivec2(1, 0), size, tx1) - c : c - indOffset(p - ivec2(1, 0), size, max(tx0, 1e-3));
    const vec3 ey = (abs(ty1 - t) < abs(ty0 - t) || ty0 <= 0.0) && ty1 > 0.0
                        ? indOffset(p + ivec2(0, 1), size, ty1) - c : c - indOffset(p - ivec2(0, 1), size, max(ty0, 1e-3));
    vec3 n = cross(ex, ey);
    n = dot(n, n) > 1e-20 ? normalize(n) : -normalize(c);
    if (dot(n, c) > 0.0) n = -n;

    const vec3 world = qzShadow.eye.xyz + c;
    const vec3 o = world + n * (1.0 + 0.002 * t);
    const int frame = pc.control.y;
    const int flags = pc.control.x;

    float ao = 1.0;
    if ((flags & 1) != 0) {
        vec3 hc;
        vec3 hn;
        const float len = pc.depth.z;
        const float d = traceHit(o, cosineDir(n, noise2(p, frame, 0)), len, kMaskSolid, false, hc, hn);
        ao = d < 0.0 ? 1.0 : smoothstep(0.0, 1.0, d / len);
    }

    vec3 bounce = vec3(0.0);
    vec3 albedo = vec3(0.0);
    float hits = 0.0;
    if ((flags & 2) != 0) {
        const int samples = max(pc.control.w, 1);
        for (int k = 0; k < samples; ++k) {
            vec3 hc;
            vec3 hn;
            const vec3 dir = cosineDir(n, noise2(p, frame, k + 1));
            const float d = traceHit(o, dir, pc.depth.w, kMaskSolid, true, hc, hn);
            if (d < 0.0 || dot(hn, hn) < 0.5) continue;
            hits += 1.0;
            albedo += hc;
            // The hit surface passes on ambient light too.
            bounce += hc * pc.sunLight.w * pc.ambient.rgb;
            const float ndl = max(dot(hn, qzShadow.sun.xyz), 0.0);
            if (ndl <= 0.0) continue;
            vec3 sc;
            vec3 sn;
            const vec3 h = o + dir * d + hn * 2.0;
            const float lit = qzShadow.sun.w != 0.0 && traceHit(h, qzShadow.sun.xyz, 1.0e6, kMaskShadow, false, sc, sn) >= 0.0
                                  ? 0.0 : 1.0;
            bounce += hc * pc.sunLight.w * pc.sunLight.rgb * ndl * lit;
        }
        bounce /= float(samples);
        albedo = hits > 0.0 ? albedo / hits : vec3(0.0);
        hits /= float(samples);
    }
    imageStore(uRaw, p, vec4(bounce, ao));
    imageStore(uGeometry, p, vec4(n, t));
    imageStore(uAlbedo, p, vec4(clamp(albedo, 0.0, 1.0), hits));
}
