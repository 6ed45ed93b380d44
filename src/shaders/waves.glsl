// Waves of the water surface, shared by the water surface, the caustics and
// the underwater view so that all three see the same water: lattice value
// noise, two scrolling detail layers, the procedural sea, the game's sea
// waves, the FFT ocean look-ups and the interactive wave field.
//
// The includer declares the Water block as `w` (members ripple, rippleInfo
// and ocean are read here), `uRipples` (sampler2D, the wave field's heights
// in .r) and `uOcean` (sampler2DArray, the FFT ocean). A second copy of this
// text compiles to nothing.
#ifndef QZ_WAVES_GLSL
#define QZ_WAVES_GLSL

// World units per metre.
const float kM = 290.0;

// ---------------------------------------------------------------------------
// Lattice value noise

// Hash of the integer lattice cell holding c, in [0, 1). All arithmetic is
// 32-bit unsigned with wrap-around; negative cells go through signed ints.
float qzLattice(vec2 c) {
    uvec2 q = uvec2(ivec2(floor(c)));
    uint n = (q.x * 1597334677u) ^ (q.y * 3812015801u);
    n = (n ^ (n >> 15u)) * 2246822519u;
    return float(n >> 8u) / 16777216.0;
}

// Value noise at p: x = value in [0, 1), yz = its gradient per lattice unit.
vec3 qzNoiseD(vec2 p) {
    vec2 i = floor(p);
    vec2 f = fract(p);
    vec2 u = f * f * (3.0 - 2.0 * f);
    vec2 du = 6.0 * f * (1.0 - f);
    float a = qzLattice(i);
    float b = qzLattice(i + vec2(1.0, 0.0));
    float c = qzLattice(i + vec2(0.0, 1.0));
    float d = qzLattice(i + vec2(1.0, 1.0));
    float k = a - b - c + d;
    float value = a + (b - a) * u.x + (c - a) * u.y + k * u.x * u.y;
    vec2 gradient = du * vec2(b - a + k * u.y, c - a + k * u.x);
    return vec3(value, gradient);
}

// Four octaves of value noise at x. px is the lattice units per pixel
// (0 = every octave at full weight): octaves finer than the pixel fade to
// their mean 0.5 and are not evaluated once fully faded. x = height in
// [0, 1], yz = gradient per lattice unit.
vec3 qzFbm(vec2 x, float px) {
    float height = 0.0;
    vec2 gradient = vec2(0.0);
    float a = 0.5;
    float f = 1.0;
    float total = 0.0;
    for (int i = 0; i < 4; ++i) {
        float k = a * (1.0 - smoothstep(0.25, 0.5, px * f));
        if (k > 0.0) {
            vec3 n = qzNoiseD(x * f + vec2(17.3, 5.1) * float(i));
            height += k * n.x + (a - k) * 0.5;
            gradient += k * f * n.yz;
        } else {
            height += a * 0.5;
        }
        total += a;
        a *= 0.5;
        f *= 2.03;
    }
    return vec3(height, gradient) / total;
}

// ---------------------------------------------------------------------------
// Detail layers: two scrolling noise layers crossing at an angle.

const mat2 kWaterRot = mat2(0.8, 0.6, -0.6, 0.8);
const float kLambdaA = 2.0 * kM;   // wavelength of layer A, world units
const float kLambdaB = 1.4 * kM;   // wavelength of layer B, world units
const float kNormalAmp = 0.12 * kM; // height of a layer's 0..1 value, world units

// Layer A at world point p, time t (s), footprint world units per pixel:
// x = height in [0, 1], yz = world-space slope of kNormalAmp times it.
vec3 qzLayerA(vec2 p, float t, float footprint) {
    vec3 n = qzFbm(p / kLambdaA + t * vec2(0.10, 0.02), footprint / kLambdaA);
    return vec3(n.x, n.yz * kNormalAmp / kLambdaA);
}

// Layer B, rotated by kWaterRot; as qzLayerA.
vec3 qzLayerB(vec2 p, float t, float footprint) {
    vec3 n = qzFbm(kWaterRot * p / kLambdaB + t * vec2(-0.04, 0.12), footprint / kLambdaB);
    return vec3(n.x, transpose(kWaterRot) * n.yz * kNormalAmp / kLambdaB);
}

// ---------------------------------------------------------------------------
// Procedural sea: a sum of exponentiated sines with domain drag.

const float kSeaUnit = 1.0 * kM;      // world units per sea unit
const float kSeaAmp = 0.45 * kM;      // height of the 0..1 result when displaced
const float kSeaNormalAmp = kSeaUnit; // height scale of the result when shaded

// The sea at world point p, time t (s), with `iterations` waves (1 or
// more): about [0, 1], 0.47 on average.
float qzSea(vec2 p, float t, int iterations) {
    vec2 position = p / kSeaUnit;
    float phaseShift = length(position) * 0.1;
    float iter = 0.0;
    float frequency = 1.0;
    float timeMultiplier = 2.0;
    float weight = 1.0;
    float valueSum = 0.0;
    float weightSum = 0.0;
    for (int i = 0; i < iterations; ++i) {
        vec2 d = vec2(sin(iter), cos(iter));
        float x = dot(d, position) * frequency + t * timeMultiplier + phaseShift;
        float wave = exp(sin(x) - 1.0);
        float dx = wave * cos(x);
        position += d * (-dx) * weight * 0.38;
        valueSum += wave * weight;
        weightSum += weight;
        weight *= 0.8;
        frequency *= 1.18;
        timeMultiplier *= 1.07;
        iter += 1232.399963;
    }
    return valueSum / weightSum;
}

// ---------------------------------------------------------------------------
// The game's sea waves. waves' columns are the rows c60, c61, c62, c63 of
// a water volume (wave vectors, phases, amplitudes); all zero = flat.

// Height offset at world point p (world units, 0 or below).
float qzSeaWavesHeight(mat4 waves, vec2 p) {
    vec4 arg = p.x * waves[0] + p.y * waves[1] + waves[2];
    return -dot(waves[3], vec4(1.0) - cos(arg));
}

// Slope of qzSeaWavesHeight at p (d/dx, d/dy).
vec2 qzSeaWavesSlope(mat4 waves, vec2 p) {
    vec4 arg = p.x * waves[0] + p.y * waves[1] + waves[2];
    vec4 a = waves[3] * sin(arg);
    return -vec2(dot(a, waves[0]), dot(a, waves[1]));
}

// ---------------------------------------------------------------------------
// FFT ocean look-ups. uOcean layers per cascade c (metres): 3c = (Dx, Dy,
// h, Jxy), 3c + 1 = (dh/dx, dh/dy, Jxx, Jyy), 3c + 2 = (foam, J, 0, 0).
// w.ocean[0] = (on, mip level of the grid, grid size, height RMS in m),
// w.ocean[1] = (tile width of cascades 0, 1, 2 in world units, whitecaps).

bool qzOceanOn() { return w.ocean[0].x > 0.5; }

// World units per texel of cascade c.
float qzOceanTexel(int c) { return w.ocean[1][c] / w.ocean[0].z; }

// Layer 3c + layer of cascade c at world point p, at the grid's level.
vec4 qzOceanFetch(int c, int layer, vec2 p) {
    return textureLod(uOcean, vec3(p / w.ocean[1][c], float(3 * c + layer)), w.ocean[0].y);
}

// Slope (dh/dx, dh/dy) of cascade c at world point p.
vec2 qzOceanSlope(int c, vec2 p) { return qzOceanFetch(c, 1, p).xy; }

// Height of the swell and gravity cascades at world point p, world units
// (the chop carries no height).
float qzOceanHeight(vec2 p) {
    return (qzOceanFetch(0, 0, p).z + qzOceanFetch(1, 0, p).z) * kM;
}

// The ocean surface at one pixel.
struct QzOcean {
    vec2 slope; // dh/dx, dh/dy of the summed cascades and chop copies
    float jxx;  // displacement Jacobian terms of the summed cascades
    float jyy;
    float jxy;
    float h;    // height of swell and gravity, metres
    float foam; // whitecap foam 0..1, the most of the cascades
    float J;    // (1 + jxx)(1 + jyy) - jxy^2; below 1 where the surface folds
    float fineJ; // Jacobian of the chop and its nearby copies
};

// The chop's rotation for the first copy (31 degrees).
const mat2 kOceanChopRot = mat2(0.857, 0.515, -0.515, 0.857);

// Cubic B-spline filtered read of `layer` at uv from four bilinear taps,
// each filtered with the gradients gx, gy (grid texels w.ocean[0].z).
vec4 qzOceanCubic(int layer, vec2 uv, vec2 gx, vec2 gy) {
    float n = w.ocean[0].z;
    vec2 t = uv * n - 0.5;
    vec2 i = floor(t);
    vec2 f = t - i;
    vec2 f2 = f * f;
    vec2 f3 = f2 * f;
    vec2 w0 = (1.0 - 3.0 * f + 3.0 * f2 - f3) / 6.0;
    vec2 w1 = (4.0 - 6.0 * f2 + 3.0 * f3) / 6.0;
    vec2 w2 = (1.0 + 3.0 * f + 3.0 * f2 - 3.0 * f3) / 6.0;
    vec2 w3 = f3 / 6.0;
    vec2 g0 = w0 + w1;
    vec2 g1 = w2 + w3;
    vec2 h0 = (i - 0.5 + w1 / g0) / n;
    vec2 h1 = (i + 1.5 + w3 / g1) / n;
    float l = float(layer);
    vec4 t00 = textureGrad(uOcean, vec3(h0.x, h0.y, l), gx, gy);
    vec4 t10 = textureGrad(uOcean, vec3(h1.x, h0.y, l), gx, gy);
    vec4 t01 = textureGrad(uOcean, vec3(h0.x, h1.y, l), gx, gy);
    vec4 t11 = textureGrad(uOcean, vec3(h1.x, h1.y, l), gx, gy);
    return g0.y * (g0.x * t00 + g1.x * t10) + g1.y * (g0.x * t01 + g1.x * t11);
}

// Slope of a rotated, rescaled copy of the chop (layer 7): r the rotation,
// tileM the copy's tile in metres, offset in tiles; dx, dy the pixel's
// world-space derivatives of p. The slope is rotated back to world axes.
vec2 qzOceanChopCopy(vec2 p, vec2 dx, vec2 dy, mat2 r, float tileM, vec2 offset) {
    float s = 1.0 / (tileM * kM);
    vec2 slope = textureGrad(uOcean, vec3(r * p * s + offset, 7.0), r * dx * s, r * dy * s).xy;
    return transpose(r) * slope;
}

// Jacobian J (layer 8) of the same chop copy as qzOceanChopCopy.
float qzOceanChopJ(vec2 p, vec2 dx, vec2 dy, mat2 r, float tileM, vec2 offset) {
    float s = 1.0 / (tileM * kM);
    return textureGrad(uOcean, vec3(r * p * s + offset, 8.0), r * dx * s, r * dy * s).y;
}

// The ocean at world point p; dx, dy the pixel's world-space derivatives
// of p (filtering and the fade of the fine chop copies follow them).
QzOcean qzOceanSurface(vec2 p, vec2 dx, vec2 dy) {
    QzOcean o;
    o.slope = vec2(0.0);
    o.jxx = 0.0;
    o.jyy = 0.0;
    o.jxy = 0.0;
    o.h = 0.0;
    o.foam = 0.0;
    o.J = 1.0;
    o.fineJ = 1.0;
    float n = w.ocean[0].z;
    for (int c = 0; c < 3; ++c) {
        float s = 1.0 / w.ocean[1][c];
        vec2 uv = p * s;
        vec2 gx = dx * s;
        vec2 gy = dy * s;
        vec4 a = textureGrad(uOcean, vec3(uv, float(3 * c)), gx, gy);
        vec4 b = textureGrad(uOcean, vec3(uv, float(3 * c + 1)), gx, gy);
        o.slope += b.xy;
        o.jxx += b.z;
        o.jyy += b.w;
        o.jxy += a.w;
        if (c < 2) o.h += a.z;
        // Texels wider than the pixel: a smooth cubic read keeps the foam
        // from showing the grid.
        vec4 f = min(length(gx), length(gy)) * n < 1.0
                     ? qzOceanCubic(3 * c + 2, uv, gx, gy)
                     : textureGrad(uOcean, vec3(uv, float(3 * c + 2)), gx, gy);
        o.foam = max(o.foam, f.x);
        if (c == 2) o.fineJ = f.y;
    }
    o.slope += 0.6 * qzOceanChopCopy(p, dx, dy, kOceanChopRot, 1.618 * w.ocean[1][2] / kM, vec2(0.0));

    // Finer copies of the chop near the camera, faded out once a texel of
    // the copy is several pixels small.
    float lx = length(dx);
    float ly = length(dy);
    float px = max(min(lx, ly), max(lx, ly) / 8.0) / kM;
    float k3 = 1.0 - smoothstep(4.0, 16.0, px * n / 5.53);
    float k4 = 1.0 - smoothstep(4.0, 16.0, px * n / 1.68);
    if (k3 > 0.0) {
        const mat2 r0 = mat2(0.9205, 0.3907, -0.3907, 0.9205);
        const mat2 r1 = mat2(0.6561, -0.7547, 0.7547, 0.6561);
        o.slope += 0.534 * k3 * qzOceanChopCopy(p, dx, dy, r0, 3.42, vec2(0.73, 0.67)) +
                   0.483 * k3 * qzOceanChopCopy(p, dx, dy, r1, 5.53, vec2(0.29, 0.81));
        o.fineJ = min(o.fineJ, mix(1.0, qzOceanChopJ(p, dx, dy, r0, 3.42, vec2(0.73, 0.67)), k3));
    }
    if (k4 > 0.0) {
        const mat2 r2 = mat2(0.8572, -0.5150, 0.5150, 0.8572);
        const mat2 r3 = mat2(0.4848, 0.8746, -0.8746, 0.4848);
        o.slope += 0.42 * k4 * qzOceanChopCopy(p, dx, dy, r2, 1.04, vec2(0.31, 0.89)) +
                   0.42 * k4 * qzOceanChopCopy(p, dx, dy, r3, 1.68, vec2(0.64, 0.22));
        o.fineJ = min(o.fineJ, mix(1.0, qzOceanChopJ(p, dx, dy, r2, 1.04, vec2(0.31, 0.89)), k4));
    }
    o.J = (1.0 + o.jxx) * (1.0 + o.jyy) - o.jxy * o.jxy;
    return o;
}

// The slope (dh/dx, dh/dy) of the choppy surface x + D(x), from which the
// water shader builds its normal.
vec2 qzOceanNormalSlope(QzOcean o) {
    vec3 n = vec3(o.jxy * o.slope.y - o.slope.x * (1.0 + o.jyy),
                  o.slope.x * o.jxy - (1.0 + o.jxx) * o.slope.y, max(o.J, 0.15));
    return -n.xy / n.z;
}

// ---------------------------------------------------------------------------
// Interactive wave field (the water simulation's heights in uRipples).

// At world point p: (dh/dx, dh/dy, h, Laplacian), faded to zero over the
// field's outer 4 %; zero outside the field or when there is none.
vec4 qzWaves(vec2 p) {
    if (w.rippleInfo.y < 0.5) return vec4(0.0);
    float inv = 1.0 / (w.ripple.z * w.rippleInfo.x);
    vec2 uv = (p - w.ripple.xy) * inv;
    float edge = min(min(uv.x, uv.y), min(1.0 - uv.x, 1.0 - uv.y));
    float fade = smoothstep(0.0, 0.04, edge);
    if (fade <= 0.0) return vec4(0.0);
    // Taps 1.5 cells apart, so a checkerboard one cell wide cancels.
    float d = 1.5 * w.ripple.z;
    vec2 ox = vec2(d * inv, 0.0);
    vec2 oy = vec2(0.0, d * inv);
    float h = textureLod(uRipples, uv, 0.0).r;
    float x0 = textureLod(uRipples, uv - ox, 0.0).r;
    float x1 = textureLod(uRipples, uv + ox, 0.0).r;
    float y0 = textureLod(uRipples, uv - oy, 0.0).r;
    float y1 = textureLod(uRipples, uv + oy, 0.0).r;
    return fade * vec4((x1 - x0) / (2.0 * d), (y1 - y0) / (2.0 * d), h,
                       (x0 + x1 + y0 + y1 - 4.0 * h) / (d * d));
}

#endif
