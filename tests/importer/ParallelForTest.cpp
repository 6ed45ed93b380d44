#include "importer/ParallelFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace qz::importer {
namespace {

TEST(ParallelFor, NoIndicesStillStartsAndJoinsWorkers) {
    std::atomic<int> calls{0};
    parallelFor(0, 8, [&](uint64_t, uint32_t) { ++calls; });
    EXPECT_EQ(calls.load(), 0);
}

TEST(ParallelFor, ZeroThreadsMeansOneWorkerInAscendingOrder) {
    std::vector<uint64_t> order;
    std::set<std::thread::id> threads;
    parallelFor(6, 0, [&](uint64_t i, uint32_t worker) {
        EXPECT_EQ(worker, 0u);
        order.push_back(i);
        threads.insert(std::this_thread::get_id());
    });
    EXPECT_EQ(order, (std::vector<uint64_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(threads.size(), 1u);
}

TEST(ParallelFor, EveryIndexOnceAndResultsIndependentOfThreadCount) {
    const auto run = [](uint64_t count, uint32_t threads) {
        std::vector<uint64_t> slots(count, 0);
        std::vector<std::atomic<int>> calls(count);
        std::atomic<uint32_t> highestWorker{0};
        parallelFor(count, threads, [&](uint64_t i, uint32_t worker) {
            slots[i] = i * i + 7;
            ++calls[i];
            uint32_t seen = highestWorker.load();
            while (worker > seen && !highestWorker.compare_exchange_weak(seen, worker)) {}
        });
        for (uint64_t i = 0; i < count; ++i) EXPECT_EQ(calls[i].load(), 1) << "index " << i;
        EXPECT_LT(highestWorker.load(), threads == 0 ? 1u : threads);
        return slots;
    };
    EXPECT_EQ(run(5, 3), run(5, 1));
    EXPECT_EQ(run(1000, 8), run(1000, 1));
    EXPECT_EQ(run(3, 16), run(3, 1));
}

TEST(ParallelFor, EscapingFailureIsRethrownAfterTheJoin) {
    std::atomic<int> calls{0};
    EXPECT_THROW(parallelFor(100, 4,
                             [&](uint64_t i, uint32_t) {
                                 ++calls;
                                 if (i == 10) throw std::runtime_error("boom");
                             }),
                 std::runtime_error);
    // The other workers went on; every call has returned before the throw.
    EXPECT_GE(calls.load(), 11);
}

} // namespace
} // namespace qz::importer
