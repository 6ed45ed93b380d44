#pragma once

#include <cstdint>
#include <functional>

namespace qz::importer {

/// Calls `fn(index, thread)` exactly once for every index from 0 to
/// count - 1 on `threads` worker threads (1 when `threads` is 0; that many
/// start even when there are fewer indices). Workers take indices one at a
/// time, in ascending order, from one shared atomic counter; `thread` is the
/// number, from 0, of the worker making the call. Returns when every worker
/// has ended.
///
/// `fn` must write only state of its own index (or of its own thread
/// number); the caller may read everything after the return. An exception
/// leaving `fn` stops that worker; the first one, in worker order, is
/// rethrown after all workers have been joined. A thread that cannot be
/// started throws std::system_error, after the workers already started have
/// finished and been joined.
void parallelFor(uint64_t count, uint32_t threads, const std::function<void(uint64_t, uint32_t)>& fn);

} // namespace qz::importer
