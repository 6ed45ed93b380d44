// Read-back of the finished frame, presentation and the renderer's status
// line.

#include "render/gl/GlRenderer.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace qz::render {
namespace {

std::string glText(GLenum name) {
    const auto* text = reinterpret_cast<const char*>(glGetString(name));
    return text ? std::string(text) : std::string("?");
}

} // namespace

Image GlRenderer::screenshot(Viewport viewport) {
    Image image;
    image.width = std::max(viewport.width, 0);
    image.height = std::max(viewport.height, 0);
    const size_t row = size_t(image.width) * 3;
    image.rgb.assign(row * size_t(image.height), 0);
    if (image.rgb.empty()) return image;

    // The back buffer, bottom row first; the result is top row first.
    std::vector<uint8_t> pixels(image.rgb.size());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadnPixels(0, 0, image.width, image.height, GL_RGB, GL_UNSIGNED_BYTE, GLsizei(pixels.size()), pixels.data());
    for (int32_t y = 0; y < image.height; ++y)
        std::memcpy(image.rgb.data() + size_t(y) * row, pixels.data() + size_t(image.height - 1 - y) * row, row);
    return image;
}

void GlRenderer::present() {
    SDL_GL_SwapWindow(window_);
    if (presentStats_) {
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        presentTimes_.push_back(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
    }
}

bool GlRenderer::setVsync(bool on) { return SDL_GL_SetSwapInterval(on ? 1 : 0) == 0; }

const std::string& GlRenderer::describe() const {
    // Made again only when the context or a feature it names changed.
    const Described now{context_, hasS3tc_, hasDebugOutput_, maxAnisotropy_};
    if (described_ == now) return describeText_;
    // Without a context (before init, after shutdown) the driver has nothing
    // to say.
    const std::string version = context_ ? glText(GL_VERSION) : "?";
    const std::string renderer = context_ ? glText(GL_RENDERER) : "?";
    char aniso[32];
    std::snprintf(aniso, sizeof aniso, "%.0f", double(maxAnisotropy_));
    std::string text = "OpenGL " + version + " | " + renderer + " | s3tc " + (hasS3tc_ ? "yes" : "NO") +
                       " | aniso " + aniso + "x";
    if (hasDebugOutput_) text += " | KHR_debug";
    describeText_ = std::move(text);
    described_ = now;
    return describeText_;
}

} // namespace qz::render
