#version 460
// Splash passes 2 and 3: one triangle that covers the whole target, drawn
// as three vertices without any vertex buffer.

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

void main() {
    int id = QZ_VERTEX_ID;
    vec2 p = vec2((id << 1) & 2, id & 2);
    gl_Position = vec4(2.0 * p - 1.0, 0.0, 1.0);
}
