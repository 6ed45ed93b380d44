#pragma once

#include "viewer/ViewerOptions.h"

#include <string_view>

namespace qz::viewer {

/// The viewer's usage text (every line ends with a newline; printed
/// unchanged).
extern const std::string_view kViewerUsage;

/// Fills `options` from the command line (`argc` arguments, the program
/// name first): first every settings file named by `--config`, in order,
/// then every other option in the order given, the shared graphics options
/// through `qz::app::parseGraphicsOption`; then checks the record and
/// resolves its graphics.
///
/// True when the command line is complete and valid. False after writing
/// one message line to standard error (none for `-h` and `--help`); the
/// caller then prints `kViewerUsage` and exits with status 2. Options read
/// before a failing argument stay applied.
bool parseViewerCommandLine(int argc, char** argv, ViewerOptions& options);

} // namespace qz::viewer
