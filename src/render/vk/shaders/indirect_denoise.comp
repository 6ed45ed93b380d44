#version 460
// Indirect lighting, filter passes. Pass value 0: temporal accumulation of
// the raw trace result with the reprojected previous result (when the
// history is valid and the previous geometry agrees); pass values 1, 2 and
// 4: edge-aware a-trous blurs with that step (accumulated -> ping -> pong ->
// final result), weighted by normal and view-depth similarity.

#include "indirect_common.glsl"

// Where the camera-relative point c lay in the previous frame's
// half-resolution image (texel coordinates, or -1 when off screen).
vec2 previousTexel(vec3 c, ivec2 size) {
    const vec4 clip = pc.reprojection * vec4(c, 1.0);
    if (clip.w <= 1e-6) return vec2(-1.0);
    const vec2 ndc = clip.xy / clip.w;
    // The previous frame was drawn with the same y-flipped viewport.
    const vec2 uv = vec2(0.5 + 0.5 * ndc.x, 0.5 - 0.5 * ndc.y);
    if (any(lessThan(uv, vec2(0.0))) || any(greaterThanEqual(uv, vec2(1.0)))) return vec2(-1.0);
    return uv * vec2(size) - 0.5;
}

void accumulate(ivec2 p, ivec2 size) {
    const vec4 raw = imageLoad(uRaw, p);
    const vec4 geo = imageLoad(uGeometry, p);
    vec4 result = raw;
    vec2 history = vec2(1.0, 0.0);
    if (geo.w > 0.0 && (pc.control.x & 4) != 0) {
        const vec2 q = previousTexel(indOffset(p, size, geo.w), size);
        if (q.x >= 0.0) {
            // Bilinear over the previous texels whose geometry matches.
            const ivec2 b = ivec2(floor(q));
            const vec2 f = q - vec2(b);
            vec4 sum = vec4(0.0);
            vec2 hsum = vec2(0.0);
            float weights = 0.0;
            for (int j = 0; j < 2; ++j) {
                for (int i = 0; i < 2; ++i) {
                    const ivec2 at = clamp(b + ivec2(i, j), ivec2(0), size - 1);
                    const vec4 pg = imageLoad(uGeometryPrev, at);
                    if (pg.w <= 0.0 || dot(pg.xyz, geo.xyz) < 0.9) continue;
                    if (abs(pg.w - geo.w) > 0.05 * geo.w) continue;
                    const float wgt = (i == 0 ? 1.0 - f.x : f.x) * (j == 0 ? 1.0 - f.y : f.y);
                    sum += wgt * imageLoad(uAccumPrev, at);
                    hsum += wgt * imageLoad(uHistoryPrev, at).xy;
                    weights += wgt;
                }
            }
            if (weights > 1e-3) {
                const vec4 prev = sum / weights;
                const vec2 ph = hsum / weights;
                const float len = min(ph.x + 1.0, 32.0);
                const float a = 1.0 / len;
                result = mix(prev, raw, a);
                const float dl = indLuma(raw.rgb) - indLuma(prev.rgb);
                history = vec2(len, mix(ph.y, dl * dl, a));
            }
        }
    }
    imageStore(uAccum, p, result);
    imageStore(uHistory, p, vec4(history, 0.0, 0.0));
}

vec4 loadSource(int pass, ivec2 at) {
    if (pass == 1) return imageLoad(uAccum, at);
    if (pass == 2) return imageLoad(uPing, at);
    return imageLoad(uPong, at);
}

void blur(int pass, ivec2 p, ivec2 size) {
    const vec4 geo = imageLoad(uGeometry, p);
    const vec4 centre = loadSource(pass, p);
    vec4 result = centre;
    if (geo.w > 0.0) {
        // Young histories and noisy texels blur more.
        const vec2 h = imageLoad(uHistory, p).xy;
        const float spread = 1.0 + 4.0 / max(h.x, 1.0) + 8.0 * sqrt(max(h.y, 0.0));
        const float k[3] = float[3](0.375, 0.25, 0.0625);
        vec4 sum = vec4(0.0);
        float weights = 0.0;
        for (int j = -2; j <= 2; ++j) {
            for (int i = -2; i <= 2; ++i) {
                const ivec2 at = p + ivec2(i, j) * pass;
                if (any(lessThan(at, ivec2(0))) || any(greaterThanEqual(at, size))) continue;
                const vec4 g = imageLoad(uGeometry, at);
                if (g.w <= 0.0) continue;
                const float wn = pow(max(dot(g.xyz, geo.xyz), 0.0), 32.0);
                const float wz = exp(-abs(g.w - geo.w) / (0.02 * geo.w * float(pass)));
                const vec4 s = loadSource(pass, at);
                const float wl = exp(-abs(indLuma(s.rgb) - indLuma(centre.rgb)) / (0.25 * spread));
                const float wgt = k[abs(i)] * k[abs(j)] * wn * wz * wl;
                sum += wgt * s;
                weights += wgt;
            }
        }
        if (weights > 1e-6) result = sum / weights;
    } else {
        result = vec4(0.0, 0.0, 0.0, 1.0);
    }
    if (pass == 1) imageStore(uPing, p, result);
    else if (pass == 2) imageStore(uPong, p, result);
    else imageStore(uResult, p, vec4(result.rgb * (0.5 + 0.5 * imageLoad(uAlbedo, p).a), result.a));
}

void main() {
    const ivec2 size = imageSize(uRaw);
    const ivec2 p = ivec2(gl_GlobalInvocationID.xy);
    if (any(greaterThanEqual(p, size))) return;
    const int pass = pc.control.z;
    if (pass == 0) accumulate(p, size);
    else blur(pass, p, size);
}
