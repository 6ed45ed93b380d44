#pragma once

#include "game/world/unit/UnitData.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qz::game {

/// Loads level units on a worker thread of its own while the world keeps
/// ticking. Requests wait in a first-in-first-out queue of at most 8; every
/// requested unit that has not been taken or cancelled has a future through
/// which its data (or the loader's exception) comes back.
///
/// All operations run on the game thread, only through the World; the
/// worker only runs the loader. One mutex guards the queue, the futures, the
/// failed promises and the stop flag; the worker never holds it while
/// loading, and take() never while waiting for a future. Units cross threads
/// only through a promise and its future, and are moved, never copied.
///
/// A promise that the worker fulfilled with an exception goes back to the
/// game thread (into failed_), which drops it at its next call, so that the
/// last reference to an exception the game thread may be reading is always
/// the game thread's to release. Were it the worker's, that release would be
/// ordered after the game thread's reads only by the exception's reference
/// count inside the C++ runtime, which the thread sanitizer cannot see (the
/// runtime is not compiled with it): the pass would report a data race.
///
/// Created once with std::make_shared; never copied or moved. Destruction
/// waits for a load in progress and drops the requests still queued.
class UnitStreamer {
public:
    /// Requests that may wait in the queue at once.
    static constexpr size_t kMaxQueued = 8;

    /// Stores `loader` and starts the worker.
    explicit UnitStreamer(std::function<UnitData(const std::string&)> loader);
    ~UnitStreamer();
    UnitStreamer(const UnitStreamer&) = delete;
    UnitStreamer& operator=(const UnitStreamer&) = delete;

    /// Asks for `unit` to be loaded in the background. Does nothing when the
    /// unit already has a future (queued, loading, or loaded and not taken)
    /// or when 8 requests already wait.
    void request(const std::string& unit);
    /// Forgets `unit`: drops its future and removes its queued requests. A
    /// load already running finishes and its result is thrown away.
    void cancel(const std::string& unit);
    /// The loaded unit: waits for its background load when it has a future,
    /// else loads it on the calling thread (holding the lock, so the worker
    /// starts nothing meanwhile). Rethrows what the load threw; an empty
    /// loader throws std::bad_function_call.
    UnitData take(const std::string& unit);

private:
    struct Request {
        std::string unit;
        std::promise<UnitData> promise; ///< its future is the one in futures_
    };

    /// The worker's loop: one queued request at a time until stopping_.
    void work();

    std::function<UnitData(const std::string&)> loader_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Request> requests_;                          ///< oldest first
    std::map<std::string, std::future<UnitData>> futures_;  ///< per requested unit not yet taken or cancelled
    std::vector<std::promise<UnitData>> failed_;            ///< fulfilled with an exception: the game thread drops them
    bool stopping_ = false;                                 ///< set once by the destructor
    std::thread worker_;                                    ///< started last
};

} // namespace qz::game
