// qz-test-gamepad.so: a gamepad for a program that reads its gamepads
// through SDL 2, on a machine that has none. Preloaded into the program
// (LD_PRELOAD) with QZ_TEST_GAMEPAD naming a feed file, it connects the test
// kit's virtual gamepad (SDL's own virtual game controller) at the
// program's first event poll once the program's gamepad subsystem runs.
// Lines appended to the feed while the program runs move the pad's buttons
// and axes at the program's next event poll, so the changes reach it as a
// real pad's do: through SDL's joystick update, as events of its queue, at
// whichever frame it polls next.
//
// Feed lines: "button <button> <0|1>" or "axis <axis> <value>" (SDL's game
// controller numbers and values: sticks -32768..32767, triggers 0..32767).
// A bad line ends the program with exit status 3.

#include "support/process/VirtualGamepad.h"

#include <SDL.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

namespace {

struct Pad {
    bool tried = false;
    int feed = -1;       ///< the feed file, read on from where the last poll stopped
    std::string pending; ///< the start of a line not yet ended
    std::unique_ptr<qz::testkit::VirtualGamepad> device;
};

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "qz-test-gamepad: %s\n", what.c_str());
    std::_Exit(3);
}

/// The pad of this process, made at the first poll that can have it. A
/// preloaded shim has no caller to hold its state: it lives here until the
/// process ends, and is never destroyed (the program has shut SDL down by
/// the time static objects go; SDL frees its virtual devices itself).
Pad& pad() {
    static Pad& p = *new Pad;
    return p;
}

void connect(Pad& p) {
    p.tried = true;
    const char* feed = std::getenv("QZ_TEST_GAMEPAD");
    if (!feed || !*feed) return;
    p.feed = ::open(feed, O_RDONLY | O_CLOEXEC);
    if (p.feed < 0) fail(std::string("cannot read ") + feed);
    try {
        p.device = std::make_unique<qz::testkit::VirtualGamepad>("qz test gamepad");
    } catch (const std::exception& e) {
        fail(e.what());
    }
}

void apply(Pad& p, const std::string& line) {
    std::istringstream words(line);
    std::string kind;
    int index = 0, value = 0;
    if (!(words >> kind)) return;
    if (!(words >> index >> value) || (kind != "button" && kind != "axis"))
        fail("bad feed line '" + line + "': button|axis <index> <value>");
    if (kind == "button") p.device->setButton(index, value != 0);
    else p.device->setAxis(index, value);
}

/// Applies every whole line appended to the feed since the last poll.
void follow(Pad& p) {
    char buffer[512];
    ssize_t n = 0;
    while ((n = ::read(p.feed, buffer, sizeof buffer)) > 0) p.pending.append(buffer, size_t(n));
    for (size_t end; (end = p.pending.find('\n')) != std::string::npos;) {
        const std::string line = p.pending.substr(0, end);
        p.pending.erase(0, end + 1);
        apply(p, line);
    }
}

using PollEvent = int(SDLCALL*)(SDL_Event*);

} // namespace

extern "C" DECLSPEC int SDLCALL SDL_PollEvent(SDL_Event* event) {
    static const auto next = reinterpret_cast<PollEvent>(::dlsym(RTLD_NEXT, "SDL_PollEvent"));
    if (!next) fail("SDL_PollEvent not found");
    Pad& p = pad();
    if (!p.tried && SDL_WasInit(SDL_INIT_GAMECONTROLLER) != 0) connect(p);
    if (p.device) follow(p);
    return next(event);
}
