#pragma once

// PPM (P6) images of a movie's screenshots.

#include <cstdint>
#include <filesystem>
#include <span>

namespace qz::app {

/// Writes "P6\n<width> <height>\n255\n" and the RGB rows (width x 3 bytes
/// each, top first) to `path`. False when the file cannot be written.
bool writePpm(const std::filesystem::path& path, int width, int height, std::span<const uint8_t> rgb);

} // namespace qz::app
