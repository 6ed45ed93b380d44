#pragma once

// What the World exchanges with the script runtime beyond its present
// interface: the player requests and tailoring request scripts raise, the
// owned items and channel messages they read (WorldScriptSeams, a base of
// World), and the game program's chapter-start event (ProgramScriptSeams,
// held in the program's GameSeams). The runtime's natives replace each
// with real members or functions of the same names.

#include "game/world/records/Script.h"
#include "game/world/seams/SeamCall.h"

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace qz::game {

class World;

/// What the World asks of the script runtime.
struct WorldScriptSeams {
    /// Takes the runtime's tailoring request (clearing it); empty when none.
    /// Bound by the World's constructor to the runtime's experience values.
    SeamCall<std::optional<std::array<int32_t, 5>>()> takeScriptTailoring;
    /// The runtime's player requests of the last step, in order. Bound by
    /// the World's constructor to the runtime's event log (scriptPlayerEventsOf).
    SeamCall<std::vector<ScriptPlayerEvent>()> scriptPlayerEvents;
    /// Replaces the runtime's owned-item set.
    SeamCall<void(const std::set<std::string>& items)> setOwnedItems;
    /// Queues a channel message for the runtime's next step.
    SeamCall<void(const ChannelMessage& message)> postChannelMessage;
};

/// What the game program asks of the script runtime.
struct ProgramScriptSeams {
    /// The world's chapter-start script event.
    SeamCall<void(World& world, int chapter)> queueChapterStartEvent;
};

} // namespace qz::game
