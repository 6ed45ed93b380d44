#pragma once

// The in-game head-up display: the vitals, weapon and selector groups, the
// reticle, the second-target marker, the interaction prompt and three timed
// notices, drawn into the frame's overlay batch from the HUD record that
// main refreshes every tick.

#include "ui/OverlayBatch.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qz::app {

/// The values of one tick that decide which HUD groups show: main compares
/// each tick's values with the previous tick's.
struct HudSnapshot {
    float health = 0.0f;
    float maxHealth = 0.0f;
    float adrenaline = 0.0f;
    float air = 0.0f;
    bool airMeter = false;
    int32_t weapon = 0;
    uint8_t dualWield = 0;
    int32_t rounds = 0;
    int32_t rounds2 = 0;
    int32_t reserve = 0;    ///< reserve ammunition of the weapon in hand
    int32_t clipSize = 0;
    int32_t shotParity = 0;
    int32_t healthPacks = 0;
    int32_t grenades = 0;
    int32_t grenadeCapacity = 0;
};

/// The HUD record. Positions are window pixels, times seconds, alphas 0..1;
/// drawHud reads the fields from `reticle` to `popupTime`, the rest belong to
/// main's per-tick update.
struct Hud {
    uint8_t reticle = 0;         ///< 0 none, 1 aiming without a target, 2..4 at a target (4 also one no-target mode)
    float reticleX = 0.0f;       ///< reticle centre
    float reticleY = 0.0f;
    bool headShot = false;       ///< the head-shot window is open
    float headShotDx = 0.0f;     ///< head-shot pip offset, right, in units of 11.2 canvas units
    float headShotDy = 0.0f;     ///< head-shot pip offset, up, in units of 11.2 canvas units
    uint8_t marker = 0;          ///< non-zero: draw the second-target marker
    float markerX = 0.0f;        ///< marker centre
    float markerY = 0.0f;
    float promptX = 0.0f;        ///< interaction prompt centre
    float promptY = 0.0f;
    bool prompt = false;         ///< show the interaction prompt
    std::string promptLabel;     ///< text above the prompt icon; empty for none
    float health = 0.0f;         ///< the player's health
    float maxHealth = 0.0f;      ///< its maximum
    float adrenaline = 0.0f;     ///< 0..1
    float air = 0.0f;            ///< air left under water, 0..1 (1 full), never negative
    bool airMeter = false;       ///< the meter shows air rather than adrenaline
    int32_t weapon = 0;          ///< weapon index 0..6: pistols, uzi, shotgun, speargun, vuzovozivu, rifle, tranquilizer
    uint8_t dualWield = 0;       ///< 1: two guns, two rows of rounds
    int32_t rounds = 0;          ///< rounds left in the first gun's clip
    int32_t rounds2 = 0;         ///< rounds left in the second gun's clip (with dualWield)
    int32_t clipSize = 0;        ///< rounds of a full clip: round icons per row
    int32_t shotParity = 0;      ///< shot counter; its parity says which gun fires next
    int32_t healthPacks = 0;     ///< health packs carried
    int32_t grenades = 0;        ///< grenades carried
    int32_t grenadeCapacity = 0; ///< the most grenades that can be carried
    int32_t selector = -1;       ///< highlighted selector slot: -1 none, 0 top, 1 left, 2 right, 3 bottom
    float vitalsAlpha = 0.0f;    ///< opacity of the vitals group
    float weaponAlpha = 0.0f;    ///< opacity of the weapon group
    float selectorAlpha = 0.0f;  ///< opacity of the selector group
    std::string pickupText;      ///< the pickup notice
    std::string titleText;       ///< the chapter title card's first line
    std::string subtitleText;    ///< its second line; empty for none
    std::string popupText;       ///< the training popup
    double pickupTime = 0.0;     ///< seconds the pickup notice has left; shown while above 0
    double titleTime = 0.0;      ///< seconds the title card has left
    double popupTime = 0.0;      ///< seconds the popup has left

    // Main's own state for the per-tick update.
    bool weaponSwitch = false;   ///< the switch-weapon button is down
    bool dead = false;           ///< the player is dead
    bool flashlight = false;     ///< the flashlight is on
    int32_t highlight = -1;      ///< selector highlight computed this tick; -1 none
    HudSnapshot previous{};      ///< the previous tick's values
    bool firstUpdate = true;     ///< no tick has been taken yet
    float vitalsHold = 0.0f;     ///< seconds the vitals group stays up
    float weaponHold = 0.0f;     ///< seconds the weapon group stays up
    float selectorHold = 0.0f;   ///< seconds the selector group stays up
};

/// Appends the HUD's quads to `batch`, in this order: vitals, weapon and
/// selector groups (each when its alpha is above 0; the weapon group only
/// for weapon 0..6), the second-target marker, the reticle, the interaction
/// prompt, the chapter title card, the pickup notice and the training popup
/// (each notice while its time is above 0). Keeps no state; absent sprites
/// are skipped.
void drawHud(const Hud& hud, OverlayBatch& batch);

/// The HUD's quads kept from one drawn frame to the next: `draw` appends
/// what drawHud appends, drawing again only when the fields drawHud reads,
/// the window size, the UI art's address or, while a text shows, the
/// button labels differ from the last drawing. The art is taken to stay as
/// it is while its address does (the game loads it once).
class KeptHud {
public:
    void draw(const Hud& hud, OverlayBatch& batch);
    /// As `draw` into `batch` emptied first: the list becomes the HUD's
    /// quads alone. `listKept`: the list is the one the last drawFirst left,
    /// since only appended to (its first vertices not written over), so kept
    /// quads still stand at its start and the list is only cut to them.
    /// Otherwise kept quads are copied over the list's first vertices as one
    /// block of bytes (a list that held at least as many gets no vertex
    /// initialised one by one).
    void drawFirst(const Hud& hud, OverlayBatch& batch, bool listKept);

private:
    /// Whether drawing `hud` into `batch` would append what `quads_` holds.
    bool unchanged(const Hud& hud, const OverlayBatch& batch) const;
    /// Draws `hud` at the end of `batch` and keeps what it appended.
    void redraw(const Hud& hud, OverlayBatch& batch);

    Hud drawn_;                              ///< the drawn fields of the last drawing
    int32_t width_ = 0;                      ///< its window size, pixels
    int32_t height_ = 0;
    const UiResources* resources_ = nullptr; ///< its art
    const ButtonLabels* labelsAt_ = nullptr; ///< its button labels
    ButtonLabels labels_;                    ///< their text, kept while a text shows
    bool made_ = false;                      ///< `quads_` holds a drawing
    bool leads_ = false;                     ///< the last call was drawFirst: its list begins with `quads_`
    std::vector<OverlayVertex> quads_;       ///< what it appended
};

} // namespace qz::app
