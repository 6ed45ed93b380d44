#include "launcher/WindowLink.h"

#include <QMetaObject>
#include <QObject>

#include <utility>

namespace qz::launcher {

// The window's thread is the only one that cuts, so a call that found the
// link whole when it started on that thread may run without the mutex held.

void WindowLink::post(std::function<void()> call) {
    std::lock_guard lock(mutex_);
    if (cut_) return;
    QMetaObject::invokeMethod(
        window_,
        [self = shared_from_this(), call = std::move(call)] {
            if (!self->isCut()) call();
        },
        Qt::QueuedConnection);
}

bool WindowLink::call(std::function<void()> call) {
    struct Outcome {
        bool finished = false;
        bool ran = false;
    };
    auto outcome = std::make_shared<Outcome>();
    std::unique_lock lock(mutex_);
    if (cut_) return false;
    QMetaObject::invokeMethod(
        window_,
        [self = shared_from_this(), outcome, call = std::move(call)] {
            const bool run = !self->isCut();
            if (run) call();
            {
                std::lock_guard done(self->mutex_);
                outcome->finished = true;
                outcome->ran = run;
            }
            self->changed_.notify_all();
        },
        Qt::QueuedConnection);
    changed_.wait(lock, [&] { return outcome->finished || cut_; });
    return outcome->ran;
}

void WindowLink::cut() {
    {
        std::lock_guard lock(mutex_);
        cut_ = true;
    }
    changed_.notify_all();
}

bool WindowLink::isCut() {
    std::lock_guard lock(mutex_);
    return cut_;
}

} // namespace qz::launcher
