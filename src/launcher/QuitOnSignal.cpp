#include "launcher/QuitOnSignal.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <unistd.h>

namespace qz::launcher {

QuitOnSignal::QuitOnSignal() : notifier_(new QSocketNotifier(signals_.readFd(), QSocketNotifier::Read, this)) {
    connect(notifier_, &QSocketNotifier::activated, this, &QuitOnSignal::readSignal);
}

QuitOnSignal::~QuitOnSignal() { delete notifier_; }

void QuitOnSignal::readSignal() {
    unsigned char bytes[64];
    while (::read(signals_.readFd(), bytes, sizeof bytes) > 0) {
    }
    takeQuitSignal();
    QCoreApplication::quit();
}

} // namespace qz::launcher
