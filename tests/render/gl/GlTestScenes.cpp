#include "GlTestScenes.h"

#include "render/shadow/SunShadow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>

namespace qz::render::test {

namespace kit = testkit::sm3;

uint32_t packRgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24;
}

scene::Texture solidTexture(uint32_t id, std::array<uint8_t, 4> texel, uint32_t size, bool cube) {
    scene::Texture t;
    t.id = id;
    t.format = scene::texture_format::kRgba8;
    t.name = "solid" + std::to_string(id);
    t.cube = cube;
    scene::TextureLevel level{size, size, {}};
    const uint32_t texels = size * size * (cube ? 6u : 1u);
    for (uint32_t i = 0; i < texels; ++i) level.data.insert(level.data.end(), texel.begin(), texel.end());
    t.levels.push_back(std::move(level));
    return t;
}

Camera perspectiveCamera(float fovDeg, float zNear, float zFar) {
    Camera c;
    c.position = {0.0f, 0.0f, 0.0f};
    c.fovDeg = fovDeg;
    c.zNear = zNear;
    c.zFar = zFar;
    return c;
}

Camera facingQuadCamera() { return perspectiveCamera(90.0f, 1.0f, 1000.0f); }

scene::Mesh facingQuad(float depth, uint32_t texture, float x0, float x1, float y0, float y1, bool frontFacing) {
    scene::Mesh m;
    m.name = "quad";
    // With a 90 degree view, NDC x maps to world -y / depth and NDC y to
    // z / depth.
    for (glm::vec2 p : {glm::vec2(x0, y0), glm::vec2(x1, y0), glm::vec2(x1, y1), glm::vec2(x0, y1)}) {
        scene::Vertex v;
        v.position = glm::vec3(depth, -p.x * depth, p.y * depth);
        v.normal = glm::vec3(-1.0f, 0.0f, 0.0f);
        v.uv = glm::vec2(p.x == x0 ? 0.0f : 1.0f, p.y == y0 ? 0.0f : 1.0f);
        m.vertices.push_back(v);
    }
    m.indices = frontFacing ? std::vector<uint32_t>{0, 1, 2, 0, 2, 3} : std::vector<uint32_t>{0, 2, 1, 0, 3, 2};
    scene::SubMesh s;
    s.indexCount = 6;
    s.texture = texture;
    m.subMeshes.push_back(s);
    return m;
}

scene::Mesh floorSquare(std::string name, glm::vec2 centre, float half, float z) {
    scene::Mesh m;
    m.name = std::move(name);
    for (const glm::vec2 corner : {glm::vec2(-1, -1), glm::vec2(1, -1), glm::vec2(1, 1), glm::vec2(-1, 1)}) {
        scene::Vertex v;
        v.position = glm::vec3(centre + corner * half, z);
        v.uv = corner * 0.5f + 0.5f;
        m.vertices.push_back(v);
    }
    m.indices = {0, 1, 2, 0, 2, 3};
    scene::SubMesh s;
    s.indexCount = 6;
    m.subMeshes.push_back(s);
    return m;
}

FrameOptions unlitOptions() {
    FrameOptions o;
    o.lighting = false;
    return o;
}

kit::Dst sm3Dst(uint8_t type, uint16_t number) { return kit::Dst{.type = type, .number = number}; }
kit::Src sm3Src(uint8_t type, uint16_t number) { return kit::Src{.type = type, .number = number}; }

std::vector<uint8_t> passThroughVertexProgram(uint16_t constant) {
    kit::Stream s(false);
    s.dcl(kit::kUsagePosition, 0, sm3Dst(kit::kInput, 0));
    s.dcl(kit::kUsagePosition, 0, sm3Dst(kit::kOutput, 0));
    s.dcl(kit::kUsageTexcoord, 0, sm3Dst(kit::kOutput, 1));
    s.op({.opcode = kit::kMov, .dst = sm3Dst(kit::kOutput, 0), .sources = {sm3Src(kit::kInput, 0)}});
    s.op({.opcode = kit::kMov, .dst = sm3Dst(kit::kOutput, 1), .sources = {sm3Src(kit::kConst, constant)}});
    return s.end().bytes();
}

const GlSceneTargets& clearedHdrSceneTargets(GlRenderer& r, Viewport viewport, glm::vec4 colour, float depth) {
    FrameOptions options;
    options.hdr = true;
    r.ensureSceneTargets(viewport, options);
    const GlSceneTargets& t = r.resources()->sceneTargets;
    EXPECT_TRUE(t.valid);
    glBindFramebuffer(GL_FRAMEBUFFER, t.sceneFramebuffer.get());
    glViewport(0, 0, viewport.width, viewport.height);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClearNamedFramebufferfv(t.sceneFramebuffer.get(), GL_COLOR, 0, &colour.x);
    glClearNamedFramebufferfv(t.sceneFramebuffer.get(), GL_DEPTH, 0, &depth);
    return t;
}

void bindWaterAndSunBlocks(const GlResources& gl, const WaterBlock& block) {
    glNamedBufferSubData(gl.waterBlockBuffer.get(), 0, sizeof block, &block);
    glBindBufferBase(GL_UNIFORM_BUFFER, 4, gl.waterBlockBuffer.get());
    const SunShadowBlock sun{};
    glNamedBufferSubData(gl.sunShadowBuffer.get(), 0, sizeof sun, &sun);
    glBindBufferBase(GL_UNIFORM_BUFFER, 3, gl.sunShadowBuffer.get());
    glBindTextureUnit(16, gl.sunShadowMap.get());
}

FloatImage readFloatImage(uint32_t texture) {
    FloatImage image;
    image.width = textureLevelParameter(texture, GL_TEXTURE_WIDTH);
    image.height = textureLevelParameter(texture, GL_TEXTURE_HEIGHT);
    if (image.width <= 0 || image.height <= 0) {
        ADD_FAILURE() << "texture " << texture << " has no level 0";
        image.width = image.height = 0;
        return image;
    }
    image.texels.resize(size_t(image.width) * size_t(image.height));
    glGetTextureImage(texture, 0, GL_RGBA, GL_FLOAT, GLsizei(image.texels.size() * sizeof(glm::vec4)),
                      image.texels.data());
    return image;
}

float textureDepth(uint32_t texture, int x, int y) {
    float depth = -1.0f;
    glGetTextureSubImage(texture, 0, x, y, 0, 1, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, sizeof depth, &depth);
    return depth;
}

std::vector<uint8_t> textureBytes(uint32_t texture, int level, size_t bytes, GLenum format) {
    std::vector<uint8_t> out(bytes, 0xCD);
    glGetTextureImage(texture, level, format, GL_UNSIGNED_BYTE, GLsizei(out.size()), out.data());
    return out;
}

std::array<uint8_t, 4> firstTexel(uint32_t texture) {
    std::array<uint8_t, 4> texel{};
    glGetTextureSubImage(texture, 0, 0, 0, 0, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, 4, texel.data());
    return texel;
}

std::vector<uint8_t> readBackBuffer(int width, int height) {
    std::vector<uint8_t> px(size_t(width) * size_t(height) * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return px;
}

std::array<int, 3> rgbAt(const Image& image, int x, int y) {
    const size_t at = (size_t(y) * size_t(image.width) + size_t(x)) * 3;
    return {image.rgb[at], image.rgb[at + 1], image.rgb[at + 2]};
}

void expectRgbNear(std::array<int, 3> got, std::array<int, 3> want, const std::string& what) {
    for (int c = 0; c < 3; ++c)
        EXPECT_LE(std::abs(got[c] - want[c]), 2) << what << " channel " << c << ": got " << got[c] << " want "
                                                 << want[c];
}

GLint textureParameter(uint32_t texture, GLenum name) {
    GLint value = -1;
    glGetTextureParameteriv(texture, name, &value);
    return value;
}

GLint textureLevelParameter(uint32_t texture, GLenum name, GLint level) {
    GLint value = -1;
    glGetTextureLevelParameteriv(texture, level, name, &value);
    return value;
}

void expectDefaultBlendAndDepth() {
    GLint depthMask = 0, depthFunc = 0, equation = 0;
    glGetIntegerv(GL_DEPTH_WRITEMASK, &depthMask);
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
    glGetIntegerv(GL_BLEND_EQUATION_RGB, &equation);
    EXPECT_EQ(depthMask, GL_TRUE);
    EXPECT_EQ(depthFunc, GL_LESS);
    EXPECT_EQ(equation, GL_FUNC_ADD);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

} // namespace qz::render::test
