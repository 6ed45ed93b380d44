#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace qz::tools::text {

/// The usage text, six lines each ended by a line feed.
extern const char* const kTextUsage;

/// The whole program: `args` are the arguments after the program name and
/// `gameDirEnv` the value of QZ_GAME_DIR (none when it is not set). Command
/// output goes to `out`, the usage text and "qz-text: " failures to `err`.
/// Returns 0, 1 for a failure, 2 for usage.
int runTextTool(const std::vector<std::string>& args, const std::optional<std::string>& gameDirEnv,
                std::ostream& out, std::ostream& err);

/// `text` with every line feed written as "\n" and every carriage return
/// as "\r" (two characters each); nothing else changes.
std::string escapeText(std::string_view text);

} // namespace qz::tools::text
