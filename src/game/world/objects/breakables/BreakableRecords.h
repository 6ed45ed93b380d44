#pragma once

// The breakables' records: a placed breakable, the run-time state of a
// breakable uid and the markup ids of broken pieces.

#include "game/world/objects/breakables/BreakableData.h"

#include <glm/mat4x4.hpp>

#include <cstdint>
#include <memory>
#include <string>

namespace qz::game {

/// Where a breakable is in its life: whole, counting a timed stage down,
/// or in pieces (final).
enum class BreakablePhase : uint8_t { Intact = 0, Breaking = 1, Broken = 2 };

/// A placed breakable object of a loaded unit.
struct BreakableInstance {
    std::string unit;         ///< the unit it was placed in
    std::string object;       ///< the object name
    glm::mat4 transform{1.0f}; ///< T(unit origin) x placement; its translation is the position
    std::shared_ptr<const BreakableData> data; ///< never null
};

/// The run-time state of a breakable uid (kept while its unit is unloaded).
struct BreakableState {
    BreakablePhase phase = BreakablePhase::Intact;
    int32_t hitsLeft = 0;  ///< matching hits still needed
    int32_t stage = -1;    ///< the stage that runs or last ran, -1 none
    float timer = 0.0f;    ///< 1/30 s units left of a running stage
    float idleTime = 0.0f; ///< hold stages: 1/30 s units since the player last touched it
};

/// The first markup id of a breakable's pieces: the object-markup refresh
/// keys the carried items' slots in the merged markup list and their
/// carriers' transforms by (uid, markup id), and ids of 1000 and above are
/// breakable pieces'.
inline constexpr int32_t kBreakableMarkupBase = 1000;

} // namespace qz::game
