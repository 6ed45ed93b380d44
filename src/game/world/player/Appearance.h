#pragma once

// The player's appearance: the outfit worn, the one the current unit asks
// for, the one the player chose in the menu, and the base appearance word
// the render scene filters the outfit's meshes by.
//
// Reads: nothing of the other parts (the tick hands in the player's water
// volume). Changes: its own state only.

#include <cstdint>
#include <string>

namespace qz::game {

/// The player's outfits and appearance word; one per World.
class Appearance {
public:
    /// The outfit worn now ("vessra", "vessra_wetsuit_warm", ...).
    const std::string& outfit() const { return outfit_; }
    /// The outfit the current unit asks for.
    const std::string& unitOutfit() const { return unitOutfit_; }
    /// When not empty, worn instead of the unit's outfit.
    const std::string& outfitOverride() const { return outfitOverride_; }
    /// The base appearance word of the outfit.
    std::int32_t appearance() const { return appearance_; }
    /// The outfit is a wetsuit (its name begins "vessra_wetsuit").
    bool wetsuit() const { return outfit_.starts_with("vessra_wetsuit"); }
    /// The base appearance word with, for a "vessra_wetsuit" outfit, its low
    /// two bits replaced: bit 1 set, bit 0 set when `waterIndex` (the
    /// player's water volume, -1 in none) is negative.
    int appearanceFlags(int waterIndex) const {
        int word = appearance_;
        if (outfit_.size() >= 12 && outfit_.starts_with("vessra_wetsuit"))
            word = (word & ~3) | 2 | (waterIndex < 0 ? 1 : 0);
        return word;
    }

    /// Entering a unit that asks for `asked` (empty: it names none): a named
    /// outfit becomes the unit's; the override, else the unit's outfit, is
    /// worn when either is set.
    void enterUnit(const std::string& asked) {
        if (!asked.empty()) unitOutfit_ = asked;
        if (!outfitOverride_.empty() || !asked.empty()) outfit_ = outfitOverride_.empty() ? unitOutfit_ : outfitOverride_;
    }
    /// A save's unit outfit (empty: the unit's stays); then the override,
    /// else the unit's outfit, is worn.
    void restoreUnitOutfit(const std::string& saved) {
        if (!saved.empty()) unitOutfit_ = saved;
        outfit_ = outfitOverride_.empty() ? unitOutfit_ : outfitOverride_;
    }
    /// The player's choice: `chosen` is worn from now on instead of the
    /// unit's outfit; empty wears the unit's outfit again.
    void chooseOutfit(const std::string& chosen) {
        outfitOverride_ = chosen;
        outfit_ = chosen.empty() ? unitOutfit_ : chosen;
    }
    /// Wears "vessra" (the worn outfit's model cannot be read); the unit's
    /// outfit and the override stay.
    void wearDefault() { outfit_ = "vessra"; }
    /// Test-only: sets the base appearance word (nothing in the game sets it yet).
    void setAppearanceForTest(std::int32_t word) { appearance_ = word; }

private:
    std::string outfit_ = "vessra";
    std::string unitOutfit_ = "vessra";
    std::string outfitOverride_;
    std::int32_t appearance_ = 0;
};

} // namespace qz::game
