#pragma once

// The OpenGL renderer's tests run on the machine's driver (Mesa's llvmpipe
// here) in one hidden window of SDL's offscreen video driver, made on first
// use and kept until the process ends. Each test makes its own renderer,
// which creates and destroys its own context on that window.

#include "render/gl/GlRenderer.h"

#include <memory>
#include <string>

struct SDL_Window;

namespace qz::render::test {

/// The shared hidden window (OpenGL capable), or null with the reason in `why`.
SDL_Window* glTestWindow(std::string& why);

/// Resizes the shared window so that its default framebuffer is
/// width x height pixels (at most 512 x 512): the window's drawing surface
/// is larger, and its bottom-left width x height part is the one a viewport
/// of the window's size draws into and a read-back of that size reads.
void resizeGlTestWindow(int width, int height);

/// A renderer on which prepare and init succeeded on the shared window, or
/// null with the reason in `why`.
std::unique_ptr<GlRenderer> makeGlTestRenderer(std::string& why);

/// True when `why` (from makeGlTestRenderer) says that this machine has no
/// usable OpenGL driver or window, rather than that the renderer failed.
bool glDriverMissing(const std::string& why);

/// Declares `var` as an initialised renderer, or skips the test when this
/// machine has no OpenGL 4.6 driver. Any other init failure (a program that
/// does not build, say) fails the test.
#define QZ_GL_TEST_RENDERER(var)                                                        \
    std::string var##Why;                                                               \
    auto var = ::qz::render::test::makeGlTestRenderer(var##Why);                        \
    if (!var && !::qz::render::test::glDriverMissing(var##Why))                         \
        FAIL() << "renderer init failed: " << var##Why;                                 \
    if (!var) GTEST_SKIP() << "no OpenGL 4.6 renderer: " << var##Why

} // namespace qz::render::test
