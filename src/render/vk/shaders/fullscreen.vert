#version 460
// The buffer-less full-screen triangle: vertex i at p = ((i << 1) & 2, i & 2),
// so the three vertices (0, 0), (2, 0), (0, 2) cover the target. vUv is the
// texture coordinate of the pixel (row 0 at the top of the target).

layout(location = 0) out vec2 vUv;

void main() {
    const vec2 p = vec2(float((gl_VertexIndex << 1) & 2), float(gl_VertexIndex & 2));
    vUv = p;
    gl_Position = vec4(2.0 * p - 1.0, 0.0, 1.0);
}
