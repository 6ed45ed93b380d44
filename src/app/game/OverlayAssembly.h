#pragma once

// The pieces of the frame's 2D overlay that main prepares itself: the HUD's
// aim, second-target and grapple markers, the binocular picture, the PDA
// backdrop's choice, the gallery image and the main menu's movie frame. FrameOverlay.cpp puts them together with the HUD,
// subtitle and menu painters, in the frame's order.

#include "app/menu/Menu.h"
#include "formats/RawImage.h"
#include "render/RenderCommon.h"
#include "ui/Hud.h"
#include "ui/OverlayBatch.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qz::vrx {
class BigfileSet;
}

namespace qz::app {

struct MenuMovie;

/// Projects a world point to window pixels; empty when it is not on screen.
using ScreenProjection = std::function<std::optional<glm::vec2>(glm::vec3 world)>;

/// What the HUD markers are made from this frame.
struct MarkerInputs {
    int32_t width = 0, height = 0; ///< the window, pixels
    bool aiming = false;
    std::optional<glm::vec3> target; ///< the current target's aim point
    bool locked = false;
    bool alternateAim = false;       ///< the world's alternate (manual) aim state
    bool headShotOpen = false;       ///< the head-shot window time is above 0
    std::array<float, 2> headShot{}; ///< the world's two head-shot values
    std::optional<glm::vec3> second; ///< the secondary target's aim point
    bool reticles = true;            ///< the "reticles" option
    std::optional<glm::vec3> grapple; ///< the offered grapple point
    bool grappleAttached = false;
    std::string_view prompt;         ///< localized text 363 when "helper_buttons" is on, else empty
};

/// Sets the HUD record's marker fields (every one cleared first): the aim
/// mode 3 (locked) or 2 at a target on screen, 1 or 4 (alternate aim) at
/// the window's centre without a target, with the head-shot values; the
/// second marker (mode 2) at a secondary target on screen; all of that
/// cleared again with `reticles` off; the grapple marker at an offered
/// point on screen while not attached; the prompt text.
void placeHudMarkers(Hud& hud, const MarkerInputs& in, const ScreenProjection& project);

/// UI sprite of the binocular view.
inline constexpr unsigned kBinocularSprite = 649;
/// Draws the binocular picture over the whole window, nothing when the
/// sprite is absent.
void drawBinoculars(OverlayBatch& batch);

/// The PDA screens: 9, 13, 14, 15, 16, 20 and 31.
bool isPdaScreen(uint8_t screen);
/// "pda_bg_960" when width / max(height, 1) is below 1.556, else "pda_bg_1280".
std::string_view pdaBackdropName(int32_t width, int32_t height);

/// The gallery's picture (UI image 2).
struct GalleryImage {
    std::string name;        ///< the picture held; empty at start
    formats::RawImage image; ///< 0 x 0 when missing
    uint64_t version = 0;    ///< +1 at every change of name
};

/// Picture shown for an entry that is not unlocked.
inline constexpr std::string_view kLockedPicture = "locked_concept";

/// One gallery entry as the extras lists hold it.
struct GalleryEntry {
    int16_t id = 0;        ///< the entry's 16-bit id
    int32_t condition = 0; ///< its unlock condition
    std::string name;      ///< its picture name
};

/// The extras lists and the unlock test the gallery picture is chosen with.
struct GallerySource {
    /// Entry `index` of gallery category 0..4; empty when there is none.
    std::function<std::optional<GalleryEntry>(int32_t category, int32_t index)> entry;
    /// Whether the profile meets `condition`.
    std::function<bool(int32_t condition)> unlocked;
};

/// The nine outfits of the gallery's outfit category: their localized name,
/// outfit, unlock condition and gallery image id.
struct OutfitPicture {
    int16_t nameId;
    std::string_view outfit;
    int32_t condition;
    int16_t image;
};
inline constexpr std::array<OutfitPicture, 9> kOutfitGallery = {{
    {74, "vessra_casual", 4, 295},
    {70, "vessra_wetsuit_warm", 3, 303},
    {67, "vessra_jungle_a", 5, 301},
    {69, "vessra_jungle_heavy", 7, 297},
    {72, "vessra_snow_heavy", 8, 298},
    {68, "vessra_jungle_b", 9, 301},
    {71, "vessra_wetsuit_cold", 10, 303},
    {73, "vessra_snow_light", 11, 298},
    {75, "vessra_bikini", 11, 301},
}};

/// The picture name of gallery `category` (above 4 counts as 4 and below 0
/// as 0, except 5, the outfits) at `cursor`: the entry's name when it is
/// unlocked, else "locked_concept"; for the outfits, image 301 at cursor 0,
/// the outfit row cursor - 1 by its image id when unlocked, "locked_concept"
/// when locked or past the table. An image id names the entry of category 1
/// with that id; empty when there is none (the picture stays as it is).
std::string galleryPictureName(int32_t category, int32_t cursor, const GallerySource& source);

/// The row of the extras list whose picture UI image 2 shows: the cursor on
/// the extras list (screen 18); on the picture view (19) the list's cursor,
/// saved below it, so the picture stays the one chosen; -1 on any other
/// screen.
int32_t galleryRow(const Menu& menu);

/// Loads `name` into the gallery image when it is not empty and differs
/// from the held one: the name is kept and the version grows whether or not
/// the picture is found; a missing one is left empty and reported once
/// through `log` as "qz-game: pc-w\image\<name>.raw missing\n".
void updateGalleryImage(GalleryImage& gallery, const std::string& name, const vrx::BigfileSet& archives,
                        const std::function<void(const std::string&)>& log);

/// The menu movie's current frame as a UI image (its version the decoded
/// frame count); empty without a frame.
render::UiImage movieImage(const MenuMovie& movie);
/// Draws image slot 1 over the window's width, vertically centred, for a
/// video of `videoWidth` x `videoHeight`, tinted 0xffa8a8a8.
void drawMovieFrame(OverlayBatch& batch, int32_t videoWidth, int32_t videoHeight);

} // namespace qz::app
