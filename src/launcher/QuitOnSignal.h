#pragma once

// SIGINT and SIGTERM end the launcher's event loop as closing its window
// does: the settings and logs are written by the usual shutdown, never cut
// off half-way by the signal.

#include "base/QuitSignals.h"

#include <QObject>

class QSocketNotifier;

namespace qz::launcher {

/// While it lives, SIGINT and SIGTERM make the Qt event loop return (as
/// `QCoreApplication::quit` does) instead of killing the process: a
/// notifier on the quit signals' pipe quits the loop in its own thread.
/// One at a time per process.
class QuitOnSignal final : public QObject {
public:
    QuitOnSignal();
    ~QuitOnSignal() override;
    QuitOnSignal(const QuitOnSignal&) = delete;
    QuitOnSignal& operator=(const QuitOnSignal&) = delete;

private:
    void readSignal();

    QuitSignals signals_;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace qz::launcher
