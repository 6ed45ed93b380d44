#pragma once

// What the world exchanges with the script runtime beyond the natives: the
// player requests scripts raise and the channel messages the world posts
// (World::scriptPlayerEvents, World::postChannelMessage).

#include <cstdint>
#include <string>

namespace qz::game {

/// A request of a script native to the player.
struct ScriptPlayerEvent {
    /// 9 checkpoint at the object with uid `value`, 12 autosave, 13 wet
    /// (value != 0) or dry (value 0); other kinds are not the world's.
    uint8_t kind = 0;
    int32_t value = 0;
};

/// A message for the script objects of class "messagechannel".
struct ChannelMessage {
    uint32_t id = 0;
    int32_t value = 0;
    std::string text;
    int32_t extra = 0;
};

} // namespace qz::game
