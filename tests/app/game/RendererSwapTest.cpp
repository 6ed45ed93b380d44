#include "app/game/RendererSwap.h"

#include "render/NullRenderer.h" // the test tree's do-nothing back end
#include "OffscreenSession.h"
#include "sdl/SdlSession.h"
#include "sdl/SdlWindow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace qz::app {
namespace {

/// A back end that writes what is done to it into a shared journal.
class JournalRenderer : public render::fakes::NullRenderer {
public:
    JournalRenderer(std::string kind, std::vector<std::string>& journal, bool available, bool initOk)
        : kind_(std::move(kind)), journal_(journal), available_(available), initOk_(initOk) {}
    ~JournalRenderer() override { journal_.push_back("destroy " + kind_); }
    bool prepare(std::string& error) override {
        journal_.push_back("prepare " + kind_);
        if (!available_) error = "no " + kind_ + " driver";
        return available_;
    }
    bool init(SDL_Window*, std::string& error) override {
        journal_.push_back("init " + kind_);
        if (!initOk_) error = kind_ + " init failed";
        return initOk_;
    }
    std::vector<std::string> uploadScene(const scene::SceneData& s) override {
        journal_.push_back("upload " + kind_ + " " + std::to_string(s.meshes.size()));
        return {"upload warning"};
    }
    bool setVsync(bool on) override {
        journal_.push_back(std::string("vsync ") + (on ? "on" : "off"));
        return true;
    }
    void shutdown() override { journal_.push_back("shutdown " + kind_); }
    const std::string& describe() const override {
        described_ = kind_ + " renderer";
        return described_;
    }
    bool fsrAvailable() const override { return kind_ == "vulkan"; }

private:
    std::string kind_;
    mutable std::string described_;
    std::vector<std::string>& journal_;
    bool available_, initOk_;
};

struct Rig {
    std::vector<std::string> journal;
    std::vector<std::string> lines;
    std::vector<sdl::WindowSpec> windows;
    bool vulkanAvailable = true;
    bool vulkanInit = true;
    bool windowOk = true;
    Options options;
    render::RendererFactory factory = [this](bool vulkan) -> std::unique_ptr<render::Renderer> {
        return std::make_unique<JournalRenderer>(vulkan ? "vulkan" : "opengl", journal,
                                                 vulkan ? vulkanAvailable : true, vulkan ? vulkanInit : true);
    };
    render::RenderWindow display;
    std::atomic<int> kind{0};
    RenderSceneState scene;
    OptionChoices menu, applied;
    std::optional<std::string> pending;

    Rig() {
        display.renderer = std::make_unique<JournalRenderer>("opengl", journal, true, true);
        display.name = "opengl";
        options.renderer = "opengl";
        options.width = 320;
        options.height = 240;
        scene.scene.meshes.resize(3);
        menu.renderer = 2;
        menu.fsrAvailable = false;
    }
    /// The graphics options ask for `name` (the setting before is kept).
    bool ask(const std::string& name) {
        if (!pending) pending = options.renderer;
        options.renderer = name;
        menu.renderer = name == "vulkan" ? 1 : name == "opengl" ? 2 : 0;
        journal.clear();
        lines.clear();
        RendererSwapContext c{pending, options, factory, display, kind, scene, menu, applied, 42,
                              [this](const sdl::WindowSpec& spec, std::string& error) -> std::unique_ptr<sdl::SdlWindow> {
                                  windows.push_back(spec);
                                  if (!windowOk) {
                                      error = "no window today";
                                      return nullptr;
                                  }
                                  sdl::WindowSpec plain = spec;
                                  plain.rendererFlags = 0;
                                  plain.highPixelDensity = false;
                                  return sdl::SdlWindow::create(plain, error);
                              },
                              [this](const std::string& line) { lines.push_back(line); }};
        return swapRenderer(c);
    }
};

TEST(RendererSwap, TheRendererAlreadyRunningChangesNothing) {
    Rig r;
    for (const char* name : {"opengl", "auto"}) {
        r.vulkanAvailable = std::string(name) == "opengl"; // "auto" falls back to OpenGL
        EXPECT_FALSE(r.ask(name)) << name;
        EXPECT_TRUE(r.windows.empty()) << name;
        EXPECT_TRUE(r.lines.empty()) << name;
        EXPECT_FALSE(r.pending);
        EXPECT_EQ(r.display.name, "opengl");
        EXPECT_EQ(r.journal.back(), "destroy opengl") << "made and destroyed unused";
        EXPECT_EQ(r.options.renderer, name) << "the setting stays as asked";
    }
    EXPECT_EQ(r.kind.load(), 0);
}

TEST(RendererSwap, UnavailableKeepsTheOldRendererAndRestoresTheSetting) {
    Rig r;
    r.vulkanAvailable = false;
    EXPECT_FALSE(r.ask("vulkan"));
    EXPECT_EQ(r.lines, std::vector<std::string>{"qz-game: vulkan renderer unavailable: no vulkan driver; keeping opengl"});
    EXPECT_EQ(r.options.renderer, "opengl");
    EXPECT_EQ(r.menu.renderer, 2) << "the menu's choice goes back to opengl";
    EXPECT_TRUE(r.windows.empty());
    EXPECT_FALSE(r.pending);
    EXPECT_EQ(r.display.name, "opengl");
    EXPECT_EQ(r.applied, r.menu) << "the applied snapshot takes the menu's state";
    EXPECT_FALSE(r.menu.fsrAvailable) << "the capability flags follow the running renderer";

    r.vulkanAvailable = true;
    r.windowOk = false;
    EXPECT_FALSE(r.ask("vulkan"));
    EXPECT_EQ(r.lines, std::vector<std::string>{"qz-game: vulkan renderer unavailable: no window today; keeping opengl"});
    EXPECT_EQ(r.journal.back(), "destroy vulkan");
    ASSERT_EQ(r.windows.size(), 1u);
    EXPECT_EQ(r.windows[0].title, "Quillmoor");
    EXPECT_EQ(r.windows[0].width, 320);
    EXPECT_TRUE(r.windows[0].resizable && r.windows[0].highPixelDensity);
}

TEST(RendererSwap, NewWindowAndInitFirstThenTheChangeOver) {
    std::string why;
    if (!test::ensureOffscreenSession(why)) GTEST_SKIP() << "no platform session: " << why;
    Rig r;
    r.vulkanInit = false;
    EXPECT_FALSE(r.ask("vulkan"));
    EXPECT_EQ(r.lines, std::vector<std::string>{"qz-game: vulkan renderer unavailable: vulkan init failed; keeping opengl"});
    EXPECT_EQ((std::vector<std::string>{"prepare vulkan", "init vulkan", "destroy vulkan"}), r.journal);
    EXPECT_EQ(r.options.renderer, "opengl");

    r.vulkanInit = true;
    r.options.vsync = true;
    r.options.width = 640; // the configured size, not the window's
    r.scene.streamed.registered[nullptr] = {};
    EXPECT_TRUE(r.ask("vulkan"));
    EXPECT_EQ((std::vector<std::string>{"prepare vulkan", "init vulkan", "shutdown opengl", "destroy opengl",
                                        "vsync on", "upload vulkan 3"}),
              r.journal);
    EXPECT_EQ(r.windows.back().width, 640);
    EXPECT_EQ(r.lines, std::vector<std::string>{"qz-game: tick 42 renderer swapped to vulkan renderer"});
    EXPECT_EQ(r.display.name, "vulkan");
    EXPECT_EQ(r.kind.load(), 1);
    EXPECT_TRUE(r.scene.streamed.registered.empty()) << "the new renderer holds no retained parts";
    EXPECT_EQ(r.scene.loadWarnings, std::vector<std::string>{"upload warning"});
    EXPECT_EQ(r.options.renderer, "vulkan");
    EXPECT_TRUE(r.menu.fsrAvailable);
    EXPECT_EQ(r.menu.renderer, 1);
    ASSERT_NE(r.display.window, nullptr);

    EXPECT_TRUE(r.ask("opengl"));
    EXPECT_EQ(r.kind.load(), 0);
    EXPECT_EQ(r.lines, std::vector<std::string>{"qz-game: tick 42 renderer swapped to opengl renderer"});
}

TEST(RendererSwap, RendererKind) {
    render::RtStatus rt;
    rt.supported = true;
    EXPECT_EQ(rendererKindOf("opengl", rt, 2), 0);
    EXPECT_EQ(rendererKindOf("vulkan", rt, 2), 2);
    EXPECT_EQ(rendererKindOf("vulkan", rt, 0), 1) << "ray tracing off: units are not prepared for it";
    rt.supported = false;
    EXPECT_EQ(rendererKindOf("vulkan", rt, 2), 1);
}

} // namespace
} // namespace qz::app
