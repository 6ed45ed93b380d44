#include "game/world/units/UnitStreamer.h"

#include <algorithm>

namespace qz::game {

UnitStreamer::UnitStreamer(std::function<UnitData(const std::string&)> loader)
    : loader_(std::move(loader)), worker_([this] { work(); }) {}

UnitStreamer::~UnitStreamer() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    worker_.join();
}

void UnitStreamer::work() {
    for (;;) {
        std::unique_lock lock(mutex_);
        // The stop flag is tested first: requests still queued at shutdown
        // are never loaded.
        wake_.wait(lock, [this] { return stopping_ || !requests_.empty(); });
        if (stopping_) return;
        Request next = std::move(requests_.front());
        requests_.pop_front();
        lock.unlock();
        try {
            if (!loader_) throw std::bad_function_call();
            next.promise.set_value(loader_(next.unit));
        } catch (...) {
            next.promise.set_exception(std::current_exception());
            lock.lock();
            failed_.push_back(std::move(next.promise));
        }
    }
}

void UnitStreamer::request(const std::string& unit) {
    const std::lock_guard lock(mutex_);
    failed_.clear();
    if (futures_.contains(unit) || requests_.size() >= kMaxQueued) return;
    Request& queued = requests_.emplace_back(Request{unit, {}});
    futures_.emplace(unit, queued.promise.get_future());
    wake_.notify_one();
}

void UnitStreamer::cancel(const std::string& unit) {
    const std::lock_guard lock(mutex_);
    failed_.clear();
    futures_.erase(unit);
    std::erase_if(requests_, [&](const Request& r) { return r.unit == unit; });
}

UnitData UnitStreamer::take(const std::string& unit) {
    std::unique_lock lock(mutex_);
    failed_.clear();
    if (const auto it = futures_.find(unit); it != futures_.end()) {
        std::future<UnitData> future = std::move(it->second);
        futures_.erase(it);
        lock.unlock();
        return future.get();
    }
    if (!loader_) throw std::bad_function_call();
    return loader_(unit);
}

} // namespace qz::game
