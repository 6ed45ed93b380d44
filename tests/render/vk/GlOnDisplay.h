#pragma once
// An OpenGL renderer beside the Vulkan test renderer: initialised on a
// hidden window of the test display (VkTestWindow.h), so that one test can
// draw one scene with both back ends and compare what they show.
#include "render/Renderer.h"

#include <memory>
#include <string>

struct SDL_Window;

namespace qz::render::vk::test {

/// An OpenGL renderer initialised on a hidden window of the test display,
/// the size of kTestViewport; null (with the reason) when it cannot be had.
class GlOnDisplay {
public:
    GlOnDisplay();
    ~GlOnDisplay();
    GlOnDisplay(GlOnDisplay const&) = delete;
    GlOnDisplay& operator=(GlOnDisplay const&) = delete;

    /// The renderer, or null when prepare, the window or init failed.
    Renderer* renderer() { return renderer_.get(); }
    /// Why the renderer is null: the failing step and its message.
    std::string const& why() const { return why_; }

private:
    void fail(std::string const& what);

    std::unique_ptr<Renderer> renderer_;
    SDL_Window* window_ = nullptr;
    std::string why_;
};

/// True when `why` (from GlOnDisplay) says that this machine has no OpenGL
/// 4.6 driver for the display, rather than that the renderer failed.
bool glDriverMissing(std::string const& why);

}  // namespace qz::render::vk::test
