// Caustics: the light that the drawn water surface focuses onto what lies
// below it, from the surface's own waves (detail layers, procedural sea,
// the game's sea waves, the FFT ocean and the interactive wave field), and
// the cheap focus term of the under-water sun shafts.
//
// The surface bends the sun's light like a lens: a point h below the
// surface receives the light that entered around the point E where the
// flat-water refracted sun ray through it crossed the surface, concentrated
// by the Jacobian of the inverse refraction map, 1 + c H with H the
// Hessian of the surface height and c the focal length.
//
// The includer declares the Water block as `w` (sunDir, sunColor, eye,
// ripple, rippleInfo, fogRange.z, seaWaves, optics, ocean are read),
// `uRipples`, `uOcean`, and defines qzSunShadowVisibility. World units,
// z up; slopes are dh/dx, dh/dy.

#include "shaders/waves.glsl"

// Sun visibility at world point p (1 lit, 0 in shadow), defined by the
// includer.
float qzSunShadowVisibility(vec3 p);

const float kCausticChop = 3.0;  // gain of the detail layers' slope in the caustics
const float kCausticSwell = 0.3; // gain of the sea's slope in the caustics
const vec3 kOceanCaustic = vec3(0.3, 1.0, 0.75); // gain of each FFT ocean cascade's slope
const vec3 kIorRgb = vec3(1.331, 1.334, 1.339);  // refractive index of water per channel

// True on a sea (any game sea wave) drawn with the FFT ocean.
bool qzCausticOcean() {
    return any(notEqual(w.seaWaves[3], vec4(0.0))) && w.ocean[0].x > 0.5;
}

// Slope of the surface the caustics see at world point p, time t (s), with
// the detail layers filtered to `blur` world units and seaIters procedural
// sea iterations; fft: the FFT ocean replaces the detail layers and the
// procedural sea, and its cascades are left to qzCausticSlope.
vec2 qzCausticSlopeBase(vec2 p, float t, float blur, int seaIters, bool fft) {
    bool sea = any(notEqual(w.seaWaves[3], vec4(0.0)));
    vec2 s = vec2(0.0);
    if (!fft) {
        s = kCausticChop * (sea ? 0.25 : 0.5) * (qzLayerA(p, t, blur).yz + qzLayerB(p, t, blur).yz);
        if (sea) {
            float e = max(0.01 * kSeaUnit, blur);
            float h0 = qzSea(p, t, seaIters);
            vec2 d = vec2(qzSea(p + vec2(e, 0.0), t, seaIters) - h0, qzSea(p + vec2(0.0, e), t, seaIters) - h0);
            s += kCausticSwell * d * kSeaNormalAmp / e;
        }
    }
    if (sea) s += kCausticSwell * qzSeaWavesSlope(w.seaWaves, p);
    return s;
}

// The whole caustic slope at p: the base and, with the FFT ocean, its
// cascades.
vec2 qzCausticSlope(vec2 p, float t, float blur, int seaIters) {
    bool fft = qzCausticOcean();
    vec2 s = qzCausticSlopeBase(p, t, blur, seaIters, fft);
    if (fft) {
        for (int c = 0; c < 3; ++c) s += kOceanCaustic[c] * qzOceanSlope(c, p);
    }
    return s;
}

// Symmetric Hessian of the surface height at p by forward differences of
// the slope `blur` apart; g0 is the caustic slope at p (with the FFT ocean
// the base's own slope at p is taken instead). The FFT cascades difference
// over at least one of their texels.
mat2 qzCausticHessian(vec2 p, vec2 g0, float t, float blur, int seaIters) {
    bool fft = qzCausticOcean();
    vec2 g = fft ? qzCausticSlopeBase(p, t, blur, seaIters, true) : g0;
    vec2 gx = qzCausticSlopeBase(p + vec2(blur, 0.0), t, blur, seaIters, fft);
    vec2 gy = qzCausticSlopeBase(p + vec2(0.0, blur), t, blur, seaIters, fft);
    mat2 h = mat2((gx - g) / blur, (gy - g) / blur);
    if (fft) {
        for (int c = 0; c < 3; ++c) {
            float e = max(blur, qzOceanTexel(c));
            vec2 o = qzOceanSlope(c, p);
            vec2 ox = qzOceanSlope(c, p + vec2(e, 0.0));
            vec2 oy = qzOceanSlope(c, p + vec2(0.0, e));
            h += kOceanCaustic[c] * mat2((ox - o) / e, (oy - o) / e);
        }
    }
    float off = 0.5 * (h[0][1] + h[1][0]);
    h[0][1] = off;
    h[1][0] = off;
    return h;
}

// The interactive wave field's part at p: slope (xy) and an isotropic
// curvature (z) to add on the Hessian's diagonal.
vec3 qzCausticRipples(vec2 p) {
    vec4 v = qzWaves(p);
    return kCausticChop * w.fogRange.z * 1.2 * vec3(v.x, v.y, 0.5 * v.w);
}

// Light concentration through a surface of Hessian H at focal length c
// with softening e: 1 where the surface is flat, above 1 where it focuses,
// saturating toward 4 at folds.
float qzFocus(mat2 H, float c, float e) {
    float det = (1.0 + c * H[0][0]) * (1.0 + c * H[1][1]) - c * c * H[1][0] * H[1][0];
    // i = sqrt((1 + e^2) / (det^2 + e^2)); the result i (4/3) / (1 + i/3)
    // is 4 / (1 + 3 / i) = 4 / (1 + 3 sqrt(q)) with q = 1 / i^2. Near
    // det = 1, q is taken as 1 plus a difference, so flat water gives
    // exactly 1 whatever the division's rounding; near a fold directly, so
    // q keeps its precision there. A perfect fold without softening gives 4.
    float e2 = e * e;
    float q = abs(det) > 0.5 ? 1.0 + (det * det - 1.0) / (1.0 + e2) : (det * det + e2) / (1.0 + e2);
    return 4.0 / (1.0 + 3.0 * sqrt(q));
}

// Focal length of the caustics a depth h below the surface.
float qzFocusLength(float h) { return 0.25 * min(h, 4000.0); }

// Focal lengths per colour channel (dispersion) at path length h.
vec3 qzFocusLengths(float h) { return (1.0 - 1.0 / kIorRgb) * min(h, 4000.0); }

// qzFocus per colour channel.
vec3 qzFocusRgb(mat2 H, vec3 c, float e) {
    return vec3(qzFocus(H, c.r, e), qzFocus(H, c.g, e), qzFocus(H, c.b, e));
}

// Cheap focus at the surface point `entry` for a point h below it, for the
// sun shafts: blur (world units, at least 4) and seaIters set the detail.
vec3 qzCausticFocus(vec2 entry, float h, float blur, int seaIters) {
    blur = max(blur, 4.0);
    float t = w.eye.w;
    mat2 H = qzCausticHessian(entry, qzCausticSlope(entry, t, blur, seaIters), t, blur, seaIters);
    float k = qzCausticRipples(entry).z;
    H[0][0] += k;
    H[1][1] += k;
    return qzFocusRgb(H, qzFocusLengths(h), 0.15);
}

// Attenuation of the sun's light along `path` units of water with a water
// colour preset; 1 without one.
vec3 qzCausticDownwelling(float path) {
    return w.optics[0].w > 0.5 ? exp(-w.optics[2].rgb * min(path, 1e5)) : vec3(1.0);
}

// Multiplier for the lit colour of an opaque point p lying h below its
// water surface; n is its surface normal (any length), footprint the world
// units per pixel there. Exactly 1 without sun, below a low sun, above the
// water, on flat water and in shadow.
vec3 qzCausticLight(vec3 p, vec3 n, float h, float footprint) {
    if (w.sunColor.w <= 0.0 || h <= 0.0 || w.sunDir.z < 0.05 || dot(n, n) < 1e-12) return vec3(1.0);
    // Toward the sun, under water.
    vec3 l = -refract(-w.sunDir.xyz, vec3(0.0, 0.0, 1.0), 1.0 / 1.334);
    n = normalize(n);
    if (dot(n, w.eye.xyz - p) < 0.0) n = -n;

    float path = h / l.z;
    float deep = 1.0 - exp(-h / 8000.0);
    float amount = w.sunColor.w * mix(1.0, 0.6, deep) * smoothstep(0.15, 0.7, dot(n, l)) *
                   (1.0 - smoothstep(25.0, 60.0, footprint));
    if (amount <= 0.002) return vec3(1.0);
    amount *= qzSunShadowVisibility(p);

    float t = w.eye.w;
    float c = qzFocusLength(path);
    float e = 0.025 + 0.5 * deep;
    float blur = max(max(0.005 * path, 1.5 * footprint), 4.0);
    const int seaIters = 6;

    // Where the flat-water refracted sun ray through p entered the surface,
    // moved by one fixed-point step of the inverse refraction map.
    vec2 entry = p.xy + l.xy * path;
    vec2 s = entry - c * (qzCausticSlope(entry, t, blur, seaIters) + qzCausticRipples(entry).xy);

    mat2 H = qzCausticHessian(s, qzCausticSlope(s, t, blur, seaIters), t, blur, seaIters);
    float curvature = qzCausticRipples(s).z;
    H[0][0] += curvature;
    H[1][1] += curvature;
    vec3 k = qzFocusRgb(H, qzFocusLengths(path), e);
    k = max(k, 0.5 + 0.5 * k); // gaps keep half their deficit

    vec3 tint = w.sunColor.rgb / max(max(max(w.sunColor.r, w.sunColor.g), w.sunColor.b), 1e-3);
    return 1.0 + 0.35 * amount * tint * qzCausticDownwelling(path) * (k - 1.0);
}
