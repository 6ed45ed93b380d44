#version 460
// Splash pass 1, vertex stage: the camera-facing quads of the splash
// droplets, six vertices per droplet built on the CPU (24-byte vertices:
// world position, corner in -1..1, opacity).

// The leading members of the per-frame water block (the whole block is
// bound; these passes read only its first eleven members).
#ifdef VULKAN
layout(std140, set = 0, binding = 0)
#else
layout(std140, binding = 4)
#endif
uniform Water {
    mat4 viewProj; mat4 invViewProj; vec4 eye; vec4 screen; vec4 sunDir; vec4 sunColor;
    vec4 fogColor; vec4 fogRange; vec4 ripple; vec4 rippleInfo; vec4 ambient;
} w;

layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in float aAlpha;

layout(location = 0) out vec2 vUv;
layout(location = 1) out float vAlpha;
layout(location = 2) out vec3 vWorld;

void main() {
    vUv = aUv;
    vAlpha = aAlpha;
    vWorld = aPos;
    gl_Position = w.viewProj * vec4(aPos, 1.0);
}
