#pragma once

#include "vrx/Drm.h"

#include <cstdint>
#include <filesystem>
#include <ostream>

namespace qz::tools::asset {

/// The `textures` listing: for each texture section (type 5) in section
/// order one line with its id (decimal and hexadecimal), the PCD9 header's
/// format code, size, level count and flags (all 0 for data that is shorter
/// than 24 bytes or lacks the "PCD9" magic), then the decoded pixel format's
/// name ("BGRA8", "BC1", ...) or "UNSUPPORTED: " and the decoder's error.
void printTextures(const vrx::Drm& drm, std::ostream& out);

/// The `dump-texture` export of the first texture section whose id is `id`:
/// a DDS file of every level when the extension of `output` is exactly
/// ".dds", else a TGA file of level 0 (of its first face for a cube),
/// whatever the extension or without one. Throws, creating no file,
/// qz::vrx::FormatError "texture not found or unsupported" when there is no
/// such section or it does not decode; throws
/// std::runtime_error "cannot write <path>" when the file cannot be written.
void dumpTexture(const vrx::Drm& drm, uint32_t id, const std::filesystem::path& output);

} // namespace qz::tools::asset
