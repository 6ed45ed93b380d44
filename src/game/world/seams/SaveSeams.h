#pragma once

// The call into the profile code, which is not built yet: what the game
// program asks (ProgramSaveSeams, held in the program's GameSeams). The
// profile code replaces it with a real function of the same name.

#include "game/world/seams/SeamCall.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace qz::game {

class World;

/// What the game program asks of the profile code.
struct ProgramSaveSeams {
    /// Sets chapter bits and the finished flag in the profile.
    SeamCall<void(uint32_t chapterBits, bool finished)> updateProfile;
};

} // namespace qz::game
