// The game's screen filters in the post pass: colour matrices through
// look-up curves, blurred copies of the scene blended or added (optionally
// weighted by a depth-of-field curve), feedback of the previous finished
// image (zoomed, rotated, tinted), tints and screen noise.
//
// Declares the filter-blur chain `uFilterBlur` (the half-size scene with its
// mipmaps) and the feedback chain `uFeedback` (the half-size previous
// image). Included after the under-water text, whose Water block `w`
// (filters[9], filterLut[640]), depth copy `uDepth` and qzWorld it uses.
//
// filters: [0] (amount A, blur A, depth of field on, colour matrix on),
// [1] (tint A rgb, finish matrix on), [2] (amount C, blur C, depth-of-field
// scale, bias), [3] additive tint rgb, [4] (alpha tint rgb, alpha),
// [5] feedback (keep, amount, blur, zoom x), [6] feedback (rgb, angle),
// [7] (zoom y, noise alpha, noise cells, previous frame copied),
// [8] noise (rgb, seed). filterLut: 10 rows of 256 RGBA8 texels, four texels
// a uvec4 (texel t in component t & 3 of element t >> 2, red in the low
// byte); rows 0-2 colour matrix 0, 3-5 matrix 1, 6-8 matrix 2, row 9 the
// depth-of-field curve.

#ifdef VULKAN
layout(set = 1, binding = 2) uniform sampler2D uFilterBlur;
layout(set = 1, binding = 4) uniform sampler2D uFeedback;
#else
layout(binding = 7) uniform sampler2D uFilterBlur;
layout(binding = 11) uniform sampler2D uFeedback;
#endif

// Texel x (0..255) of table row `row`, rgb 0..1.
vec3 qzFilterLutTexel(int row, int x) {
    int i = row * 256 + x;
    uint v = w.filterLut[i >> 2][i & 3];
    return vec3(float(v & 255u), float((v >> 8) & 255u), float((v >> 16) & 255u)) / 255.0;
}

// Row `row` at v (clamped to 0..1), linear between neighbouring texels.
vec3 qzFilterLut(int row, float v) {
    float x = clamp(v, 0.0, 1.0) * 255.0;
    int i = min(int(floor(x)), 254);
    return mix(qzFilterLutTexel(row, i), qzFilterLutTexel(row, i + 1), x - float(i));
}

// Colour matrix m (0..2): the sum of its three rows, each looked up by one
// channel of c.
vec3 qzFilterMatrix(int m, vec3 c) {
    return qzFilterLut(3 * m, c.r) + qzFilterLut(3 * m + 1, c.g) + qzFilterLut(3 * m + 2, c.b);
}

// Mean of four samples of level r of t around uv, half a texel of that
// level apart in each direction.
vec3 qzMipBlur(sampler2D t, vec2 uv, float r) {
    vec2 o = 0.5 * exp2(r) / vec2(textureSize(t, 0));
    return 0.25 * (textureLod(t, uv + vec2(-o.x, -o.y), r).rgb + textureLod(t, uv + vec2(o.x, -o.y), r).rgb +
                   textureLod(t, uv + vec2(-o.x, o.y), r).rgb + textureLod(t, uv + vec2(o.x, o.y), r).rgb);
}

float qzNoiseHash(vec2 p) {
    return fract(sin(dot(p, vec2(12.9898, 78.233))) * 43758.5453);
}

// The screen filters over colour c at screen position uv (0..1). With the
// neutral parameters of a frame without a filter, c comes back unchanged.
vec3 qzScreenFilter(vec3 c, vec2 uv) {
    if (w.filters[0].w > 0.5) c = qzFilterMatrix(0, c);

    if (w.filters[0].x > 0.0) {
        float k = w.filters[0].x;
        if (w.filters[0].z > 0.5) {
            vec3 p = qzWorld(uv, textureLod(uDepth, uv, 0.0).r, w.invViewProj);
            k *= qzFilterLut(9, distance(w.eye.xyz, p) * w.filters[2].z + w.filters[2].w).r;
        }
        vec3 blurred = qzFilterMatrix(1, qzMipBlur(uFilterBlur, uv, w.filters[0].y)) * w.filters[1].rgb;
        c = mix(c, blurred, k);
    }

    if (w.filters[2].x > 0.0) {
        vec3 b = qzMipBlur(uFilterBlur, uv, w.filters[2].y);
        c += (w.filters[1].w > 0.5 ? qzFilterMatrix(2, b) : b) * w.filters[2].x;
    }

    // Feedback: only once a previous image has been copied.
    if ((w.filters[5].y > 0.0 || w.filters[5].x < 1.0) && w.filters[7].w > 0.5) {
        float s = sin(w.filters[6].w);
        float co = cos(w.filters[6].w);
        vec2 d = (uv - 0.5) / vec2(max(w.filters[5].w, 0.01), max(w.filters[7].x, 0.01));
        vec2 q = 0.5 + vec2(co * d.x - s * d.y, s * d.x + co * d.y);
        vec3 previous = qzMipBlur(uFeedback, clamp(q, 0.0, 1.0), min(w.filters[5].z, 4.0));
        c = c * w.filters[5].x + previous * w.filters[6].rgb * w.filters[5].y;
    }

    c += w.filters[3].rgb;
    c = mix(c, w.filters[4].rgb, w.filters[4].w);

    if (w.filters[7].y > 0.0) {
        vec2 g = uv * vec2(10.0, 8.0);
        vec2 cell = floor(g);
        vec2 o = floor(vec2(qzNoiseHash(cell + w.filters[8].w), qzNoiseHash(cell + w.filters[8].w + 17.0)) * 4096.0);
        vec2 texel = floor(fract(g) * max(w.filters[7].z, 1.0) / 64.0 * 256.0) + o;
        c = mix(c, w.filters[8].rgb * qzNoiseHash(texel), w.filters[7].y);
    }
    return c;
}
