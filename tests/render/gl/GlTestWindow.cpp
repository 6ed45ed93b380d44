#include "GlTestWindow.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <cstdlib>

namespace qz::render::test {
namespace {

/// Makes the driver fail one link in the current context with the leak
/// checker of sanitized builds paused. Mesa 25's llvmpipe makes an
/// allocation at the first failed link of a process and keeps it, where
/// the checker cannot see it, until the display is closed; the checker
/// would charge it to whichever test fails a link first. The tests' own
/// failed links then run with the checker on and show any leak of ours.
void absorbTheDriversFirstFailedLink() {
#if defined(__SANITIZE_ADDRESS__)
    __lsan_disable();
#endif
    const char* noMain = "#version 460 core\nlayout(local_size_x = 1) in;\n";
    const GLuint shader = glCreateShader(GL_COMPUTE_SHADER);
    glShaderSource(shader, 1, &noMain, nullptr);
    glCompileShader(shader);
    const GLuint program = glCreateProgram();
    glAttachShader(program, shader);
    glLinkProgram(program);
    glDeleteShader(shader);
    glDeleteProgram(program);
#if defined(__SANITIZE_ADDRESS__)
    __lsan_enable();
#endif
}

struct SharedWindow {
    SharedWindow() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("MESA_GL_VERSION_OVERRIDE", "4.6", 0);
        setenv("MESA_GLSL_VERSION_OVERRIDE", "460", 0);
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            why = std::string("SDL_Init: ") + SDL_GetError();
            return;
        }
        // As in the game, the renderer's context request comes before the
        // window, so that the window's surface matches it.
        std::string error;
        if (!GlRenderer().prepare(error)) {
            why = "prepare: " + error;
            return;
        }
        // The offscreen driver gives the window a fixed-size surface made
        // with it and never resizes it. It is made as large as any test
        // needs; the window's size (what the renderer is told) then selects
        // the bottom-left part of it, which is where GL draws and reads a
        // viewport of that size.
        window = SDL_CreateWindow("qz gl tests", 0, 0, kSurfaceSize, kSurfaceSize,
                                  SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (window == nullptr) {
            why = std::string("SDL_CreateWindow: ") + SDL_GetError();
            return;
        }
        SDL_SetWindowSize(window, 64, 64);
    }
    static constexpr int kSurfaceSize = 512;
    // Kept until exit: the driver's own allocations then never show up as
    // leaks of a test.
    SDL_Window* window = nullptr;
    std::string why;
};

SharedWindow& shared() {
    static SharedWindow* instance = new SharedWindow();
    return *instance;
}

} // namespace

SDL_Window* glTestWindow(std::string& why) {
    why = shared().why;
    return shared().window;
}

void resizeGlTestWindow(int width, int height) {
    if (width > SharedWindow::kSurfaceSize || height > SharedWindow::kSurfaceSize) {
        ADD_FAILURE() << "the test window is at most " << SharedWindow::kSurfaceSize << " pixels wide and high";
        return;
    }
    if (SDL_Window* w = shared().window) SDL_SetWindowSize(w, width, height);
}

std::unique_ptr<GlRenderer> makeGlTestRenderer(std::string& why) {
    SDL_Window* window = glTestWindow(why);
    if (window == nullptr) return nullptr;
    auto renderer = std::make_unique<GlRenderer>();
    if (!renderer->prepare(why)) {
        why = "prepare: " + why;
        return nullptr;
    }
    if (!renderer->init(window, why)) return nullptr;
    absorbTheDriversFirstFailedLink();
    return renderer;
}

bool glDriverMissing(const std::string& why) {
    for (const char* prefix : {"SDL_", "prepare: ", "OpenGL 4.5+ required"})
        if (why.rfind(prefix, 0) == 0) return true;
    return false;
}

} // namespace qz::render::test
