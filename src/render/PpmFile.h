#pragma once

#include "render/RenderCommon.h"

#include <filesystem>

namespace qz::render {

/// Writes `image` to `path` as a binary PPM, replacing any file there:
/// "P6\n", the width and the height in decimal separated by one space,
/// "\n255\n", then the image's bytes as they stand. False when the file
/// cannot be opened or any write, the flush or the close fails.
bool writePpm(const std::filesystem::path& path, const Image& image);

} // namespace qz::render
