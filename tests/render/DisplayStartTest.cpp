#include "NullRenderer.h"
#include "render/DisplayStart.h"
#include "sdl/SdlSession.h"

#include "support/process/XvfbServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace qz::render {
namespace {

using Events = std::vector<std::string>;

/// How the fake back end behaves.
struct Behaviour {
    bool prepares = true;
    bool inits = true;
    uint64_t windowFlags = 0; ///< no GL context or Vulkan surface: any video driver makes the window
    bool takesVsync = true;
};

class FakeRenderer final : public fakes::NullRenderer {
public:
    FakeRenderer(Events& events, Behaviour behaviour) : events_(events), behaviour_(behaviour) {
        events_.push_back("made");
    }
    ~FakeRenderer() override { events_.push_back("destroyed"); }
    uint64_t windowFlags() const override { return behaviour_.windowFlags; }
    bool prepare(std::string& error) override {
        if (!behaviour_.prepares) error = "no device";
        return behaviour_.prepares;
    }
    bool init(SDL_Window* window, std::string& error) override {
        events_.push_back(window ? "init on a window" : "init without a window");
        if (!behaviour_.inits) error = "context refused";
        return behaviour_.inits;
    }
    bool setVsync(bool on) override {
        events_.push_back(on ? "vsync on" : "vsync off");
        return behaviour_.takesVsync;
    }
    const std::string& describe() const override {
        static const std::string line = "fake back end";
        return line;
    }

private:
    Events& events_;
    Behaviour behaviour_;
};

/// One start-up of the display with the fake back end ("opengl" asked
/// for) on SDL's offscreen driver, with what it printed and in which order
/// things happened. One lives at a time (it holds the session).
struct StartUp {
    Events events; ///< first: the renderer logs its destruction here
    std::optional<int> code;
    std::unique_ptr<app::sdl::SdlSession> session;
    RenderWindow display;
    std::string printed;

    explicit StartUp(Behaviour behaviour, bool vsync = true) {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        const DisplayRequest request{"qz-test", "opengl", "display start test", 64, 48, false, vsync};
        const RendererFactory factory = [this, behaviour](bool) {
            return std::make_unique<FakeRenderer>(events, behaviour);
        };
        ::testing::internal::CaptureStderr();
        code = startDisplay(request, factory, session, display,
                            [this] { events.push_back(session ? "after session" : "after no session"); });
        printed = ::testing::internal::GetCapturedStderr();
    }
};

TEST(DisplayStart, OpensSessionThenTheCallerPartThenRendererAndWindow) {
    StartUp run(Behaviour{});
    EXPECT_EQ(run.code, std::nullopt);
    ASSERT_TRUE(run.session && run.display.window && run.display.renderer);
    EXPECT_EQ(run.display.name, "opengl");
    EXPECT_TRUE(run.display.vsync);
    EXPECT_EQ(run.events, (Events{"after session", "made", "init on a window", "vsync on"}));
    EXPECT_EQ(run.printed, "qz-test: fake back end\n");
}

TEST(DisplayStart, VsyncIsOnOnlyWhenAskedForAndTaken) {
    EXPECT_FALSE(StartUp(Behaviour{.takesVsync = false}).display.vsync);
    StartUp notAsked(Behaviour{}, false);
    EXPECT_FALSE(notAsked.display.vsync);
    EXPECT_EQ(notAsked.events.back(), "vsync off");
}

TEST(DisplayStart, NoRendererSkipsWith77AndKeepsTheSession) {
    StartUp run(Behaviour{.prepares = false});
    EXPECT_EQ(run.code, 77);
    EXPECT_TRUE(run.session);
    EXPECT_FALSE(run.display.window || run.display.renderer);
    EXPECT_EQ(run.events, (Events{"after session", "made", "destroyed"}));
    EXPECT_EQ(run.printed, "qz-test: opengl renderer unavailable: no device; skipping\n");
}

// A failed window or init ends the run with 1: the renderer and the window
// are released, and the session stays for the caller's sound.
TEST(DisplayStart, FailedInitGivesOneAndReleasesRendererAndWindow) {
    StartUp init(Behaviour{.inits = false});
    EXPECT_EQ(init.code, 1);
    EXPECT_TRUE(init.session);
    EXPECT_FALSE(init.display.window || init.display.renderer);
    EXPECT_EQ(init.events, (Events{"after session", "made", "init on a window", "destroyed"}));
    EXPECT_EQ(init.printed, "qz-test: context refused\n");
}

TEST(DisplayStart, FailedWindowGivesOneAndReleasesTheRenderer) {
    // SDL makes no window that is both an OpenGL and a Vulkan window.
    StartUp window(Behaviour{.windowFlags = kWindowOpenGl | kWindowVulkan});
    EXPECT_EQ(window.code, 1);
    EXPECT_TRUE(window.session);
    EXPECT_FALSE(window.display.window || window.display.renderer);
    EXPECT_EQ(window.events, (Events{"after session", "made", "destroyed"}));
    EXPECT_TRUE(window.printed.starts_with("qz-test: SDL_CreateWindow: ")) << window.printed;
}

TEST(DisplayStart, NoSessionSkipsWith77BeforeAnythingElse) {
    setenv("SDL_VIDEODRIVER", "qz-no-such-driver", 1);
    const DisplayRequest request{"qz-test", "opengl", "display start test", 64, 48, false, false};
    Events events;
    const RendererFactory factory = [&events](bool) { return std::make_unique<FakeRenderer>(events, Behaviour{}); };
    std::unique_ptr<app::sdl::SdlSession> session;
    RenderWindow display;
    ::testing::internal::CaptureStderr();
    const std::optional<int> code =
        startDisplay(request, factory, session, display, [&events] { events.push_back("after session"); });
    const std::string printed = ::testing::internal::GetCapturedStderr();
    unsetenv("SDL_VIDEODRIVER");
    EXPECT_EQ(code, 77);
    EXPECT_FALSE(session);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(printed.starts_with("qz-test: SDL_Init failed (")) << printed;
    EXPECT_TRUE(printed.ends_with("); no display, skipping\n")) << printed;
}

// A process opens its windows on X one after the other (a benchmark's
// repetitions, a test's renderers): each session finds the server at once.
// An X server resets when its last client leaves and refuses the clients
// that come meanwhile (SDL: "x11 not available"); the connection that
// ensureXDisplay holds keeps it from resetting.
TEST(DisplayStart, X11SessionsStartAgainRightAfterOneEnds) {
    std::string why;
    if (!testkit::ensureXDisplay(why)) GTEST_SKIP() << why;
    setenv("SDL_VIDEODRIVER", "x11", 1);
    std::string refused;
    for (int i = 0; i < 200 && refused.empty(); ++i) {
        std::string error;
        if (!app::sdl::SdlSession::start(error)) refused = "session " + std::to_string(i) + ": " + error;
    }
    unsetenv("SDL_VIDEODRIVER");
    EXPECT_EQ(refused, "");
}

} // namespace
} // namespace qz::render
