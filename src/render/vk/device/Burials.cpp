#include "render/vk/device/Burials.h"

#include <utility>

namespace qz::render::vk {
namespace {

/// Runs the first `count` entries of `queue`, then removes them. Each action
/// is moved out before it runs so that an action that buries something (and
/// so grows the queue) does not move the closure that is running. The
/// entries are removed even when an action throws, so none runs twice.
size_t runFront(BurialQueue& queue, size_t count) {
    std::vector<std::function<void()>> ran;
    ran.reserve(count);
    struct Erase {
        BurialQueue& queue;
        std::vector<std::function<void()>>& ran;
        ~Erase() { queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(ran.size())); }
    } erase{queue, ran};
    for (size_t i = 0; i < count; ++i) {
        ran.push_back(std::move(queue[i].action));
        if (ran.back()) ran.back()();
    }
    return count;
}

}  // namespace

void bury(BurialQueue& queue, uint64_t stamp, std::function<void()> action) {
    queue.push_back(Burial{stamp, std::move(action)});
}

size_t drainBurials(BurialQueue& queue, uint64_t frameCount) {
    size_t due = 0;
    // stamp + 2 <= frameCount, written so that it cannot wrap.
    while (due < queue.size() && frameCount >= 2 && queue[due].stamp <= frameCount - 2) ++due;
    return due == 0 ? 0 : runFront(queue, due);
}

size_t runAllBurials(BurialQueue& queue) {
    size_t total = 0;
    // Actions run here may bury more; those run too, so nothing is left.
    while (!queue.empty()) total += runFront(queue, queue.size());
    return total;
}

}  // namespace qz::render::vk
