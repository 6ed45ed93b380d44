#version 460
// Debug lines, vertex stage.

layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;

layout(push_constant) uniform Line {
    mat4 viewProj; // the frame's jittered view-projection
} pc;

layout(location = 0) out vec4 vColor;

void main() {
    vec4 p = pc.viewProj * vec4(aPos, 1.0);
    // Pulled toward the viewer so that a line wins depth ties against the
    // surface it lies on (1e-4 of the -1..1 range of OpenGL depth).
    p.z -= 0.5e-4 * p.w;
    gl_Position = p;
    vColor = aColor;
}
