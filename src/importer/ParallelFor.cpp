#include "importer/ParallelFor.h"

#include <atomic>
#include <exception>
#include <thread>
#include <vector>

namespace qz::importer {
namespace {

/// Requests a stop of every worker (a request they never read) and joins
/// them in start order.
void joinAll(std::vector<std::jthread>& workers) {
    for (std::jthread& worker : workers) {
        worker.request_stop();
        worker.join();
    }
}

} // namespace

void parallelFor(uint64_t count, uint32_t threads, const std::function<void(uint64_t, uint32_t)>& fn) {
    const uint32_t n = threads == 0 ? 1 : threads;
    std::atomic<uint64_t> next{0};
    std::vector<std::exception_ptr> failures(n);
    std::vector<std::jthread> workers;
    workers.reserve(n);

    const auto work = [&](uint32_t self) {
        try {
            for (uint64_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) fn(i, self);
        } catch (...) {
            failures[self] = std::current_exception();
        }
    };
    try {
        for (uint32_t t = 0; t < n; ++t) workers.emplace_back(work, t);
    } catch (...) {
        joinAll(workers);
        throw;
    }
    joinAll(workers);
    for (const std::exception_ptr& failure : failures)
        if (failure) std::rethrow_exception(failure);
}

} // namespace qz::importer
