#pragma once
// Deferred destruction of GPU objects that frames in flight may still read.
//
// An object is buried by queueing a closure that owns it (and any shared
// references it needs, such as its Generation) together with the frame
// counter of the moment: the count of presented frames. With two frames in
// flight, the fence waited for at the start of a frame belongs to the frame
// recorded when the counter was 2 lower, so an entry is due once the counter
// has advanced by 2 since its burial.
#include <cstdint>
#include <functional>
#include <vector>

namespace qz::render::vk {

/// One queued destruction.
struct Burial {
    uint64_t stamp = 0;            ///< frame counter when it was queued
    std::function<void()> action;  ///< destroys what the closure owns; calls no checked Vulkan function
};

/// The burial queue, oldest first; stamps never decrease along it.
using BurialQueue = std::vector<Burial>;

/// Appends { stamp, action } to `queue`. `stamp` must not be lower than the
/// stamp of the last entry (the frame counter only grows).
void bury(BurialQueue& queue, uint64_t stamp, std::function<void()> action);

/// Runs, from the front and in order, every entry whose stamp + 2 <=
/// `frameCount`, stopping at the first entry that is not yet due; then
/// removes the entries that ran (keeping the order of the rest) and
/// destroys their closures, which releases what they still hold. An action
/// may itself bury new entries; they are kept (appended) and not run by
/// this call. Returns the number of actions run.
size_t drainBurials(BurialQueue& queue, uint64_t frameCount);

/// Runs every queued action in order regardless of its stamp and empties
/// the queue (shutdown, after the device is idle). Returns the number run.
size_t runAllBurials(BurialQueue& queue);

}  // namespace qz::render::vk
