#version 460
// Water surface fragment shader, drawn after the opaque scene over copies of
// its colour (uScene, gamma-encoded) and depth (uDepth): refraction with
// absorption, caustics on the bed, reflection of the scene and the sky, sun
// and lamp glints, foam at shores, in the wave field and at the FFT ocean's
// whitecaps; seen from below, Snell's window and total internal reflection.
// Output: gamma-encoded colour, alpha 1. Lighting runs in linear space.
//
// Vulkan: the water pass's set 0, the sun shadow map and block in set 1 and,
// with QZ_RT (ray-traced reflections), the scene's acceleration structure,
// geometry records and textures in set 2.

#ifdef QZ_RT
#extension GL_EXT_ray_query : require
#extension GL_EXT_buffer_reference : require
#extension GL_EXT_nonuniform_qualifier : require
#extension GL_EXT_shader_explicit_arithmetic_types_int64 : require
#define QZ_RT_SET 2
#endif
#ifdef VULKAN
#define QZ_SHADOW_SET 1
#endif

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

#define QZ_WATER_SET 0
#include "shaders/water_block.glsl"

#ifdef VULKAN
layout(set = 0, binding = 1) uniform sampler2D uScene;
layout(set = 0, binding = 2) uniform sampler2D uDepth;
layout(set = 0, binding = 3) uniform sampler2D uRipples;
layout(set = 0, binding = 4) uniform sampler2DArray uOcean;
#else
layout(binding = 5) uniform sampler2D uScene;
layout(binding = 6) uniform sampler2D uDepth;
layout(binding = 7) uniform sampler2D uRipples;
layout(binding = 12) uniform sampler2DArray uOcean;
#endif

#include "sun.glsl"
#include "shaders/waves.glsl"
#include "shaders/caustics.glsl"

layout(location = 0) in vec3 vWorld;
layout(location = 1) in vec3 vNormal;
layout(location = 2) in vec2 vUv;
layout(location = 3) in vec4 vColor;
layout(location = 4) flat in float vSea;

layout(location = 0) out vec4 oColor;

const float kPi = 3.14159265;
const float kIor = 1.33;   // index of refraction of water
const float kF0 = 0.02;    // reflectance of water at normal incidence
// The water look used when the unit has none: rgb colour, w opacity or
// full-fog distance (world units).
const vec4 kSurfaceDefault = vec4(0.447, 0.780, 0.792, 0.4);
const vec4 kDeepDefault = vec4(0.216, 0.439, 0.427, 100000.0);
const float kEdge = 0.15 * kM; // width of the foam along shores, world units
const float kSky = 0.999999;   // depth values from here on are no surface

// The water's linear surface and deep colours and its extinction per world
// unit, set by qzWaterLook.
vec3 gSurf;
vec3 gDeep;
vec3 gSigma;

vec3 toLinear(vec3 c) { return pow(max(c, vec3(0.0)), vec3(2.2)); }
vec3 toGamma(vec3 c) { return pow(max(c, vec3(0.0)), vec3(1.0 / 2.2)); }

// Depth-buffer value of the opaque scene at uv.
float qzSceneDepth(vec2 uv) { return textureLod(uDepth, uv, 0.0).r; }

// Gamma-encoded scene colour at uv.
vec3 qzSceneColour(vec2 uv) { return textureLod(uScene, uv, 0.0).rgb; }

// World point of the depth-buffer value `depth` at screen uv.
vec3 qzWorld(vec2 uv, float depth) {
    vec4 q = w.invViewProj * vec4(2.0 * uv.x - 1.0, QZ_NDC_Y(uv), QZ_NDC_Z(depth), 1.0);
    return q.xyz / q.w;
}

// Screen uv of world point q; inside = in front of the camera and strictly
// within the screen.
vec2 qzScreenUv(vec3 q, out bool inside) {
    vec4 clip = w.viewProj * vec4(q, 1.0);
    float cw = max(clip.w, 1e-4);
    vec2 uv = vec2(clip.x / cw * 0.5 + 0.5, QZ_UV_Y(clip.y / cw));
    inside = clip.w > 0.0 && all(greaterThan(uv, vec2(0.0))) && all(lessThan(uv, vec2(1.0)));
    return uv;
}

// 1 inside the screen, fading to 0 over `size` (uv units) at its edges.
float qzEdgeFade(vec2 uv, float size) {
    vec2 f = clamp(min(uv, 1.0 - uv) / size, 0.0, 1.0);
    return f.x * f.y;
}

// True when q lies behind the opaque scene at its pixel uv.
bool qzBehind(vec3 q, vec2 uv) {
    float d = qzSceneDepth(uv);
    if (d >= kSky) return false;
    return distance(qzWorld(uv, d), w.eye.xyz) < distance(q, w.eye.xyz);
}

// Screen-space ray march from p along the unit direction d up to maxT:
// fourteen steps growing quadratically, then five bisections at the first
// step behind the scene. Fails off screen, without a crossing, or when the
// crossing lies more than `thick` (plus 5 % of the distance) behind the
// visible surface (a foreground object, not the surface reached). On a hit
// returns the hit's screen uv and distance along d.
bool qzTrace(vec3 p, vec3 d, float maxT, float thick, out vec2 hitUv, out float hitT) {
    hitUv = vec2(0.0);
    hitT = 0.0;
    float previous = 0.0;
    for (int i = 1; i <= 14; ++i) {
        float t = float(i * i) / 196.0 * maxT;
        bool inside;
        vec2 uv = qzScreenUv(p + d * t, inside);
        if (!inside) return false;
        if (qzBehind(p + d * t, uv)) {
            float lower = previous;
            float upper = t;
            for (int k = 0; k < 5; ++k) {
                float middle = 0.5 * (lower + upper);
                bool in2;
                vec2 muv = qzScreenUv(p + d * middle, in2);
                if (qzBehind(p + d * middle, muv)) upper = middle;
                else lower = middle;
            }
            vec3 h = p + d * upper;
            bool inH;
            vec2 huv = qzScreenUv(h, inH);
            vec3 s = qzWorld(huv, qzSceneDepth(huv));
            if (distance(h, w.eye.xyz) - distance(s, w.eye.xyz) > thick + 0.05 * upper) return false;
            hitUv = huv;
            hitT = upper;
            return true;
        }
        previous = t;
    }
    return false;
}

// Screen-space occlusion of the sun glint at p: 0 when a march toward the
// sun passes behind something that stands in front of it, else 1.
float qzSunVisibility(vec3 p) {
    for (int i = 1; i <= 8; ++i) {
        float t = 20.0 + float(i * i) / 64.0 * 2500.0;
        vec3 q = p + w.sunDir.xyz * t;
        bool inside;
        vec2 uv = qzScreenUv(q, inside);
        if (!inside) break;
        float d = qzSceneDepth(uv);
        if (d >= kSky) continue;
        float gap = distance(q, w.eye.xyz) - distance(qzWorld(uv, d), w.eye.xyz);
        if (gap > 10.0 && gap < 80.0 + 0.2 * t) return 0.0;
    }
    return 1.0;
}

// Schlick's Fresnel of water for the cosine c.
float schlick(float c) { return kF0 + (1.0 - kF0) * pow(1.0 - clamp(c, 0.0, 1.0), 5.0); }

// GGX specular of light from l seen from v on normal n, roughness a.
float ggxSpec(vec3 n, vec3 v, vec3 l, float a) {
    vec3 h = normalize(l + v);
    float a2 = a * a;
    float nh = max(dot(n, h), 0.0);
    float nv = max(dot(n, v), 1e-3);
    float nl = max(dot(n, l), 0.0);
    float k = nh * nh * (a2 - 1.0) + 1.0;
    float dTerm = a2 / (kPi * k * k);
    float vTerm = 0.5 / max(nl * sqrt(nv * nv * (1.0 - a2) + a2) + nv * sqrt(nl * nl * (1.0 - a2) + a2), 1e-5);
    return dTerm * vTerm * nl * schlick(dot(v, h));
}

// Two drifting noise layers that break up the foam edges, about [0, 1].
float qzEdgeNoise(vec2 p, float t) {
    return 0.5 * (qzNoiseD(p / (0.30 * kM) + t * vec2(0.30, 0.10)).x +
                  qzNoiseD(p / (0.22 * kM) - t * vec2(0.10, 0.25)).x);
}

// Sets gSurf, gDeep and gSigma from the unit's water look (or the
// defaults) and the water colour preset. The extinction follows the
// surface colour: red goes first.
void qzWaterLook() {
    bool look = w.waterPass[1].w > 0.0;
    vec4 surface = look ? w.waterPass[0] : kSurfaceDefault;
    vec4 deep = look ? w.waterPass[1] : kDeepDefault;
    gSurf = toLinear(surface.rgb);
    gDeep = toLinear(deep.rgb);
    gSigma = (1.0 - 0.85 * gSurf) * (30.0 / deep.w);
    if (w.optics[0].w > 0.5) {
        gSigma = w.optics[0].rgb;
        gDeep = w.optics[1].rgb * dot(gDeep, vec3(0.2126, 0.7152, 0.0722));
    }
}

// `below` seen through `path` world units of water, lit `down` units under
// the surface, plus the water's own in-scatter under `light`.
vec3 qzAbsorb(vec3 below, float path, float down, vec3 light) {
    vec3 tr = exp(-gSigma * min(path, 1e5));
    return below * tr * exp(-gSigma * min(down, 1e5)) + gDeep * light * (1.0 - tr);
}

// The sun's shadow at p, for the caustics.
float qzSunShadowVisibility(vec3 p) { return qzSunVisibility(p, vec3(0.0), true, false); }

void main() {
    vec3 p = vWorld;
    vec3 eye = w.eye.xyz;
    float t = w.eye.w;
    float dist = distance(eye, p);
    qzWaterLook();
    vec3 pdx = dFdx(p);
    vec3 pdy = dFdy(p);
    float footprint = length(fwidth(p.xy)); // world units per pixel
    bool detail = w.detail.x > 0.5;
    bool sea = vSea > 0.5;

    // Slope of the surface.
    float nfade = 1.0 / (1.0 + dist / (60.0 * kM));
    float seaH = 0.5;
    float whitecap = 0.0;
    float fresh = 0.0;
    float fine = 0.5;
    vec2 s;
    if (sea && qzOceanOn()) {
        QzOcean o = qzOceanSurface(p.xy, pdx.xy, pdy.xy);
        s = qzOceanNormalSlope(o);
        seaH = clamp(0.5 + 0.25 * o.h / max(w.ocean[0].w, 0.05), 0.0, 1.0);
        fresh = smoothstep(0.9, 0.5, o.J);
        whitecap = clamp(max(fresh, 0.7 * o.foam) * w.ocean[1].w, 0.0, 1.0);
        fine = clamp((0.9 - o.fineJ) / 0.3, 0.0, 1.0);
    } else {
        s = 0.5 * (qzLayerA(p.xy, t, footprint).yz + qzLayerB(p.xy, t, footprint).yz) * nfade;
        if (sea) {
            s *= 0.5;
            int iterations = dist < 25.0 * kM ? 36 : (dist < 80.0 * kM ? 24 : 12);
            float eps = max(0.01 * kSeaUnit, footprint);
            seaH = qzSea(p.xy, t, iterations);
            vec2 g = vec2(qzSea(p.xy + vec2(eps, 0.0), t, iterations) - seaH,
                          qzSea(p.xy + vec2(0.0, eps), t, iterations) - seaH) / eps;
            s += g * kSeaNormalAmp * (1.0 - 0.8 * min(1.0, sqrt(dist / kSeaUnit * 0.01) * 1.1));
        }
    }
    vec4 wave = qzWaves(p.xy);
    s += wave.xy * (w.fogRange.z * 1.2 / (1.0 + 4.0 * length(wave.xy)));

    vec3 n = normalize(vec3(-s, 1.0));
    bool below = eye.z < p.z;
    vec3 nf = below ? -n : n;
    vec3 v = normalize(eye - p);
    float cosI = max(dot(nf, v), 1e-3);

    // The opaque scene under this pixel.
    vec2 uv = gl_FragCoord.xy * w.screen.zw;
    float sd0 = qzSceneDepth(uv);
    bool open = sd0 >= kSky;
    vec3 bed0 = qzWorld(uv, sd0);
    float depth = open ? 1e5 : max(p.z - bed0.z, 0.0);

    // Contact depth: foam, the reflection fade and the waterline belong at
    // shores and hull sides, not over flat bottoms.
    vec3 bx = dFdx(bed0);
    vec3 by = dFdy(bed0);
    vec3 bn = cross(bx, by);
    float run = depth * abs(bn.z) / max(length(bn.xy), 1e-3 * abs(bn.z) + 1e-6);
    bool jump = max(length(bx), length(by)) > 16.0 * footprint;
    float cdepth = open ? depth
                        : depth + kM * (jump ? smoothstep(0.02 * kM, 0.1 * kM, depth)
                                             : smoothstep(0.5 * kM, 1.5 * kM, run));

    // Foam noise and the whitecap edge, with their derivatives taken here
    // in uniform control flow.
    float e = qzEdgeNoise(p.xy, t);
    float arg = fine + 0.3 * smoothstep(0.85, 1.0, whitecap) * e + 0.2 * (e - 0.5) - (1.0 - whitecap) + 0.03;
    float aa = max(fwidth(arg), 1e-3);

    vec3 light = toLinear(min(w.ambient.rgb + w.sunColor.rgb * max(w.sunDir.z, 0.0), vec3(1.0)));
    vec3 fogLin = toLinear(w.fogColor.rgb);
    vec3 sunDir = w.sunDir.xyz;

    // Sky for reflections that hit nothing.
    vec3 r = reflect(-v, nf);
    vec3 rs = normalize(vec3(r.xy, abs(r.z)));
    vec3 sky = toLinear(w.fogColor.rgb * (0.6 + 0.6 * pow(1.0 - rs.z, 3.0)) +
                        w.sunColor.rgb * 0.12 * pow(max(dot(rs, sunDir), 0.0), 12.0));

    // What the debug views show.
    bool traced = false;
    float path = 0.0;
    float conf = 0.0;
    float spec = 0.0;
    float sunVis = 1.0;
    float fresnel;
    vec3 c;

    if (!below) {
        // Refraction: traced through the screen with high detail, else the
        // offset by the slope, which falls back to the pixel itself where it
        // would reach a shore.
        vec3 rd = refract(-v, n, 1.0 / kIor);
        vec2 refrUv = uv;
        if (detail && !open) {
            vec2 huv;
            float ht;
            if (qzTrace(p, rd, 30.0 * kM, 1.5 * kM, huv, ht) &&
                qzWorld(huv, qzSceneDepth(huv)).z < p.z + 2.0) {
                traced = true;
                refrUv = huv;
                path = ht;
            }
        }
        if (!traced) {
            float ds = open ? 1e5 : distance(bed0, eye);
            refrUv = uv + s * 0.6 * clamp((ds - dist) / max(ds, 1.0), 0.0, 0.25);
            float od = qzSceneDepth(refrUv);
            if (od < kSky && qzWorld(refrUv, od).z > p.z) refrUv = uv;
            float fd = qzSceneDepth(refrUv);
            path = fd >= kSky ? 1e5 : distance(p, qzWorld(refrUv, fd));
        }

        // The refracted bed with its caustics.
        float rdepth = qzSceneDepth(refrUv);
        bool rsky = rdepth >= kSky;
        vec3 rbed = qzWorld(refrUv, rdepth);
        float down = rsky ? 1e5 : max(p.z - rbed.z, 0.0);
        vec3 seen = toLinear(qzSceneColour(refrUv));
        if (!rsky) seen *= qzCausticLight(rbed, bn, down, length(abs(bx.xy) + abs(by.xy)));

        vec3 refr = qzAbsorb(seen, path, down, light);
        if (sea) refr += gDeep * light * 1.6 * seaH * (0.4 + 0.6 * pow(1.0 - cosI, 2.0)); // crests lit through

        // Reflection.
        fresnel = schlick(cosI);
        vec3 refl = sky;
#ifdef QZ_RT
        qzRtRough = (sea ? 0.08 * (1.0 + 2.0 * min(length(s), 1.0)) : 0.02) + 0.04 * (1.0 - nfade);
        vec3 origin = p + vec3(0.0, 0.0, 2.0);
        if (qzRayInputsFinite(origin, rs)) {
            vec3 hitColour;
            vec3 hitNormal;
            float hd = qzRtHit(origin, rs, hitColour, hitNormal);
            if (hd >= 0.0) {
                vec3 hp = origin + rs * hd;
                float he = distance(hp, eye);
                float range = 1.0 - smoothstep(0.6, 1.0, hd / (80.0 * kM));
                bool onScreen;
                vec2 huv = qzScreenUv(hp, onScreen);
                float hdepth = qzSceneDepth(huv);
                bool visible = onScreen && hdepth < kSky &&
                               abs(distance(qzWorld(huv, hdepth), eye) - he) <= 20.0 + 0.01 * he;
                vec3 hit;
                if (visible) {
                    // The rasterised image, averaged over the reflection lobe.
                    vec3 side = normalize(cross(hp - eye, vec3(0.0, 0.0, 1.0)) + vec3(1e-4, 0.0, 0.0));
                    bool sideIn;
                    vec2 suv = qzScreenUv(hp + side * hd * qzRtRough, sideIn);
                    float rpx = min(length((suv - huv) * w.screen.xy), 48.0);
                    hit = qzSceneColour(huv);
                    if (rpx > 1.0) {
                        float rot = 2.0 * kPi * qzRtNoise();
                        for (int i = 0; i < 12; ++i) {
                            float a = rot + float(i) * 2.3999632;
                            float radius = rpx * sqrt((float(i) + 0.5) / 12.0);
                            hit += qzSceneColour(huv + radius * vec2(cos(a), sin(a)) * w.screen.zw);
                        }
                        hit /= 13.0;
                    }
                    conf = qzEdgeFade(huv, 0.08) * range;
                } else {
                    // Off screen or hidden there: shade the hit itself.
                    float m = (hitColour.r + hitColour.g + hitColour.b) / 3.0;
                    if (m < 0.35) hitColour += vec3(0.35 - m);
                    hit = min(qzRtLit(hp, hitNormal, hitColour) * max(w.waterPass[2].w, 1.0), vec3(1.0));
                    float fog = clamp((he - w.fogRange.x) / max(1.0, w.fogRange.y - w.fogRange.x), 0.0, 1.0);
                    hit = mix(hit, w.fogColor.rgb, fog);
                    conf = range;
                }
                refl = mix(sky, toLinear(hit), conf);
            }
        }
#else
        vec2 huv;
        float ht;
        if (qzTrace(p + vec3(0.0, 0.0, 2.0), rs, 40.0 * kM, 2.0 * kM, huv, ht)) {
            conf = qzEdgeFade(huv, 0.08) * (1.0 - smoothstep(0.6, 1.0, ht / (40.0 * kM)));
            refl = mix(sky, toLinear(qzSceneColour(huv)), conf);
        }
#endif

        float shore = smoothstep(0.0, 0.2 * kM, cdepth);
        c = mix(refr, refl, clamp(fresnel * w.fogRange.w, 0.0, 1.0) * shore);

        // Sun glint, with the sharp sun disc on seas.
        if (detail && dot(n, sunDir) > 0.0) sunVis = qzSunVisibility(p + 2.0 * n);
        spec = ggxSpec(n, v, sunDir, mix(0.10, 0.04, nfade));
        if (sea) spec += pow(max(dot(rs, sunDir), 0.0), 720.0) * 210.0 * fresnel;
        spec *= sunVis * w.sunDir.w;
        c += spec * toLinear(min(w.sunColor.rgb, vec3(1.0))) * shore;

        // Glints of the nearest lamps.
        if (detail) {
            for (int i = 0; i < 4; ++i) {
                float radius = w.lamps[i].w;
                if (radius <= 0.0) continue;
                vec3 toLamp = w.lamps[i].xyz - p;
                float reach = clamp(1.0 - length(toLamp) / radius, 0.0, 1.0);
                c += toLinear(min(w.lampColor[i].rgb, vec3(1.0))) *
                     ggxSpec(n, v, normalize(toLamp), 0.12) * reach * reach * shore;
            }
        }

        // Crests and troughs of the wave field.
        float bend = -640.0 * wave.w;
        float crest = sign(bend) * smoothstep(2.0, 20.0, abs(bend)) * shore;
        c = mix(c, crest > 0.0 ? mix(sky, fogLin, 0.5) : c * 0.5, 0.45 * abs(crest));

        // Foam along shores and where the wave field churns.
        float foam = smoothstep(-0.05, 0.05, e * e - cdepth / kEdge);
        float churn = max(smoothstep(25.0, 45.0, abs(wave.z)), smoothstep(0.02, 0.04, -wave.w));
        foam = max(foam, churn * smoothstep(0.3, 0.7, e));
        c = mix(c, light * 0.9, 0.65 * foam);

        // Whitecaps of the FFT ocean (arg stays negative elsewhere).
        float mask = smoothstep(-aa, aa, arg) * mix(0.35, 1.0, smoothstep(0.0, 0.25, arg)) * (0.55 + 0.4 * fresh);
        vec3 lit = toLinear(min(w.ambient.rgb + w.sunColor.rgb * max(dot(n, sunDir), 0.0) * sunVis * w.sunDir.w,
                                vec3(1.0)));
        c = mix(c, lit * (0.7 + 0.25 * e), mask);

        // Soft waterline.
        c = mix(toLinear(qzSceneColour(uv)), c, smoothstep(0.0, 6.0, cdepth));
    } else {
        // Seen from below: Snell's window, total internal reflection beyond
        // the critical angle.
        float sin2t = kIor * kIor * (1.0 - cosI * cosI);
        fresnel = sin2t >= 1.0 ? 1.0 : schlick(sqrt(1.0 - sin2t));

        vec3 window = sky;
        if (fresnel < 1.0) {
            vec2 huv;
            float ht;
            if (detail && qzTrace(p, refract(-v, nf, kIor), 60.0 * kM, 3.0 * kM, huv, ht) &&
                qzWorld(huv, qzSceneDepth(huv)).z > p.z - 2.0) {
                traced = true;
                path = ht;
                window = toLinear(qzSceneColour(huv));
            } else {
                vec2 ouv = uv + s * 0.08;
                float od = qzSceneDepth(ouv);
                if (od >= kSky || qzWorld(ouv, od).z > p.z) window = toLinear(qzSceneColour(ouv));
            }
        }

        vec3 tir = gDeep * light;
        vec2 huv;
        float ht;
        if (fresnel > 0.0 && qzTrace(p - vec3(0.0, 0.0, 2.0), r, 30.0 * kM, 2.0 * kM, huv, ht)) {
            conf = qzEdgeFade(huv, 0.08);
            tir = mix(tir, qzAbsorb(toLinear(qzSceneColour(huv)), ht, 0.0, light), conf);
        }
        c = mix(window, tir, fresnel);
    }

    vec3 colour = toGamma(c);
    if (!below) {
        // Distance fog (under water the post pass fogs).
        float fog = clamp((dist - w.fogRange.x) / max(1.0, w.fogRange.y - w.fogRange.x), 0.0, 1.0);
        colour = mix(colour, w.fogColor.rgb, fog);
    }

    int view = int(floor(w.detail.y + 0.5));
    if (view == 1) {
        colour = n * 0.5 + 0.5;
    } else if (view == 2) {
        colour = mix(traced ? vec3(0.0, 1.0, 0.3) : vec3(1.0, 0.0, 1.0), vec3(0.0, 0.2, 1.0),
                     clamp(path / 3000.0, 0.0, 1.0));
    } else if (view == 3) {
        colour = mix(vec3(1.0, 0.15, 0.0), vec3(0.1, 1.0, 0.2), conf);
    } else if (view == 4) {
        float g = clamp(spec, 0.0, 1.0);
        colour = vec3(g, g * sunVis, 1.0 - sunVis);
    } else if (view == 5) {
        colour = vec3(fresnel);
    }
    oColor = vec4(colour, 1.0);
}
