#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace qz::tools::audio {

/// The whole program: `args` are the arguments after the program name.
/// Commands write to `out`; the usage text and "error: ..." lines go to
/// `err`. Returns the exit code: 0 success, 1 a reported error (or a scan
/// that counted a failure), 2 usage.
int runAudioTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace qz::tools::audio
