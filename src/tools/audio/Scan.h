#pragma once

#include <filesystem>
#include <ostream>

namespace qz::tools::audio {

/// Command scan: decodes every audio record of the install's archives
/// (`bigfile.000`, then `patch.000` when present; every language variant),
/// parses every sound-plex DTP it can, and prints per-kind counts, the
/// feature histogram and the first 20 failures. Returns 1 when anything
/// failed, else 0. Archive errors (open, index, read) are thrown.
int scanInstall(const std::filesystem::path& gameDir, std::ostream& out);

} // namespace qz::tools::audio
