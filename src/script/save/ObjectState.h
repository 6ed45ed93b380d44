#pragma once

// The saved state of one script object, read into a record before any of it
// is applied, so that a malformed state changes nothing.

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace qz::script {

/// An object state ("state", "t", "inside", ... of the saved form) as read,
/// before it meets an object. Absent members hold their at-rest values;
/// what an object may ignore (a track, a graph) is kept as read.
struct SavedObjectState {
    /// The ten members of "spline": the track-follow record.
    struct Spline {
        float time = 0.0f;     ///< frames along the track
        int32_t direction = 1; ///< +1 or -1
        uint8_t mode = 0;      ///< 0 to 4
        bool playing = false;  ///< flag A
        bool stopAt = false;   ///< flag B
        bool ranged = false;   ///< flag C
        std::array<int16_t, 4> values{}; ///< stop frame, range start, range end, repeats
    };
    /// The six members of "graph": the animation-graph position.
    struct Graph {
        int64_t state = 0;
        int64_t action = -1;
        float value = 0.0f;    ///< frames in the state
        int64_t clip = -1;
        double time = 0.0;     ///< seconds into the clip
        bool loop = false;
    };

    float joint = 0.0f;                 ///< "joint", 0 when absent
    std::optional<Graph> graph;         ///< a "graph" array of exactly 6
    int32_t mode = 0;                   ///< "state"
    double time = 0.0;                  ///< "t", seconds
    bool inside = false;
    bool firstIn = false;
    bool hidden = false;
    bool dead = false;
    int32_t engagement = -1;
    bool loose = false;
    std::optional<std::array<float, 3>> offset; ///< an "offset" of exactly 3
    std::set<int32_t> holds;
    std::optional<std::array<float, 3>> lastAt; ///< a "lastAt" of exactly 3
    std::optional<std::array<float, 16>> body;  ///< a "body" of exactly 16, column after column
    std::map<uint32_t, uint32_t> fields;        ///< "scriptFields" members with integer values
    std::map<uint32_t, std::string> strings;    ///< "scriptStrings" members with string values
    std::map<uint64_t, uint32_t> properties;    ///< "scriptProperties" members with integer values
    std::optional<Spline> spline;               ///< a "spline" array of exactly 10
};

/// Reads an object state (a JSON object). Throws the JSON library's type
/// errors for members of the wrong type and std::invalid_argument or
/// std::out_of_range (std::stoul, std::stoull) for a script-field name that
/// is not a decimal number; changes nothing.
SavedObjectState readObjectState(const nlohmann::json& state);

/// True for a key naming an object state in the runtime state: a signed
/// decimal int32 in the form std::to_string writes.
bool isUidKey(const std::string& key);

} // namespace qz::script
