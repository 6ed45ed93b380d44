// Sun visibility shared by the scene, water and post shaders of both back
// ends and by the translated game pixel shaders.
//
// Macros the includer may define:
//   QZ_SHADOW_SET  descriptor set of the shadow map (binding 0), the QzShadow
//                  block (binding 1) and, with QZ_RT, the indirect-light map
//                  and its geometry map (bindings 2 and 3). Undefined: the
//                  OpenGL points (shadow map on unit 16, block binding 3).
//   QZ_RT          ray-query sun and local-light shadows, traced reflections
//                  and indirect light; needs QZ_SHADOW_SET and QZ_RT_SET
//                  (acceleration structure 0, geometry records 1, texture
//                  array 2). Vulkan only.
//   QZ_SUN         the hooks of the translated pixel shaders (qzSunBegin,
//                  qzLightsBegin, qzSunEnd); these read qzFrame.lights,
//                  qzMat.fixedParams and QZ_LIGHT(s) of the translated-shader
//                  prelude.
//
// qzSunVisibility must be called in uniform control flow: with ray tracing
// the four lanes of a 2 x 2 quad share their rays through fine derivatives.

#ifdef QZ_RT
#extension GL_EXT_ray_query : require
#extension GL_EXT_buffer_reference : require
#extension GL_EXT_nonuniform_qualifier : require
#extension GL_EXT_shader_explicit_arithmetic_types_int64 : require
#if !defined(QZ_SHADOW_SET) || !defined(QZ_RT_SET)
#error "QZ_RT needs QZ_SHADOW_SET and QZ_RT_SET"
#endif
#endif

// World -> cascade tile matrices, the view rays of the frame, the sun and
// the ray-tracing controls (qz::render::SunShadowBlock, 304 bytes).
#ifdef QZ_SHADOW_SET
layout(std140, set = QZ_SHADOW_SET, binding = 1) uniform QzShadow {
#else
layout(std140, binding = 3) uniform QzShadow {
#endif
    mat4 cascade[3]; // xy tile coordinates, z depth, in [0, 1] inside the cascade
    vec4 rayBase;    // view ray through the first screen corner, forward component 1
    vec4 rayU;       // change of the ray across the viewport width
    vec4 rayV;       // change across the viewport height, framebuffer row order
    vec4 sun;        // xyz toward the sun; w 1 = sun shadows on
    vec4 eye;        // xyz camera position; w sun rays per pixel
    vec4 screen;     // 1 / width, 1 / height, ray-tracing level, indirect-light flags
    uvec4 lights;    // shadow-light bits 0-31, 32-63, rays per local light
} qzShadow;

// Three square cascade tiles side by side, compared LEQUAL.
#ifdef QZ_SHADOW_SET
layout(set = QZ_SHADOW_SET, binding = 0) uniform sampler2DShadow qzShadowMap;
#else
layout(binding = 16) uniform sampler2DShadow qzShadowMap;
#endif

// Fraction of the sun that reaches p according to the shadow map: the first
// cascade holding p (tile borders of 0.002 included), 3 x 3 compare taps one
// atlas texel apart. 1 outside every cascade. The atlas has one level, read
// at an explicit level so that the taps need no derivatives.
float qzShadowMapVisibility(vec3 p) {
    const vec2 texel = 1.0 / vec2(textureSize(qzShadowMap, 0));
    for (int c = 0; c < 3; ++c) {
        const vec3 q = (qzShadow.cascade[c] * vec4(p, 1.0)).xyz;
        if (q.x < 0.002 || q.x > 0.998 || q.y < 0.002 || q.y > 0.998 || q.z < 0.0 || q.z > 1.0)
            continue;
        const vec2 centre = vec2((float(c) + q.x) / 3.0, q.y);
        float sum = 0.0;
        for (int y = -1; y <= 1; ++y)
            for (int x = -1; x <= 1; ++x)
                sum += textureLod(qzShadowMap, vec3(centre + vec2(x, y) * texel, q.z), 0.0);
        return sum / 9.0;
    }
    return 1.0;
}

// Sum of v over the 2 x 2 quad of this fragment (every lane gets the same
// sum). All four lanes must reach the call.
float qzQuadSum(float v) {
    const float dx = dFdxFine(v);
    const float row = (int(gl_FragCoord.x) & 1) == 0 ? 2.0 * v + dx : 2.0 * v - dx;
    const float dy = dFdyFine(row);
    return (int(gl_FragCoord.y) & 1) == 0 ? 2.0 * row + dy : 2.0 * row - dy;
}

// True when every component of v is a number of magnitude below `limit`.
// NaN and infinity are caught on their exponent bits as well: some shader
// compilers fold a comparison with NaN as if it held a number.
bool qzFiniteBelow(vec3 v, float limit) {
    const uvec3 exponent = floatBitsToUint(v) & 0x7F800000u;
    return all(notEqual(exponent, uvec3(0x7F800000u))) && all(lessThan(abs(v), vec3(limit)));
}

// False when a ray from p with normal n could hand the driver a value that
// is not finite; some drivers lose the device on those.
bool qzRayInputsFinite(vec3 p, vec3 n) {
    return qzFiniteBelow(p, 1.0e30) && qzFiniteBelow(n, 2.0);
}

#ifdef QZ_RT

const uint kQzVertexWords = 18u; // position 0-2, normal 3-5, uv 6-7, RGBA8 colour 8, inputs 9-17
const uint kQzMaskSolid = 1u;    // what reflections see
const uint kQzMaskShadow = 4u;   // sun shadow casters
const float kQzSunTan = 0.012;   // tangent of the soft-shadow cone's half-angle
const float kQzTMax = 1.0e6;
const float kQzLightSize = 15.0;  // local-light disc radius
const float kQzLightClear = 40.0; // rays stop this far short of a local light

// One traced sub-mesh (std430, 40 bytes), indexed by instance custom index
// + geometry index.
struct QzGeom {
    uint64_t vertices;  // device address of the vertex words
    uint64_t indices;   // device address of the 32-bit indices
    uint firstIndex;
    uint texture;       // index into qzRtTextures
    float alphaRef;     // candidates with a lower texture alpha are ignored
    uint pad;
    uint64_t transform; // 3 x 4 row-major model transform of a merged sub-mesh, 0 = none
};

layout(buffer_reference, std430, buffer_reference_align = 4) readonly buffer QzWords {
    uint word[];
};
layout(buffer_reference, std430, buffer_reference_align = 4) readonly buffer QzFloats {
    float value[];
};

layout(set = QZ_RT_SET, binding = 0) uniform accelerationStructureEXT qzRtScene;
layout(std430, set = QZ_RT_SET, binding = 1) readonly buffer QzGeoms {
    QzGeom qzGeoms[];
};
layout(set = QZ_RT_SET, binding = 2) uniform sampler2D qzRtTextures[];

// Bounce light x albedo (rgb) and ambient occlusion (a) at half resolution,
// and the view depth of its texels in w (0 = no surface).
layout(set = QZ_SHADOW_SET, binding = 2) uniform sampler2D qzRtIndirectMap;
layout(set = QZ_SHADOW_SET, binding = 3) uniform sampler2D qzRtGeometryMap;

// Half-angle (radians) of the caller's reflection lobe; sharpens or blurs
// the texture level of traced hits.
float qzRtRough = 0.0;

// The three vertex indices of triangle `prim` of record g.
uvec3 qzRtTriangle(QzGeom g, uint prim) {
    QzWords idx = QzWords(g.indices);
    const uint first = g.firstIndex + 3u * prim;
    return uvec3(idx.word[first], idx.word[first + 1u], idx.word[first + 2u]);
}

// Vertex word `word` of vertex v, as a float.
float qzRtVertexFloat(QzGeom g, uint v, uint word) {
    return uintBitsToFloat(QzWords(g.vertices).word[v * kQzVertexWords + word]);
}

vec2 qzRtUv(QzGeom g, uvec3 tri, vec3 bary) {
    vec2 uv = vec2(0.0);
    for (int k = 0; k < 3; ++k)
        uv += bary[k] * vec2(qzRtVertexFloat(g, tri[k], 6u), qzRtVertexFloat(g, tri[k], 7u));
    return uv;
}

vec3 qzRtBary(vec2 b) { return vec3(1.0 - b.x - b.y, b.x, b.y); }

// Alpha test of a candidate triangle against its texture at level 0
// (vertex alpha is ignored, as in the shadow-map pass).
bool qzRtAlphaPasses(uint record, uint prim, vec2 barycentrics) {
    const QzGeom g = qzGeoms[record];
    const vec2 uv = qzRtUv(g, qzRtTriangle(g, prim), qzRtBary(barycentrics));
    return textureLod(qzRtTextures[nonuniformEXT(g.texture)], uv, 0.0).a >= g.alphaRef;
}

// Runs a query to its end, confirming only candidates whose texture alpha
// passes their record's reference.
void qzRtTraverse(rayQueryEXT q) {
    while (rayQueryProceedEXT(q)) {
        if (rayQueryGetIntersectionTypeEXT(q, false) != gl_RayQueryCandidateIntersectionTriangleEXT)
            continue;
        const uint record = uint(rayQueryGetIntersectionInstanceCustomIndexEXT(q, false) +
                                 rayQueryGetIntersectionGeometryIndexEXT(q, false));
        if (qzRtAlphaPasses(record, uint(rayQueryGetIntersectionPrimitiveIndexEXT(q, false)),
                            rayQueryGetIntersectionBarycentricsEXT(q, false)))
            rayQueryConfirmIntersectionEXT(q);
    }
}

// 1 when nothing that casts sun shadows lies on the ray from o along d
// within tMax, else 0.
float qzVisibleWithin(vec3 o, vec3 d, float tMax) {
    rayQueryEXT q;
    rayQueryInitializeEXT(q, qzRtScene, gl_RayFlagsTerminateOnFirstHitEXT, kQzMaskShadow, o, 0.0, d, tMax);
    qzRtTraverse(q);
    return rayQueryGetIntersectionTypeEXT(q, true) == gl_RayQueryCommittedIntersectionNoneEXT ? 1.0 : 0.0;
}

float qzVisible(vec3 o, vec3 d) { return qzVisibleWithin(o, d, kQzTMax); }

// Interleaved gradient noise of this pixel, in [0, 1).
float qzRtNoise() {
    return fract(52.9829189 * fract(dot(gl_FragCoord.xy, vec2(0.06711056, 0.00583715))));
}

// Ray origin above p along n; the offset grows with the distance to the eye
// against self-intersection.
vec3 qzRtOrigin(vec3 p, vec3 n) {
    return p + n * (2.0 + 2.0e-4 * length(p - qzShadow.eye.xyz));
}

// Unit vector perpendicular to the unit vector a.
vec3 qzRtTangent(vec3 a) {
    return normalize(cross(a, abs(a.z) < 0.9 ? vec3(0.0, 0.0, 1.0) : vec3(1.0, 0.0, 0.0)));
}

// Soft sun shadow at p: `rays` rays in a golden-angle spiral over the sun's
// cone, rotated per pixel. At least one ray is traced.
float qzRtSun(vec3 p, vec3 n, int rays) {
    const int count = max(rays, 1);
    const vec3 sun = qzShadow.sun.xyz;
    const vec3 t1 = qzRtTangent(sun);
    const vec3 t2 = cross(sun, t1);
    const float rot = 6.2831853 * qzRtNoise();
    const vec3 o = qzRtOrigin(p, n);
    float sum = 0.0;
    for (int i = 0; i < count; ++i) {
        const float rho = sqrt((float(i) + 0.5) / float(count));
        const float a = rot + float(i) * 2.3999632;
        const vec2 d = rho * kQzSunTan * vec2(cos(a), sin(a));
        sum += qzVisible(o, normalize(sun + d.x * t1 + d.y * t2));
    }
    return sum / float(count);
}

// Soft shadow of a local light at lp (a disc of kQzLightSize) at p; `seed`
// decorrelates the lights of one fragment. At least one ray is traced.
float qzRtLight(vec3 p, vec3 n, vec3 lp, int rays, float seed) {
    const int count = max(rays, 1);
    const vec3 o = qzRtOrigin(p, n);
    const vec3 l = normalize(lp - o);
    const vec3 t1 = qzRtTangent(l);
    const vec3 t2 = cross(l, t1);
    const float rot = 6.2831853 * fract(seed + qzRtNoise());
    float sum = 0.0;
    for (int i = 0; i < count; ++i) {
        const float rho = sqrt((float(i) + 0.5) / float(count));
        const float a = rot + float(i) * 2.3999632;
        const vec3 q = lp + kQzLightSize * rho * (cos(a) * t1 + sin(a) * t2) - o;
        const float len = length(q);
        sum += len > kQzLightClear + 1.0 ? qzVisibleWithin(o, q / len, len - kQzLightClear) : 1.0;
    }
    return sum / float(count);
}

// Traces a reflection ray from p along r against the solid instances.
// Returns the hit distance with the hit's colour (texture x vertex colour)
// and its world normal facing back along r (0 when degenerate), or -1 with
// both zero on a miss.
float qzRtHit(vec3 p, vec3 r, out vec3 col, out vec3 n) {
    col = vec3(0.0);
    n = vec3(0.0);
    rayQueryEXT q;
    rayQueryInitializeEXT(q, qzRtScene, gl_RayFlagsNoneEXT, kQzMaskSolid, p, 1.0, r, kQzTMax);
    qzRtTraverse(q);
    if (rayQueryGetIntersectionTypeEXT(q, true) != gl_RayQueryCommittedIntersectionTriangleEXT)
        return -1.0;

    const float dist = rayQueryGetIntersectionTEXT(q, true);
    const uint record = uint(rayQueryGetIntersectionInstanceCustomIndexEXT(q, true) +
                             rayQueryGetIntersectionGeometryIndexEXT(q, true));
    const QzGeom g = qzGeoms[record];
    const uvec3 tri = qzRtTriangle(g, uint(rayQueryGetIntersectionPrimitiveIndexEXT(q, true)));
    const vec3 bary = qzRtBary(rayQueryGetIntersectionBarycentricsEXT(q, true));

    const float level = clamp(log2(dist / 400.0) + log2(1.0 + qzRtRough * 400.0), 0.0, 10.0);
    vec3 tint = vec3(0.0);
    vec3 normal = vec3(0.0);
    for (int k = 0; k < 3; ++k) {
        tint += bary[k] * unpackUnorm4x8(QzWords(g.vertices).word[tri[k] * kQzVertexWords + 8u]).rgb;
        normal += bary[k] * vec3(qzRtVertexFloat(g, tri[k], 3u), qzRtVertexFloat(g, tri[k], 4u),
                                 qzRtVertexFloat(g, tri[k], 5u));
    }
    col = textureLod(qzRtTextures[nonuniformEXT(g.texture)], qzRtUv(g, tri, bary), level).rgb * tint;

    if (g.transform != 0ul) {
        QzFloats m = QzFloats(g.transform);
        normal = vec3(dot(vec3(m.value[0], m.value[1], m.value[2]), normal),
                      dot(vec3(m.value[4], m.value[5], m.value[6]), normal),
                      dot(vec3(m.value[8], m.value[9], m.value[10]), normal));
    }
    normal = mat3(rayQueryGetIntersectionObjectToWorldEXT(q, true)) * normal;
    if (dot(normal, normal) >= 1.0e-12) {
        normal = normalize(normal);
        n = dot(normal, r) > 0.0 ? -normal : normal;
    }
    return dist;
}

// Sun lighting of a traced hit at h with normal n: col unchanged for a
// degenerate normal, else col x (0.45 + 0.55 x sun term, shadow ray included).
vec3 qzRtLit(vec3 h, vec3 n, vec3 col) {
    if (dot(n, n) < 0.5) return col;
    float ndl = max(dot(n, qzShadow.sun.xyz), 0.0);
    if (ndl > 0.0 && qzShadow.sun.w != 0.0) ndl *= qzVisible(qzRtOrigin(h, n), qzShadow.sun.xyz);
    return col * (0.45 + 0.55 * ndl);
}

// Traced reflection over c at the water point p with normal n, mixed in by
// Fresnel; `gain` scales the hit colour (1 generic, 2 translated shaders).
vec4 qzRtWater(vec4 c, vec3 p, vec3 n, bool lit, float gain) {
    if (!qzRayInputsFinite(p, n)) return c;
    const vec3 v = normalize(p - qzShadow.eye.xyz);
    const float f = 0.02 + 0.98 * pow(1.0 - clamp(-dot(v, n), 0.0, 1.0), 5.0);
    const vec3 o = p + 2.0 * n;
    const vec3 r = reflect(v, n);
    vec3 hitCol;
    vec3 hitN;
    const float t = qzRtHit(o, r, hitCol, hitN);
    if (t < 0.0) return c;
    if (lit) hitCol = qzRtLit(o + r * t, hitN, hitCol);
    return vec4(mix(c.rgb, min(hitCol * gain, vec3(1.0)), f), mix(c.a, 1.0, f));
}

// Applies the traced ambient occlusion and bounce light of this fragment:
// c x ao + bounce, from the four nearest half-resolution texels weighted by
// bilinear weight and depth similarity. c unchanged when neither pass ran.
vec3 qzIndirect(vec3 c) {
    if ((int(qzShadow.screen.w) & 3) == 0) return c;
    const float z = 1.0 / gl_FragCoord.w;
    const vec2 h = (gl_FragCoord.xy - 0.5) * 0.5;
    const vec2 b = floor(h);
    const vec2 t = h - b;
    const ivec2 last = textureSize(qzRtIndirectMap, 0) - 1;
    vec4 sum = vec4(0.0);
    float weights = 0.0;
    vec4 best = vec4(0.0, 0.0, 0.0, 1.0);
    float bestErr = 3.4e38;
    for (int j = 0; j < 2; ++j) {
        for (int i = 0; i < 2; ++i) {
            const ivec2 at = clamp(ivec2(b) + ivec2(i, j), ivec2(0), last);
            const float depth = texelFetch(qzRtGeometryMap, at, 0).w;
            if (depth <= 0.0) continue;
            const vec4 texel = texelFetch(qzRtIndirectMap, at, 0);
            const float err = abs(depth - z) / z;
            const float bilinear = (i == 0 ? 1.0 - t.x : t.x) * (j == 0 ? 1.0 - t.y : t.y);
            const float weight = bilinear * exp(-50.0 * err);
            sum += weight * texel;
            weights += weight;
            if (err < bestErr) {
                bestErr = err;
                best = texel;
            }
        }
    }
    const vec4 s = weights > 1.0e-4 ? sum / weights : best;
    return c * s.a + s.rgb;
}

#endif // QZ_RT

// How much sun reaches p. With QZ_RT and `rays`, soft-shadow rays shared by
// the 2 x 2 quad (1 where no lane of the quad traces); otherwise the shadow
// map when `lit` and sun shadows are on, else 1. Uniform control flow only.
float qzSunVisibility(vec3 p, vec3 n, bool lit, bool rays) {
#ifdef QZ_RT
    if (rays) {
        const bool traces = lit && !gl_HelperInvocation && dot(n, qzShadow.sun.xyz) > 0.0 &&
                            qzRayInputsFinite(p, n);
        const float w = qzQuadSum(traces ? 1.0 : 0.0);
        const float v = qzQuadSum(traces ? qzRtSun(p, n, int(qzShadow.eye.w)) : 0.0);
        return w > 0.0 ? v / w : 1.0;
    }
#endif
    return lit && qzShadow.sun.w != 0.0 ? qzShadowMapVisibility(p) : 1.0;
}

#ifdef QZ_SUN

// World position and geometric normal (facing the eye) of this fragment,
// set by qzSunBegin.
vec3 qzP = vec3(0.0);
vec3 qzN = vec3(0.0, 0.0, 1.0);

// Call first thing in main, before any discard. Returns the sun visibility
// of this fragment, 1 when `sunLit` is false.
float qzSunBegin(bool sunLit) {
    const vec2 uv = gl_FragCoord.xy * qzShadow.screen.xy;
    qzP = qzShadow.eye.xyz +
          (qzShadow.rayBase.xyz + uv.x * qzShadow.rayU.xyz + uv.y * qzShadow.rayV.xyz) / gl_FragCoord.w;
    const vec3 cr = cross(dFdx(qzP), dFdy(qzP));
    qzN = dot(cr, cr) > 0.0 ? normalize(cr) : vec3(0.0, 0.0, 1.0);
    if (dot(qzN, qzShadow.eye.xyz - qzP) < 0.0) qzN = -qzN;
#ifdef QZ_RT
    const bool rays = true;
#else
    const bool rays = false;
#endif
    // Evaluated by every lane so that quad-shared rays stay in uniform flow.
    const float vis = qzSunVisibility(qzP, qzN, sunLit, rays);
    return sunLit ? vis : 1.0;
}

// Shadow factors of the six light slots; with QZ_RT and local-light shadows
// on, slots 0-3 whose bit is set in `slots` and whose light is a shadow
// light are traced (shared by the quad). Call after qzSunBegin, before any
// discard.
void qzLightsBegin(uint slots, out float vis[6]) {
    for (int s = 0; s < 6; ++s) vis[s] = 1.0;
#ifdef QZ_RT
    if (qzShadow.lights.z == 0u) return;
    for (int s = 0; s < 4; ++s) {
        bool traces = false;
        vec3 lp = vec3(0.0);
        const uint i = uint(QZ_LIGHT(s));
        if ((slots & (1u << uint(s))) != 0u && i <= 63u &&
            ((i < 32u ? qzShadow.lights.x >> i : qzShadow.lights.y >> (i - 32u)) & 1u) != 0u) {
            const vec4 r0 = qzFrame.lights[i * 9u];
            const vec4 r1 = qzFrame.lights[i * 9u + 1u];
            const vec4 r2 = qzFrame.lights[i * 9u + 2u];
            const vec4 r3 = qzFrame.lights[i * 9u + 3u];
            lp = r0.xyz - r1.xyz * (r2.z / r2.x);
            const vec3 fromApex = qzP - r0.xyz;
            const float d = length(fromApex);
            traces = !gl_HelperInvocation && qzRayInputsFinite(qzP, qzN) &&
                     qzFiniteBelow(lp, 1.0e30) && d > 1.0 && d * r2.x + r2.z < 1.0 &&
                     dot(fromApex / d, r1.xyz) * r3.x + r3.y > 0.0 && dot(qzN, lp - qzP) > 0.0;
        }
        const float w = qzQuadSum(traces ? 1.0 : 0.0);
        const float v = qzQuadSum(traces ? qzRtLight(qzP, qzN, lp, int(qzShadow.lights.z), 0.37 * float(s)) : 0.0);
        vis[s] = w > 0.0 ? v / w : 1.0;
    }
#endif
}

// Passes the translated shader's final colour through the traced water
// reflection (reflective materials, reflections on) or the traced indirect
// light (other materials). Unchanged without QZ_RT.
vec4 qzSunEnd(vec4 c) {
#ifdef QZ_RT
    if ((uint(qzMat.fixedParams.w) & 4u) != 0u) {
        if (qzShadow.screen.z >= 2.0) return qzRtWater(c, qzP, qzN, true, 2.0);
        return c;
    }
    c.rgb = qzIndirect(c.rgb);
#endif
    return c;
}

#endif // QZ_SUN
