#version 460
// Effects particles, fragment stage: the sprite texture, optionally
// refracting the scene behind through a normal map, or faded where it nears
// the opaque scene (soft particles).

layout(location = 0) in vec2 vUv;
layout(location = 1) in vec4 vColor;

layout(set = 0, binding = 0) uniform sampler2D uTex;
layout(set = 1, binding = 1) uniform sampler2D uScene; // scene-colour copy
layout(set = 1, binding = 2) uniform sampler2D uDepth; // depth copy
layout(set = 2, binding = 0) uniform sampler2D uNormal;

layout(push_constant) uniform Fx {
    layout(offset = 64) vec4 params; // distortion, soft scale, soft bias, 0
    vec4 depthToW;                   // xy: depth value -> 1 / view distance
} fx;

layout(location = 0) out vec4 oColor;

// View distance of a depth-buffer value (0..1).
float viewDepth(float d) {
    return 1.0 / max(d * fx.depthToW.x + fx.depthToW.y, 1e-6);
}

void main() {
    vec4 t = texture(uTex, vUv);
    vec2 suv = gl_FragCoord.xy / vec2(textureSize(uScene, 0));
    if (fx.params.x > 0.0) {
        // Heat haze and the like: the scene behind, shifted by the normal map
        // (the normal's y points up the screen, texture rows go down).
        vec4 n = texture(uNormal, vUv);
        vec2 offset = (vec2(n.x, n.y * n.w) * 2.0 - 1.0) * t.a * fx.params.x;
        oColor = vec4(texture(uScene, suv + offset).rgb, t.a * vColor.a);
        return;
    }
    float a = 1.0;
    if (fx.params.y > 0.0) {
        // Soft particles: fade where the sprite nears the opaque scene.
        float behind = viewDepth(texture(uDepth, suv).r) - viewDepth(gl_FragCoord.z);
        a = clamp((behind - (1.0 - t.a) * fx.params.z) * fx.params.y, 0.0, 1.0);
    }
    oColor = t * vColor * vec4(1.0, 1.0, 1.0, a);
}
