#pragma once

// SIGINT and SIGTERM end the launcher's event loop as closing its window
// does: the settings and logs are written by the usual shutdown, never cut
// off half-way by the signal.

#include <QObject>

class QSocketNotifier;

namespace qz::launcher {

/// While it lives, SIGINT and SIGTERM make the Qt event loop return (as
/// `QCoreApplication::quit` does) instead of killing the process. The
/// handler only writes one byte to a socket pair; a notifier on the other
/// end quits the loop in its own thread. One at a time per process.
class QuitOnSignal final : public QObject {
public:
    QuitOnSignal();
    ~QuitOnSignal() override;
    QuitOnSignal(const QuitOnSignal&) = delete;
    QuitOnSignal& operator=(const QuitOnSignal&) = delete;

private:
    void readSignal();

    int sockets_[2] = {-1, -1}; ///< [0] read by the notifier, [1] written by the handler
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace qz::launcher
