#pragma once

// The status text drawn over the picture while the game runs (F1 toggles
// it): the program and frame rate, the renderer's own status, the player,
// the unit, the nearest enemy, water, effects, the controls and the
// player's combat state. statusLines formats a StatusValues record that
// the game program reads from the live game.

#include "render/RenderCommon.h"

#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qz::app {

/// One entry of the controls line: the binding action and its caption.
struct OverlayControl {
    std::string_view action;
    std::string_view caption;
};

/// The controls the status text names, in order.
inline constexpr std::array<OverlayControl, 17> kOverlayControls = {{
    {"forward", "forward"},
    {"walk", "walk"},
    {"sprint", "sprint"},
    {"jump", "jump/climb"},
    {"drop", "drop"},
    {"interact", "use/push/pick up"},
    {"grapple", "grapple"},
    {"draw", "draw"},
    {"fire", "fire"},
    {"aim", "lock"},
    {"manual_aim", "manual aim"},
    {"weapon", "weapon"},
    {"heal", "health pack"},
    {"recenter", "recenter"},
    {"save", "save"},
    {"load", "load"},
    {"pause", "menu"},
}};

/// One enemy as the status text sees it.
struct EnemyStatus {
    glm::vec3 position{0.0f};
    int32_t uid = 0;
    std::string typeName; ///< a copy: the kept values outlive the enemy's type
    std::string_view modeName;
    float health = 0.0f;
    float maxHealth = 0.0f; ///< the type's

    bool operator==(const EnemyStatus&) const = default;
};

/// Everything the status lines print, read once per drawn frame.
struct StatusValues {
    // Header and renderer.
    std::string unitName;
    double presentedRate = 0.0;
    double renderedRate = 0.0;
    uint64_t ticks = 0;
    bool replay = false;  ///< a replayed recording or an input script drives the game
    bool gamepad = false; ///< a gamepad is the active input device
    std::string rendererText; ///< the renderer's description
    std::string rtText;       ///< formatRtStatus of its ray-tracing status
    std::string fsrText;      ///< its FSR status
    // The player as drawn this frame.
    std::string_view stateName;
    std::string clip;
    double clipTime = 0.0; ///< seconds
    glm::vec3 position{0.0f};
    float yaw = 0.0f;      ///< radians
    // The unit.
    size_t loadedUnits = 0;
    int32_t checkpoint = 0; ///< 0 without one
    int32_t chapter = 0;
    std::array<int32_t, 3> found{}; ///< treasures, relics, health packs
    std::string music;              ///< empty: "-"
    // Enemies, warnings, water, effects.
    std::vector<EnemyStatus> enemies; ///< every enemy of the World, living or not, in its order
    size_t loadWarnings = 0;
    bool waterEnhanced = false;
    bool ripplesActive = false;
    size_t splashes = 0;
    size_t emitters = 0, particles = 0, glows = 0, fixtureLights = 0, spriteBatches = 0;
    /// The binding label of each kOverlayControls entry, in its order.
    std::array<std::string, kOverlayControls.size()> controlLabels{};
    /// A number that changes whenever controlLabels do, or empty. Where two
    /// records both have one, StatusText compares these rather than the
    /// labels.
    std::optional<uint64_t> labelsRevision;
    // Combat.
    float health = 0.0f, maxHealth = 0.0f;
    int32_t healthPacks = 0;
    float adrenaline = 0.0f; ///< 0..1
    bool headShot = false;   ///< the head-shot window is open
    std::string_view weaponName;
    int32_t clipSize = -1;   ///< of the current weapon; negative: no ammunition part
    int32_t clipCount = 0;   ///< rounds in the current weapon's clip
    std::optional<int32_t> secondClip; ///< the second hand's clip of a two-gun weapon
    bool unlimitedReserve = false;
    int32_t reserve = 0;
    std::string carried;     ///< the carried-weapon text; empty: none
    std::optional<std::pair<std::string_view, int32_t>> secondary; ///< another weapon carried: name, reserve
    bool aiming = false;
    bool reloading = false;
    int aimTarget = 0;       ///< 0 none, 1 a target, 2 a locked target
    std::vector<float> dummies; ///< practice targets' health, creation order
};

/// The living enemy nearest to `from` (three-dimensional distance; on equal
/// distances the earlier one); null when none lives.
const EnemyStatus* nearestEnemy(const std::vector<EnemyStatus>& enemies, glm::vec3 from);

/// The status lines in their order: header, renderer, ray tracing, FSR,
/// player, unit, the nearest living enemy (left out without one), the load
/// warnings (left out without any), water, effects, controls, combat.
std::vector<std::string> statusLines(const StatusValues& v);

/// The status lines kept from one drawn frame to the next: `update` gives
/// the same lines as statusLines, formatting again only the lines whose
/// values changed since the previous update (the header, with its tick,
/// every frame; the renderer, unit, controls and combat lines seldom), each
/// in its place in the list, and allocating only when a line outgrows the
/// one it replaces.
class StatusText {
public:
    /// The lines for `v`; valid until the next update.
    const std::vector<std::string>& update(const StatusValues& v);

private:
    static constexpr size_t kSlots = 12;  ///< the lines in statusLines' order, shown or not
    std::array<bool, kSlots> shown_{};    ///< which of them `lines_` holds
    StatusValues last_;                   ///< the values the lines were made from
    bool made_ = false;                   ///< `lines_` holds the lines of `last_`
    std::string scratch_;                 ///< a line that may be left out, made again
    std::vector<std::string> lines_;      ///< the shown lines, in order; each made in place
};

/// The ray-tracing status line (render::formatRtStatus) kept from one drawn
/// frame to the next: made again only when the status, the mode or the rays
/// per pixel differ from the last update's.
class RtStatusText {
public:
    /// The line for these values; valid until the next update.
    const std::string& update(const render::RtStatus& status, uint8_t rtMode, int32_t raysPerPixel);

private:
    std::optional<render::RtStatus> status_; ///< the status the line was made from; empty before the first
    uint8_t rtMode_ = 0;                     ///< the mode it was made with
    int32_t raysPerPixel_ = 0;               ///< the rays per pixel it was made with
    std::string text_;                       ///< the line
};

} // namespace qz::app
