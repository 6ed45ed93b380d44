#version 460
// FFT ocean compute shader. Workgroup z is the cascade; uCfg = (pass, N,
// log2 N, cascades) picks the pass and the grid:
//   0 spectrum   evolve h0 to the loop time, eight fields packed as four
//                complex pairs in two vec4 per texel of the work buffer
//   1 rows       inverse FFT of each row (one workgroup per row)
//   2 columns    inverse FFT of each column (one workgroup per column)
//   3 assemble   displacement, height, slopes, Jacobian and foam into uOut
//   4 mip        2 x 2 means of uOut into uDst (N = destination width)
//   5 up         bilinear doubling of the 64 grid in uOut into uDst
// Ocean texture layers of cascade c: 3c = (Dx, Dy, h, Jxy),
// 3c + 1 = (dh/dx, dh/dy, Jxx, Jyy), 3c + 2 = (foam, J, 0, 0), metres.
layout(local_size_x = 64, local_size_y = 1, local_size_z = 1) in;

#ifdef VULKAN
layout(std430, set = 0, binding = 0) readonly buffer Spectrum { vec4 h0[]; };
layout(std430, set = 0, binding = 1) buffer Work { vec4 work[]; };
layout(set = 0, binding = 2, rgba16f) uniform image2DArray uOut;
layout(set = 0, binding = 3, rgba16f) uniform writeonly image2DArray uDst;
layout(push_constant) uniform Push {
    ivec4 cfg;   // pass, N, log2 N, cascades
    vec4 par;    // loop time (s), foam step (s; -1 restart, 0 hold), foam decay, foam gain
    vec4 cas[3]; // tile (m), choppiness, amplitude, height sigma (m)
} pc;
#define uCfg pc.cfg
#define uPar pc.par
#define uCas pc.cas
#else
layout(std430, binding = 0) readonly buffer Spectrum { vec4 h0[]; };
layout(std430, binding = 1) buffer Work { vec4 work[]; };
layout(binding = 0, rgba16f) uniform image2DArray uOut;
layout(binding = 1, rgba16f) uniform writeonly image2DArray uDst;
layout(location = 0) uniform ivec4 uCfg;  // pass, N, log2 N, cascades
layout(location = 1) uniform vec4 uPar;   // loop time (s), foam step (s; -1 restart, 0 hold), foam decay, foam gain
layout(location = 2) uniform vec4 uCas[3]; // tile (m), choppiness, amplitude, height sigma (m)
#endif

const float kPi = 3.14159265358979;
const float kG = 9.81;                 // m/s^2
const float kTension = 0.073 / 1025.0; // surface tension over density, m^3/s^2
const float kDepth = 100.0;            // m
const float kLoop = 512.0;             // s; every frequency is a whole multiple of 2 pi / kLoop
const int kMaxLine = 128;              // longest line the shared memory holds

// Ping-pong line buffers of the transform: [buffer][element], sA the first
// and sB the second vec4 of each texel.
shared vec4 sA[2][kMaxLine];
shared vec4 sB[2][kMaxLine];

vec2 cmul(vec2 a, vec2 b) { return vec2(a.x * b.x - a.y * b.y, a.x * b.y + a.y * b.x); }
vec2 timesI(vec2 a) { return vec2(-a.y, a.x); }

// The phase omega0 * mod(j * t, kLoop) for a whole number j >= 0 and t in
// [0, kLoop): the whole seconds of t go through integer arithmetic so that
// the product keeps its precision at large j.
float loopPhase(float j, float t) {
    float whole = floor(t);
    int wrapped = (int(j) * int(whole)) & (int(kLoop) - 1);
    return (2.0 * kPi / kLoop) * mod(float(wrapped) + j * (t - whole), kLoop);
}

void spectrumPass(uint c, int n) {
    uint idx = gl_GlobalInvocationID.x;
    if (idx >= uint(n * n)) return;
    int x = int(idx) % n;
    int y = int(idx) / n;
    vec4 s = h0[c * uint(n * n) + idx];
    vec2 k = vec2(x <= n / 2 ? x : x - n, y <= n / 2 ? y : y - n) * (2.0 * kPi / uCas[c].x);
    float kl = length(k);
    // tanh saturates long before its argument reaches 20 (and some drivers
    // overflow on large arguments).
    float omega = sqrt((kG * kl + kTension * kl * kl * kl) * tanh(min(kl * kDepth, 20.0)));
    float j = floor(omega / (2.0 * kPi / kLoop));
    float phi = loopPhase(j, uPar.x);
    vec2 e = vec2(cos(phi), sin(phi));
    vec2 h = cmul(s.xy, e) + cmul(s.zw, vec2(e.x, -e.y));
    vec2 khat = kl > 0.0 ? k / kl : vec2(0.0);
    float invK = kl > 0.0 ? 1.0 / kl : 0.0;
    vec2 ih = timesI(h);
    vec2 dx = ih * khat.x;
    vec2 dy = ih * khat.y;
    vec2 sx = ih * k.x;
    vec2 sy = ih * k.y;
    vec2 jxx = -h * (k.x * k.x * invK);
    vec2 jyy = -h * (k.y * k.y * invK);
    vec2 jxy = -h * (k.x * k.y * invK);
    uint o = 2u * (c * uint(n * n) + idx);
    work[o] = vec4(dx + timesI(dy), h + timesI(sx));
    work[o + 1u] = vec4(sy + timesI(jxx), jyy + timesI(jxy));
}

// Radix-2 Stockham inverse transform of one row or column, unnormalised.
void fftPass(uint c, int n, int logN, bool rows) {
    if (n > kMaxLine) return;
    uint line = gl_WorkGroupID.x;
    int t = int(gl_LocalInvocationID.x);
    uint base = c * uint(n * n);
    for (int e = t; e < n; e += 64) {
        uint texel = base + (rows ? line * uint(n) + uint(e) : uint(e) * uint(n) + line);
        sA[0][e] = work[2u * texel];
        sB[0][e] = work[2u * texel + 1u];
    }
    barrier();
    int halfN = n / 2;
    for (int s = 0; s < logN; ++s) {
        int src = s & 1;
        int dst = src ^ 1;
        int ns = 1 << s;
        for (int i = t; i < halfN; i += 64) {
            int kk = i & (ns - 1);
            float angle = kPi * float(kk) / float(ns);
            vec2 tw = vec2(cos(angle), sin(angle));
            vec4 a0 = sA[src][i];
            vec4 b0 = sB[src][i];
            vec4 a1 = sA[src][i + halfN];
            vec4 b1 = sB[src][i + halfN];
            a1 = vec4(cmul(a1.xy, tw), cmul(a1.zw, tw));
            b1 = vec4(cmul(b1.xy, tw), cmul(b1.zw, tw));
            int d = 2 * (i - kk) + kk;
            sA[dst][d] = a0 + a1;
            sB[dst][d] = b0 + b1;
            sA[dst][d + ns] = a0 - a1;
            sB[dst][d + ns] = b0 - b1;
        }
        barrier();
    }
    int last = logN & 1;
    for (int e = t; e < n; e += 64) {
        uint texel = base + (rows ? line * uint(n) + uint(e) : uint(e) * uint(n) + line);
        work[2u * texel] = sA[last][e];
        work[2u * texel + 1u] = sB[last][e];
    }
}

void assemblePass(uint c, int n) {
    uint idx = gl_GlobalInvocationID.x;
    if (idx >= uint(n * n)) return;
    ivec2 p = ivec2(int(idx) % n, int(idx) / n);
    uint o = 2u * (c * uint(n * n) + idx);
    vec4 a = work[o];
    vec4 b = work[o + 1u];
    vec4 cs = uCas[c];
    float amp = cs.z;
    float lambda = cs.y * amp;
    vec2 disp = a.xy * lambda;
    float h = a.z * amp;
    vec2 slope = vec2(a.w, b.x) * amp;
    float jxx = b.y * lambda;
    float jyy = b.z * lambda;
    float jxy = b.w * lambda;
    float jac = (1.0 + jxx) * (1.0 + jyy) - jxy * jxy;
    // Foam is born where the surface folds, on crests only.
    float src = max(0.0, 0.92 - jac) * uPar.w * smoothstep(0.3, 1.5, h / max(cs.w, 1e-4));
    int layer = 3 * int(c);
    float foam;
    if (uPar.y < 0.0) {
        foam = clamp(src / 30.0, 0.0, 1.0);
    } else {
        float previous = imageLoad(uOut, ivec3(p, layer + 2)).x;
        foam = clamp(previous * uPar.z + src * uPar.y, 0.0, 1.0);
    }
    imageStore(uOut, ivec3(p, layer), vec4(disp, h, jxy));
    imageStore(uOut, ivec3(p, layer + 1), vec4(slope, jxx, jyy));
    imageStore(uOut, ivec3(p, layer + 2), vec4(foam, jac, 0.0, 0.0));
}

void mipPass(uint c, int n) {
    uint idx = gl_GlobalInvocationID.x;
    if (idx >= uint(n * n)) return;
    ivec2 p = ivec2(int(idx) % n, int(idx) / n);
    ivec2 q = 2 * p;
    for (int l = 0; l < 3; ++l) {
        int layer = 3 * int(c) + l;
        vec4 sum = imageLoad(uOut, ivec3(q, layer)) + imageLoad(uOut, ivec3(q + ivec2(1, 0), layer)) +
                   imageLoad(uOut, ivec3(q + ivec2(0, 1), layer)) + imageLoad(uOut, ivec3(q + ivec2(1, 1), layer));
        imageStore(uDst, ivec3(p, layer), sum * 0.25);
    }
}

void upPass(uint c, int n) {
    uint idx = gl_GlobalInvocationID.x;
    if (idx >= uint(n * n)) return;
    ivec2 p = ivec2(int(idx) % n, int(idx) / n);
    int m = n / 2;
    vec2 f = vec2(p) * 0.5 - 0.25;
    vec2 fl = floor(f);
    vec2 w = f - fl;
    ivec2 i0 = (ivec2(fl) + m) % m;
    ivec2 i1 = (i0 + 1) % m;
    for (int l = 0; l < 3; ++l) {
        int layer = 3 * int(c) + l;
        vec4 bottom = mix(imageLoad(uOut, ivec3(i0.x, i0.y, layer)), imageLoad(uOut, ivec3(i1.x, i0.y, layer)), w.x);
        vec4 top = mix(imageLoad(uOut, ivec3(i0.x, i1.y, layer)), imageLoad(uOut, ivec3(i1.x, i1.y, layer)), w.x);
        imageStore(uDst, ivec3(p, layer), mix(bottom, top, w.y));
    }
}

void main() {
    uint c = gl_WorkGroupID.z;
    if (c >= uint(min(uCfg.w, 3))) return;
    int n = uCfg.y;
    switch (uCfg.x) {
    case 0: spectrumPass(c, n); break;
    case 1: fftPass(c, n, uCfg.z, true); break;
    case 2: fftPass(c, n, uCfg.z, false); break;
    case 3: assemblePass(c, n); break;
    case 4: mipPass(c, n); break;
    case 5: upPass(c, n); break;
    default: break;
    }
}
