// qz-movie: plays one of the game's movies with its sound and subtitles, or
// lists the streams of movies. This file only hands the command line to the
// tool.
#include "base/StandardOutput.h"
#include "tools/movie/MovieTool.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return qz::finishStandardOutput(qz::tools::movie::runMovieTool(args, std::cout, std::cerr), "qz-movie", std::cout,
                                    std::cerr);
}
