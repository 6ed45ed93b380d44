#pragma once

// The game program's calls into the HUD and the parts of the front end that
// are not built yet (the PDA pages, help hints, the game start, the loading
// screen and the profile). Each does nothing (and returns a value-initialised
// result) until the menus replace it with the real function of the same
// name; installBuiltParts fills the ones that are built.

#include "game/world/seams/SeamCall.h"
#include "save/Profile.h"

#include <cstdint>
#include <optional>
#include <string>

namespace qz::game {
class World;
}

namespace qz::formats {
struct LocalText;
}

namespace qz::app {

/// Menus, HUD and front end.
struct MenuSeams {
    /// Rebuilds the PDA pages from the world.
    game::SeamCall<void(const game::World& world)> refreshPda;
};

} // namespace qz::app
