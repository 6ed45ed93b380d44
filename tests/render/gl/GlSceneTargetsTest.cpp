#include "GlTestScenes.h"
#include "GlTestWindow.h"

#include "render/ScreenFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qz::render {
namespace {

using test::firstTexel;
using test::resizeGlTestWindow;
using test::textureLevelParameter;
using test::textureParameter;

TEST(GlSceneTargetsHalfSize, HalvesAndCountsChainLevels) {
    struct Case {
        int32_t width, height, halfWidth, halfHeight, levels;
    };
    const Case cases[] = {
        {1, 1, 1, 1, 1},       {3, 2, 1, 1, 1},     {4, 3, 2, 1, 2},     {5, 9, 2, 4, 3},
        {64, 64, 32, 32, 6},   {63, 2, 31, 1, 5},   {1920, 1080, 960, 540, 6},
        {2, 4000, 1, 2000, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const int32_t w2 = GlRenderer::halfTargetSize(c.width);
        const int32_t h2 = GlRenderer::halfTargetSize(c.height);
        EXPECT_EQ(w2, c.halfWidth);
        EXPECT_EQ(h2, c.halfHeight);
        EXPECT_EQ(GlRenderer::halfChainLevels(w2, h2), c.levels);
    }
}

GLint renderbufferParameter(uint32_t renderbuffer, GLenum what) {
    GLint value = -1;
    glGetNamedRenderbufferParameteriv(renderbuffer, what, &value);
    return value;
}

GLint attachment(uint32_t framebuffer, GLenum point, GLenum what) {
    GLint value = -1;
    glGetNamedFramebufferAttachmentParameteriv(framebuffer, point, what, &value);
    return value;
}

/// Checks a 2D texture's format, size, level count, filters and clamping.
void expectTexture(uint32_t texture, GLenum format, int32_t width, int32_t height, int32_t levels,
                   GLenum minFilter, GLenum magFilter) {
    ASSERT_NE(texture, 0u);
    EXPECT_EQ(textureLevelParameter(texture, GL_TEXTURE_INTERNAL_FORMAT), GLint(format));
    EXPECT_EQ(textureLevelParameter(texture, GL_TEXTURE_WIDTH), width);
    EXPECT_EQ(textureLevelParameter(texture, GL_TEXTURE_HEIGHT), height);
    EXPECT_EQ(textureParameter(texture, GL_TEXTURE_IMMUTABLE_LEVELS), levels);
    EXPECT_EQ(textureParameter(texture, GL_TEXTURE_MIN_FILTER), GLint(minFilter));
    EXPECT_EQ(textureParameter(texture, GL_TEXTURE_MAG_FILTER), GLint(magFilter));
    EXPECT_EQ(textureParameter(texture, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(textureParameter(texture, GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);
}

/// Checks that `framebuffer` is complete with level 0 of `texture` as colour 0.
void expectColourTarget(uint32_t framebuffer, uint32_t texture) {
    ASSERT_NE(framebuffer, 0u);
    EXPECT_EQ(glCheckNamedFramebufferStatus(framebuffer, GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    EXPECT_EQ(attachment(framebuffer, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE), GL_TEXTURE);
    EXPECT_EQ(attachment(framebuffer, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME),
              GLint(texture));
    EXPECT_EQ(attachment(framebuffer, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_LEVEL), 0);
}

TEST(GlSceneTargets, BuildsEveryTargetForTheKey) {
    QZ_GL_TEST_RENDERER(r);
    struct Case {
        int32_t msaa;
        bool hdr;
    };
    for (const Case c : {Case{0, false}, Case{1, true}, Case{4, false}, Case{2, true}}) {
        SCOPED_TRACE("msaa " + std::to_string(c.msaa) + (c.hdr ? " hdr" : ""));
        FrameOptions options;
        options.msaa = c.msaa;
        options.hdr = c.hdr;
        r->ensureSceneTargets({30, 20}, options);
        const GlSceneTargets& t = r->resources()->sceneTargets;
        const GLenum colour = c.hdr ? GL_RGBA16F : GL_RGBA8;
        const int32_t samples = c.msaa < 1 ? 1 : c.msaa;

        EXPECT_TRUE(t.valid);
        EXPECT_EQ(t.width, 30);
        EXPECT_EQ(t.height, 20);
        EXPECT_EQ(t.samples, samples);
        EXPECT_EQ(t.hdr, c.hdr);
        EXPECT_EQ(t.halfWidth, 15);
        EXPECT_EQ(t.halfHeight, 10);
        EXPECT_EQ(t.chainLevels, 4);

        // Scene framebuffer, multisampled or not, and its resolve.
        expectTexture(t.sceneColor.get(), colour, 30, 20, 1, GL_LINEAR, GL_LINEAR);
        ASSERT_NE(t.sceneFramebuffer.get(), 0u);
        EXPECT_EQ(glCheckNamedFramebufferStatus(t.sceneFramebuffer.get(), GL_FRAMEBUFFER),
                  GLenum(GL_FRAMEBUFFER_COMPLETE));
        ASSERT_NE(t.sceneDepth.get(), 0u);
        EXPECT_EQ(renderbufferParameter(t.sceneDepth.get(), GL_RENDERBUFFER_INTERNAL_FORMAT),
                  GL_DEPTH_COMPONENT32F);
        EXPECT_EQ(renderbufferParameter(t.sceneDepth.get(), GL_RENDERBUFFER_WIDTH), 30);
        EXPECT_EQ(attachment(t.sceneFramebuffer.get(), GL_DEPTH_ATTACHMENT,
                             GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME),
                  GLint(t.sceneDepth.get()));
        if (samples > 1) {
            ASSERT_NE(t.msaaColor.get(), 0u);
            EXPECT_EQ(renderbufferParameter(t.msaaColor.get(), GL_RENDERBUFFER_INTERNAL_FORMAT),
                      GLint(colour));
            EXPECT_GE(renderbufferParameter(t.msaaColor.get(), GL_RENDERBUFFER_SAMPLES), samples);
            EXPECT_GE(renderbufferParameter(t.sceneDepth.get(), GL_RENDERBUFFER_SAMPLES), samples);
            EXPECT_EQ(attachment(t.sceneFramebuffer.get(), GL_COLOR_ATTACHMENT0,
                                 GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME),
                      GLint(t.msaaColor.get()));
            expectColourTarget(t.resolveFramebuffer.get(), t.sceneColor.get());
        } else {
            EXPECT_EQ(t.msaaColor.get(), 0u);
            EXPECT_EQ(t.resolveFramebuffer.get(), 0u);
            EXPECT_EQ(renderbufferParameter(t.sceneDepth.get(), GL_RENDERBUFFER_SAMPLES), 0);
            expectColourTarget(t.sceneFramebuffer.get(), t.sceneColor.get());
        }

        // Copies.
        expectTexture(t.colorCopy.get(), colour, 30, 20, 1, GL_LINEAR, GL_LINEAR);
        expectColourTarget(t.colorCopyFramebuffer.get(), t.colorCopy.get());
        expectTexture(t.depthCopy.get(), GL_DEPTH_COMPONENT32F, 30, 20, 1, GL_NEAREST, GL_NEAREST);
        ASSERT_NE(t.depthCopyFramebuffer.get(), 0u);
        EXPECT_EQ(attachment(t.depthCopyFramebuffer.get(), GL_DEPTH_ATTACHMENT,
                             GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME),
                  GLint(t.depthCopy.get()));
        GLint drawBuffer = -1; // draw-buffer state is only queried on the bound framebuffer
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, t.depthCopyFramebuffer.get());
        glGetIntegerv(GL_DRAW_BUFFER0, &drawBuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        EXPECT_EQ(drawBuffer, GL_NONE);
        EXPECT_EQ(glCheckNamedFramebufferStatus(t.depthCopyFramebuffer.get(), GL_FRAMEBUFFER),
                  GLenum(GL_FRAMEBUFFER_COMPLETE));

        // Splash targets.
        expectTexture(t.splashA.get(), GL_RG32F, 30, 20, 1, GL_NEAREST, GL_NEAREST);
        expectColourTarget(t.splashAFramebuffer.get(), t.splashA.get());
        expectTexture(t.splashB.get(), GL_RG32F, 30, 20, 1, GL_NEAREST, GL_NEAREST);
        expectColourTarget(t.splashBFramebuffer.get(), t.splashB.get());

        // Half-size chains and the reflection target.
        expectTexture(t.filterBlur.get(), colour, 15, 10, 4, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR);
        expectColourTarget(t.filterBlurFramebuffer.get(), t.filterBlur.get());
        expectTexture(t.feedback.get(), colour, 15, 10, 4, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR);
        expectColourTarget(t.feedbackFramebuffer.get(), t.feedback.get());
        expectTexture(t.reflection.get(), colour, 15, 10, 1, GL_LINEAR, GL_LINEAR);
        expectColourTarget(t.reflectionFramebuffer.get(), t.reflection.get());
        ASSERT_NE(t.reflectionDepth.get(), 0u);
        EXPECT_EQ(renderbufferParameter(t.reflectionDepth.get(), GL_RENDERBUFFER_INTERNAL_FORMAT),
                  GL_DEPTH_COMPONENT32F);
        EXPECT_EQ(renderbufferParameter(t.reflectionDepth.get(), GL_RENDERBUFFER_WIDTH), 15);
        EXPECT_EQ(renderbufferParameter(t.reflectionDepth.get(), GL_RENDERBUFFER_HEIGHT), 10);
        EXPECT_EQ(renderbufferParameter(t.reflectionDepth.get(), GL_RENDERBUFFER_SAMPLES), 0);
    }
}

/// Fills level 0 of `texture` (RGBA8) with one colour.
void markTexture(uint32_t texture, std::array<uint8_t, 4> colour) {
    glClearTexImage(texture, 0, GL_RGBA, GL_UNSIGNED_BYTE, colour.data());
}

TEST(GlSceneTargets, RebuildsOnlyWhenTheKeyChanges) {
    QZ_GL_TEST_RENDERER(r);
    const GlSceneTargets& t = r->resources()->sceneTargets;
    FrameOptions options;
    options.msaa = 0;
    r->ensureSceneTargets({16, 8}, options);
    const std::array<uint8_t, 4> marker{11, 22, 33, 44};
    markTexture(t.sceneColor.get(), marker);

    // msaa 0 and 1 are both one sample: the set and its content stay.
    options.msaa = 1;
    r->ensureSceneTargets({16, 8}, options);
    EXPECT_EQ(t.samples, 1);
    EXPECT_EQ(firstTexel(t.sceneColor.get()), marker);

    // A new size rebuilds at that size.
    r->ensureSceneTargets({17, 8}, options);
    EXPECT_EQ(t.width, 17);
    EXPECT_EQ(textureLevelParameter(t.sceneColor.get(), GL_TEXTURE_WIDTH), 17);
    EXPECT_EQ(t.halfWidth, 8);
    EXPECT_EQ(textureLevelParameter(t.filterBlur.get(), GL_TEXTURE_WIDTH), 8);

    // Two samples rebuild with a resolve target.
    options.msaa = 2;
    r->ensureSceneTargets({17, 8}, options);
    EXPECT_EQ(t.samples, 2);
    EXPECT_NE(t.resolveFramebuffer.get(), 0u);
    options.msaa = 1;
    r->ensureSceneTargets({17, 8}, options);
    EXPECT_EQ(t.resolveFramebuffer.get(), 0u);
    EXPECT_EQ(t.msaaColor.get(), 0u);
}

TEST(GlSceneTargets, HdrToggleRebuildsAndDropsTheFeedbackImage) {
    resizeGlTestWindow(64, 64);
    QZ_GL_TEST_RENDERER(r);
    Camera camera = test::perspectiveCamera(60.0f, 1.0f, 1000.0f);
    camera.position = {0.0f, 0.0f, 100.0f};
    ScreenFilter filter;
    filter.feedbackKeep = 0.9f; // the frame keeps its image for the next one
    FrameOptions options;
    options.screenFilter = &filter;
    const Viewport viewport{64, 64};
    r->drawFrame(camera, viewport, options);
    ASSERT_TRUE(r->feedbackValid());

    // The same key keeps the set and the image.
    r->ensureSceneTargets(viewport, options);
    EXPECT_TRUE(r->feedbackValid());

    options.hdr = true;
    r->ensureSceneTargets(viewport, options);
    EXPECT_FALSE(r->feedbackValid());
    EXPECT_EQ(textureLevelParameter(r->resources()->sceneTargets.feedback.get(), GL_TEXTURE_INTERNAL_FORMAT),
              GL_RGBA16F);
    EXPECT_EQ(textureLevelParameter(r->resources()->sceneTargets.sceneColor.get(), GL_TEXTURE_INTERNAL_FORMAT),
              GL_RGBA16F);
}

/// The most samples the device makes a renderbuffer of `format` with.
GLint mostSamplesOf(GLenum format) {
    GLint most = 0;
    glGetInternalformativ(GL_RENDERBUFFER, format, GL_SAMPLES, 1, &most); // the largest count comes first
    return std::max(most, 1);
}

TEST(GlSceneTargets, MoreSamplesThanTheDeviceMakesAreLoweredWithOneWarning) {
    QZ_GL_TEST_RENDERER(r);
    const GLint most = std::min(mostSamplesOf(GL_RGBA8), mostSamplesOf(GL_DEPTH_COMPONENT32F));
    FrameOptions options;
    options.msaa = most * 4 + 4; // more than the driver can make
    const std::string warning = "[gl] msaa " + std::to_string(options.msaa) +
                                " is more than the device offers; drawing with msaa " + std::to_string(most) + "\n";

    testing::internal::CaptureStderr();
    r->ensureSceneTargets({8, 8}, options);
    r->ensureSceneTargets({8, 8}, options);
    r->ensureSceneTargets({10, 8}, options); // a rebuild for the new size says nothing more
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed, warning);
    const GlSceneTargets& t = r->resources()->sceneTargets;
    EXPECT_TRUE(t.valid);
    EXPECT_EQ(t.samples, options.msaa) << "the key keeps the count asked for";
    EXPECT_EQ(t.drawnSamples, most);
    EXPECT_EQ(glCheckNamedFramebufferStatus(t.sceneFramebuffer.get(), GL_FRAMEBUFFER),
              GLenum(GL_FRAMEBUFFER_COMPLETE));
    if (most > 1) {
        EXPECT_EQ(renderbufferParameter(t.msaaColor.get(), GL_RENDERBUFFER_SAMPLES), most);
        EXPECT_EQ(renderbufferParameter(t.sceneDepth.get(), GL_RENDERBUFFER_SAMPLES), most);
        EXPECT_NE(t.resolveFramebuffer.get(), 0u);
    }

    // A count the driver makes prints nothing.
    options.msaa = 1;
    testing::internal::CaptureStderr();
    r->ensureSceneTargets({8, 8}, options);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(t.drawnSamples, 1);
}

TEST(GlSceneTargets, ReleaseDeletesEveryNameAndClearsTheKey) {
    QZ_GL_TEST_RENDERER(r);
    FrameOptions options;
    options.msaa = 2;
    r->ensureSceneTargets({12, 12}, options);
    GlSceneTargets& t = const_cast<GlSceneTargets&>(r->resources()->sceneTargets);
    const std::vector<uint32_t> textures{t.sceneColor.get(), t.colorCopy.get(), t.depthCopy.get(),
                                         t.splashA.get(), t.splashB.get(), t.filterBlur.get(),
                                         t.feedback.get(), t.reflection.get()};
    const std::vector<uint32_t> framebuffers{
        t.sceneFramebuffer.get(),   t.resolveFramebuffer.get(), t.colorCopyFramebuffer.get(),
        t.depthCopyFramebuffer.get(), t.splashAFramebuffer.get(), t.splashBFramebuffer.get(),
        t.filterBlurFramebuffer.get(), t.feedbackFramebuffer.get(), t.reflectionFramebuffer.get()};
    const std::vector<uint32_t> renderbuffers{t.msaaColor.get(), t.sceneDepth.get(),
                                              t.reflectionDepth.get()};

    t.release();
    EXPECT_FALSE(t.valid);
    EXPECT_EQ(t.width, 0);
    EXPECT_EQ(t.height, 0);
    for (uint32_t name : textures) EXPECT_FALSE(glIsTexture(name)) << name;
    for (uint32_t name : framebuffers) EXPECT_FALSE(glIsFramebuffer(name)) << name;
    for (uint32_t name : renderbuffers) EXPECT_FALSE(glIsRenderbuffer(name)) << name;
    EXPECT_EQ(t.sceneColor.get(), 0u);
    EXPECT_EQ(t.sceneFramebuffer.get(), 0u);
    EXPECT_EQ(t.msaaColor.get(), 0u);

    // A second release has nothing left to delete; the next frame builds anew.
    t.release();
    r->ensureSceneTargets({12, 12}, options);
    EXPECT_TRUE(t.valid);
    EXPECT_NE(t.sceneFramebuffer.get(), 0u);
}

} // namespace
} // namespace qz::render
