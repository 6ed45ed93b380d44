// qz-launcher: the settings window over config.json, the install check, save
// backups, diagnostics, starting the game and the viewer, and updates.
#include "base/StandardOutput.h"
#include "launcher/LauncherMain.h"
#include "update/HttpsFetch.h"

#include <iostream>

int main(int argc, char** argv) {
    return qz::finishStandardOutput(
        qz::launcher::runLauncher(argc, argv, {QZ_RELEASE_PUBLIC_KEY, qz::update::httpsFetch()}), "qz-launcher",
        std::cout, std::cerr);
}
