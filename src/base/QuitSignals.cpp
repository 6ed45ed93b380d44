#include "base/QuitSignals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace qz {
namespace {

// A signal handler reaches nothing but process-wide values: whether a quit
// request is pending, and the write end of the live QuitSignals' pipe (-1
// when none lives).
std::atomic<bool> pending{false};
std::atomic<int> writeEnd{-1};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "the handler may only touch lock-free atomics");

extern "C" void onQuitSignal(int number) {
    const int savedErrno = errno;
    pending.store(true);
    const int fd = writeEnd.load();
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(number);
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1); // a full pipe already says enough
    }
    errno = savedErrno;
}

void install(int number, struct sigaction* before) {
    ::sigaction(number, nullptr, before);
    // A program started with SIGINT ignored (a shell's background job,
    // nohup, a parent that set SIG_IGN) was meant not to be interrupted by
    // it, and keeps ignoring it.
    if (number == SIGINT && before->sa_handler == SIG_IGN) return;
    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(number, &action, nullptr);
}

} // namespace

QuitSignals::QuitSignals() {
    if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::system_error(errno, std::generic_category(), "cannot make the quit signal pipe");
    int expected = -1;
    if (!writeEnd.compare_exchange_strong(expected, pipe_[1])) {
        ::close(pipe_[0]);
        ::close(pipe_[1]);
        throw std::logic_error("only one QuitSignals lives at a time");
    }
    pending.store(false);
    install(SIGINT, &previousInterrupt_);
    install(SIGTERM, &previousTerminate_);
}

QuitSignals::~QuitSignals() {
    ::sigaction(SIGINT, &previousInterrupt_, nullptr);
    ::sigaction(SIGTERM, &previousTerminate_, nullptr);
    writeEnd.store(-1);
    ::close(pipe_[0]);
    ::close(pipe_[1]);
}

bool quitSignalPending() { return pending.load(); }

bool takeQuitSignal() { return pending.exchange(false); }

} // namespace qz
