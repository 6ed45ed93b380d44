// The viewport-sized off-screen targets of a frame: the (multisampled) scene
// framebuffer with its resolve, the colour and depth copies, the splash
// targets, the two half-size mip chains of the screen filters and the
// feedback effect, and the half-size reflection target. The set follows the
// viewport, the sample count and the HDR switch; any change rebuilds it whole.

#include "render/gl/GlRenderer.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <vector>

namespace qz::render {
namespace {

constexpr GLenum kDepthFormat = GL_DEPTH_COMPONENT32F;

/// A 2D texture with immutable storage, clamped on both axes.
uint32_t makeTexture(GLenum format, int32_t width, int32_t height, int32_t levels, GLenum minFilter,
                     GLenum magFilter) {
    const uint32_t texture = createGlName(GlKind::Texture, GL_TEXTURE_2D);
    glTextureStorage2D(texture, levels, format, width, height);
    glTextureParameteri(texture, GL_TEXTURE_MIN_FILTER, GLint(minFilter));
    glTextureParameteri(texture, GL_TEXTURE_MAG_FILTER, GLint(magFilter));
    glTextureParameteri(texture, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTextureParameteri(texture, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return texture;
}

/// A renderbuffer; `samples` 0 makes a single-sample one.
uint32_t makeRenderbuffer(GLenum format, int32_t samples, int32_t width, int32_t height) {
    const uint32_t renderbuffer = createGlName(GlKind::Renderbuffer);
    if (samples > 0)
        glNamedRenderbufferStorageMultisample(renderbuffer, samples, format, width, height);
    else
        glNamedRenderbufferStorage(renderbuffer, format, width, height);
    return renderbuffer;
}

/// The most samples the device makes a renderbuffer of `format` with; 1 when
/// it makes no multisampled one.
int32_t mostSamples(GLenum format) {
    GLint count = 0;
    glGetInternalformativ(GL_RENDERBUFFER, format, GL_NUM_SAMPLE_COUNTS, 1, &count);
    if (count <= 0) return 1;
    std::vector<GLint> counts(size_t(count), 0);
    glGetInternalformativ(GL_RENDERBUFFER, format, GL_SAMPLES, count, counts.data());
    return std::max(1, *std::max_element(counts.begin(), counts.end()));
}

/// A framebuffer with level 0 of `texture` as its colour attachment 0.
uint32_t colourFramebuffer(uint32_t texture) {
    const uint32_t framebuffer = createGlName(GlKind::Framebuffer);
    glNamedFramebufferTexture(framebuffer, GL_COLOR_ATTACHMENT0, texture, 0);
    return framebuffer;
}

} // namespace

int32_t GlRenderer::halfTargetSize(int32_t size) { return size < 4 ? 1 : size / 2; }

int32_t GlRenderer::halfChainLevels(int32_t halfWidth, int32_t halfHeight) {
    const uint32_t largest = uint32_t(std::max({halfWidth, halfHeight, 1}));
    return std::min(6, int32_t(std::bit_width(largest)));
}

void GlSceneTargets::release() {
    // Framebuffers first, then what they were made of.
    for (GlFramebufferName* framebuffer :
         {&sceneFramebuffer, &resolveFramebuffer, &colorCopyFramebuffer, &depthCopyFramebuffer,
          &splashAFramebuffer, &splashBFramebuffer, &filterBlurFramebuffer, &feedbackFramebuffer,
          &reflectionFramebuffer})
        framebuffer->reset();
    msaaColor.reset();
    sceneDepth.reset();
    reflectionDepth.reset();
    for (GlTextureName* texture :
         {&sceneColor, &colorCopy, &depthCopy, &splashA, &splashB, &filterBlur, &feedback, &reflection})
        texture->reset();
    valid = false;
    width = 0;
    height = 0;
    samples = 1;
    drawnSamples = 1;
    hdr = false;
    halfWidth = 1;
    halfHeight = 1;
    chainLevels = 1;
}

void GlRenderer::ensureSceneTargets(Viewport viewport, const FrameOptions& options) {
    if (!gl_ || viewport.width <= 0 || viewport.height <= 0) return;
    GlSceneTargets& t = gl_->sceneTargets;
    const int32_t samples = std::max(1, options.msaa);
    if (t.valid && t.width == viewport.width && t.height == viewport.height &&
        t.samples == samples && t.hdr == options.hdr)
        return;

    t.release();
    feedbackValid_ = false;

    t.valid = true;
    t.width = viewport.width;
    t.height = viewport.height;
    t.samples = samples;
    t.hdr = options.hdr;
    t.halfWidth = halfTargetSize(t.width);
    t.halfHeight = halfTargetSize(t.height);
    t.chainLevels = halfChainLevels(t.halfWidth, t.halfHeight);
    const GLenum colour = options.hdr ? GL_RGBA16F : GL_RGBA8;
    // More samples than the device makes would leave the scene framebuffer
    // incomplete and every frame black: the most it makes are drawn instead,
    // said once per count asked for.
    t.drawnSamples = std::min({samples, mostSamples(colour), mostSamples(kDepthFormat)});
    if (t.drawnSamples < samples && t.loweredSamples != samples) {
        std::fprintf(stderr, "[gl] msaa %d is more than the device offers; drawing with msaa %d\n", samples,
                     t.drawnSamples);
        t.loweredSamples = samples;
    }
    const bool multisampled = t.drawnSamples > 1;

    // The scene framebuffer and its resolve.
    t.sceneColor.reset(makeTexture(colour, t.width, t.height, 1, GL_LINEAR, GL_LINEAR));
    t.sceneDepth.reset(makeRenderbuffer(kDepthFormat, multisampled ? t.drawnSamples : 0, t.width, t.height));
    t.sceneFramebuffer.reset(createGlName(GlKind::Framebuffer));
    if (multisampled) {
        t.msaaColor.reset(makeRenderbuffer(colour, t.drawnSamples, t.width, t.height));
        glNamedFramebufferRenderbuffer(t.sceneFramebuffer.get(), GL_COLOR_ATTACHMENT0,
                                       GL_RENDERBUFFER, t.msaaColor.get());
        t.resolveFramebuffer.reset(colourFramebuffer(t.sceneColor.get()));
    } else {
        glNamedFramebufferTexture(t.sceneFramebuffer.get(), GL_COLOR_ATTACHMENT0, t.sceneColor.get(), 0);
    }
    glNamedFramebufferRenderbuffer(t.sceneFramebuffer.get(), GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                   t.sceneDepth.get());
    if (glCheckNamedFramebufferStatus(t.sceneFramebuffer.get(), GL_FRAMEBUFFER) !=
        GL_FRAMEBUFFER_COMPLETE)
        std::fprintf(stderr, "[gl] scene framebuffer incomplete (msaa %d)\n", t.drawnSamples);

    // Copies of the scene for the passes that read it.
    t.colorCopy.reset(makeTexture(colour, t.width, t.height, 1, GL_LINEAR, GL_LINEAR));
    t.colorCopyFramebuffer.reset(colourFramebuffer(t.colorCopy.get()));
    t.depthCopy.reset(makeTexture(kDepthFormat, t.width, t.height, 1, GL_NEAREST, GL_NEAREST));
    t.depthCopyFramebuffer.reset(createGlName(GlKind::Framebuffer));
    glNamedFramebufferTexture(t.depthCopyFramebuffer.get(), GL_DEPTH_ATTACHMENT, t.depthCopy.get(), 0);
    glNamedFramebufferDrawBuffer(t.depthCopyFramebuffer.get(), GL_NONE);

    // Splash targets.
    t.splashA.reset(makeTexture(GL_RG32F, t.width, t.height, 1, GL_NEAREST, GL_NEAREST));
    t.splashAFramebuffer.reset(colourFramebuffer(t.splashA.get()));
    t.splashB.reset(makeTexture(GL_RG32F, t.width, t.height, 1, GL_NEAREST, GL_NEAREST));
    t.splashBFramebuffer.reset(colourFramebuffer(t.splashB.get()));

    // Half-size mip chains, drawn into at level 0.
    t.filterBlur.reset(makeTexture(colour, t.halfWidth, t.halfHeight, t.chainLevels,
                                   GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR));
    t.filterBlurFramebuffer.reset(colourFramebuffer(t.filterBlur.get()));
    t.feedback.reset(makeTexture(colour, t.halfWidth, t.halfHeight, t.chainLevels,
                                 GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR));
    t.feedbackFramebuffer.reset(colourFramebuffer(t.feedback.get()));

    // Half-size reflection target.
    t.reflection.reset(makeTexture(colour, t.halfWidth, t.halfHeight, 1, GL_LINEAR, GL_LINEAR));
    t.reflectionDepth.reset(makeRenderbuffer(kDepthFormat, 0, t.halfWidth, t.halfHeight));
    t.reflectionFramebuffer.reset(colourFramebuffer(t.reflection.get()));
    glNamedFramebufferRenderbuffer(t.reflectionFramebuffer.get(), GL_DEPTH_ATTACHMENT,
                                   GL_RENDERBUFFER, t.reflectionDepth.get());
}

} // namespace qz::render
