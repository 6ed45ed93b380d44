#pragma once

#include "render/RenderCommon.h"

#include <cstdint>
#include <filesystem>
#include <span>

namespace qz::render {

/// Writes `image` to `path` as a binary PPM: "P6\n", the width and the
/// height in decimal separated by one space, "\n255\n", then the image's
/// bytes as they stand. The file at `path` is replaced as a whole
/// (AtomicFile): until the new one is complete the old file stays, or none
/// is there. False when anything of that fails (the directory cannot be
/// written, a full disk); the old file, or no file, is then left.
bool writePpm(const std::filesystem::path& path, const Image& image);

/// The same for `rgb`, rows of `width` x 3 bytes, top row first.
bool writePpm(const std::filesystem::path& path, int32_t width, int32_t height, std::span<const uint8_t> rgb);

} // namespace qz::render
