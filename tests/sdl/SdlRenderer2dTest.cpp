#include "sdl/SdlRenderer2d.h"

#include "sdl/SdlVideo.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace qz::app::sdl {
namespace {

/// In a child: eleven presents with vertical sync on a window of the
/// offscreen driver, which takes the setting and returns from a present at
/// once. Exits 0 when they took at least ten refresh intervals of 16 ms.
/// `_exit`: the GL driver's libraries leave allocations that the leak
/// checker would report at exit.
[[noreturn]] void presentElevenTimes() {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (initVideoAndGamepads()) _exit(3);
    SDL_Window* window = createWindow("vsync", 64, 48, {});
    if (window == nullptr) _exit(4);
    int code = 0;
    {
        Renderer2d renderer(window);
        renderer.setVsync(true);
        const uint64_t start = tickNs();
        for (int i = 0; i < 11; ++i) {
            renderer.clear(0, 0, 0);
            renderer.present();
        }
        const uint64_t took = tickNs() - start;
        std::fprintf(stderr, "%.1f ms\n", double(took) * 1e-6);
        code = took >= 10 * 16'000'000ull ? 0 : 1;
    }
    destroyWindow(window);
    _exit(code);
}

// A movie loop draws and presents as fast as the presents return; on a
// driver that only takes the vertical sync setting, that piles up frames
// faster than the display shows them.
TEST(Renderer2d, VsyncHoldsPresentsToTheRefreshRateWhereTheDriverDoesNot) {
    EXPECT_EXIT(presentElevenTimes(), ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace qz::app::sdl
