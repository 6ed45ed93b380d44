#include "launcher/QuitOnSignal.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <atomic>
#include <csignal>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace qz::launcher {
namespace {

// A signal handler can reach nothing but a process-wide value: the write
// end of the live QuitOnSignal's socket pair, -1 when there is none.
std::atomic<int> signalSocket{-1};

extern "C" void onQuitSignal(int number) {
    const int fd = signalSocket.load();
    if (fd < 0) return;
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
}

void handle(int number, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(number, &action, nullptr);
}

} // namespace

QuitOnSignal::QuitOnSignal() {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets_) != 0)
        throw std::runtime_error("qz-launcher: cannot make the signal socket pair");
    notifier_ = new QSocketNotifier(sockets_[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &QuitOnSignal::readSignal);
    signalSocket.store(sockets_[1]);
    handle(SIGINT, onQuitSignal);
    handle(SIGTERM, onQuitSignal);
}

QuitOnSignal::~QuitOnSignal() {
    handle(SIGINT, SIG_DFL);
    handle(SIGTERM, SIG_DFL);
    signalSocket.store(-1);
    delete notifier_;
    ::close(sockets_[0]);
    ::close(sockets_[1]);
}

void QuitOnSignal::readSignal() {
    unsigned char byte = 0;
    [[maybe_unused]] const ssize_t got = ::read(sockets_[0], &byte, 1);
    QCoreApplication::quit();
}

} // namespace qz::launcher
