// The scratch directory of the fuzz targets that serve their input from a
// private install.
#pragma once

#include "support/archive/Archive.h"

namespace qz::fuzz {

/// One empty directory for the whole fuzzing process, removed when it ends;
/// each input overwrites the files the previous one wrote there.
inline const testkit::TempDir& scratchDirectory() {
    static const testkit::TempDir dir;
    return dir;
}

} // namespace qz::fuzz
