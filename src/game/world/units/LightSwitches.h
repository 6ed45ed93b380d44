#pragma once

// The level lights the scripts switch on and off: per light of a unit's
// light list an override of its state, and a revision the render scene
// rebuilds its light list by.
//
// Reads: nothing of the other parts. Changes: its own state only (the
// scripts' light members switch lights through it).

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace qz::game {

/// The switched lights of the loaded and unloaded units; not saved.
class LightSwitches {
public:
    /// Whether light `index` of `unit`'s light list is on: its override,
    /// true without one.
    bool lightEnabled(std::string_view unit, unsigned index) const {
        auto it = lightOverrides_.find({std::string(unit), index});
        return it == lightOverrides_.end() || it->second;
    }
    /// The switched-light states set by scripts, by (unit, light index).
    const std::map<std::pair<std::string, unsigned>, bool>& lightOverrides() const { return lightOverrides_; }
    /// Counts the changes of a light's state.
    std::uint64_t lightRevision() const { return lightRevision_; }

    /// Switches light `index` of `unit` on or off; the revision moves when
    /// its state changed (a light without an override is on).
    void switchLight(const std::string& unit, unsigned index, bool on) {
        bool& value = lightOverrides_.try_emplace({unit, index}, true).first->second;
        if (value != on) {
            value = on;
            ++lightRevision_;
        }
    }
    /// Test-only: sets the revision without switching a light.
    void setRevisionForTest(std::uint64_t revision) { lightRevision_ = revision; }

private:
    std::map<std::pair<std::string, unsigned>, bool> lightOverrides_;
    std::uint64_t lightRevision_ = 0;
};

} // namespace qz::game
