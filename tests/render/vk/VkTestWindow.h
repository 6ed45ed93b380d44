#pragma once
// A hidden SDL window that can carry a Vulkan surface, for the back end's
// tests.
//
// On first use: when DISPLAY is unset, an Xvfb server is started on a free
// display (Xvfb picks it and reports it through -displayfd) and DISPLAY is
// set to it; SDL_VIDEODRIVER is set to x11, SDL's video subsystem is
// initialised and a hidden 320 x 240 window with SDL_WINDOW_VULKAN is made.
// The window, SDL and the server live until the process exits (the server
// is terminated then). Not thread safe beyond the first call's once-guard;
// call from the test thread.
//
//   QZ_VK_TEST_WINDOW_OR_SKIP(window);   // SDL_Window* window
#include <cstdlib>
#include <optional>
#include <string>

struct SDL_Window;

namespace qz::render::vk::test {

/// The shared test window, made on the first call; null when no X server
/// can be had (Xvfb missing, SDL failing), with `why` set to a one-line
/// reason. The first call's result is kept.
SDL_Window* vkTestWindow(std::string& why);

/// Sets (or, with a null value, unsets) an environment variable for one
/// scope and puts the old state back afterwards.
class EnvGuard {
public:
    EnvGuard(char const* name, char const* value) : name_(name) {
        if (char const* old = std::getenv(name)) old_ = old;
        if (value != nullptr) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~EnvGuard() {
        if (old_) setenv(name_.c_str(), old_->c_str(), 1);
        else unsetenv(name_.c_str());
    }
    EnvGuard(EnvGuard const&) = delete;
    EnvGuard& operator=(EnvGuard const&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

}  // namespace qz::render::vk::test

/// Declares `SDL_Window* NAME` and skips the current test when no window can
/// be made.
#define QZ_VK_TEST_WINDOW_OR_SKIP(NAME)                                      \
    std::string NAME##Why_;                                                  \
    SDL_Window* NAME = ::qz::render::vk::test::vkTestWindow(NAME##Why_);     \
    if (NAME == nullptr) GTEST_SKIP() << "no test window: " << NAME##Why_
