#pragma once

#include <filesystem>
#include <vector>

namespace qz::importer {

/// The regular files below `gameDir`, as paths relative to it, sorted by
/// component-wise path comparison (so a/b sorts before a-b).
///
/// The walk is recursive and does not descend into links to directories. A
/// link to a regular file is taken under the path of its target: a target
/// inside the directory lists that file a second time, one outside gives a
/// path that begins with "..". Dangling links, directories, devices, pipes and
/// sockets are left out. A directory that cannot be listed throws
/// std::filesystem::filesystem_error.
std::vector<std::filesystem::path> listFiles(const std::filesystem::path& gameDir);

} // namespace qz::importer
