#pragma once

#include "settings/Options.h"

#include <string_view>

namespace qz::app {

/// The game's usage text (ends with a newline; printed unchanged).
extern const std::string_view kUsage;

/// Fills `options` from the arguments after the program name: first every
/// settings file named by `--config` (in order, the last one winning), then
/// every other option in the order given; then checks and completes the
/// record (graphics resolved, language made a code, derived defaults).
/// Returns true when the command line is complete and consistent. On false
/// one message has been written to standard error (none for `--help` and
/// `-h`) and `options` may be partly filled; the caller prints `kUsage` and
/// exits with status 2.
bool parseCommandLine(int argc, char** argv, Options& options);

} // namespace qz::app
