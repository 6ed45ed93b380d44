#pragma once

// The end of a command-line program: what it wrote to its standard output
// must have arrived (a full disk, a closed pipe or /dev/full fail the run),
// else the run is no success whatever the command itself returned.

#include <ostream>
#include <string_view>

namespace qz {

/// Flushes `out` (the program's standard output stream) and the C standard
/// output beneath it. Returns `status` when every write reached its file;
/// otherwise writes "<program>: cannot write the standard output" and a
/// line feed to `err` and returns 1 (or `status` when that already reports
/// a failure).
int finishStandardOutput(int status, std::string_view program, std::ostream& out, std::ostream& err);

} // namespace qz
