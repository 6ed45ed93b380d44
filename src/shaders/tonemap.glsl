// AgX-style tone mapping of the post pass, with the hue and chroma of the
// curve's result steered in Oklab: highlights desaturate gently toward
// white, mid-tones keep a little extra vibrance and the lightness gets a
// soft S-shaped contrast.
//
// Pure functions without bindings; both back ends include the text ahead of
// the functions that call qzTonemapAgx. The input colour is the stored scene
// colour, sRGB-encoded (above 1 only on floating-point targets).

// The sRGB transfer functions (input clamped at 0).
vec3 qzSrgbToLinear(vec3 c) {
    c = max(c, vec3(0.0));
    return mix(c / 12.92, pow((c + 0.055) / 1.055, vec3(2.4)), greaterThan(c, vec3(0.04045)));
}

vec3 qzLinearToSrgb(vec3 c) {
    c = max(c, vec3(0.0));
    return mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, greaterThan(c, vec3(0.0031308)));
}

// Linear sRGB to Oklab (cube roots of values clamped at 0) and back (the
// result clamped at 0).
vec3 qzLinearToOklab(vec3 c) {
    vec3 lms = vec3(0.4122214708 * c.r + 0.5363325363 * c.g + 0.0514459929 * c.b,
                    0.2119034982 * c.r + 0.6806995451 * c.g + 0.1073969566 * c.b,
                    0.0883024619 * c.r + 0.2817188376 * c.g + 0.6299787005 * c.b);
    lms = pow(max(lms, vec3(0.0)), vec3(1.0 / 3.0));
    return vec3(0.2104542553 * lms.x + 0.7936177850 * lms.y - 0.0040720468 * lms.z,
                1.9779984951 * lms.x - 2.4285922050 * lms.y + 0.4505937099 * lms.z,
                0.0259040371 * lms.x + 0.7827717662 * lms.y - 0.8086757660 * lms.z);
}

vec3 qzOklabToLinear(vec3 lab) {
    vec3 lms = vec3(lab.x + 0.3963377774 * lab.y + 0.2158037573 * lab.z,
                    lab.x - 0.1055613458 * lab.y - 0.0638541728 * lab.z,
                    lab.x - 0.0894841775 * lab.y - 1.2914855480 * lab.z);
    lms = lms * lms * lms;
    return max(vec3(4.0767416621 * lms.x - 3.3077115913 * lms.y + 0.2309699292 * lms.z,
                    -1.2684380046 * lms.x + 2.6097574011 * lms.y - 0.3413193965 * lms.z,
                    -0.0041960863 * lms.x - 0.7034186147 * lms.y + 1.7076147010 * lms.z),
               vec3(0.0));
}

// The AgX base curve, per channel, 0..1.
vec3 qzAgxCurve(vec3 v) {
    return clamp((v * (v + 0.0245786) - 0.000090537) / (v * (0.983729 * v + 0.4329510) + 0.238081), 0.0, 1.0);
}

// Linear HDR colour to linear display colour, 0..1.
vec3 qzOklabAgx(vec3 hdr) {
    vec3 x = max(hdr, vec3(0.0)) * 1.04;
    const mat3 inset = mat3(vec3(0.8566, 0.0951, 0.0483), vec3(0.1373, 0.7612, 0.1015),
                            vec3(0.1119, 0.0768, 0.8113));
    const mat3 outset = mat3(vec3(1.1969, -0.1322, -0.0647), vec3(-0.1906, 1.3585, -0.1679),
                             vec3(-0.1476, -0.0987, 1.2463));
    vec3 mapped = clamp(outset * qzAgxCurve(inset * x), 0.0, 1.0);

    // Hue from the input, chroma and lightness from the curve.
    vec3 labOrig = qzLinearToOklab(min(x, vec3(8.0)));
    vec3 labMap = qzLinearToOklab(mapped);
    float origChroma = length(labOrig.yz);
    float mapChroma = length(labMap.yz);
    vec2 hue = origChroma > 1e-5 ? labOrig.yz / origChroma : vec2(0.0);

    float peak = max(x.r, max(x.g, x.b));
    float highlightDesat = 1.0 / (1.0 + 0.24 * max(0.0, peak - 1.25));
    float midtoneVibrance = 1.0 + 0.14 * (1.0 - smoothstep(0.08, 0.56, mapChroma)) *
                                      smoothstep(0.04, 0.30, labMap.x);
    vec2 ab = mix(labMap.yz, hue * mapChroma, 0.78) * highlightDesat * midtoneVibrance;

    float lc = clamp(labMap.x, 0.0, 1.0);
    float l = clamp(lc + 0.022 * sin((lc - 0.48) * 3.14159265) * smoothstep(0.02, 0.22, lc) *
                             (1.0 - smoothstep(0.84, 0.99, lc)),
                    0.0, 1.0);
    return clamp(qzOklabToLinear(vec3(l, ab)), 0.0, 1.0);
}

// The tone mapping of an sRGB-encoded scene colour. The pre-exposure 1.372
// keeps linear mid-grey 0.18 at 0.18 through the curve.
vec3 qzTonemapAgx(vec3 c) {
    return qzLinearToSrgb(qzOklabAgx(qzSrgbToLinear(c) * 1.372));
}
