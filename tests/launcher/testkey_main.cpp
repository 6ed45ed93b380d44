// qz-launcher built for the tests: the test release key compiled in, and a
// transport that trusts only the test certificate authority of the build
// tree.
#include "base/StandardOutput.h"
#include "launcher/LauncherMain.h"
#include "update/testing/TestHooks.h"

#include <iostream>

int main(int argc, char** argv) {
    qz::update::testing::HttpsTestSettings https;
    https.caFile = QZ_TEST_CA_CERT;
    return qz::finishStandardOutput(
        qz::launcher::runLauncher(argc, argv, {QZ_TEST_RELEASE_PUBLIC_KEY, qz::update::testing::httpsFetch(https)}),
        "qz-launcher", std::cout, std::cerr);
}
