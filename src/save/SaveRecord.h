#pragma once

#include "game/world/player/PlayerState.h"

#include <nlohmann/json.hpp>

#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace qz::save {

/// A level markup item (a ledge, a water volume) named so that it survives
/// unit streaming: the same pair as the World's game::MarkupRef, with "none"
/// as its default.
struct MarkupRef {
    /// Name of the loaded unit holding the item, or "@" + the decimal uid of
    /// the object carrying it; empty: none.
    std::string unit;
    /// The item's index inside that unit (or on that object); -1: none.
    std::int32_t index = -1;

    friend bool operator==(const MarkupRef&, const MarkupRef&) = default;
};

/// The checkpoint the player last reached.
struct CheckpointRef {
    std::string unit;    ///< the checkpoint's unit
    std::int32_t id = 0; ///< the checkpoint's id inside that unit

    friend bool operator==(const CheckpointRef&, const CheckpointRef&) = default;
};

/// One saved game in memory: filled by capture from the World or by
/// parseSaveBody, written as a body by bodyJson, applied to the World by
/// loading. A default record is where both capture and parsing start.
/// Positions are relative to the offset of the player's unit.
struct SaveRecord {
    std::string unit; ///< the unit the player is in
    /// The player's movement state. Its ledge and water markup indices stay
    /// -1 here; `ledge` and `water` stand in for them.
    game::PlayerState player;
    MarkupRef ledge;                        ///< the player state's ledge item
    MarkupRef water;                        ///< the player state's water volume
    nlohmann::json controller;              ///< the player controller record, null for none
    float cameraYaw = 0.0f;                 ///< radians
    float cameraPitch = -0.25f;             ///< radians
    nlohmann::json runtime;                 ///< cameras' and hair's runtime state, null for none
    std::optional<CheckpointRef> checkpoint;
    nlohmann::json checkpointSave;          ///< the World's held snapshot, null for none
    std::set<std::int32_t> collected;       ///< uids of collected pickups
    std::set<std::int32_t> born;            ///< uids of objects born during play
    std::int32_t chapter = 0;               ///< 0..8
    std::array<std::int32_t, 3> found{};    ///< treasures, relics, health packs
    std::optional<std::int32_t> grenades;
    bool flashlight = false;
    bool treasureHunt = false;
    std::string outfit;                     ///< outfit model name, empty for the default
    std::optional<float> health;
    std::optional<std::array<std::int32_t, 5>> tailoring; ///< each level 0..2
    nlohmann::json script = nlohmann::json::object(); ///< the script runtime state
    nlohmann::json enemies;                 ///< null for none
    nlohmann::json vehicles;                ///< null for none
    nlohmann::json combat;                  ///< null for none
    nlohmann::json objects;                 ///< null for none
    /// Per unit name the visited points, in that unit's frame, stored order.
    std::map<std::string, std::vector<glm::vec3>> reveal;
    std::uint64_t ticks = 0;                ///< the World's tick counter

    friend bool operator==(const SaveRecord&, const SaveRecord&) = default;
};

} // namespace qz::save
