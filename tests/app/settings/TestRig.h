#pragma once

// What the application-settings tests share: a real platform window (on an
// X server of its own when the process has none), a renderer that records
// its vertical-sync calls and reports chosen capabilities, and the World's
// members the settings code writes.

#include "app/settings/WorldSettings.h"
#include "input/SdlWindow.h"
#include "render/Renderer.h"

#include <string>
#include <vector>

namespace qz::app::test {

/// One window for the whole test program, 1280 x 720, made on first use;
/// null with the reason in `why` when no window can be had.
sdl::SdlWindow* testWindow(std::string& why);

/// A renderer that draws nothing.
class FakeRenderer : public render::Renderer {
public:
    std::vector<bool> vsyncCalls; ///< every setVsync argument, in order
    bool rt = false;              ///< what rayTracingStatus().supported reports
    bool fsr = false;             ///< what fsrAvailable reports
    bool antiLag = false;         ///< what antiLagAvailable reports

    uint64_t windowFlags() const override { return 0; }
    bool prepare(std::string&) override { return true; }
    bool init(SDL_Window*, std::string&) override { return true; }
    std::vector<std::string> uploadScene(const scene::SceneData&) override { return {}; }
    void retainSource(uint64_t, std::shared_ptr<const void>) override {}
    void releaseSource(uint64_t) override {}
    size_t residentCount() const override { return 0; }
    bool updateVertices(size_t, const scene::Vertex*, size_t) override { return false; }
    void invalidateSwapchain() override {}
    void drawFrame(const render::Camera&, render::Viewport, const render::FrameOptions&) override {}
    render::Image screenshot(render::Viewport) override { return {}; }
    void present() override {}
    bool setVsync(bool on) override {
        vsyncCalls.push_back(on);
        return true;
    }
    std::string describe() const override { return "fake"; }
    render::RtStatus rayTracingStatus() const override {
        render::RtStatus status;
        status.supported = rt;
        return status;
    }
    bool fsrAvailable() const override { return fsr; }
    bool antiLagAvailable() const override { return antiLag; }
    void shutdown() override {}
};

/// The World's members the settings code writes, with the World's own
/// initial values, bound as the game binds its World.
struct WorldFields {
    uint64_t ticks = 0;
    float baseFov = 60.0f;
    bool trainingText = true;
    bool helperButtons = true;

    WorldSettings view() { return {ticks, baseFov, trainingText, helperButtons}; }
};

} // namespace qz::app::test
