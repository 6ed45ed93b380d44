#pragma once

// The synthetic game install the viewer's tests read: the sample install
// with the viewer's level unit fixtures, written once per test program.

#include "support/archive/Archive.h"
#include "support/sample/SampleInstall.h"
#include "support/sample/SampleUnit.h"
#include "support/level/ViewerUnits.h"

#include <filesystem>

namespace qz::viewer::test {

/// The directory of the sample install with addViewerUnits' units, written
/// on first use and removed when the program ends.
inline const std::filesystem::path& viewerInstall() {
    static const struct Install {
        testkit::TempDir dir;
        Install() {
            testkit::SampleInstall install = testkit::makeSampleInstall();
            testkit::addViewerUnits(install);
            testkit::writeInstall(dir.path(), install);
        }
    } install;
    return install.dir.path();
}

} // namespace qz::viewer::test
