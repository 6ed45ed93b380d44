#pragma once

#include <cstdint>

namespace qz::scene {
struct SceneData;
}

namespace qz::app {

/// The next mesh or texture identity of the process: a counter that starts
/// at 1 and is advanced atomically, so the unit streamer thread and the main
/// thread never hand out the same value. Uids differ between runs; nothing
/// written out may depend on them.
uint64_t nextUid();

/// Gives every mesh whose uid is 0, then every texture whose uid is 0, the
/// next uid, in list order; elements that have one keep it.
void assignUids(scene::SceneData& scene);

} // namespace qz::app
