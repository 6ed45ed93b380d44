// SIGINT and SIGTERM reach the programs' loops as their quit event: the
// platform layer installs no handler of its own (it would post its quit
// event into a queue that not every program reads), and each pump reports
// a pending request.
#include "base/QuitSignals.h"
#include "sdl/SdlEvent.h"
#include "sdl/SdlGameEvents.h"
#include "sdl/SdlVideo.h"
#include "support/process/ScopedEnv.h"

#include <gtest/gtest.h>

#include <csignal>

namespace qz::app::sdl {
namespace {

void (*handlerOf(int number))(int) {
    struct sigaction now {};
    ::sigaction(number, nullptr, &now);
    return now.sa_handler;
}

/// The quit events the plain pump reports until its queue is empty.
int quitEvents() {
    int quits = 0;
    Event event;
    while (pollEvent(event)) quits += event.kind == Event::Kind::Quit ? 1 : 0;
    return quits;
}

TEST(QuitEvent, ASignalIsTheQuitEventOfEachPump) {
    const testkit::ScopedEnv audio("SDL_AUDIODRIVER", "dummy");
    const auto interrupt = handlerOf(SIGINT);
    const auto terminate = handlerOf(SIGTERM);
    // The audio start brings up the event subsystem, where the platform
    // layer would install its handlers.
    ASSERT_EQ(initAudio(), std::nullopt);
    EXPECT_EQ(handlerOf(SIGINT), interrupt) << "the platform layer installed a SIGINT handler";
    EXPECT_EQ(handlerOf(SIGTERM), terminate) << "the platform layer installed a SIGTERM handler";
    {
        const QuitSignals quit;
        quitEvents();
        ASSERT_EQ(std::raise(SIGTERM), 0);
        EXPECT_TRUE(pollMovieEvents().closeRequested);
        EXPECT_TRUE(pollMovieEvents().closeRequested) << "a movie leaves the request to the loop after it";
        EXPECT_EQ(quitEvents(), 1);
        EXPECT_FALSE(pollMovieEvents().closeRequested);

        ASSERT_EQ(std::raise(SIGINT), 0);
        GamepadSet pads;
        GameEvent event;
        ASSERT_TRUE(pollGameEvent(event, pads));
        EXPECT_EQ(event.kind, GameEvent::Kind::Quit);
        EXPECT_EQ(quitEvents(), 0) << "one signal, one quit event";
    }
    quitAll();
}

} // namespace
} // namespace qz::app::sdl
