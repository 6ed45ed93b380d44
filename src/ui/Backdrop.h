#pragma once

// The full-screen picture behind the PDA pages and the loading screen: UI
// image 1 of the overlay.

#include "formats/RawImage.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace qz::vrx {
class BigfileSet;
}

namespace qz::app {

/// main's backdrop: the picture last asked for and its pixels.
struct Backdrop {
    std::string name;          ///< name of the picture last asked for; empty at start
    formats::RawImage image;   ///< its pixels (R, G, B, A, rows top first); 0 x 0 when the file was missing or invalid
    uint64_t generation = 0;   ///< +1 at every change of `name`: the renderer's upload version of UI image 1
};

/// Makes "pc-w\image\<name>.raw" the backdrop. Nothing happens when `name`
/// is the current name. Otherwise the name is stored, the picture read
/// (formats::loadRawImage) and `generation` increased; a missing or invalid
/// picture empties the image and writes "qz-game: pc-w\image\<name>.raw
/// missing" to the standard error stream. Archive errors propagate.
void setBackdrop(Backdrop& backdrop, const vrx::BigfileSet& archives, std::string_view name);

} // namespace qz::app
