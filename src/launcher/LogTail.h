#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qz::launcher {

/// The number of last lines of the newest log the diagnostic report shows.
inline constexpr std::size_t kReportTailLines = 60;

/// The newest ".log" file of `dir` (the extension compared exactly): the
/// first entry met with the latest last-write time (an unreadable time
/// counts as the earliest); none when there is none or `dir` cannot be
/// listed.
std::optional<std::filesystem::path> newestLog(const std::filesystem::path& dir);

/// The last `count` lines of `file` (lines end at "\n"; a last line without
/// one counts, the empty rest after a final "\n" does not), in file order;
/// none when the file cannot be read. Reads from the end, so the size of
/// the file does not matter.
std::optional<std::vector<std::string>> tailLines(const std::filesystem::path& file, std::size_t count);

} // namespace qz::launcher
