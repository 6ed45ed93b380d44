#version 460
// FSR masks, moved meshes and the reactive surfaces, vertex stage: draws a
// mesh with the jittered matrix and hands the fragment stage its unjittered
// clip position now and at the previous frame (previous vertices with the
// previous view-projection x model).

layout(location = 0) in vec3 aPos;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec3 aPrevPos; // the vertex before this frame's update

layout(push_constant) uniform Mask {
    mat4 jittered;   // jittered view-projection x model
    mat4 unjittered; // unjittered view-projection x model
    mat4 previous;   // previous frame's view-projection x model
    vec4 params;     // alpha reference, reactive value, reactive weight, 0
} pc;

layout(location = 0) out vec2 vUv;
layout(location = 1) out vec4 vColor;
layout(location = 2) out vec4 vCurrent;
layout(location = 3) out vec4 vPrevious;

void main() {
    vUv = aUv;
    vColor = aColor;
    vCurrent = pc.unjittered * vec4(aPos, 1.0);
    vPrevious = pc.previous * vec4(aPrevPos, 1.0);
    gl_Position = pc.jittered * vec4(aPos, 1.0);
}
