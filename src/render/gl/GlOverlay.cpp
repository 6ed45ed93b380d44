// The world-space debug lines and the 2D overlay (HUD batch, debug text and
// three UI images) of a frame.

#include "render/DebugText.h"
#include "render/gl/GlRenderer.h"
#include "render/gl/GlSources.h"

#include <epoxy/gl.h>
#include <glm/gtc/type_ptr.hpp>

#include <cstring>
#include <string>
#include <vector>

namespace qz::render {
namespace {

constexpr const char* kLineVertex = R"(#version 460 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;

layout(location = 0) uniform mat4 uViewProj;

out vec4 vColor;

void main() {
    vec4 p = uViewProj * vec4(aPos, 1.0);
    // Pulled toward the viewer so that a line wins depth ties against the
    // surface it lies on.
    p.z -= 1e-4 * p.w;
    gl_Position = p;
    vColor = aColor;
}
)";

constexpr const char* kLineFragment = R"(#version 460 core
in vec4 vColor;
layout(location = 0) out vec4 oColor;

void main() { oColor = vec4(vColor.rgb, 1.0); }
)";

constexpr const char* kOverlayVertex = R"(#version 460 core
layout(location = 0) in vec2 aPos; // pixels, origin top left
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;

layout(location = 0) uniform vec2 uScreen; // viewport width and height

out vec2 vUv;
out vec4 vColor;

void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = vec4(aPos.x / uScreen.x * 2.0 - 1.0, 1.0 - aPos.y / uScreen.y * 2.0, 0.0, 1.0);
}
)";

// u < 0: a solid box; 0 <= u < 2: the debug font's coverage as alpha;
// u >= 2, 4, 6: UI image 0, 1, 2 at u - 2, u - 4, u - 6.
constexpr const char* kOverlayFragment = R"(#version 460 core
in vec2 vUv;
in vec4 vColor;

layout(binding = 0) uniform sampler2D uFont;
layout(binding = 1) uniform sampler2D uImage0;
layout(binding = 2) uniform sampler2D uImage1;
layout(binding = 3) uniform sampler2D uImage2;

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
)";

/// The 16-byte vertex of the line program.
struct LineVertex {
    float x, y, z;
    uint32_t colour;
};
static_assert(sizeof(LineVertex) == 16);

std::vector<LineVertex> lineVertices(std::span<const LineSegment> segments) {
    std::vector<LineVertex> out;
    out.reserve(segments.size() * 2);
    for (const LineSegment& s : segments) {
        out.push_back({s.from.x, s.from.y, s.from.z, s.colour});
        out.push_back({s.to.x, s.to.y, s.to.z, s.colour});
    }
    return out;
}

/// True when `image` holds enough pixels for a texture of its size.
bool uploadable(const UiImage& image) {
    return image.pixels != nullptr && image.width > 0 && image.height > 0 &&
           image.size / 4 / image.width >= image.height;
}

} // namespace

std::string glsl::lineVertex() { return kLineVertex; }
std::string glsl::lineFragment() { return kLineFragment; }
std::string glsl::overlayVertex() { return kOverlayVertex; }
std::string glsl::overlayFragment() { return kOverlayFragment; }

void GlRenderer::drawLines(const glm::mat4& viewProj, std::span<const LineSegment> segments) {
    if (segments.empty()) return;
    GlResources& gl = *gl_;

    // Line sets are static while their storage stays the same: the buffer is
    // rebuilt only for a new array or a new count.
    if (segments.data() != gl.lineCachePointer || segments.size() != gl.lineCacheCount) {
        const std::vector<LineVertex> vertices = lineVertices(segments);
        GlBufferName buffer(createGlName(GlKind::Buffer));
        glNamedBufferStorage(buffer.get(), GLsizeiptr(vertices.size() * sizeof(LineVertex)), vertices.data(), 0);
        gl.lineVertexBuffer = std::move(buffer);
        glVertexArrayVertexBuffer(gl.lineVao.get(), 0, gl.lineVertexBuffer.get(), 0, sizeof(LineVertex));
        gl.lineCachePointer = segments.data();
        gl.lineCacheCount = segments.size();
    }

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glUseProgram(gl.lineProgram.get());
    glUniformMatrix4fv(0, 1, GL_FALSE, glm::value_ptr(viewProj));
    glBindVertexArray(gl.lineVao.get());
    glDrawArrays(GL_LINES, 0, GLsizei(2 * gl.lineCacheCount));
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
}

void GlRenderer::drawOverlay(Viewport viewport, const FrameOptions& options) {
    if (options.overlayLines.empty() && options.overlayVertices.empty()) return;
    GlResources& gl = *gl_;

    const std::vector<OverlayVertex> vertices =
        overlayTextVertices(viewport, options.overlayLines, options.overlayVertices);
    glNamedBufferData(gl.overlayVertexBuffer.get(), GLsizeiptr(vertices.size() * sizeof(OverlayVertex)),
                      vertices.data(), GL_STREAM_DRAW);

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, viewport.width, viewport.height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(gl.overlayProgram.get());
    glUniform2f(0, float(viewport.width), float(viewport.height));
    glBindTextureUnit(0, gl.fontTexture.get());

    for (size_t i = 0; i < gl.uiImages.size(); ++i) {
        const UiImage& image = options.uiImages[i];
        UiImageSlot& slot = gl.uiImages[i];
        // An image whose bytes do not cover its size is left out rather than
        // read past its end.
        if (image.size != 0 && uploadable(image)) {
            if (image.width != slot.width || image.height != slot.height) {
                GlTextureName texture(createGlName(GlKind::Texture, GL_TEXTURE_2D));
                glTextureStorage2D(texture.get(), 1, GL_RGBA8, GLsizei(image.width), GLsizei(image.height));
                glTextureParameteri(texture.get(), GL_TEXTURE_MIN_FILTER, GL_LINEAR);
                glTextureParameteri(texture.get(), GL_TEXTURE_MAG_FILTER, GL_LINEAR);
                glTextureParameteri(texture.get(), GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
                glTextureParameteri(texture.get(), GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
                // Defined content (transparent black) until the first upload.
                glClearTexImage(texture.get(), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
                slot.texture = std::move(texture);
                slot.width = image.width;
                slot.height = image.height;
                slot.version = 0;
            }
            if (image.version != slot.version) {
                glTextureSubImage2D(slot.texture.get(), 0, 0, 0, GLsizei(image.width), GLsizei(image.height), GL_RGBA,
                                    GL_UNSIGNED_BYTE, image.pixels);
                slot.version = image.version;
            }
        }
        glBindTextureUnit(GLuint(i + 1), slot.texture ? slot.texture.get() : gl.whiteTexture.get());
    }

    glBindVertexArray(gl.overlayVao.get());
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(vertices.size()));
}

} // namespace qz::render
