#pragma once

#include "scene/model/Texture.h"
#include "vrx/Drm.h"

#include <optional>
#include <string>

namespace qz::scene {

/// Reads one texture section (a "PCD9" texture: a 24-byte header, then every
/// mip level of every face) into a Texture, keeping the pixel encoding.
///
/// On success the texture's `id` is the section's id, `format` is 1 (A8R8G8B8,
/// kept as BGRA8), 2, 3 or 4 (DXT1, DXT3, DXT5), `levels` holds one level per
/// mip with the level's bytes of every face (face 0 first), `cube` is set for a
/// six-faced texture, `name` is empty and `uid` 0.
///
/// Bad data never throws: the result is empty and, when `error` is not null,
/// `*error` receives one of "not a PCD9 texture", "unknown PCD9 format <n>",
/// "palettised texture", "pixel data exceeds section" or "mip chain does not
/// match dataSize". Every size is checked against the section before any
/// pixel memory is allocated, so the copy is never larger than the section.
std::optional<Texture> parsePcd9(const vrx::Drm::Section& section, std::string* error);

} // namespace qz::scene
