#pragma once

// What several of the OpenGL renderer's test files build and read back in
// the same way: small synthetic scenes (solid textures, quads facing a
// camera, flat squares), the cameras that look at them, scene targets and
// frame blocks set up as a frame sets them, read-backs of colour and depth
// textures and of the back buffer, and checks of the GL state a pass
// leaves behind. Everything here that touches GL needs the renderer's
// context current (inside a test after QZ_GL_TEST_RENDERER).

#include "render/RenderCommon.h"
#include "render/camera/Camera.h"
#include "render/gl/GlRenderer.h"
#include "render/water/WaterBlock.h"
#include "scene/model/Mesh.h"
#include "scene/model/Texture.h"
#include "support/scene/Sm3.h"

#include <epoxy/gl.h>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qz::render::test {

// --- Scenes ------------------------------------------------------------------

/// A vertex or particle colour packed as the renderer reads it: red in the
/// lowest byte, alpha in the highest.
uint32_t packRgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a);

/// An RGBA8 texture of one level, `size` x `size` texels all `texel`,
/// named "solid<id>"; with `cube` a cube map whose six faces are all so.
scene::Texture solidTexture(uint32_t id, std::array<uint8_t, 4> texel, uint32_t size = 1, bool cube = false);

/// A camera at the origin looking along +X with Z up (screen right is -Y).
Camera perspectiveCamera(float fovDeg, float zNear, float zFar);

/// The camera facingQuad lays its quads out for: perspectiveCamera with a
/// 90 degree view, near plane 1 and far plane 1000.
Camera facingQuadCamera();

/// A quad at x = `depth` facing facingQuadCamera() (normal -X), covering
/// screen x in [x0, x1] and screen y in [y0, y1] (NDC), with one submesh
/// over its six indices showing `texture`, its texture coordinates running
/// 0..1 across it; `frontFacing` false winds it clockwise. The coordinates
/// vary across the quad because a constant one (zero derivatives) leaves
/// anisotropic filtering undefined (the footprint ratio is 0 / 0): Mesa
/// 25's llvmpipe returns NaN there.
scene::Mesh facingQuad(float depth, uint32_t texture, float x0 = -2, float x1 = 2, float y0 = -2, float y1 = 2,
                       bool frontFacing = true);

/// A square of half-width `half` around `centre` in the plane z = `z`,
/// facing up, its texture coordinates running 0..1 across it, with one
/// default submesh over its six indices.
scene::Mesh floorSquare(std::string name, glm::vec2 centre, float half, float z);

/// Frame options with the sun lighting of the generic shading off.
FrameOptions unlitOptions();

/// Destination and source registers of the shader byte-code writer.
testkit::sm3::Dst sm3Dst(uint8_t type, uint16_t number);
testkit::sm3::Src sm3Src(uint8_t type, uint16_t number);

/// vs_3_0 byte code that passes input position 0 through as the clip
/// position and hands constant c[`constant`] on as texture coordinate 0.
std::vector<uint8_t> passThroughVertexProgram(uint16_t constant);

// --- Frame set-up ------------------------------------------------------------

/// Builds HDR (RGBA16F) single-sample scene targets for `viewport`, binds
/// the scene framebuffer with a viewport of its size, scissor off and depth
/// writes on, and clears it to `colour` and `depth`.
const GlSceneTargets& clearedHdrSceneTargets(GlRenderer& r, Viewport viewport, glm::vec4 colour, float depth);

/// Writes `block` to the water block buffer and binds it at uniform binding
/// 4, writes an all-zero sun block (no sun shadows) bound at 3, and puts the
/// sun shadow map on unit 16: what a frame binds before its water and post
/// passes.
void bindWaterAndSunBlocks(const GlResources& gl, const WaterBlock& block);

// --- Read-back ---------------------------------------------------------------

/// Level 0 of a colour texture as RGBA floats, rows bottom first.
struct FloatImage {
    int width = 0;
    int height = 0;
    std::vector<glm::vec4> texels;

    glm::vec4 at(int x, int y) const { return texels[size_t(y) * size_t(width) + size_t(x)]; }
};

/// Reads level 0 of `texture` at its own size (formats with fewer channels
/// read back with blue 0 and alpha 1).
FloatImage readFloatImage(uint32_t texture);

/// The depth of texel (x, y) of level 0 of a depth texture; -1 when nothing
/// was read.
float textureDepth(uint32_t texture, int x, int y);

/// `bytes` bytes of level `level` of `texture` read back as unsigned bytes
/// in `format`; bytes the driver does not write keep 0xCD.
std::vector<uint8_t> textureBytes(uint32_t texture, int level, size_t bytes, GLenum format = GL_RGBA);

/// The first texel of level 0 of `texture` as RGBA8.
std::array<uint8_t, 4> firstTexel(uint32_t texture);

/// The bottom-left `width` x `height` pixels of the back buffer as RGBA8,
/// rows bottom first.
std::vector<uint8_t> readBackBuffer(int width, int height);

/// The RGB of pixel (x, y) of a screenshot (rows top first).
std::array<int, 3> rgbAt(const Image& image, int x, int y);

/// Expects every channel of `got` within 2 of `want`; `what` names the
/// pixel in a failure.
void expectRgbNear(std::array<int, 3> got, std::array<int, 3> want, const std::string& what);

// --- GL state ----------------------------------------------------------------

/// A texture parameter, or -1 when the query gives nothing.
GLint textureParameter(uint32_t texture, GLenum name);

/// A parameter of level `level` of a texture, or -1 when the query gives
/// nothing.
GLint textureLevelParameter(uint32_t texture, GLenum name, GLint level = 0);

/// Expects the blend and depth state the passes leave for the next one:
/// depth writes on, depth function less, additive blend equation, blending
/// off.
void expectDefaultBlendAndDepth();

} // namespace qz::render::test
