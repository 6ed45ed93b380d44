#pragma once

// SIGINT and SIGTERM as a request to quit. A program with a loop of its own
// (a window's event loop, a playback) keeps a QuitSignals for as long as
// the loop runs; the loop reads the request and ends through its usual
// shutdown, so settings, logs and files are written as on any other quit
// instead of the process dying half-way. This is the process's only
// handler of the two signals; the platform layer installs none of its own.

#include <signal.h>

namespace qz {

/// While it lives, SIGINT and SIGTERM no longer end the process: each one
/// leaves a pending quit request (see `quitSignalPending` and
/// `takeQuitSignal`) and writes one byte to a pipe that an event loop
/// waiting on file descriptors can watch (`readFd`). A SIGINT that the
/// process found ignored (a background job, nohup) stays ignored. The
/// dispositions the two signals had before come back when it is destroyed.
/// At most one lives at a time in a process.
class QuitSignals {
public:
    /// Installs the handlers. Throws std::system_error when the pipe cannot
    /// be made, std::logic_error when another QuitSignals lives.
    QuitSignals();
    ~QuitSignals();
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    /// The read end of the pipe: readable once a signal came, one byte
    /// (the signal's number) per signal. Non-blocking.
    int readFd() const { return pipe_[0]; }

private:
    int pipe_[2] = {-1, -1};                 ///< [0] for the loop, [1] written by the handler
    struct sigaction previousInterrupt_ {}; ///< SIGINT's disposition before this one
    struct sigaction previousTerminate_ {}; ///< SIGTERM's disposition before this one
};

/// Whether SIGINT or SIGTERM came while a QuitSignals lived and has not
/// been taken yet. Leaves the request pending.
bool quitSignalPending();

/// Takes the pending request: true when SIGINT or SIGTERM came since the
/// last take, after which nothing is pending. For event pumps that turn a
/// signal into one quit event.
bool takeQuitSignal();

} // namespace qz
