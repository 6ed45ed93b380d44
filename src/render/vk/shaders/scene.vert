#version 460
// The generic scene program, vertex stage: places a mesh vertex in the
// world and hands the fragment stage its normal, texture coordinate, vertex
// colour and world position.

layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;

// The leading 140 bytes of the 144-byte scene block (the fragment stage
// reads the last member).
layout(push_constant) uniform Scene {
    mat4 viewProj; // clip correction x projection x view
    mat4 model;
    int lighting;
    float alphaRef;
    int flags;
} pc;

layout(location = 0) out vec3 vNormal;
layout(location = 1) out vec2 vUv;
layout(location = 2) out vec4 vColor;
layout(location = 3) out vec3 vWorld;

// The depth prepass computes the same position: both must agree bit for bit
// for the scene's less-or-equal test.
invariant gl_Position;

void main() {
    const vec4 world = pc.model * vec4(aPos, 1.0);
    // Meshes carry no non-uniform scale, so the upper 3 x 3 serves normals.
    vNormal = mat3(pc.model) * aNormal;
    vUv = aUv;
    vColor = aColor;
    vWorld = world.xyz;
    gl_Position = pc.viewProj * world;
}
