#pragma once

// The loading screen: one complete frame drawn and presented at once right
// before a long synchronous load, showing the chapter's loading picture with
// its title and description over translucent bands.

#include "ui/Backdrop.h"
#include "ui/ButtonLabels.h"
#include "ui/OverlayBatch.h"
#include "ui/UiResources.h"

#include <cstdint>
#include <string_view>

struct SDL_Window;

namespace qz::formats {
struct LocalText;
}
namespace qz::render {
class Renderer;
}
namespace qz::vrx {
class BigfileSet;
}

namespace qz::app {

/// What the loading screen uses of main's state; main makes one over
/// references to its own records and keeps none of it here.
struct LoadingScreenContext {
    Backdrop& backdrop;                 ///< set to the loading picture (UI image 1)
    const vrx::BigfileSet& archives;    ///< where the picture is read
    SDL_Window* window;                 ///< whose pixel size the frame takes
    const UiResources& resources;       ///< atlas (UI image 0), sprites and font
    const ButtonLabels* labels;         ///< button labels of the text markup; may be null
    const formats::LocalText& text;     ///< the loaded localized text
    render::Renderer& renderer;         ///< draws and presents the frame
};

/// Name of loading picture `index` (clamped to 0..8).
std::string_view loadingPictureName(int32_t index);

/// Fills `batch` (whose size is the window's) with the loading screen of
/// chapter `index` (clamped to 0..8; the texts of 8 are those of 7): black,
/// the picture (UI image 1) covering the window at 16:9, the bands, sprite 5,
/// the title (LocalText 51 + index) over the rule (sprite 105) and the
/// description (LocalText 59 + index) wrapped to 540 canvas units.
void drawLoadingScreen(OverlayBatch& batch, const formats::LocalText& text, int32_t index);

/// Shows the loading screen of chapter `index`: sets the backdrop to its
/// picture (as setBackdrop), draws one frame of the loading screen at the
/// window's pixel size with UI image 0 the atlas and UI image 1 the
/// backdrop, presents it and writes "qz-game: loading screen chapter <index>
/// (<picture>)" to the standard error stream with the index as given.
/// Errors of the archives and of the renderer propagate.
void showLoadingScreen(const LoadingScreenContext& context, int32_t index);

} // namespace qz::app
