// qz-launcher: the settings window over config.json, the install check, save
// backups, diagnostics, starting the game and the viewer, and updates.
#include "launcher/LauncherMain.h"
#include "update/HttpsFetch.h"

int main(int argc, char** argv) {
    return qz::launcher::runLauncher(argc, argv, {QZ_RELEASE_PUBLIC_KEY, qz::update::httpsFetch()});
}
