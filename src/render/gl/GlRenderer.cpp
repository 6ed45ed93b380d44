// Lifecycle of the OpenGL renderer: the context request, init with every GL
// object made once per renderer, the debug output, the present statistics,
// shutdown and the release of the GL object set.
#include "render/gl/GlRenderer.h"

#include "render/DebugText.h"
#include "render/gl/GlPrograms.h"
#include "render/gl/GlRendererFactory.h"
#include "render/gl/GlSources.h"
#include "render/glsl/GlslIncludes.h"
#include "render/glsl/ShaderSources.h"
#include "render/shadow/SunShadow.h"
#include "render/translated/LightTextures.h"
#include "render/translated/ShaderBlocks.h"
#include "render/water/Ocean.h"
#include "render/water/WaterBlock.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

namespace qz::render {
namespace {

// Sizes of the buffers made at init.
constexpr GLsizeiptr kWaterBlockBytes = sizeof(WaterBlock);
constexpr GLsizeiptr kFrameBlockBytes = sizeof(QzFrame);
constexpr GLsizeiptr kSunShadowBytes = sizeof(SunShadowBlock);
constexpr GLsizeiptr kOceanWorkBytes = 1572864; // 128^2 texels x 3 cascades x 2 vec4
static_assert(kWaterBlockBytes == 13808 && kFrameBlockBytes == 31776 && kSunShadowBytes == 304);

// The ocean displacement array.
constexpr GLsizei kOceanSize = 128;
constexpr GLsizei kOceanLayers = 9;
constexpr GLsizei kOceanLevels = 8;

// The two shadow maps: three 2048 cascades side by side, and the atlas of
// the translated shaders.
constexpr GLsizei kSunShadowWidth = 3 * 2048;
constexpr GLsizei kSunShadowHeight = 2048;
constexpr GLsizei kOriginalShadowWidth = 4096;
constexpr GLsizei kOriginalShadowHeight = 3072;

// Vertex strides of the arrays made at init.
constexpr GLsizei kSplashStride = 24;
constexpr GLsizei kParticleStride = sizeof(ParticleVertex);
constexpr GLsizei kOverlayStride = sizeof(OverlayVertex);
static_assert(kParticleStride == 24 && kOverlayStride == 20);

std::array<uint8_t, 1024> identityRampRow() {
    std::array<uint8_t, 1024> row{};
    for (int i = 0; i < 256; ++i) {
        row[size_t(i) * 4 + 0] = uint8_t(i);
        row[size_t(i) * 4 + 1] = uint8_t(i);
        row[size_t(i) * 4 + 2] = 0;
        row[size_t(i) * 4 + 3] = 255;
    }
    return row;
}

/// Links `vertex` + `fragment` into `field` (deleting what it held); false
/// with the link error.
bool buildProgram(GlProgramName& field, const std::string& vertex, const std::string& fragment,
                  std::string& error) {
    field.reset(linkProgram(vertex.c_str(), fragment.c_str(), error));
    return bool(field);
}

/// A shared stage text with its known includes expanded.
std::string expanded(const char* name) {
    return expandGlslIncludes(std::string(sharedShaderSource(name)));
}

std::string shared(const char* name) { return std::string(sharedShaderSource(name)); }

/// A new 2D-like texture with immutable storage.
uint32_t makeTexture2D(GLenum target, GLenum format, GLsizei width, GLsizei height) {
    const uint32_t name = createGlName(GlKind::Texture, target);
    glTextureStorage2D(name, 1, format, width, height);
    return name;
}

void setFilters(uint32_t texture, GLint minFilter, GLint magFilter) {
    glTextureParameteri(texture, GL_TEXTURE_MIN_FILTER, minFilter);
    glTextureParameteri(texture, GL_TEXTURE_MAG_FILTER, magFilter);
}

void setWraps(uint32_t texture, GLint wrap) {
    glTextureParameteri(texture, GL_TEXTURE_WRAP_S, wrap);
    glTextureParameteri(texture, GL_TEXTURE_WRAP_T, wrap);
}

/// A depth-only shadow map sampled with depth comparison, and its
/// framebuffer.
void makeShadowTarget(GlTextureName& map, GlFramebufferName& framebuffer, GLsizei width,
                      GLsizei height) {
    map.reset(makeTexture2D(GL_TEXTURE_2D, GL_DEPTH_COMPONENT32F, width, height));
    setFilters(map.get(), GL_LINEAR, GL_LINEAR);
    setWraps(map.get(), GL_CLAMP_TO_EDGE);
    glTextureParameteri(map.get(), GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTextureParameteri(map.get(), GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    framebuffer.reset(createGlName(GlKind::Framebuffer));
    glNamedFramebufferTexture(framebuffer.get(), GL_DEPTH_ATTACHMENT, map.get(), 0);
    glNamedFramebufferDrawBuffer(framebuffer.get(), GL_NONE);
}

/// A buffer with immutable storage of `bytes` (from `data` when not null).
uint32_t makeBuffer(GLsizeiptr bytes, const void* data, GLbitfield flags) {
    const uint32_t name = createGlName(GlKind::Buffer);
    glNamedBufferStorage(name, bytes, data, flags);
    return name;
}

} // namespace

GlRenderer::GlRenderer()
    : presentStats_(std::getenv("QZ_VK_PRESENT_STATS") != nullptr), rampRow_(identityRampRow()) {}

GlRenderer::~GlRenderer() {
    if (context_ != nullptr) shutdown();
    // Without a context no GL object set can remain: init engages it only
    // after the context exists and shutdown releases both together.
}

uint64_t GlRenderer::windowFlags() const { return kWindowOpenGl; }

bool GlRenderer::prepare(std::string& error) {
    const std::pair<SDL_GLattr, int> attributes[] = {
        {SDL_GL_CONTEXT_MAJOR_VERSION, 4},
        {SDL_GL_CONTEXT_MINOR_VERSION, 6},
        {SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE},
        {SDL_GL_DEPTH_SIZE, 24},
        {SDL_GL_DOUBLEBUFFER, 1},
    };
    for (const auto& [attribute, value] : attributes) {
        if (SDL_GL_SetAttribute(attribute, value) != 0) {
            error = SDL_GetError();
            return false;
        }
    }
    return true;
}

bool GlRenderer::init(SDL_Window* window, std::string& error) {
    // A renderer initialised before gives up its old context and objects
    // first: they belong to that context and would otherwise leak.
    if (context_ != nullptr) {
        SDL_GL_MakeCurrent(window_, context_);
        retainedParts_.clear();
        releaseGpuResources();
        SDL_GL_DeleteContext(context_);
        context_ = nullptr;
    }

    // The context.
    window_ = window;
    context_ = SDL_GL_CreateContext(window);
    if (context_ == nullptr) {
        error = std::string("SDL_GL_CreateContext: ") + SDL_GetError();
        return false;
    }

    // Direct state access needs OpenGL 4.5.
    const int version = epoxy_gl_version();
    if (version <= 44) {
        error = "OpenGL 4.5+ required (DSA), got " + std::to_string(version);
        return false;
    }

    // Capabilities.
    hasS3tc_ = epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc");
    maxAnisotropy_ = 1.0f;
    if (version >= 46 || epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic") ||
        epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic")) {
        GLfloat anisotropy = 1.0f;
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY, &anisotropy);
        maxAnisotropy_ = anisotropy;
    }

    // Debug output on debug contexts only.
    hasDebugOutput_ = false;
    GLint flags = 0;
    glGetIntegerv(GL_CONTEXT_FLAGS, &flags);
    if ((flags & GL_CONTEXT_FLAG_DEBUG_BIT) != 0) {
        glEnable(GL_DEBUG_OUTPUT);
        glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
        glDebugMessageCallback(&GlRenderer::debugMessage, nullptr);
        hasDebugOutput_ = true;
    }

    // A fresh object set.
    if (gl_) releaseGpuResources();
    gl_.emplace();
    GlResources& gl = *gl_;

    // The graphics programs, in build order.
    if (!buildProgram(gl.sceneProgram, glsl::sceneVertex(), glsl::sceneFragment(), error) ||
        !buildProgram(gl.overlayProgram, glsl::overlayVertex(), glsl::overlayFragment(), error) ||
        !buildProgram(gl.lineProgram, glsl::lineVertex(), glsl::lineFragment(), error) ||
        !buildProgram(gl.shadowProgram, glsl::shadowVertex(), glsl::shadowFragment(), error) ||
        !buildProgram(gl.postProgram, glsl::fullscreenVertex(), glsl::postFragment(), error) ||
        !buildProgram(gl.waterProgram, expanded("water.vert"), expanded("water.frag"), error) ||
        !buildProgram(gl.splashSplatProgram, shared("splash.vert"), shared("splash_splat.frag"),
                      error) ||
        !buildProgram(gl.splashBlurProgram, shared("splash_triangle.vert"),
                      shared("splash_blur.frag"), error) ||
        !buildProgram(gl.splashCompositeProgram, shared("splash_triangle.vert"),
                      shared("splash_composite.frag"), error))
        return false;

    // The water uniform block.
    gl.waterBlockBuffer.reset(makeBuffer(kWaterBlockBytes, nullptr, GL_DYNAMIC_STORAGE_BIT));

    // The FFT ocean compute program; the ocean stays off without it.
    {
        std::string oceanError;
        gl.oceanProgram.reset(linkComputeProgram(shared("shaders/ocean.comp").c_str(), oceanError));
        if (!gl.oceanProgram) std::fprintf(stderr, "qz: FFT ocean unavailable (%s)\n", oceanError.c_str());
    }

    // The spectrum tables (built by the first init of the process, then
    // shared) and the FFT work storage.
    const ocean::Tables& tables = ocean::buildCascades();
    gl.oceanSpectrumBuffer.reset(
        makeBuffer(GLsizeiptr(tables.h0.size() * sizeof(glm::vec4)), tables.h0.data(), 0));
    gl.oceanWorkBuffer.reset(makeBuffer(kOceanWorkBytes, nullptr, 0));

    // The ocean displacement array, every level zero.
    gl.oceanTexture.reset(createGlName(GlKind::Texture, GL_TEXTURE_2D_ARRAY));
    glTextureStorage3D(gl.oceanTexture.get(), kOceanLevels, GL_RGBA16F, kOceanSize, kOceanSize,
                       kOceanLayers);
    for (GLint level = 0; level < kOceanLevels; ++level)
        glClearTexImage(gl.oceanTexture.get(), level, GL_RGBA, GL_FLOAT, nullptr);
    setFilters(gl.oceanTexture.get(), GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR);
    setWraps(gl.oceanTexture.get(), GL_REPEAT);
    glTextureParameteri(gl.oceanTexture.get(), GL_TEXTURE_MAX_LEVEL, kOceanLevels - 1);
    if (maxAnisotropy_ > 1.0f)
        glTextureParameterf(gl.oceanTexture.get(), GL_TEXTURE_MAX_ANISOTROPY,
                            std::min(maxAnisotropy_, float(ocean::kMaxAniso)));

    // Splash droplet quads (the splash pass gives the buffer storage).
    gl.splashVao.reset(createGlName(GlKind::VertexArray));
    gl.splashVertexBuffer.reset(createGlName(GlKind::Buffer));
    glVertexArrayVertexBuffer(gl.splashVao.get(), 0, gl.splashVertexBuffer.get(), 0, kSplashStride);
    setVertexAttribute(gl.splashVao.get(), 0, 3, GL_FLOAT, false, 0);
    setVertexAttribute(gl.splashVao.get(), 1, 2, GL_FLOAT, false, 12);
    setVertexAttribute(gl.splashVao.get(), 2, 1, GL_FLOAT, false, 20);

    // Effect particles.
    if (!buildProgram(gl.particleProgram, glsl::particleVertex(), glsl::particleFragment(), error))
        return false;
    gl.particleVao.reset(createGlName(GlKind::VertexArray));
    gl.particleVertexBuffer.reset(createGlName(GlKind::Buffer));
    glVertexArrayVertexBuffer(gl.particleVao.get(), 0, gl.particleVertexBuffer.get(), 0,
                              kParticleStride);
    setVertexAttribute(gl.particleVao.get(), 0, 3, GL_FLOAT, false, 0);
    setVertexAttribute(gl.particleVao.get(), 1, 2, GL_FLOAT, false, 12);
    setVertexAttribute(gl.particleVao.get(), 2, 4, GL_UNSIGNED_BYTE, true, 20);

    // Buffer-less draws and debug lines.
    gl.emptyVao.reset(createGlName(GlKind::VertexArray));
    gl.lineVao.reset(createGlName(GlKind::VertexArray));
    setVertexAttribute(gl.lineVao.get(), 0, 3, GL_FLOAT, false, 0);
    setVertexAttribute(gl.lineVao.get(), 1, 4, GL_UNSIGNED_BYTE, true, 12);

    // Tightly packed pixel rows everywhere.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);

    // The white texel and the debug font.
    gl.whiteTexture.reset(makeTexture2D(GL_TEXTURE_2D, GL_RGBA8, 1, 1));
    const uint8_t white[4] = {255, 255, 255, 255};
    glTextureSubImage2D(gl.whiteTexture.get(), 0, 0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, white);
    const std::vector<uint8_t> font = bakeDebugFont();
    gl.fontTexture.reset(makeTexture2D(GL_TEXTURE_2D, GL_R8, kDebugFontWidth, kDebugFontHeight));
    if (font.size() >= size_t(kDebugFontWidth) * kDebugFontHeight)
        glTextureSubImage2D(gl.fontTexture.get(), 0, 0, 0, kDebugFontWidth, kDebugFontHeight, GL_RED,
                            GL_UNSIGNED_BYTE, font.data());
    setFilters(gl.fontTexture.get(), GL_NEAREST, GL_NEAREST);

    // The 2D overlay (the overlay pass gives the buffer storage).
    gl.overlayVao.reset(createGlName(GlKind::VertexArray));
    gl.overlayVertexBuffer.reset(createGlName(GlKind::Buffer));
    glVertexArrayVertexBuffer(gl.overlayVao.get(), 0, gl.overlayVertexBuffer.get(), 0,
                              kOverlayStride);
    setVertexAttribute(gl.overlayVao.get(), 0, 2, GL_FLOAT, false, 0);
    setVertexAttribute(gl.overlayVao.get(), 1, 2, GL_FLOAT, false, 8);
    setVertexAttribute(gl.overlayVao.get(), 2, 4, GL_UNSIGNED_BYTE, true, 16);

    // The shadow maps; the translated shaders' atlas starts cleared.
    makeShadowTarget(gl.sunShadowMap, gl.sunShadowFramebuffer, kSunShadowWidth, kSunShadowHeight);
    makeShadowTarget(gl.originalShadowMap, gl.originalShadowFramebuffer, kOriginalShadowWidth,
                     kOriginalShadowHeight);
    const GLfloat farDepth = 1.0f;
    glClearNamedFramebufferfv(gl.originalShadowFramebuffer.get(), GL_DEPTH, 0, &farDepth);

    // The light ramps of a default environment.
    const std::vector<uint8_t> ramps = lightRampImage(scene::Environment{});
    gl.lightRampTexture.reset(
        makeTexture2D(GL_TEXTURE_2D, GL_RGBA8, kRampImageWidth, kRampImageHeight));
    if (ramps.size() >= size_t(kRampImageWidth) * kRampImageHeight * 4)
        glTextureSubImage2D(gl.lightRampTexture.get(), 0, 0, 0, kRampImageWidth, kRampImageHeight,
                            GL_RGBA, GL_UNSIGNED_BYTE, ramps.data());
    setFilters(gl.lightRampTexture.get(), GL_LINEAR, GL_LINEAR);
    setWraps(gl.lightRampTexture.get(), GL_CLAMP_TO_EDGE);

    // The light-cookie array (filled by uploads).
    gl.cookieTexture.reset(createGlName(GlKind::Texture, GL_TEXTURE_2D_ARRAY));
    glTextureStorage3D(gl.cookieTexture.get(), 1, GL_RGBA8, kCookieSize, kCookieSize,
                       GLsizei(kCookieLayers));
    setFilters(gl.cookieTexture.get(), GL_LINEAR, GL_LINEAR);
    setWraps(gl.cookieTexture.get(), GL_CLAMP_TO_EDGE);

    // Uniform buffer offsets.
    GLint alignment = 256;
    glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &alignment);
    gl.uboAlignment = alignment > 0 ? alignment : 256;

    // The black cube map.
    gl.blackCubeTexture.reset(makeTexture2D(GL_TEXTURE_CUBE_MAP, GL_RGBA8, 1, 1));
    const uint8_t black[4] = {0, 0, 0, 255};
    for (GLint face = 0; face < 6; ++face)
        glTextureSubImage3D(gl.blackCubeTexture.get(), 0, 0, 0, face, 1, 1, 1, GL_RGBA,
                            GL_UNSIGNED_BYTE, black);

    // The translated shaders' frame constants and the sun shadow block.
    gl.frameBlockBuffer.reset(makeBuffer(kFrameBlockBytes, nullptr, GL_DYNAMIC_STORAGE_BIT));
    gl.sunShadowBuffer.reset(makeBuffer(kSunShadowBytes, nullptr, GL_DYNAMIC_STORAGE_BIT));

    return true;
}

size_t GlRenderer::residentCount() const {
    if (!gl_) return 0;
    const size_t keyedMeshes = size_t(std::count_if(gl_->meshes.begin(), gl_->meshes.end(),
                                                    [](const GlMesh& m) { return m.key != 0; }));
    return gl_->textureCache.size() + gl_->meshCache.size() + keyedMeshes;
}

void GlRenderer::invalidateSwapchain() {}

void GlRenderer::shutdown() {
    if (context_ == nullptr) return;
    printPresentStatistics();
    SDL_GL_MakeCurrent(window_, context_);
    retainedParts_.clear();
    releaseGpuResources();
    SDL_GL_DeleteContext(context_);
    context_ = nullptr;
}

void GlRenderer::releaseGpuResources() {
    drawList_.clear();
    deferredOriginals_.clear();
    if (!gl_) return;
    // Deleting names needs this renderer's context: another renderer (a
    // swap in progress) may have made its own current meanwhile.
    if (context_ != nullptr && SDL_GL_GetCurrentContext() != context_)
        SDL_GL_MakeCurrent(window_, context_);
    // The scene targets go first, framebuffers before their attachments;
    // the rest goes in reverse order of declaration: the translated
    // programs, the meshes, the textures, then the objects of init.
    gl_->sceneTargets.release();
    gl_.reset();
}

void GLAPIENTRY GlRenderer::debugMessage(GLenum, GLenum, GLuint id, GLenum severity, GLsizei,
                                         const GLchar* message, const void*) {
    if (severity == GL_DEBUG_SEVERITY_NOTIFICATION) return;
    std::fprintf(stderr, "[gl debug %u] %s\n", unsigned(id), message != nullptr ? message : "");
}

std::string GlRenderer::presentStatisticsLine(std::span<const int64_t> stamps) {
    if (stamps.size() < 3) return {};
    // The first present starts the measured span.
    const size_t count = stamps.size() - 2;
    const double seconds = double(stamps.back() - stamps[1]) / 1e9;
    const double rate = seconds > 0.0 ? double(count) / seconds : 0.0;
    char line[128];
    std::snprintf(line, sizeof line, "qz: presents %zu in %.2f s = %.1f/s (gl)\n", count, seconds,
                  rate);
    return line;
}

void GlRenderer::printPresentStatistics() const {
    const std::string line = presentStatisticsLine(presentTimes_);
    if (!line.empty()) std::fputs(line.c_str(), stderr);
}

std::unique_ptr<Renderer> makeGlRenderer() { return std::make_unique<GlRenderer>(); }

} // namespace qz::render
