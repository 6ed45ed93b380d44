#include "GlTestScenes.h"
#include "GlTestWindow.h"

#include "render/DebugText.h"

#include <epoxy/gl.h>
#include <glm/mat4x4.hpp>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace qz::render {
namespace {

using test::packRgba;
using test::textureBytes;

/// Width and height of level 0 of a texture.
std::array<GLint, 2> textureSize(uint32_t texture) {
    return {test::textureLevelParameter(texture, GL_TEXTURE_WIDTH), test::textureLevelParameter(texture, GL_TEXTURE_HEIGHT)};
}

// Two triangles covering the pixel rectangle [x0, x1) x [y0, y1) (origin top
// left) with texture coordinates u0..u1, v0..v1.
void quad(std::vector<OverlayVertex>& out, float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
          uint32_t colour) {
    const OverlayVertex a{x0, y0, u0, v0, colour}, b{x1, y0, u1, v0, colour}, c{x1, y1, u1, v1, colour},
        d{x0, y1, u0, v1, colour};
    out.insert(out.end(), {a, b, c, a, c, d});
}

void clearBackBuffer(float r, float g, float b) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(r, g, b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// The back buffer as RGBA bytes, rows top first.
std::vector<uint8_t> readTopFirst(int width, int height) {
    const std::vector<uint8_t> px = test::readBackBuffer(width, height);
    std::vector<uint8_t> out(px.size());
    const size_t row = size_t(width) * 4;
    for (int y = 0; y < height; ++y) std::memcpy(&out[y * row], &px[(height - 1 - y) * row], row);
    return out;
}

// Draws `batch` and the debug text `lines` over a width x height image and
// reads it back, rows top first.
std::vector<uint8_t> drawTopFirst(GlRenderer& renderer, std::span<const OverlayVertex> batch, int width, int height,
                                  std::span<const std::string> lines = {}) {
    FrameOptions options;
    options.overlayVertices = batch;
    options.overlayLines = lines;
    renderer.drawOverlay({width, height}, options);
    return readTopFirst(width, height);
}

// Pixel rectangles map to exactly those pixels, counted from the top left.
TEST(GlOverlay, PixelsMapToClipSpaceFromTheTopLeft) {
    QZ_GL_TEST_RENDERER(renderer);
    constexpr int kW = 16, kH = 12;
    test::resizeGlTestWindow(kW, kH);
    clearBackBuffer(0, 0, 0);
    std::vector<OverlayVertex> batch;
    quad(batch, 2, 1, 7, 4, -1, -1, -1, -1, packRgba(255, 0, 0, 255));
    quad(batch, 10, 8, 16, 12, -1, -1, -1, -1, packRgba(0, 0, 255, 255));
    const std::vector<uint8_t> px = drawTopFirst(*renderer, batch, kW, kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const uint8_t* p = &px[(y * kW + x) * 4];
            const bool red = x >= 2 && x < 7 && y >= 1 && y < 4;
            const bool blue = x >= 10 && y >= 8;
            EXPECT_EQ(p[0], red ? 255 : 0) << x << ", " << y;
            EXPECT_EQ(p[2], blue ? 255 : 0) << x << ", " << y;
        }
}

// Translucent boxes blend over the image; the font's coverage becomes alpha.
TEST(GlOverlay, FontCoverageAndBoxAlpha) {
    QZ_GL_TEST_RENDERER(renderer);
    // The test window holds 64 x 64 pixels: the atlas is drawn a half at a
    // time, one texel a pixel, in white.
    constexpr int kW = kDebugFontWidth / 2, kH = kDebugFontHeight;
    test::resizeGlTestWindow(kW, kH);
    const std::vector<uint8_t> font = bakeDebugFont();
    for (int half = 0; half < 2; ++half) {
        SCOPED_TRACE(half == 0 ? "left half" : "right half");
        clearBackBuffer(0.0f, 0.0f, 0.0f);
        std::vector<OverlayVertex> batch;
        quad(batch, 0, 0, kW, kH, 0.5f * half, 0, 0.5f * half + 0.5f, 1, packRgba(255, 255, 255, 255));
        // A half-transparent green box over the top left corner.
        quad(batch, 0, 0, 8, 8, -1, -1, -1, -1, packRgba(0, 255, 0, 128));
        const std::vector<uint8_t> px = drawTopFirst(*renderer, batch, kW, kH);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const uint8_t* p = &px[(y * kW + x) * 4];
                const int coverage = font[y * kDebugFontWidth + half * kW + x];
                if (x < 8 && y < 8) {
                    // Green at alpha 128/255 over the glyph's white or black.
                    EXPECT_NEAR(p[1], 128 + coverage * 127 / 255, 1) << x << ", " << y;
                    EXPECT_NEAR(p[0], coverage * 127 / 255, 1) << x << ", " << y;
                } else {
                    EXPECT_NEAR(p[0], coverage, 1) << x << ", " << y;
                }
            }
    }
}

// Image slots: a new version re-uploads into the same texture, a new size
// makes a new texture, version 0 never uploads, an empty slot is white.
TEST(GlOverlay, UiImageSlots) {
    QZ_GL_TEST_RENDERER(renderer);
    constexpr int kW = 8, kH = 8;
    test::resizeGlTestWindow(kW, kH);

    std::vector<OverlayVertex> batch;
    // Image 0 over the left half, image 1 (never given) over the right half,
    // both with a colour that halves green.
    quad(batch, 0, 0, 4, 8, 2, 0, 3, 1, packRgba(255, 128, 255, 255));
    quad(batch, 4, 0, 8, 8, 4, 0, 5, 1, packRgba(255, 128, 255, 255));
    FrameOptions options;
    options.overlayVertices = batch;

    const auto frame = [&](const std::vector<uint8_t>& pixels, uint32_t w, uint32_t h,
                           uint64_t version) -> const UiImageSlot& {
        options.uiImages[0] = UiImage{pixels.data(), pixels.size(), w, h, version};
        clearBackBuffer(0, 0, 0);
        renderer->drawOverlay({kW, kH}, options);
        return renderer->resources()->uiImages[0];
    };
    const auto solid = [](uint32_t w, uint32_t h, std::array<uint8_t, 4> c) {
        std::vector<uint8_t> px;
        for (uint32_t i = 0; i < w * h; ++i) px.insert(px.end(), c.begin(), c.end());
        return px;
    };

    const std::vector<uint8_t> red = solid(2, 2, {255, 0, 0, 255});
    const UiImageSlot& first = frame(red, 2, 2, 1);
    const uint32_t texture = first.texture.get();
    ASSERT_NE(texture, 0u);
    EXPECT_EQ(first.width, 2u);
    EXPECT_EQ(first.version, 1u);
    EXPECT_EQ(textureBytes(texture, 0, 2 * 2 * 4), red);
    {
        const std::vector<uint8_t> px = readTopFirst(kW, kH);
        const uint8_t* left = &px[(3 * kW + 1) * 4];
        const uint8_t* right = &px[(3 * kW + 6) * 4];
        EXPECT_EQ((std::array<int, 3>{left[0], left[1], left[2]}), (std::array<int, 3>{255, 0, 0}));
        // The empty slot samples white, times the vertex colour.
        EXPECT_EQ(right[0], 255);
        EXPECT_NEAR(right[1], 128, 1);
        EXPECT_EQ(right[2], 255);
    }

    SCOPED_TRACE("same size, new version");
    const std::vector<uint8_t> blue = solid(2, 2, {0, 0, 255, 255});
    const UiImageSlot& second = frame(blue, 2, 2, 2);
    EXPECT_EQ(second.texture.get(), texture);
    EXPECT_EQ(second.version, 2u);
    EXPECT_EQ(textureBytes(texture, 0, 2 * 2 * 4), blue);

    SCOPED_TRACE("same version, changed pixels");
    const UiImageSlot& third = frame(red, 2, 2, 2);
    EXPECT_EQ(third.texture.get(), texture);
    EXPECT_EQ(textureBytes(texture, 0, 2 * 2 * 4), blue);

    SCOPED_TRACE("new size with the old version");
    const std::vector<uint8_t> green = solid(4, 2, {0, 255, 0, 255});
    const UiImageSlot& fourth = frame(green, 4, 2, 2);
    const uint32_t bigger = fourth.texture.get();
    // The texture's storage has the new size (a texture's size is fixed
    // once made, so this is a texture made anew).
    EXPECT_EQ(textureSize(bigger), (std::array<GLint, 2>{4, 2}));
    EXPECT_EQ(fourth.width, 4u);
    EXPECT_EQ(fourth.height, 2u);
    EXPECT_EQ(fourth.version, 2u);
    EXPECT_EQ(textureBytes(bigger, 0, 4 * 2 * 4), green);

    SCOPED_TRACE("new size with version 0");
    const UiImageSlot& fifth = frame(solid(3, 3, {9, 9, 9, 9}), 3, 3, 0);
    EXPECT_EQ(textureSize(fifth.texture.get()), (std::array<GLint, 2>{3, 3}));
    EXPECT_EQ(fifth.version, 0u);
    EXPECT_EQ(textureBytes(fifth.texture.get(), 0, 3 * 3 * 4), std::vector<uint8_t>(36, 0));

    SCOPED_TRACE("too few bytes for the size");
    std::vector<uint8_t> shortImage(4 * 4 * 4 - 1, 7);
    const UiImageSlot& sixth = frame(shortImage, 4, 4, 5);
    EXPECT_EQ(sixth.width, 3u);
    EXPECT_EQ(sixth.version, 0u);

    SCOPED_TRACE("no pixels keeps the slot");
    const uint32_t kept = renderer->resources()->uiImages[0].texture.get();
    const UiImageSlot& seventh = frame({}, 0, 0, 9);
    EXPECT_EQ(seventh.texture.get(), kept);
}

TEST(GlOverlay, NothingToDrawLeavesTheImage) {
    QZ_GL_TEST_RENDERER(renderer);
    test::resizeGlTestWindow(4, 4);
    clearBackBuffer(0.2f, 0.4f, 0.6f);
    const std::vector<uint8_t> before = readTopFirst(4, 4);
    EXPECT_EQ(drawTopFirst(*renderer, {}, 4, 4), before);
}

// Debug text goes over the 2D batch.
TEST(GlOverlay, TextLinesDrawOverTheBatch) {
    QZ_GL_TEST_RENDERER(renderer);
    constexpr int kW = 64, kH = 32;
    test::resizeGlTestWindow(kW, kH);
    clearBackBuffer(0, 0, 0);
    std::vector<OverlayVertex> batch;
    quad(batch, 0, 0, kW, kH, -1, -1, -1, -1, packRgba(0, 0, 255, 255));
    const std::string lines[] = {"##"};
    const std::vector<uint8_t> px = drawTopFirst(*renderer, batch, kW, kH, lines);
    // The text box (translucent black) darkens the blue at its margin; the
    // "#" glyph paints white somewhere in its cell; beyond the box the batch
    // is untouched.
    EXPECT_LT(px[(4 * kW + 2) * 4 + 2], 128);
    bool white = false;
    for (int y = 4; y < 12; ++y)
        for (int x = 4; x < 12; ++x) white |= px[(y * kW + x) * 4] == 255;
    EXPECT_TRUE(white);
    EXPECT_EQ(px[(20 * kW + 40) * 4 + 2], 255);
}

// The line cache: the same array and count keep the buffer built the first
// time; a new array rebuilds it.
TEST(GlLines, BufferCachedByArrayAndCount) {
    QZ_GL_TEST_RENDERER(renderer);
    constexpr int kW = 16, kH = 16;
    test::resizeGlTestWindow(kW, kH);
    const glm::mat4 identity(1.0f);
    // One horizontal line through the centres of row 8 from the bottom.
    const float y = (8.5f / kH) * 2.0f - 1.0f;
    std::vector<LineSegment> segments{{{-1.0f, y, 0.0f}, {1.0f, y, 0.0f}, packRgba(255, 0, 0, 255)}};

    const auto draw = [&](std::span<const LineSegment> s) {
        clearBackBuffer(0, 0, 0);
        glViewport(0, 0, kW, kH);
        renderer->drawLines(identity, s);
        const std::vector<uint8_t> px = test::readBackBuffer(kW, kH);
        return std::array<int, 3>{px[(8 * kW + 5) * 4], px[(8 * kW + 5) * 4 + 1], px[(8 * kW + 5) * 4 + 2]};
    };

    EXPECT_EQ(draw(segments), (std::array<int, 3>{255, 0, 0}));
    const GlResources& gl = *renderer->resources();
    const uint32_t buffer = gl.lineVertexBuffer.get();
    ASSERT_NE(buffer, 0u);
    // Two 16-byte vertices: position, then the colour.
    std::array<float, 8> stored{};
    glGetNamedBufferSubData(buffer, 0, sizeof stored, stored.data());
    EXPECT_EQ(stored[0], -1.0f);
    EXPECT_EQ(stored[4], 1.0f);
    EXPECT_EQ(stored[5], y);
    uint32_t colour = 0;
    std::memcpy(&colour, &stored[7], 4);
    EXPECT_EQ(colour, packRgba(255, 0, 0, 255));

    segments[0].colour = packRgba(0, 255, 0, 255); // changed in place
    EXPECT_EQ(draw(segments), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(gl.lineVertexBuffer.get(), buffer);

    const std::vector<LineSegment> other = segments; // a new array
    EXPECT_EQ(draw(other), (std::array<int, 3>{0, 255, 0}));
    glGetNamedBufferSubData(gl.lineVertexBuffer.get(), 0, sizeof stored, stored.data());
    std::memcpy(&colour, &stored[7], 4);
    EXPECT_EQ(colour, packRgba(0, 255, 0, 255)) << "the buffer holds the new array's lines";
    EXPECT_EQ(gl.lineCachePointer, other.data());

    // An empty set draws nothing and keeps the cache.
    const uint32_t rebuilt = gl.lineVertexBuffer.get();
    EXPECT_EQ(draw({}), (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(gl.lineVertexBuffer.get(), rebuilt);
}

// A line lying on a surface of the same depth wins the depth test.
TEST(GlLines, WinsDepthTiesAgainstTheSurface) {
    QZ_GL_TEST_RENDERER(renderer);
    constexpr int kW = 16, kH = 16;
    test::resizeGlTestWindow(kW, kH);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, kW, kH);
    glClearColor(0, 0, 0, 1);
    // The surface: a hair nearer than NDC z 0 (window depth 0.5), where the
    // line lies.
    glClearDepth(0.49998);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glClearDepth(1.0);
    const float y = (8.5f / kH) * 2.0f - 1.0f;
    const std::vector<LineSegment> on{{{-1.0f, y, 0.0f}, {1.0f, y, 0.0f}, packRgba(0, 0, 255, 255)}};
    renderer->drawLines(glm::mat4(1.0f), on);
    std::array<uint8_t, 4> p{};
    glReadPixels(5, 8, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
    EXPECT_EQ(p[2], 255);
    // Depth writes are back on and the function is less afterwards.
    GLboolean mask = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    EXPECT_EQ(mask, GL_TRUE);
    GLint func = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &func);
    EXPECT_EQ(func, GL_LESS);
}

} // namespace
} // namespace qz::render
