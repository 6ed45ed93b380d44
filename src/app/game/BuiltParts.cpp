#include "app/game/BuiltParts.h"

#include "app/game/GameProgram.h"

namespace qz::app {

void installBuiltParts(GameProgram&) {
    // Every built part the program reaches is called directly today
    // (CinematicCalls.cpp holds the movies, cinematics and the sound
    // hand-over); the seams left wait for parts not built yet.
}

} // namespace qz::app
