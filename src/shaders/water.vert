#version 460
// Water surface vertex shader: places a water mesh in the world and moves
// it by the waves. The game's sea waves, the detail layers, the procedural
// sea or the FFT ocean only ever lower the surface (shores and decks stay
// dry); the interactive wave field is added last and may raise it.
//
// Per draw: the mesh's model matrix and its wave matrix (the game's sea
// waves of the water volume that holds the mesh, columns c60, c61, c62, c63;
// zero = no sea). OpenGL: uniforms at locations 0 and 1; Vulkan: the push
// constant block.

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
layout(set = 0, binding = 3) uniform sampler2D uRipples;
layout(set = 0, binding = 4) uniform sampler2DArray uOcean;
layout(push_constant) uniform Push {
    mat4 model;
    mat4 waves;
} push;
#define QZ_MODEL push.model
#define QZ_WAVES push.waves
#else
layout(binding = 7) uniform sampler2D uRipples;
layout(binding = 12) uniform sampler2DArray uOcean;
layout(location = 0) uniform mat4 uModel;
layout(location = 1) uniform mat4 uWaves;
#define QZ_MODEL uModel
#define QZ_WAVES uWaves
#endif

#include "shaders/waves.glsl"

layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;

layout(location = 0) out vec3 vWorld;
layout(location = 1) out vec3 vNormal;
layout(location = 2) out vec2 vUv;
layout(location = 3) out vec4 vColor;
layout(location = 4) flat out float vSea;

// Height of the interactive wave field at world point p (level 0), faded
// over the field's outer 4 %; 0 without a field.
float qzWaveFieldHeight(vec2 p) {
    if (w.rippleInfo.y <= 0.5) return 0.0;
    vec2 uv = (p - w.ripple.xy) / (w.ripple.z * w.rippleInfo.x);
    float edge = min(min(uv.x, uv.y), min(1.0 - uv.x, 1.0 - uv.y));
    float fade = smoothstep(0.0, 0.04, edge);
    if (fade <= 0.0) return 0.0;
    return fade * textureLod(uRipples, uv, 0.0).r;
}

void main() {
    mat4 model = QZ_MODEL;
    mat4 waves = QZ_WAVES;
    vec4 world = model * vec4(aPos, 1.0);
    vNormal = mat3(model) * aNormal;

    // The game's sea waves lower the surface from its rest plane.
    float rest = world.z;
    world.z += qzSeaWavesHeight(waves, world.xy);

    float t = w.eye.w;
    bool sea = any(notEqual(waves[3], vec4(0.0)));
    vSea = sea ? 1.0 : 0.0;
    bool fft = sea && qzOceanOn();

    if (fft) {
        // The ocean centred on the surface, lowered by half its height RMS.
        world.z += qzOceanHeight(world.xy) - 0.5 * kM * w.ocean[0].w;
    } else {
        float h = 0.5 * (qzFbm(world.xy / kLambdaA + t * vec2(0.10, 0.02), 0.0).x +
                         qzFbm(kWaterRot * world.xy / kLambdaB + t * vec2(-0.04, 0.12), 0.0).x);
        world.z += w.detail.z * (h - 0.5);
        if (sea) world.z += kSeaAmp * (qzSea(world.xy, t, 12) - 0.47);
    }
    world.z = min(world.z, rest);

    world.z += qzWaveFieldHeight(world.xy);

    vWorld = world.xyz;
    vUv = aUv;
    vColor = aColor;
    gl_Position = w.viewProj * world;
}
