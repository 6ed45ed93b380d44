#include "render/vk/GlOnDisplay.h"

#include "render/factory/RendererFactory.h"
#include "render/vk/VkRendererTestKit.h"
#include "render/vk/VkTestWindow.h"

#include <SDL.h>

namespace qz::render::vk::test {

GlOnDisplay::GlOnDisplay() {
    // llvmpipe offers OpenGL 4.5; the renderer asks for 4.6.
    EnvGuard const version("MESA_GL_VERSION_OVERRIDE", "4.6");
    EnvGuard const glsl("MESA_GLSL_VERSION_OVERRIDE", "460");
    renderer_ = createRenderer(false);
    if (!renderer_->prepare(why_)) {
        fail("prepare: ");
        return;
    }
    window_ = SDL_CreateWindow("qz gl", 0, 0, kTestViewport.width, kTestViewport.height,
                               uint32_t(renderer_->windowFlags()) | SDL_WINDOW_HIDDEN);
    if (window_ == nullptr) {
        why_ = SDL_GetError();
        fail("SDL_CreateWindow: ");
        return;
    }
    if (!renderer_->init(window_, why_)) fail("init: ");
}

GlOnDisplay::~GlOnDisplay() {
    if (renderer_) renderer_->shutdown();
    renderer_.reset();
    if (window_ != nullptr) SDL_DestroyWindow(window_);
}

void GlOnDisplay::fail(std::string const& what) {
    why_ = what + why_;
    if (renderer_) renderer_->shutdown();
    renderer_.reset();
}

bool glDriverMissing(std::string const& why) {
    for (char const* prefix : {"SDL_", "prepare: ", "init: OpenGL 4.5+ required"})
        if (why.starts_with(prefix)) return true;
    return false;
}

}  // namespace qz::render::vk::test
