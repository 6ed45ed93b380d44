#version 460
// The generic scene program, fragment stage: textured, vertex-coloured,
// alpha-tested and faded submeshes lit by the sun. Plain: the cascaded sun
// shadow map. With QZ_RT: ray-traced sun shadows, the traced indirect light
// on opaque surfaces and traced reflections on water meshes.

#define QZ_SHADOW_SET 1
#ifdef QZ_RT
#define QZ_RT_SET 2
#endif

layout(location = 0) in vec3 vNormal;
layout(location = 1) in vec2 vUv;
layout(location = 2) in vec4 vColor;
layout(location = 3) in vec3 vWorld;

layout(set = 0, binding = 0) uniform sampler2D uTex;

layout(push_constant) uniform Scene {
    mat4 viewProj;
    mat4 model;
    int lighting;   // 0 = unlit
    float alphaRef; // texels below it are cut out
    int flags;      // bit 0 opaque surface that is not sky, bit 1 traced reflection
    float fade;     // |fade| the mesh opacity; > 0 the submesh blends, < 0 it is opaque
} pc;

layout(location = 0) out vec4 oColor;

#include "sun.glsl"

void main() {
    vec4 c = texture(uTex, vUv) * vColor;
    // The cut-out is applied after the sun term: the traced sun shares its
    // rays over the 2 x 2 quad, so every lane must reach that call.
    const bool cut = c.a < pc.alphaRef;
    const float opacity = abs(pc.fade);
    if (opacity < 1.0) {
        // An opaque material fades as a whole; a blended one scales its own alpha.
        c.a = (pc.fade < 0.0 ? 1.0 : c.a) * opacity;
    }
    const float len = length(vNormal);
    const bool lit = pc.lighting != 0 && len > 1e-6;
    vec3 n = lit ? vNormal / len : vec3(0.0, 0.0, 1.0);
    if (!gl_FrontFacing) n = -n; // two-sided materials light both faces
    const float ndl = max(dot(n, qzShadow.sun.xyz), 0.0);
    const float sun = qzSunVisibility(vWorld, n, lit && ndl > 0.0, qzShadow.eye.w > 0.0);
    if (cut) discard;
    if (lit) c.rgb *= 0.45 + 0.55 * ndl * sun;
#ifdef QZ_RT
    if ((pc.flags & 1) != 0) c.rgb = qzIndirect(c.rgb);
    if ((pc.flags & 2) != 0) c = qzRtWater(c, vWorld, n, lit, 1.0);
#endif
    oColor = c;
}
