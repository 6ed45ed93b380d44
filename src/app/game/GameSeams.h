#pragma once

// Every call the game program makes into parts of the game that are not
// built yet, under the callees' own names: one record per part, each in
// that part's seam header (src/app/game/seams/ for the program's own parts,
// src/game/world/seams/ for the parts the World holds). Each is a SeamCall:
// it does nothing (and returns a value-initialised result) until its part
// fills it; tests install fakes. installBuiltParts (BuiltParts.h) fills the
// ones that are built. One record, owned by the program, so every such call
// site reads as the final call.

#include "app/game/seams/GameSoundSeams.h"

namespace qz::app {

/// Every seam of the game program, by the part that owns it.
struct GameSeams {
    GameSoundSeams sound;
};

} // namespace qz::app
