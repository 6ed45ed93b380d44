#include "support/process/XvfbServer.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

extern char** environ;

namespace qz::testkit {
namespace {

pid_t gXvfb = -1;
/// The connection held to the server for the life of the process.
xcb_connection_t* gHeld = nullptr;

/// The server is asked to stop, and killed when it has not within 5 s: a
/// SIGTERM that lands just before the server waits for its clients can go
/// unseen, and the test program would wait for it at exit for ever.
void stopXvfb() {
    if (gXvfb <= 0) return;
    kill(gXvfb, SIGTERM);
    for (int waited = 0; waited < 500; ++waited) {
        if (waitpid(gXvfb, nullptr, WNOHANG) != 0) {
            gXvfb = -1;
            return;
        }
        usleep(10000);
    }
    kill(gXvfb, SIGKILL);
    waitpid(gXvfb, nullptr, 0);
    gXvfb = -1;
}

/// Starts Xvfb on a display of its own choosing and sets DISPLAY; false with
/// `why` when it cannot.
bool startXvfb(std::string& why) {
    int fds[2];
    if (pipe(fds) != 0) {
        why = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    std::string fd = std::to_string(fds[1]);
    char const* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x720x24", "-nolisten", "tcp",
                          nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Keep the server's chatter out of the test output.
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, "Xvfb", &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        why = std::string("cannot start Xvfb: ") + std::strerror(rc);
        return false;
    }
    gXvfb = pid;
    std::atexit(stopXvfb);

    std::string number;
    for (;;) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 10000) <= 0) break;
        char c = 0;
        if (read(fds[0], &c, 1) != 1 || c == '\n') break;
        number.push_back(c);
    }
    close(fds[0]);
    if (number.empty()) {
        stopXvfb();
        why = "Xvfb did not report a display";
        return false;
    }
    setenv("DISPLAY", (":" + number).c_str(), 1);
    return true;
}

/// Connects to the server of DISPLAY and keeps the connection for the life
/// of the process; false with `why` when it cannot. An X server resets when
/// its last client leaves, and a client that connects during the reset is
/// refused (SDL then reports "x11 not available"): held open, this
/// connection keeps the server from resetting between the windows, renderers
/// and child programs one test or benchmark process opens in turn.
bool holdConnection(std::string& why) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c) != 0) {
        xcb_disconnect(c);
        char const* display = std::getenv("DISPLAY");
        why = std::string("cannot connect to the X display ") + (display ? display : "");
        return false;
    }
    fcntl(xcb_get_file_descriptor(c), F_SETFD, FD_CLOEXEC);
    gHeld = c;
    return true;
}

} // namespace

bool ensureXDisplay(std::string& why) {
    static std::once_flag once;
    static bool ok = false;
    static std::string reason;
    std::call_once(once, [] {
        char const* display = std::getenv("DISPLAY");
        ok = ((display != nullptr && display[0] != '\0') || startXvfb(reason)) && holdConnection(reason);
    });
    why = reason;
    return ok;
}

} // namespace qz::testkit
