// qz-sign: makes and keeps the release key pair, describes a directory of
// release files as an update manifest, signs and verifies manifests. This
// file only hands the command line and the compiled-in release key to the
// tool.
#include "base/StandardOutput.h"
#include "tools/sign/SignTool.h"

#include <iostream>
#include <string>
#include <vector>

#ifndef QZ_RELEASE_PUBLIC_KEY
#define QZ_RELEASE_PUBLIC_KEY ""
#endif

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return qz::finishStandardOutput(qz::tools::sign::runSignTool(args, QZ_RELEASE_PUBLIC_KEY, std::cout, std::cerr),
                                    "qz-sign", std::cout, std::cerr);
}
