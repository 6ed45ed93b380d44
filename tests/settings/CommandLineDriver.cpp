// Runs the game's command-line parser as the game does: on a rejected
// command line the usage text goes to standard error and the exit status is
// 2; otherwise the parsed options are listed on standard output, one
// "name=value" line each, for the tests to read.
#include "settings/CommandLine.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    qz::app::Options options;
    if (!qz::app::parseCommandLine(argc, argv, options)) {
        std::fwrite(qz::app::kUsage.data(), 1, qz::app::kUsage.size(), stderr);
        return 2;
    }
    std::printf("gameDir=%s\n", options.gameDir.c_str());
    std::printf("renderer=%s\n", options.renderer.c_str());
    std::printf("language=%s\n", options.language.c_str());
    std::printf("frames=%d\n", options.frames);
    std::printf("renderHz=%g\n", options.renderHz);
    std::printf("msaaSamples=%d\n", options.resolvedGraphics.msaaSamples);
    std::printf("configPath=%s\n", options.configPath.c_str());
    return 0;
}
