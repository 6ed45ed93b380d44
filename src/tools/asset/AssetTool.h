#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace qz::tools::asset {

/// Runs one asset tool command over the arguments after the program name:
/// parses the command line, opens the archive set of the game directory
/// (patch.000 when present, then bigfile.000; mask 1) and runs the command
/// named by the first positional argument, writing its text to `out`.
/// Returns the exit code: 0 when the command ran; 2 after writing the usage
/// text to `err` (fewer than three positional arguments, an unknown command
/// or one whose further arguments are missing); 1 after writing "error: "
/// and the message of any exception to `err`.
int runAssetTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace qz::tools::asset
