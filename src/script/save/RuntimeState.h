#pragma once

// The "runtime" section of the script runtime state as read, whole, before
// any of it is applied.

#include "script/NativeState.h"

#include <glm/vec3.hpp>
#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace qz::script {

/// The version of the "runtime" section this runtime writes and reads.
inline constexpr int kScriptStateVersion = 1;

/// A "runtime" section of version 1, every member checked and converted.
struct SavedRuntimeSection {
    /// An aux record: the program name and class number it is filed under,
    /// and [uid, fields, strings, properties] as saved.
    struct Aux {
        std::string program;
        uint32_t classNumber = 0;
        int32_t uid = 0;
        nlohmann::json record; ///< [uid, fields, strings, properties]
        std::vector<std::pair<uint32_t, uint32_t>> fields;
        std::vector<std::pair<uint32_t, std::string>> strings;
        std::vector<std::pair<uint64_t, uint32_t>> properties;
    };
    struct Clock {
        uint64_t key = 0; ///< fieldKey(uid, id)
        Timer timer;
    };
    struct Watch {
        uint64_t key = 0;
        Sensor sensor;
    };

    std::vector<Aux> aux;
    int32_t nextAux = -1; ///< the next free negative uid, below the player and every aux uid
    int32_t player = 0;   ///< the player instance's saved uid
    std::set<int32_t> live;
    std::vector<std::pair<int32_t, nlohmann::json>> machines; ///< live records by uid, in key order
    std::vector<std::pair<int32_t, nlohmann::json>> threads;  ///< [uid, machine state or null]
    std::vector<Clock> clocks;
    std::optional<std::vector<Watch>> sensors; ///< absent: left empty
    std::vector<Message> messages;
    uint64_t tick = 0;
    std::optional<std::array<uint32_t, 2>> playerUnit; ///< [first, second]; absent when not set
    bool playerUnitSecond = false;
    std::array<float, 3> fade{};
    bool control = true;
    bool uiFlag = false;
    uint32_t unitEffect = 0;
    glm::vec3 last{0.0f};
    bool lastValid = false;
    bool interactHeld = false;
    Weather weather;
    std::set<std::string> deferredUnits;
    std::set<int32_t> grappleOff;
    std::map<int32_t, std::pair<int32_t, int32_t>> anchors; ///< uid -> (target, member), the first of a uid
};

/// Reads a "runtime" section of version 1. Throws the JSON library's errors,
/// std::invalid_argument "stoi" for a "machines" key without digits and
/// std::runtime_error "object setup of KEY" for a live record whose extras
/// are not an object; changes nothing.
SavedRuntimeSection readRuntimeSection(const nlohmann::json& section);

} // namespace qz::script
