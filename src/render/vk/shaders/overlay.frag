#version 460
// The 2D overlay, fragment stage. u < 0: a solid box; 0 <= u < 2: the debug
// font's coverage as alpha; u >= 2, 4, 6: UI image 0, 1, 2 at u - 2, u - 4,
// u - 6.

layout(location = 0) in vec2 vUv;
layout(location = 1) in vec4 vColor;

layout(set = 0, binding = 0) uniform sampler2D uFont;
layout(set = 1, binding = 0) uniform sampler2D uImage0;
layout(set = 2, binding = 0) uniform sampler2D uImage1;
layout(set = 3, binding = 0) uniform sampler2D uImage2;

layout(location = 0) out vec4 oColor;

void main() {
    if (vUv.x >= 6.0) {
        oColor = texture(uImage2, vUv - vec2(6.0, 0.0)) * vColor;
    } else if (vUv.x >= 4.0) {
        oColor = texture(uImage1, vUv - vec2(4.0, 0.0)) * vColor;
    } else if (vUv.x >= 2.0) {
        oColor = texture(uImage0, vUv - vec2(2.0, 0.0)) * vColor;
    } else {
        float a = vUv.x < 0.0 ? 1.0 : texture(uFont, vUv).r;
        oColor = vec4(vColor.rgb, vColor.a * a);
    }
}
