// The renderer's lifecycle: what init creates (checked by querying the
// driver), the debug output, the present statistics, shutdown and the
// destructor.
#include "GlTestScenes.h"
#include "GlTestWindow.h"

#include "render/DebugText.h"
#include "render/gl/GlRendererFactory.h"
#include "render/translated/LightTextures.h"
#include "render/water/Ocean.h"
#include "scene/model/Environment.h"

#include <SDL.h>
#include <epoxy/egl.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <vector>

namespace qz::render {
namespace {

using test::makeGlTestRenderer;
using test::textureBytes;
using test::textureLevelParameter;
using test::textureParameter;

// --- Without GL --------------------------------------------------------------

TEST(GlLifecycle, PresentStatisticsLineLeavesOutTheFirstPresent) {
    struct Case {
        std::vector<int64_t> stamps;
        const char* line;
    };
    const Case cases[] = {
        {{}, ""},
        {{0}, ""},
        {{0, 1'000'000'000}, ""},
        {{0, 1'000'000'000, 3'000'000'000}, "qz: presents 1 in 2.00 s = 0.5/s (gl)\n"},
        // A long first frame does not count: the span starts at the second stamp.
        {{-50'000'000'000, 1'000'000'000, 1'500'000'000, 2'000'000'000, 3'000'000'000},
         "qz: presents 3 in 2.00 s = 1.5/s (gl)\n"},
        // Stamps that do not advance give no rate rather than an infinite one.
        {{7, 7, 7}, "qz: presents 1 in 0.00 s = 0.0/s (gl)\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GlRenderer::presentStatisticsLine(c.stamps), c.line) << c.stamps.size() << " stamps";
}

TEST(GlLifecycle, UninitialisedRendererIsInertAndDestroyable) {
    testing::internal::CaptureStderr();
    {
        GlRenderer renderer;
        EXPECT_EQ(renderer.windowFlags(), 2u);
        EXPECT_EQ(renderer.residentCount(), 0u);
        EXPECT_EQ(renderer.resources(), nullptr);
        EXPECT_FALSE(renderer.hasDebugOutput());
        EXPECT_EQ(renderer.maxAnisotropy(), 1.0f);
        renderer.invalidateSwapchain();
        renderer.shutdown();
        renderer.shutdown();
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(makeGlRenderer()->windowFlags(), 2u);
}

// --- Lifecycle on the driver -------------------------------------------------

TEST(GlLifecycle, InitFailsWithoutAWindowAndStaysDestroyable) {
    std::string why;
    if (test::glTestWindow(why) == nullptr) GTEST_SKIP() << why;
    GlRenderer renderer;
    ASSERT_TRUE(renderer.prepare(why)) << why;
    std::string error;
    EXPECT_FALSE(renderer.init(nullptr, error));
    EXPECT_EQ(error.rfind("SDL_GL_CreateContext: ", 0), 0u) << error;
    EXPECT_GT(error.size(), std::strlen("SDL_GL_CreateContext: "));
    EXPECT_EQ(renderer.resources(), nullptr);
    renderer.shutdown();
}

TEST(GlLifecycle, InitRejectsContextsBelow45AndKeepsThem) {
    std::string why;
    SDL_Window* window = test::glTestWindow(why);
    if (window == nullptr) GTEST_SKIP() << why;
    std::string error;
    {
        GlRenderer renderer;
        ASSERT_TRUE(renderer.prepare(why)) << why;
        // An OpenGL ES 3 context stands in for an old desktop driver.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        const bool ok = renderer.init(window, error);
        const SDL_GLContext current = SDL_GL_GetCurrentContext();
        const int version = current != nullptr ? epoxy_gl_version() : 0;
        ASSERT_TRUE(renderer.prepare(why)) << why; // back to the usual request
        if (current == nullptr) GTEST_SKIP() << "no OpenGL ES context here: " << error;
        if (version > 44) GTEST_SKIP() << "the ES context reports version " << version;
        EXPECT_FALSE(ok);
        EXPECT_EQ(error, "OpenGL 4.5+ required (DSA), got " + std::to_string(version));
        EXPECT_EQ(renderer.resources(), nullptr);
    } // the destructor destroys the context that init kept
    EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr);
}

TEST(GlLifecycle, ShutdownReleasesEverythingOnceAndWindowFlagsStay) {
    QZ_GL_TEST_RENDERER(r);
    EXPECT_EQ(r->windowFlags(), 2u);
    ASSERT_NE(r->resources(), nullptr);
    const uint32_t program = r->resources()->sceneProgram.get();
    EXPECT_TRUE(glIsProgram(program));
    EXPECT_EQ(SDL_GL_GetCurrentContext() != nullptr, true);

    r->shutdown();
    EXPECT_EQ(r->resources(), nullptr);
    EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr) << "the context is destroyed";
    EXPECT_EQ(r->windowFlags(), 2u);
    EXPECT_EQ(r->residentCount(), 0u);
    r->shutdown(); // harmless
}

TEST(GlLifecycle, SecondInitReplacesTheContextAndTheObjectSet) {
    QZ_GL_TEST_RENDERER(r);
    std::string why;
    SDL_Window* window = test::glTestWindow(why);
    const SDL_GLContext first = SDL_GL_GetCurrentContext();
    // A state of the first context that the renderer never sets: a context
    // made anew has the default back.
    glHint(GL_FRAGMENT_SHADER_DERIVATIVE_HINT, GL_NICEST);
    std::string error;
    ASSERT_TRUE(r->init(window, error)) << error;
    GLint hint = 0;
    glGetIntegerv(GL_FRAGMENT_SHADER_DERIVATIVE_HINT, &hint);
    EXPECT_EQ(hint, GL_DONT_CARE) << "the current context is a new one";
    // The first context (an EGL context on SDL's offscreen driver) is gone,
    // and with it every object of the first set. (When the new context has
    // the first one's address, the first was freed before it was made.)
    const EGLDisplay display = eglGetCurrentDisplay();
    if (display != EGL_NO_DISPLAY && SDL_GL_GetCurrentContext() != first) {
        EGLint id = 0;
        EXPECT_EQ(eglQueryContext(display, EGLContext(first), EGL_CONFIG_ID, &id), EGL_FALSE);
        EXPECT_EQ(eglGetError(), EGL_BAD_CONTEXT);
    }
    const GlResources& gl = *r->resources();
    // The new set lives in the new context.
    for (uint32_t program : {gl.sceneProgram.get(), gl.postProgram.get(), gl.particleProgram.get()}) {
        GLint linked = GL_FALSE;
        ASSERT_TRUE(glIsProgram(program));
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        EXPECT_EQ(linked, GL_TRUE);
    }
    EXPECT_TRUE(glIsTexture(gl.sunShadowMap.get()));
}

TEST(GlLifecycle, ResidentCountAddsCachesAndKeyedMeshes) {
    QZ_GL_TEST_RENDERER(r);
    EXPECT_EQ(r->residentCount(), 0u);
    // Fill the caches with empty (name-less) entries, as an upload would.
    auto& gl = const_cast<GlResources&>(*r->resources());
    gl.textureCache[11];
    gl.textureCache[12];
    gl.meshCache[21];
    gl.meshes.resize(4);
    gl.meshes[1].key = 5;
    gl.meshes[3].key = 9; // meshes 0 and 2 have no key
    EXPECT_EQ(r->residentCount(), 2u + 1u + 2u);
}

TEST(GlLifecycle, PresentStatisticsPrintOnceByShutdownOrByTheDestructor) {
    const std::regex line(R"(qz: presents 1 in [0-9]+\.[0-9]{2} s = [0-9]+\.[0-9]/s \(gl\)\n)");
    for (bool explicitShutdown : {true, false}) {
        SCOPED_TRACE(explicitShutdown ? "shutdown, then destruction" : "destruction only");
        setenv("QZ_VK_PRESENT_STATS", "", 1); // defined, empty: still on
        std::string why;
        auto r = makeGlTestRenderer(why);
        unsetenv("QZ_VK_PRESENT_STATS");
        if (!r && test::glDriverMissing(why)) GTEST_SKIP() << why;
        ASSERT_NE(r, nullptr) << why;
        for (int i = 0; i < 3; ++i) r->present();
        ASSERT_EQ(r->presentTimes().size(), 3u);

        testing::internal::CaptureStderr();
        if (explicitShutdown) r->shutdown();
        r.reset();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(std::regex_match(err, line)) << err;
    }
}

TEST(GlLifecycle, NoPresentStatisticsWithoutTheVariable) {
    unsetenv("QZ_VK_PRESENT_STATS");
    QZ_GL_TEST_RENDERER(r);
    for (int i = 0; i < 3; ++i) r->present();
    EXPECT_TRUE(r->presentTimes().empty());
    testing::internal::CaptureStderr();
    r.reset();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// --- Capabilities and debug output -------------------------------------------

TEST(GlLifecycle, CapabilitiesMatchTheDriver) {
    QZ_GL_TEST_RENDERER(r);
    ASSERT_GE(epoxy_gl_version(), 46) << "the test window asks for a 4.6 context";
    // The context prepare asked for: core profile, a 24-bit depth buffer
    // (the offscreen test surface is single-buffered whatever is asked).
    GLint profile = 0, depthBits = 0;
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    glGetNamedFramebufferAttachmentParameteriv(0, GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE,
                                               &depthBits);
    EXPECT_EQ(profile & GL_CONTEXT_CORE_PROFILE_BIT, GL_CONTEXT_CORE_PROFILE_BIT);
    EXPECT_GE(depthBits, 24);
    EXPECT_EQ(r->hasS3tc(), epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc"));
    GLfloat driverMax = 0.0f;
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY, &driverMax);
    EXPECT_EQ(r->maxAnisotropy(), driverMax);
    GLint alignment = 0;
    glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &alignment);
    EXPECT_EQ(r->resources()->uboAlignment, alignment);

    // Pixel rows are tightly packed both ways.
    GLint unpack = 0, pack = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpack);
    glGetIntegerv(GL_PACK_ALIGNMENT, &pack);
    EXPECT_EQ(unpack, 1);
    EXPECT_EQ(pack, 1);

    // No debug context was asked for: no callback, no debug output.
    EXPECT_FALSE(r->hasDebugOutput());
    EXPECT_FALSE(glIsEnabled(GL_DEBUG_OUTPUT));
    void* callback = nullptr;
    glGetPointerv(GL_DEBUG_CALLBACK_FUNCTION, &callback);
    EXPECT_EQ(callback, nullptr);
    EXPECT_EQ(r->describe().find("KHR_debug"), std::string::npos);
}

/// A renderer on a debug context (prepare itself never asks for one).
std::unique_ptr<GlRenderer> makeDebugRenderer(std::string& why) {
    SDL_Window* window = test::glTestWindow(why);
    if (window == nullptr) return nullptr;
    auto renderer = std::make_unique<GlRenderer>();
    if (!renderer->prepare(why)) return nullptr;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_DEBUG_FLAG);
    const bool ok = renderer->init(window, why);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, 0);
    return ok ? std::move(renderer) : nullptr;
}

TEST(GlLifecycle, DebugContextPrintsMessagesButNotNotifications) {
    std::string why;
    auto r = makeDebugRenderer(why);
    if (!r && (test::glDriverMissing(why) || why.empty())) GTEST_SKIP() << why;
    ASSERT_NE(r, nullptr) << why;
    GLint flags = 0;
    glGetIntegerv(GL_CONTEXT_FLAGS, &flags);
    if ((flags & GL_CONTEXT_FLAG_DEBUG_BIT) == 0) GTEST_SKIP() << "the driver gave no debug context";

    EXPECT_TRUE(r->hasDebugOutput());
    EXPECT_TRUE(glIsEnabled(GL_DEBUG_OUTPUT));
    EXPECT_TRUE(glIsEnabled(GL_DEBUG_OUTPUT_SYNCHRONOUS));
    EXPECT_NE(r->describe().find(" | KHR_debug"), std::string::npos) << r->describe();

    // Let every message reach the callback (low severity is off by default):
    // the callback alone decides what is printed.
    glDebugMessageControl(GL_DONT_CARE, GL_DONT_CARE, GL_DONT_CARE, 0, nullptr, GL_TRUE);
    testing::internal::CaptureStderr();
    glDebugMessageInsert(GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_MARKER, 17,
                         GL_DEBUG_SEVERITY_NOTIFICATION, -1, "quiet note");
    glDebugMessageInsert(GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_ERROR, 4242,
                         GL_DEBUG_SEVERITY_HIGH, -1, "loud problem");
    glDebugMessageInsert(GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_OTHER, 7, GL_DEBUG_SEVERITY_LOW,
                         -1, "small problem");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[gl debug 4242] loud problem\n[gl debug 7] small problem\n");
}

// --- The object set of init --------------------------------------------------

TEST(GlLifecycle, InitCreatesTheTexturesWithTheirStorageAndSampling) {
    QZ_GL_TEST_RENDERER(r);
    const GlResources& gl = *r->resources();
    struct Case {
        const char* name;
        GlTextureName GlResources::*field;
        GLenum target, format;
        GLint width, height, depth, levels;
        GLint minFilter, magFilter, wrap, compare;
    };
    constexpr GLint kDefaultMin = GL_NEAREST_MIPMAP_LINEAR;
    const Case cases[] = {
        {"ocean", &GlResources::oceanTexture, GL_TEXTURE_2D_ARRAY, GL_RGBA16F, 128, 128, 9, 8,
         GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, GL_REPEAT, GL_NONE},
        {"white", &GlResources::whiteTexture, GL_TEXTURE_2D, GL_RGBA8, 1, 1, 1, 1, kDefaultMin,
         GL_LINEAR, GL_REPEAT, GL_NONE},
        {"font", &GlResources::fontTexture, GL_TEXTURE_2D, GL_R8, 128, 48, 1, 1, GL_NEAREST,
         GL_NEAREST, GL_REPEAT, GL_NONE},
        {"sun shadow", &GlResources::sunShadowMap, GL_TEXTURE_2D, GL_DEPTH_COMPONENT32F, 6144, 2048,
         1, 1, GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_COMPARE_REF_TO_TEXTURE},
        {"original shadow", &GlResources::originalShadowMap, GL_TEXTURE_2D, GL_DEPTH_COMPONENT32F,
         4096, 3072, 1, 1, GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_COMPARE_REF_TO_TEXTURE},
        {"light ramp", &GlResources::lightRampTexture, GL_TEXTURE_2D, GL_RGBA8, 256, 128, 1, 1,
         GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_NONE},
        {"cookies", &GlResources::cookieTexture, GL_TEXTURE_2D_ARRAY, GL_RGBA8, 256, 256, 16, 1,
         GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_NONE},
        {"black cube", &GlResources::blackCubeTexture, GL_TEXTURE_CUBE_MAP, GL_RGBA8, 1, 1, 1, 1,
         kDefaultMin, GL_LINEAR, GL_REPEAT, GL_NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t t = (gl.*c.field).get();
        ASSERT_TRUE(glIsTexture(t));
        EXPECT_EQ(textureParameter(t, GL_TEXTURE_TARGET), GLint(c.target));
        EXPECT_EQ(textureParameter(t, GL_TEXTURE_IMMUTABLE_FORMAT), GL_TRUE);
        EXPECT_EQ(textureParameter(t, GL_TEXTURE_IMMUTABLE_LEVELS), c.levels);
        EXPECT_EQ(textureLevelParameter(t, GL_TEXTURE_INTERNAL_FORMAT), GLint(c.format));
        EXPECT_EQ(textureLevelParameter(t, GL_TEXTURE_WIDTH), c.width);
        EXPECT_EQ(textureLevelParameter(t, GL_TEXTURE_HEIGHT), c.height);
        EXPECT_EQ(textureLevelParameter(t, GL_TEXTURE_DEPTH), c.depth);
        EXPECT_EQ(textureParameter(t, GL_TEXTURE_MIN_FILTER), c.minFilter);
        EXPECT_EQ(textureParameter(t, GL_TEXTURE_MAG_FILTER), c.magFilter);
        EXPECT_EQ(textureParameter(t, GL_TEXTURE_WRAP_S), c.wrap);
        EXPECT_EQ(textureParameter(t, GL_TEXTURE_WRAP_T), c.wrap);
        EXPECT_EQ(textureParameter(t, GL_TEXTURE_COMPARE_MODE), c.compare);
        if (c.compare != GL_NONE) {
            EXPECT_EQ(textureParameter(t, GL_TEXTURE_COMPARE_FUNC), GL_LEQUAL);
        }
    }
    EXPECT_EQ(textureParameter(gl.oceanTexture.get(), GL_TEXTURE_MAX_LEVEL), 7);
    GLfloat anisotropy = 0.0f;
    glGetTextureParameterfv(gl.oceanTexture.get(), GL_TEXTURE_MAX_ANISOTROPY, &anisotropy);
    EXPECT_EQ(anisotropy, r->maxAnisotropy() > 1.0f ? std::min(r->maxAnisotropy(), 8.0f) : 1.0f);
    // Textures the frame makes later are not made by init.
    EXPECT_EQ(gl.waveFieldTexture.get(), 0u);
    for (const UiImageSlot& slot : gl.uiImages) EXPECT_EQ(slot.texture.get(), 0u);
}

TEST(GlLifecycle, InitFillsTheStaticTextures) {
    QZ_GL_TEST_RENDERER(r);
    const GlResources& gl = *r->resources();

    EXPECT_EQ(textureBytes(gl.whiteTexture.get(), 0, 4), std::vector<uint8_t>(4, 255));

    const std::vector<uint8_t> cube = textureBytes(gl.blackCubeTexture.get(), 0, 6 * 4);
    for (size_t face = 0; face < 6; ++face)
        EXPECT_EQ(std::vector<uint8_t>(cube.begin() + face * 4, cube.begin() + face * 4 + 4),
                  (std::vector<uint8_t>{0, 0, 0, 255}))
            << "face " << face;

    EXPECT_EQ(textureBytes(gl.fontTexture.get(), 0, 128 * 48, GL_RED), bakeDebugFont());
    EXPECT_EQ(textureBytes(gl.lightRampTexture.get(), 0, 256 * 128 * 4), lightRampImage(scene::Environment{}));

    // Every ocean level starts at zero.
    for (GLint level : {0, 3, 7}) {
        const size_t side = size_t(128 >> level);
        std::vector<float> texels(side * side * 9 * 4, 5.0f);
        glGetTextureImage(gl.oceanTexture.get(), level, GL_RGBA, GL_FLOAT,
                          GLsizei(texels.size() * sizeof(float)), texels.data());
        EXPECT_TRUE(std::all_of(texels.begin(), texels.end(), [](float v) { return v == 0.0f; }))
            << "level " << level;
    }

    // The translated shaders' shadow atlas starts at the far plane.
    for (auto [x, y] : {std::pair{0, 0}, std::pair{4095, 3071}, std::pair{2048, 1500}})
        EXPECT_EQ(test::textureDepth(gl.originalShadowMap.get(), x, y), 1.0f) << x << ", " << y;

}

TEST(GlLifecycle, InitCreatesTheBuffersWithTheirSizesAndFlags) {
    QZ_GL_TEST_RENDERER(r);
    const GlResources& gl = *r->resources();
    const ocean::Tables& tables = ocean::buildCascades();
    const GLint spectrumBytes = GLint(tables.h0.size() * sizeof(glm::vec4));
    struct Case {
        const char* name;
        GlBufferName GlResources::*field;
        GLint size, flags;
    };
    const Case cases[] = {
        {"water block", &GlResources::waterBlockBuffer, 13808, GL_DYNAMIC_STORAGE_BIT},
        {"ocean spectrum", &GlResources::oceanSpectrumBuffer, spectrumBytes, 0},
        {"ocean work", &GlResources::oceanWorkBuffer, 1572864, 0},
        {"frame block", &GlResources::frameBlockBuffer, 31776, GL_DYNAMIC_STORAGE_BIT},
        {"sun shadow block", &GlResources::sunShadowBuffer, 304, GL_DYNAMIC_STORAGE_BIT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t b = (gl.*c.field).get();
        ASSERT_TRUE(glIsBuffer(b));
        GLint size = -1, immutable = -1, flags = -1;
        glGetNamedBufferParameteriv(b, GL_BUFFER_SIZE, &size);
        glGetNamedBufferParameteriv(b, GL_BUFFER_IMMUTABLE_STORAGE, &immutable);
        glGetNamedBufferParameteriv(b, GL_BUFFER_STORAGE_FLAGS, &flags);
        EXPECT_EQ(size, c.size);
        EXPECT_EQ(immutable, GL_TRUE);
        EXPECT_EQ(flags, c.flags);
    }

    // The spectrum buffer holds the whole process-wide table.
    std::vector<glm::vec4> spectrum(tables.h0.size());
    glGetNamedBufferSubData(gl.oceanSpectrumBuffer.get(), 0, spectrumBytes, spectrum.data());
    EXPECT_EQ(std::memcmp(spectrum.data(), tables.h0.data(), size_t(spectrumBytes)), 0);

    // Vertex buffers whose storage their pass makes exist as names only;
    // the scene's buffers come with uploads.
    for (const GlBufferName* b : {&gl.splashVertexBuffer, &gl.particleVertexBuffer, &gl.overlayVertexBuffer}) {
        ASSERT_TRUE(glIsBuffer(b->get()));
        GLint size = -1;
        glGetNamedBufferParameteriv(b->get(), GL_BUFFER_SIZE, &size);
        EXPECT_EQ(size, 0);
    }
    EXPECT_EQ(gl.lineVertexBuffer.get(), 0u);
    EXPECT_EQ(gl.materialBuffer.get(), 0u);
    EXPECT_EQ(gl.objectBuffer.get(), 0u);
    EXPECT_EQ(gl.oceanState.lastTime, -1.0);
    EXPECT_EQ(gl.oceanState.grid, 0);
    EXPECT_EQ(gl.sceneBounds, kEmptyBounds);
    EXPECT_TRUE(gl.meshes.empty() && gl.textureCache.empty() && gl.originalPrograms.empty());
    EXPECT_FALSE(gl.sceneTargets.valid);
}

TEST(GlLifecycle, ShadowFramebuffersAreDepthOnly) {
    QZ_GL_TEST_RENDERER(r);
    const GlResources& gl = *r->resources();
    const std::pair<uint32_t, uint32_t> targets[] = {
        {gl.sunShadowFramebuffer.get(), gl.sunShadowMap.get()},
        {gl.originalShadowFramebuffer.get(), gl.originalShadowMap.get()},
    };
    for (auto [framebuffer, map] : targets) {
        ASSERT_TRUE(glIsFramebuffer(framebuffer));
        GLint attached = 0, type = 0, colour = -1;
        glGetNamedFramebufferAttachmentParameteriv(framebuffer, GL_DEPTH_ATTACHMENT,
                                                   GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &attached);
        glGetNamedFramebufferAttachmentParameteriv(framebuffer, GL_COLOR_ATTACHMENT0,
                                                   GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &colour);
        glGetNamedFramebufferAttachmentParameteriv(framebuffer, GL_DEPTH_ATTACHMENT,
                                                   GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
        EXPECT_EQ(GLuint(attached), map);
        EXPECT_EQ(type, GL_TEXTURE);
        EXPECT_EQ(colour, GL_NONE);
        GLint drawBuffer = -1;
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
        glGetIntegerv(GL_DRAW_BUFFER, &drawBuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        EXPECT_EQ(drawBuffer, GL_NONE);
        EXPECT_EQ(glCheckNamedFramebufferStatus(framebuffer, GL_DRAW_FRAMEBUFFER),
                  GLenum(GL_FRAMEBUFFER_COMPLETE));
    }
}

TEST(GlLifecycle, VertexArraysHaveTheVertexLayouts) {
    QZ_GL_TEST_RENDERER(r);
    const GlResources& gl = *r->resources();
    struct Attribute {
        GLint size;
        GLenum type;
        bool normalized;
        GLint offset;
    };
    struct Case {
        const char* name;
        uint32_t vao, buffer;
        GLint stride;
        std::vector<Attribute> attributes; // locations 0, 1, ...
    };
    const Case cases[] = {
        {"splash", gl.splashVao.get(), gl.splashVertexBuffer.get(), 24,
         {{3, GL_FLOAT, false, 0}, {2, GL_FLOAT, false, 12}, {1, GL_FLOAT, false, 20}}},
        {"particle", gl.particleVao.get(), gl.particleVertexBuffer.get(), 24,
         {{3, GL_FLOAT, false, 0}, {2, GL_FLOAT, false, 12}, {4, GL_UNSIGNED_BYTE, true, 20}}},
        {"line", gl.lineVao.get(), 0, -1, {{3, GL_FLOAT, false, 0}, {4, GL_UNSIGNED_BYTE, true, 12}}},
        {"overlay", gl.overlayVao.get(), gl.overlayVertexBuffer.get(), 20,
         {{2, GL_FLOAT, false, 0}, {2, GL_FLOAT, false, 8}, {4, GL_UNSIGNED_BYTE, true, 16}}},
        {"empty", gl.emptyVao.get(), 0, -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(glIsVertexArray(c.vao));
        for (GLuint index = 0; index < 6; ++index) {
            auto get = [&](GLenum name) {
                GLint value = -1;
                glGetVertexArrayIndexediv(c.vao, index, name, &value);
                return value;
            };
            if (index >= c.attributes.size()) {
                EXPECT_EQ(get(GL_VERTEX_ATTRIB_ARRAY_ENABLED), GL_FALSE) << "attribute " << index;
                continue;
            }
            const Attribute& a = c.attributes[index];
            EXPECT_EQ(get(GL_VERTEX_ATTRIB_ARRAY_ENABLED), GL_TRUE) << index;
            EXPECT_EQ(get(GL_VERTEX_ATTRIB_ARRAY_SIZE), a.size) << index;
            EXPECT_EQ(get(GL_VERTEX_ATTRIB_ARRAY_TYPE), GLint(a.type)) << index;
            EXPECT_EQ(get(GL_VERTEX_ATTRIB_ARRAY_NORMALIZED), a.normalized ? GL_TRUE : GL_FALSE) << index;
            EXPECT_EQ(get(GL_VERTEX_ATTRIB_ARRAY_INTEGER), GL_FALSE) << index;
            EXPECT_EQ(get(GL_VERTEX_ATTRIB_RELATIVE_OFFSET), a.offset) << index;
        }
        glBindVertexArray(c.vao);
        for (GLuint index = 0; index < c.attributes.size(); ++index) {
            GLint binding = -1;
            glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_BINDING, &binding);
            EXPECT_EQ(binding, 0) << index;
        }
        GLint buffer = -1, stride = -1;
        GLint64 offset = -1;
        glGetIntegeri_v(GL_VERTEX_BINDING_BUFFER, 0, &buffer);
        glGetIntegeri_v(GL_VERTEX_BINDING_STRIDE, 0, &stride);
        glGetInteger64i_v(GL_VERTEX_BINDING_OFFSET, 0, &offset);
        glBindVertexArray(0);
        EXPECT_EQ(GLuint(buffer), c.buffer);
        if (c.stride >= 0) {
            EXPECT_EQ(stride, c.stride);
            EXPECT_EQ(offset, 0);
        }
    }
}

} // namespace
} // namespace qz::render
