// qz-game: plays the game from the user's install with either renderer.
#include "app/game/GameProgram.h"
#include "base/StandardOutput.h"
#include "render/factory/RendererFactory.h"

#include <iostream>

int main(int argc, char** argv) {
    return qz::finishStandardOutput(qz::app::runGame(argc, argv, qz::render::createRenderer), "qz-game", std::cout,
                                    std::cerr);
}
