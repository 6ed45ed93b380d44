// Shared declarations of the indirect-lighting compute passes (ambient
// occlusion and sun bounce at half resolution).
//
// Storage images of set 0 (the frame slot's view; "current" and "previous"
// swap with the slot):
//   1 raw trace result: bounce light rgb, ambient occlusion a
//   2 geometry now: world normal xyz, view depth w (0 = no surface)
//   3 bounce albedo rgb of the traced hits, a fraction of GI rays that hit
//   4 geometry of the previous frame
//   5 accumulated result of the previous frame, 6 of this frame
//   7 history of the previous frame, 8 of this frame: x history length
//     (frames), y luminance variance
//   9, 10 filter ping-pong, 11 the final result the shading samples
// The push block (std430, 128 bytes) is filled by the frame recorder.

layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;

layout(set = 0, binding = 1, rgba16f) uniform image2D uRaw;
layout(set = 0, binding = 2, rgba16f) uniform image2D uGeometry;
layout(set = 0, binding = 3, rgba8) uniform image2D uAlbedo;
layout(set = 0, binding = 4, rgba16f) uniform image2D uGeometryPrev;
layout(set = 0, binding = 5, rgba16f) uniform image2D uAccumPrev;
layout(set = 0, binding = 6, rgba16f) uniform image2D uAccum;
layout(set = 0, binding = 7, rg32f) uniform image2D uHistoryPrev;
layout(set = 0, binding = 8, rg32f) uniform image2D uHistory;
layout(set = 0, binding = 9, rgba16f) uniform image2D uPing;
layout(set = 0, binding = 10, rgba16f) uniform image2D uPong;
layout(set = 0, binding = 11, rgba16f) uniform image2D uResult;

// The sun shadow block of the frame (qz::render::SunShadowBlock, 304 bytes).
layout(std140, set = 2, binding = 1) uniform QzShadow {
    mat4 cascade[3];
    vec4 rayBase; // view ray through the top-left corner, forward component 1
    vec4 rayU;    // change across the width
    vec4 rayV;    // change across the height, row order
    vec4 sun;     // xyz toward the sun; w 1 = sun shadows on
    vec4 eye;     // xyz camera position; w sun rays per pixel
    vec4 screen;  // 1 / width, 1 / height, ray-tracing level, indirect flags
    uvec4 lights;
} qzShadow;

layout(push_constant) uniform Indirect {
    mat4 reprojection; // camera-relative position -> previous clip space
    vec4 depth;        // (m22, m32) of the 0..1 projection, AO ray length, GI ray length
    vec4 sunLight;     // bounce light of the sun rgb, albedo scale
    vec4 ambient;      // ambient light rgb, 0
    ivec4 control;     // flags (1 AO, 2 sun GI, 4 history valid), frame & 1023, pass, GI samples
} pc;

// View depth (forward distance) of a 0..1 depth value; 0 for the sky.
float indViewDepth(float d) {
    if (d >= 0.999999) return 0.0;
    return pc.depth.y / max(d + pc.depth.x, 1e-9);
}

// Offset from the camera of the point at view depth t seen through the
// half-resolution texel p of an image of size s.
vec3 indOffset(ivec2 p, ivec2 s, float t) {
    const vec2 uv = (vec2(p) + 0.5) / vec2(s);
    return (qzShadow.rayBase.xyz + qzShadow.rayU.xyz * uv.x + qzShadow.rayV.xyz * uv.y) * t;
}

float indLuma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
