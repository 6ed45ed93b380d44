// The frame loop: the event pump, the frame time and tick count, the ticks,
// then the rest of the frame (FrameCalls.cpp).

#include "app/game/GameProgram.h"

#include "app/settings/InputHandler.h"

#include <iostream>

namespace qz::app {

void GameProgram::pumpEvents() {
    InputContext context = inputContext();
    sdl::GameEvent event;
    // While replaying, gamepads that are added are not opened and live
    // input reaches neither the input state nor the recording.
    while (sdl::pollGameEvent(event, gamepads, !replaying)) {
        switch (event.kind) {
        case sdl::GameEvent::Kind::Quit: running = false; break;
        case sdl::GameEvent::Kind::PixelSizeChanged: renderer->invalidateSwapchain(); break;
        case sdl::GameEvent::Kind::Input:
            if (!replaying) handleInputEvent(context, event.input);
            break;
        case sdl::GameEvent::Kind::Other: break;
        }
    }
}

int GameProgram::loop() {
    prevTicksNs = sdl::ticksNs();
    for (;;) {
        if (!running) break;
        renderer->updateAntiLag();
        pumpEvents();
        if (liveInput()) window->setRelativeMouse(!menuShown());
        const uint64_t now = sdl::ticksNs();
        const double seconds = frameSeconds(options.renderHz, now, prevTicksNs);
        if (options.frames != 0 && frameState.frameIndex - 1 > 30)
            frameTimesMs.push_back(double(now - prevTicksNs) * 1e-6);
        ticksThisFrame = clock.advance(seconds);
        for (int32_t i = 0; i < ticksThisFrame && running; ++i) runTick();
        const FrameOutcome outcome = finishFrame(now, seconds);
        if (outcome == FrameOutcome::EndFailed) return commonEnd(true);
        if (outcome == FrameOutcome::SelfTestEnd) {
            finishSelfTest();
            break;
        }
        if (outcome == FrameOutcome::Ended) running = false;
        prevTicksNs = now;
    }
    return commonEnd(false);
}

} // namespace qz::app
