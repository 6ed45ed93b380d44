#pragma once

// What the application-settings tests share: a real platform window (on an
// X server of its own when the process has none), a renderer that records
// its vertical-sync calls and reports chosen capabilities, and the World's
// members the settings code writes.

#include "app/settings/WorldSettings.h"
#include "render/NullRenderer.h" // the test tree's do-nothing back end
#include "sdl/SdlWindow.h"

#include <string>
#include <vector>

namespace qz::app::test {

/// One window for the whole test program, 1280 x 720, made on first use;
/// null with the reason in `why` when no window can be had.
sdl::SdlWindow* testWindow(std::string& why);

/// A renderer that draws nothing, records its vertical-sync calls and
/// reports the capabilities a test chooses.
class FakeRenderer : public render::fakes::NullRenderer {
public:
    std::vector<bool> vsyncCalls; ///< every setVsync argument, in order
    bool rt = false;              ///< what rayTracingStatus().supported reports
    bool fsr = false;             ///< what fsrAvailable reports
    bool antiLag = false;         ///< what antiLagAvailable reports

    bool setVsync(bool on) override {
        vsyncCalls.push_back(on);
        return true;
    }
    const render::RtStatus& rayTracingStatus() const override {
        status_ = render::RtStatus{};
        status_.supported = rt;
        return status_;
    }
    bool fsrAvailable() const override { return fsr; }
    bool antiLagAvailable() const override { return antiLag; }

private:
    mutable render::RtStatus status_; ///< the last rayTracingStatus answer
};

/// The World's members the settings code writes, with the World's own
/// initial values, bound as the game binds its World.
struct WorldFields {
    uint64_t ticks = 0;
    float baseFov = 60.0f;
    bool trainingText = true;
    bool helperButtons = true;

    WorldSettings view() {
        return {ticks, [this](float fov) { baseFov = fov; },
                [this](bool training, bool helpers) {
                    trainingText = training;
                    helperButtons = helpers;
                }};
    }
};

} // namespace qz::app::test
