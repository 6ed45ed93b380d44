// qz-asset: looks into the section files of a game install and exports what
// they hold (sections, statistics, textures, meshes, software renders,
// shader listings). This file only hands the command line to the tool.
#include "base/StandardOutput.h"
#include "tools/asset/AssetTool.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return qz::finishStandardOutput(qz::tools::asset::runAssetTool(args, std::cout, std::cerr), "qz-asset", std::cout,
                                    std::cerr);
}
