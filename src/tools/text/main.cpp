// qz-text: prints the localized strings, movie subtitles and cinematic
// subtitles of a game install. This file only hands the command line and
// QZ_GAME_DIR to the tool.
#include "base/StandardOutput.h"
#include "tools/text/TextTool.h"

#include <cstdlib>
#include <iostream>

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    std::optional<std::string> gameDir;
    if (const char* env = std::getenv("QZ_GAME_DIR")) gameDir = env;
    return qz::finishStandardOutput(qz::tools::text::runTextTool(args, gameDir, std::cout, std::cerr), "qz-text",
                                    std::cout, std::cerr);
}
