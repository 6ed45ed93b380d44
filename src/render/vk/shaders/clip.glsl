// Clip-space conventions of the Vulkan frame (the same macros the shared
// sources define): depth values are NDC depth, the scene is drawn with a
// y-flipped viewport, so texture row 0 holds NDC y = +1.
#ifndef QZ_CLIP_MACROS
#define QZ_CLIP_MACROS
#define QZ_NDC_Y(uv) (1.0 - 2.0 * (uv).y)
#define QZ_NDC_Z(d) (d)
#define QZ_UV_Y(y) (0.5 - 0.5 * (y))
#define QZ_VERTEX_ID gl_VertexIndex
#endif
