#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace qz::tools::movie {

/// The whole program: `args` are the arguments after the program name. The
/// statistics line and the inventory go to `out`; the usage text, the
/// subtitle line and the "qz-movie: " lines to `err`. Returns the exit
/// code: 0 played, skipped, limit reached, inventory or help; 1 a failure;
/// 2 usage; 77 no display or no window.
int runMovieTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace qz::tools::movie
