// Atmosphere and weather of the post pass: height fog with haze and ground
// mist, sun shafts through the sun shadow map, rain splash rings and
// darkening on upward surfaces, and layered rain or snow streaks.
//
// Included after the sun visibility text (the QzShadow block `qzShadow`, the
// shadow atlas `qzShadowMap`, qzShadowMapVisibility) and the under-water text
// (the Water block `w`, the depth copy `uDepth`, qzWorld). It defines the
// functions the texts ahead declare and call: qzSunShadowVisibility (the
// caustics' sun visibility) and the phase function qzPhase; and
// qzSunTapVisibility, a single-tap sun visibility for sun shafts.
//
// Water-block members read: haze (density, falloff, base height, level: on
// above 0.5, high above 2.5), mist (density, falloff, base height, mode: sun
// in-scatter above 0.5, sun shafts above 1.5), weather (kind 0 off, 1 rain,
// 2 snow; amount; wind x, y), eye (position, w = time in seconds), sunDir,
// sunColor, fogColor (w = camera submerged), volumes with their count in
// detail.w, invViewProj. World units, z up.

// Hash of an integer lattice cell and a stream index k, in [0, 1).
float qzHashCell(vec2 cell, float k) {
    int ik = int(k);
    // Two's-complement wrap-around: the same bits as signed addition.
    uvec2 q = uvec2(ivec2(floor(cell))) + uvec2(uint(ik) * 7919u, uint(ik) * 104729u);
    uint n = (q.x * 1597334677u) ^ (q.y * 3812015801u);
    n = (n ^ (n >> 15)) * 2246822519u;
    return float(n >> 8) / 16777216.0;
}

// Distance along the unit ray (o, dir) to the nearest water-volume top below
// it: the ray must start above the top, point down and cross the top inside
// the volume's x, y range (edges included). 1e30 when there is none.
float qzWaterSurfaceT(vec3 o, vec3 dir) {
    float t = 1e30;
    int count = min(int(w.detail.w), 8);
    for (int i = 0; i < count; ++i) {
        vec3 lo = w.volumes[2 * i].xyz;
        vec3 hi = w.volumes[2 * i + 1].xyz;
        if (o.z <= hi.z || dir.z > -1e-5) continue;
        float s = (hi.z - o.z) / dir.z;
        vec2 at = o.xy + dir.xy * s;
        if (all(greaterThanEqual(at, lo.xy)) && all(lessThanEqual(at, hi.xy))) t = min(t, s);
    }
    return t;
}

// Optical depth of a height layer (m.x density per unit, m.y falloff per
// unit of height, m.z base height) along `len` units of a straight path from
// height z0 to z1. The density is constant below the base (pits and caves
// stay finite) and falls off exponentially above it.
float qzLayerDepth(vec4 m, float z0, float z1, float len) {
    float lo = min(z0, z1);
    float hi = max(z0, z1);
    float dz = hi - lo;
    if (dz < 0.01) return m.x * len * exp(-max(z0 - m.z, 0.0) * m.y);
    float below = clamp((m.z - lo) / dz, 0.0, 1.0);
    // The exponential part runs from the base (or the lower end) up to the
    // upper end; a path wholly below the base has none.
    float a = max(lo, m.z);
    float b = max(hi, a);
    // Without a falloff the density above the base stays constant.
    float above = m.y > 0.0 ? (exp(-(a - m.z) * m.y) - exp(-(b - m.z) * m.y)) / (m.y * dz) : (b - a) / dz;
    return m.x * len * (below + above);
}

// Henyey-Greenstein phase function, normalised over the sphere (per
// steradian); cosT is the cosine between the view ray and the light
// direction, g the asymmetry.
float qzPhase(float cosT, float g) {
    return (1.0 - g * g) / (12.566371 * pow(max(1.0 + g * g - 2.0 * g * cosT, 1e-4), 1.5));
}

// One unfiltered shadow-map compare of world point p in the first cascade
// whose tile holds it (strictly inside the 0.002 border, depth in (0, 1));
// 1 outside every cascade.
float qzSunTap(vec3 p) {
    for (int c = 0; c < 3; ++c) {
        vec3 q = (qzShadow.cascade[c] * vec4(p, 1.0)).xyz;
        if (q.x > 0.002 && q.x < 0.998 && q.y > 0.002 && q.y < 0.998 && q.z > 0.0 && q.z < 1.0)
            return textureLod(qzShadowMap, vec3((float(c) + q.x) / 3.0, q.y, q.z), 0.0);
    }
    return 1.0;
}

// Sun visibility of the under-water caustics: the filtered shadow map, 1
// with sun shadows off.
float qzSunShadowVisibility(vec3 p) {
    return qzShadow.sun.w == 0.0 ? 1.0 : qzShadowMapVisibility(p);
}

// Sun visibility of the sun shafts: one shadow-map tap, 1 with sun shadows
// off.
float qzSunTapVisibility(vec3 p) {
    return qzShadow.sun.w == 0.0 ? 1.0 : qzSunTap(p);
}

// Screen-space width of the azimuth coordinate gx of a precipitation layer
// whose ring holds `around` cells. The azimuth jumps by a whole ring where
// the view crosses the -x axis; that jump is no width of the pattern and is
// taken out, so the streaks there stay as sharp as elsewhere.
float qzRingWidth(float gx, float around) {
    float dx = dFdx(gx);
    float dy = dFdy(gx);
    dx -= around * round(dx / around);
    dy -= around * round(dy / around);
    return abs(dx) + abs(dy);
}

// One precipitation layer on the camera-centred cylinder of `radius` units
// seen along the unit ray dir: premultiplied colour and coverage. sceneT is
// the distance to the scene along the ray (1e30 for sky), `layer` the
// layer's index, `amount` the share of cells holding a streak or flake.
// Takes screen-space derivatives: call it in uniform control flow.
vec4 qzPrecipLayer(vec3 dir, float sceneT, float radius, float layer, bool snow, float amount) {
    float horiz = max(length(dir.xy), 1e-3);
    float t = radius / horiz;
    float z = w.eye.z + dir.z * t;
    float az = (dir.x == 0.0 && dir.y == 0.0) ? 0.0 : atan(dir.y, dir.x);

    float cellX = snow ? 26.0 : 7.0;    // across, units
    float cellZ = snow ? 26.0 : 150.0;  // along the fall, units
    float speed = snow ? 85.0 : 1100.0; // units per second
    float around = floor(6.2831853 * radius / cellX);
    float fall = z + w.eye.w * speed + layer * 977.0;
    vec2 tangent = vec2(-sin(az), cos(az));
    float slant = dot(w.weather.zw, tangent) * (snow ? 0.6 : 1.0);

    vec2 g = vec2(az / 6.2831853 * around + slant * fall / cellX, fall / cellZ);
    float aa = max(qzRingWidth(g.x, around), 1e-4);

    if (t >= sceneT || t > 8.0 * radius) return vec4(0.0); // behind the scene, or too steep
    vec2 cell = floor(g);
    cell.x = mod(cell.x, around);
    vec2 f = fract(g);
    float rnd = qzHashCell(cell, layer);
    if (rnd > amount) return vec4(0.0);
    float x0 = 0.2 + 0.6 * qzHashCell(cell, layer + 31.0);

    float a;
    vec3 colour;
    if (snow) {
        x0 += 0.18 * sin(w.eye.w * (0.9 + rnd) + rnd * 40.0);
        float y0 = 0.25 + 0.5 * qzHashCell(cell, layer + 57.0);
        float r = 0.05 + 0.05 * rnd;
        float dist = length(vec2(f.x - x0, (f.y - y0) * cellZ / cellX));
        a = (1.0 - smoothstep(0.4 * r, r + aa, dist)) * 0.85;
        colour = vec3(0.92, 0.95, 1.0);
        a *= exp(-t / 1800.0);
    } else {
        float width = max(0.07, aa);
        float len = 0.35 + 0.3 * rnd;
        a = (1.0 - smoothstep(0.0, width, abs(f.x - x0))) * (0.07 / width) * smoothstep(0.0, 0.08, f.y) *
            (1.0 - smoothstep(len - 0.2, len, f.y)) * 0.32;
        colour = vec3(0.70, 0.75, 0.80);
        a *= exp(-t / 2600.0);
    }
    return vec4(colour * a, a);
}

// Rain or snow of the four layers (radius 110, 240, 500 and 1000 units,
// near to far) along the unit ray dir: premultiplied colour and coverage,
// lit by the fog colour's brightness. amount in [0, 1]. Call it in uniform
// control flow.
vec4 qzPrecipitation(vec3 dir, float sceneT, bool snow, float amount) {
    const float radii[4] = float[4](110.0, 240.0, 500.0, 1000.0);
    float density = snow ? 0.12 + 0.4 * amount : 0.25 + 0.55 * amount;
    float light = 0.55 + 0.45 * clamp(dot(w.fogColor.rgb, vec3(0.3, 0.59, 0.11)) * 2.0, 0.0, 1.0);
    vec4 acc = vec4(0.0);
    for (int i = 0; i < 4; ++i) {
        vec4 l = qzPrecipLayer(dir, sceneT, radii[i], float(i), snow, density);
        acc += l * (1.0 - acc.a);
    }
    return vec4(acc.rgb * light, acc.a);
}

// Rain splash rings and wet darkening on a surface point sp facing up by
// `up` (0..1, already faded with distance).
vec3 qzRainRings(vec3 c, vec3 sp, float up, float amount) {
    vec2 id = floor(sp.xy / 34.0); // cells of 34 units
    float r0 = qzHashCell(id, 3.0);
    float phase = fract(w.eye.w * 1.7 + r0);
    vec2 centre = (id + 0.25 + 0.5 * vec2(r0, qzHashCell(id, 5.0))) * 34.0;
    float ring = 1.0 - smoothstep(0.0, 1.6, abs(length(sp.xy - centre) - phase * 34.0 * 0.4));
    c *= 1.0 - 0.14 * amount * up;
    if (r0 <= 0.25 + 0.6 * amount) c += vec3(0.55, 0.6, 0.65) * ring * (1.0 - phase) * 0.45 * amount * up;
    return c;
}

// Sun shafts: the lit share of the air along the view ray, marched through
// the shadow map over up to 9000 units.
vec3 qzSunShafts(vec3 c, vec3 dir, float airT, float cosSun) {
    int steps = w.haze.w > 2.5 ? 32 : 16;
    float march = min(airT, 9000.0);
    float dt = march / float(steps);
    // Per-pixel jitter of the first sample (interleaved gradient noise).
    float t = dt * fract(52.9829189 * fract(dot(gl_FragCoord.xy, vec2(0.06711056, 0.00583715))));
    float lit = 0.0;
    for (int i = 0; i < steps; ++i) {
        lit += qzSunTap(w.eye.xyz + dir * t);
        t += dt;
    }
    float air = 1.0 - exp(-march / 7000.0);
    return c + w.sunColor.rgb * (lit / float(steps) * air * qzPhase(cosSun, 0.7) * 0.3);
}

// The post pass's atmosphere and weather over colour c at screen position
// uv (0..1). c comes back unchanged, bit for bit, when both atmosphere and
// weather are off or the camera is under water.
vec3 qzAtmosphere(vec3 c, vec2 uv) {
    if ((w.haze.w < 0.5 && w.weather.x < 0.5) || w.fogColor.w > 0.5) return c;

    vec3 eye = w.eye.xyz;
    float d = textureLod(uDepth, uv, 0.0).r;
    bool sky = d >= 0.999999;
    vec3 p = qzWorld(uv, d, w.invViewProj);
    // Derivatives of the scene point before any branch.
    vec3 dpx = dFdx(p);
    vec3 dpy = dFdy(p);
    vec3 ray = qzWorld(uv, 1.0, w.invViewProj) - eye;
    vec3 dir = normalize(sky ? ray : p - eye);
    float sceneT = sky ? 1e30 : length(p - eye);
    float waterT = qzWaterSurfaceT(eye, dir);
    float airT = min(sceneT, waterT); // the air ends at the scene or at a water surface
    const float kFar = 60000.0; // units of air at most
    float kind = w.weather.x;
    float amount = w.weather.y;
    bool rain = kind > 0.5 && kind < 1.5;
    bool snow = kind > 1.5;

    if (rain && airT < 2500.0) {
        vec3 sp = p;
        vec3 n = vec3(0.0, 0.0, 1.0);
        if (waterT < sceneT) {
            sp = eye + dir * waterT;
        } else {
            vec3 cr = cross(dpx, dpy);
            // A degenerate footprint has no normal and gets no rain.
            n = dot(cr, cr) > 0.0 ? normalize(cr) : vec3(0.0);
            // Turned toward the eye (the cross product's sign follows the
            // screen's row order): ground seen from above points up, a
            // ceiling seen from below points down and stays dry.
            if (dot(n, eye - p) < 0.0) n = -n;
        }
        float up = smoothstep(0.7, 0.9, n.z) * (1.0 - airT / 2500.0);
        if (up > 0.0) c = qzRainRings(c, sp, up, amount);
    }

    if (w.haze.w > 0.5) {
        float cosSun = dot(dir, w.sunDir.xyz);
        float len = min(airT, kFar);
        float z1 = eye.z + dir.z * len;
        float od = qzLayerDepth(w.haze, eye.z, z1, len) + qzLayerDepth(w.mist, eye.z, z1, len);
        float trans = exp(-min(od, 12.0));
        vec3 scatter = w.fogColor.rgb;
        if (w.mist.w > 0.5) scatter += w.sunColor.rgb * qzPhase(cosSun, 0.6) * 1.6;
        c = c * trans + scatter * (1.0 - trans);
        if (w.mist.w > 1.5 && qzShadow.sun.w != 0.0) c = qzSunShafts(c, dir, airT, cosSun);
    }

    if (rain || snow) {
        vec4 pr = qzPrecipitation(dir, sceneT, snow, amount);
        c = c * (1.0 - pr.a) + pr.rgb;
    }
    return c;
}
