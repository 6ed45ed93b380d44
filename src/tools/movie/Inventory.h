#pragma once

// qz-movie --info: the container and streams of movies, without playing them.

#include <filesystem>
#include <ostream>

namespace qz::tools::movie {

/// Prints one line per movie (container, video codec, size, rate, duration,
/// number of audio tracks) and one per audio track (stream index, track id,
/// codec, rate, channels) for `path`, or for every entry of the directory
/// `path` whose extension is exactly ".bik", in the directory's order.
/// Throws the decoder's std::runtime_error (after the lines of the movies
/// before it) and the file system's error for a directory that cannot be
/// read.
void printInventory(const std::filesystem::path& path, std::ostream& out);

} // namespace qz::tools::movie
