#include "app/game/BuiltParts.h"

#include "app/game/GameProgram.h"
#include "cine/movie/PlayMovie.h"
#include "game/world/combat/PlayerCombatStep.h"

namespace qz::app {

void installBuiltParts(GameProgram& program) {
    program.seams.cinematics.playMovie = [&program](const std::string& file) {
        const MovieContext context{.options = &program.options,
                                   .ui = program.ui ? &*program.ui : nullptr,
                                   .archives = program.archives.get(),
                                   .language = program.start.language};
        playMovie(context, file.c_str());
    };
    program.seams.combat.giveWeapon = [](game::World& world, int weapon, int ammo) {
        game::giveWeapon(world, weapon, ammo);
    };
    program.seams.combat.killPlayer = [](game::World& world) { game::killPlayer(world); };
}

} // namespace qz::app
