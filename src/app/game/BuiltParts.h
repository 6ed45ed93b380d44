#pragma once

// The one place where the game program's seams meet the parts that are
// built: runGame calls it once, before the run starts. Each issue that
// builds a part the program calls through GameSeams installs its
// functions here (or replaces the seam with a direct call).

namespace qz::app {

class GameProgram;

/// Installs into `program.seams` the calls of the parts that are built,
/// each reading the program's state when it is called (the program must
/// outlive its seams, which it owns). None is installed today: the built
/// parts are called directly.
void installBuiltParts(GameProgram& program);

} // namespace qz::app
