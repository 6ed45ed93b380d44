#include "game/world/units/UnitStreamer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace qz::game {
namespace {

// A loader whose loads wait at a gate the test opens, recording every call
// (unit name and whether it ran on the calling thread of the test). Units
// named "bad..." fail with an exception that records whether it was
// destroyed on the test thread.
class GatedLoader {
public:
    class Failure : public std::runtime_error {
    public:
        Failure(const std::string& what, GatedLoader& loader) : std::runtime_error(what), loader_(&loader) {}
        ~Failure() override { loader_->destroyed(); }

    private:
        GatedLoader* loader_;
    };

    UnitData load(const std::string& unit) {
        std::unique_lock lock(mutex_);
        calls_.push_back({unit, std::this_thread::get_id() == testThread_});
        ++started_;
        changed_.notify_all();
        changed_.wait(lock, [&] { return open_ || std::this_thread::get_id() == testThread_; });
        if (unit.starts_with("bad")) throw Failure("cannot load " + unit, *this);
        UnitData data;
        data.name = unit;
        data.music = unit + "_mus_01";
        return data;
    }
    void open() {
        const std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    /// Waits until `n` loads have started.
    void waitStarted(int n) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return started_ >= n; });
    }
    struct Call {
        std::string unit;
        bool onTestThread;
        bool operator==(const Call&) const = default;
    };
    std::vector<Call> calls() {
        const std::lock_guard lock(mutex_);
        return calls_;
    }
    std::function<UnitData(const std::string&)> callable() {
        return [this](const std::string& unit) { return load(unit); };
    }
    /// For each failure destroyed so far: whether on the test thread.
    std::vector<bool> failuresDestroyed() {
        const std::lock_guard lock(mutex_);
        return failuresDestroyed_;
    }

private:
    void destroyed() {
        const std::lock_guard lock(mutex_);
        failuresDestroyed_.push_back(std::this_thread::get_id() == testThread_);
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
    int started_ = 0;
    std::vector<Call> calls_;
    std::vector<bool> failuresDestroyed_;
    std::thread::id testThread_ = std::this_thread::get_id();
};

using Call = GatedLoader::Call;

/// The message of the failure that taking `unit` throws, read while the
/// exception is being handled; empty when the take returns.
std::string takeFailure(UnitStreamer& streamer, const std::string& unit) {
    try {
        streamer.take(unit);
    } catch (const GatedLoader::Failure& e) {
        return e.what();
    }
    return "";
}

TEST(UnitStreamer, QueueHoldsEightWaitingRequestsAndTheRestLoadOnTake) {
    GatedLoader loader;
    UnitStreamer streamer(loader.callable());
    streamer.request("u0");
    loader.waitStarted(1); // u0 is loading: the queue is empty again
    for (int i = 1; i <= 9; ++i) streamer.request("u" + std::to_string(i));
    streamer.request("u3"); // already has a future: nothing queued
    loader.open();
    // u9 found the queue full: never queued, so take loads it here.
    EXPECT_EQ(streamer.take("u9").name, "u9");
    for (int i = 0; i <= 8; ++i) EXPECT_EQ(streamer.take("u" + std::to_string(i)).name, "u" + std::to_string(i));
    std::vector<Call> expected{{"u0", false}};
    // The take of u9 held the lock while loading, so it may run before or
    // after any of the worker's loads; the worker's order is the queue's.
    std::vector<Call> worker, here;
    for (const Call& c : loader.calls()) (c.onTestThread ? here : worker).push_back(c);
    for (int i = 1; i <= 8; ++i) expected.push_back({"u" + std::to_string(i), false});
    EXPECT_EQ(worker, expected);
    EXPECT_EQ(here, (std::vector<Call>{{"u9", true}}));
}

TEST(UnitStreamer, TakeOfUnrequestedOrCancelledUnitLoadsOnTheCallingThread) {
    GatedLoader loader;
    UnitStreamer streamer(loader.callable());
    EXPECT_EQ(streamer.take("never").music, "never_mus_01");
    EXPECT_EQ(loader.calls(), (std::vector<Call>{{"never", true}}));

    // Cancelled while loading: the running load finishes, its result is
    // dropped, and take loads the unit again here.
    streamer.request("busy");
    loader.waitStarted(2);
    streamer.request("queued");
    streamer.request("other");
    streamer.cancel("busy");
    streamer.cancel("queued"); // still queued: the worker never loads it
    loader.open();
    EXPECT_EQ(streamer.take("other").name, "other");
    EXPECT_EQ(streamer.take("busy").name, "busy");
    EXPECT_EQ(loader.calls(),
              (std::vector<Call>{{"never", true}, {"busy", false}, {"other", false}, {"busy", true}}));
}

TEST(UnitStreamer, LoaderExceptionComesBackThroughTakeAndTheWorkerGoesOn) {
    GatedLoader loader;
    UnitStreamer streamer(loader.callable());
    streamer.request("bad_unit");
    streamer.request("good");
    loader.open();
    EXPECT_EQ(takeFailure(streamer, "bad_unit"), "cannot load bad_unit");
    EXPECT_EQ(streamer.take("good").name, "good");
    // Taken units may be requested again.
    streamer.request("good");
    EXPECT_EQ(streamer.take("good").name, "good");
    EXPECT_EQ(loader.calls().size(), 3u);
}

TEST(UnitStreamer, FailedLoadsAreDestroyedOnTheGameThreadTakenOrCancelled) {
    // The worker never drops the last reference to a failure, so that it
    // never frees an exception the game thread may be reading.
    GatedLoader loader;
    {
        UnitStreamer streamer(loader.callable());
        streamer.request("bad_cancelled");
        loader.waitStarted(1);
        streamer.request("bad_taken");
        streamer.request("good");
        streamer.cancel("bad_cancelled"); // while loading: nobody takes its failure
        loader.open();
        EXPECT_EQ(takeFailure(streamer, "bad_taken"), "cannot load bad_taken");
        // The worker is done with both failures once it has loaded this.
        EXPECT_EQ(streamer.take("good").name, "good");
    }
    EXPECT_EQ(loader.failuresDestroyed(), (std::vector<bool>{true, true}));
}

TEST(UnitStreamer, EmptyLoaderThrowsBadFunctionCallBothWays) {
    UnitStreamer streamer(nullptr);
    streamer.request("a");
    EXPECT_THROW(streamer.take("a"), std::bad_function_call);
    EXPECT_THROW(streamer.take("b"), std::bad_function_call);
}

TEST(UnitStreamer, DestructionWaitsForTheRunningLoadAndDropsTheQueue) {
    GatedLoader loader;
    std::atomic<bool> destroyed = false;
    {
        auto streamer = std::make_shared<UnitStreamer>(loader.callable());
        streamer->request("running");
        loader.waitStarted(1);
        streamer->request("waiting");
        std::thread opener([&] {
            // Opening the gate only after the destructor began shows that it
            // waited for the load in progress.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            EXPECT_FALSE(destroyed);
            loader.open();
        });
        streamer.reset();
        destroyed = true;
        opener.join();
    }
    EXPECT_EQ(loader.calls(), (std::vector<Call>{{"running", false}}));
    // With nothing queued, destruction returns at once.
    UnitStreamer idle(loader.callable());
}

} // namespace
} // namespace qz::game
