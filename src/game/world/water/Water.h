#pragma once

// The water part of the world: the ripple field around the player, the
// player's air and submersion, the body's wetness, the wind and bending of
// the placed plants, the scripts' water-level modifiers and damage zones,
// and the water volumes handed to the physics step.
//
// Reads (handed in by the World's tick and hooks): the loaded units and the
// merged collision and markup, the player (state, previous state, health,
// body size, water search, the ridden bike), the enemies, the script
// objects and this tick's shots.
// Changes: its own state; the live water volumes' records in the merged
// markup (the modifiers rewrite them); the enemies its damage zones hit; the
// player only through the damage callback it is handed (the World's
// damagePlayer).

#include "collision/MarkupItem.h"
#include "game/ai/Enemies.h"
#include "game/world/player/PlayerState.h"
#include "game/world/units/LoadedUnit.h"
#include "game/world/water/BendSim.h"
#include "game/world/water/WaterModifier.h"
#include "game/world/water/WaterSim.h"
#include "game/world/water/WaterViews.h"
#include "game/world/water/Wetness.h"
#include "physics/SceneRecords.h"

#include <nlohmann/json.hpp>

#include <glm/vec2.hpp>

#include <cstddef>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qz::game {

/// The live water volume a script uid addresses and its loaded unit: the
/// first kind-10 item, in loaded-unit and markup order, whose id is the
/// uid's low 16 bits and whose record holds a current (over 192 bytes); both
/// null when none.
std::pair<const formats::MarkupItem*, const LoadedUnit*> waterVolumeById(
    int id, std::span<const LoadedUnit> units, std::span<const formats::MarkupItem> markups);
std::pair<formats::MarkupItem*, const LoadedUnit*> waterVolumeById(int id, const WaterUnits& live);

/// The World's water, wind and wetness; one per World, ticked by its tick.
class Water {
public:
    // --- What the frame, the sound, the HUD and the saves read ---
    /// The ripple field and its spray.
    const WaterSim& sim() const { return sim_; }
    /// The player's air, 1 full; below 0 while drowning (each -0.005 costs health).
    float air() const { return air_; }
    /// The player is swimming under water this tick (more than 150 units below the surface).
    bool submerged() const { return submerged_; }
    /// The body's wetness.
    const Wetness& wetness() const { return wetness_; }
    /// The wind and the placed plants' bend state.
    const BendSim& bend() const { return bend_; }
    /// The unit generation the bend state was last rebuilt for.
    std::size_t bendGeneration() const { return bendGeneration_; }
    /// The unit's wind at world (x, y), units per second; (0, 0) for a unit without one.
    glm::vec2 windAt(const std::string& unit, float x, float y) const { return bend_.windAt(unit, x, y); }
    /// The scripts' level and current modifiers, by water volume id.
    const std::map<int, WaterModifier>& waterModifiers() const { return levels_.modifiers; }
    /// The timed damage zones, by script uid.
    const std::map<int, WaterDamageZone>& waterDamage() const { return levels_.damage; }
    /// The water volumes of the last physics step (collectWaterVolumes).
    const std::vector<physics::WaterVolume>& waterVolumes() const { return waterVolumes_; }

    // --- The steps of the tick ---
    /// Rebuilds the bend state from the loaded units when `generation` (the
    /// unit-set rebuilds) differs from the last rebuild's, then ticks it
    /// (1/60 s) with the player's position now and at the previous tick.
    void tickBend(std::span<const LoadedUnit> units, std::size_t generation, const PlayerState& player,
                  const PlayerState& previous);
    /// The damage zones' hits and countdown, then the modifiers' level
    /// animation, for a tick of `worldDt` seconds.
    void tickWaterDamage(float worldDt, const WaterUnits& live, const WaterPlayerView& player, ai::Enemies& enemies,
                         const WaterPlayerDamage& damagePlayer);
    /// Submersion, the air and drowning over `dt` (scaled) seconds, and which
    /// body regions are in water.
    void tickAir(const WaterAirView& view, float dt, const WaterPlayerDamage& damagePlayer);
    /// Advances the wetness by `frames` frames of 1/30 s.
    void updateWetness(float frames) { wetness_.update(frames); }
    /// Steps the ripple field by `worldDt` seconds.
    void tickWater(const WaterTickView& view, float worldDt) { sim_.tick(view, worldDt); }
    /// The water volumes of the live markup with current data, for buoyancy,
    /// their currents read from the markup items themselves (the list stays
    /// valid until the next call, for the physics step's callbacks).
    std::span<const physics::WaterVolume> collectWaterVolumes(std::vector<formats::MarkupItem>& markups);

    // --- Operations ---
    /// The runtime's water slot: the player's members ("vessrabase"), the
    /// damage zones ("modifiable") and the volume modifiers (other classes).
    /// False: not handled (`out` untouched).
    bool waterMember(int uid, std::string_view className, unsigned member, std::span<const int> args, unsigned& out,
                     const WaterUnits& live, const WaterPlayerView& player);
    /// Rewrites a water volume from the modifier keyed by its id, if any: its
    /// top, current points (plus the unit origin), speed and groups; the
    /// word at float 50 is cleared.
    void applyWaterModifier(formats::MarkupItem& volume, glm::vec2 originXY, float originZ) const;
    /// Entering a unit: the ripple field calmed, full air, not submerged.
    void enterUnit();
    /// A script's wetting event: every region wet.
    void wetBody() { wetness_.regions.fill(1.0f); }
    /// A script's drying event: regions and bones dry, none in water.
    void dryBody();
    /// Full air and not submerged (a checkpoint restore).
    void refillAir();

    // --- Saved state (the "runtime" object of a save or snapshot) ---
    /// Writes "air", "submerged", "water" (the modifiers) and, when there are
    /// any, "waterDamage" (the zones) into `runtime`.
    void save(nlohmann::json& runtime) const;
    /// Reads "water" and "waterDamage" of a runtime object (each empty when
    /// missing); throws the JSON library's errors.
    static WaterLevels parseLevels(const nlohmann::json& runtime);
    /// Replaces the modifiers and zones, applying the modifiers to the live
    /// water volumes.
    void restoreLevels(WaterLevels levels, const WaterUnits& live);
    /// Sets the air and the submersion a save held.
    void restoreBreath(float air, bool submerged);

    // --- Test set-up only ---
    /// The ripple field, writable: for tests that place it.
    WaterSim& simForTest() { return sim_; }
    /// The wetness, writable: for tests that wet the body unevenly.
    Wetness& wetnessForTest() { return wetness_; }
    /// The bend state, writable: for tests that pose plants without a wind.
    BendSim& bendForTest() { return bend_; }
    /// The modifiers and zones, writable: for tests that set them without
    /// touching the water volumes.
    WaterLevels& levelsForTest() { return levels_; }

private:
    WaterSim sim_;
    float air_ = 1.0f;
    bool submerged_ = false;
    Wetness wetness_;
    BendSim bend_;
    std::size_t bendGeneration_ = 0;
    WaterLevels levels_;
    /// The water volumes the physics step hands the scene (kept here so that
    /// the current callbacks' contexts stay valid during the step).
    std::vector<physics::WaterVolume> waterVolumes_;
};

} // namespace qz::game
