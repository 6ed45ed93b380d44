// qz-audio: lists, decodes, plays, scans and renders the audio of a game
// install with the game's own audio code. This file only hands the command
// line to the tool.
#include "base/StandardOutput.h"
#include "tools/audio/AudioTool.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return qz::finishStandardOutput(qz::tools::audio::runAudioTool(args, std::cout, std::cerr), "qz-audio", std::cout,
                                    std::cerr);
}
