#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class QObject;

namespace qz::launcher {

/// A worker task's way to a window: calls posted to the window's thread,
/// until the window cuts the link (before it is destroyed). After the cut no
/// posted call runs, and a blocking call that is waiting returns at once, so
/// a window that waits for its task in its destructor cannot deadlock on it.
class WindowLink : public std::enable_shared_from_this<WindowLink> {
public:
    /// `window` must stay alive until `cut` has returned.
    explicit WindowLink(QObject* window) : window_(window) {}

    /// Runs `call` on the window's thread later; nothing after the cut.
    void post(std::function<void()> call);

    /// Runs `call` on the window's thread and waits until it has run; false
    /// (without running it) when the link is or gets cut first. Never called
    /// on the window's thread.
    bool call(std::function<void()> call);

    /// Cuts the link; called on the window's thread.
    void cut();

    bool isCut();

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    QObject* window_;
    bool cut_ = false;
};

} // namespace qz::launcher
