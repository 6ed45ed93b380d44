// qz-game: plays the game from the user's install with either renderer.
#include "app/game/GameProgram.h"
#include "render/factory/RendererFactory.h"

int main(int argc, char** argv) { return qz::app::runGame(argc, argv, qz::render::createRenderer); }
