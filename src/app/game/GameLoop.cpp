// The frame loop: the event pump, the frame time and tick count, the ticks,
// then the rest of the frame (FrameCalls.cpp).

#include "app/game/GameProgram.h"

#include "app/game/RendererSwap.h"
#include "app/settings/InputHandler.h"

#include <cstdio>
#include <exception>
#include <iostream>

namespace qz::app {

void GameProgram::pumpEvents() {
    InputContext context = inputContext();
    sdl::GameEvent event;
    // While replaying, gamepads that are added are not opened and live
    // input reaches neither the input state nor the recording.
    while (sdl::pollGameEvent(event, input.gamepads, !sources.replaying)) {
        switch (event.kind) {
        case sdl::GameEvent::Kind::Quit: loop.running = false; break;
        case sdl::GameEvent::Kind::PixelSizeChanged: display.renderer->invalidateSwapchain(); break;
        case sdl::GameEvent::Kind::Input:
            if (!sources.replaying) handleInputEvent(context, event.input);
            break;
        case sdl::GameEvent::Kind::Other: break;
        }
    }
}

bool GameProgram::swapPendingRenderer() {
    RendererSwapContext context{loop.pendingRenderer, options,        factory,
                                display,              rendererKind,   scene.state,
                                front.menu.options_,   front.settings.committed, world->ticks(),
                                {},                   {}};
    return swapRenderer(context);
}

void GameProgram::requestRenderer(const std::string& name) {
    if (name == options.renderer) return;
    if (!loop.pendingRenderer) loop.pendingRenderer = options.renderer;
    options.renderer = name;
}

int GameProgram::runLoop() {
    loop.prevTicksNs = sdl::ticksNs();
    loop.overlay.fps.windowStart = loop.prevTicksNs;
    for (;;) {
        if (!loop.running) break;
        display.renderer->updateAntiLag();
        pumpEvents();
        if (sources.live()) display.window->setRelativeMouse(!front.menuShown());
        const uint64_t now = sdl::ticksNs();
        const double seconds = frameSeconds(options.renderHz, now, loop.prevTicksNs);
        if (options.frames != 0 && loop.frameState.frameIndex - 1 > 30)
            loop.frameTimesMs.push_back(double(now - loop.prevTicksNs) * 1e-6);
        loop.ticksThisFrame = loop.clock.advance(seconds);
        for (int32_t i = 0; i < loop.ticksThisFrame && loop.running; ++i) runTick();
        loop.rendererReplaced = loop.pendingRenderer && swapPendingRenderer();
        FrameOutcome outcome = FrameOutcome::Skipped;
        try {
            outcome = finishFrame(now, seconds);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "qz-game: frame failed: %s\n", e.what());
            loop.exitCode = 1;
            return commonEnd(false);
        }
        if (outcome == FrameOutcome::EndFailed) return commonEnd(true);
        if (outcome == FrameOutcome::SelfTestEnd) {
            finishSelfTest();
            break;
        }
        if (outcome == FrameOutcome::Ended) loop.running = false;
        loop.prevTicksNs = now;
    }
    return commonEnd(false);
}

} // namespace qz::app
