#pragma once

#include "script/vm/Program.h"
#include "vrx/Drm.h"

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace qz::script {

/// Key of a per-field record (clocks, sensors): the uid in the upper 32 bits,
/// the field's slot in the lower 32.
inline uint64_t fieldKey(int32_t uid, uint32_t slot) { return uint64_t(uint32_t(uid)) << 32 | slot; }
inline int32_t keyUid(uint64_t key) { return int32_t(uint32_t(key >> 32)); }
inline uint32_t keySlot(uint64_t key) { return uint32_t(key); }

/// A script clock, made and controlled by the `clock` natives and advanced
/// by the tick.
struct Timer {
    enum : int32_t { Stopped = 0, Paused = 1, Running = 2 };
    int32_t kind = Stopped;
    float elapsed = 0.0f;  ///< seconds
    float duration = 0.0f; ///< seconds
    bool fired = false;    ///< the expiry event was sent; cleared by start and by a new duration
};

/// A player sensor: a handler runs when the player comes within the field's
/// radius of a point of the target object, or leaves it.
struct Sensor {
    int32_t target = 0;  ///< uid of the object whose point is watched; 0 none
    int32_t marker = -1; ///< marker handle of that object, -1 none
    uint8_t state = 0;   ///< non-zero: active
    bool inside = false; ///< the player was inside at the last evaluation
    /// The sensor field's definition as the tick last found it, for the
    /// program and class it was found in (a cache, not state: never saved;
    /// the weak pointer tells a program that is gone from one at the same
    /// address).
    struct Definition {
        std::weak_ptr<const vm::Program> program;
        const vm::Program* programAddress = nullptr;
        int32_t classId = 0;
        const Member* member = nullptr;
    };
    Definition definition;
};

/// A message posted on a channel, delivered by the next tick.
struct Message {
    int32_t channel = 0;
    int32_t value = 0;
    std::string text;
    int32_t sender = 0; ///< uid of the posting instance
};

/// An instance's entry in the marker map: the object and marker it is drawn at.
struct Marker {
    uint32_t uid = 0;
    uint16_t handle = 0;
};

/// A bike to be placed at a marker of an object (taken by the World).
struct BikePlacement {
    uint32_t bike = 0;
    uint32_t target = 0;
    uint32_t marker = 0xFFFFFFFFu; ///< -1 none
};

/// Where the player is to be placed (taken by the World).
struct PlayerPlacement {
    uint32_t target = 0;
    uint32_t marker = 0xFFFFFFFFu; ///< -1 none
    bool set = false;
};

/// A pop-up the front end is asked to show.
struct Popup {
    float value = 0.0f;
    int32_t kind = 0;
};

/// The weather the scripts ask for; a non-zero float clears the other.
struct Weather {
    float first = 0.0f;
    float second = 0.0f;
    int32_t a = 20;
    int32_t b = 30;
};

/// The global effect fade; the tick moves `current` towards `target`.
struct Fade {
    float current = 0.0f;
    float target = 0.0f;
    float step = 0.0f; ///< change per tick
};

/// The experience adjustment menu's values; the World applies them and
/// clears `dirty`.
struct Experience {
    std::array<bool, 2> flags{true, true};
    std::array<int32_t, 5> levels{1, 1, 1, 1, 1}; ///< each 0 to 2
    int32_t value = 1;
    bool dirty = false;
};

/// One of the 8 music slots.
struct MusicSlot {
    std::string track;
    bool playing = false;
};

/// A music request for game sound.
struct MusicRequest {
    uint64_t key = 0;  ///< uid | method << 32
    std::string name;
    int32_t slot = -1; ///< as the script gave it, not clamped
    int32_t a = 0;
    int32_t b = 0;
    friend bool operator==(const MusicRequest&, const MusicRequest&) = default;
};

/// Game-wide values the natives keep for the World, game sound, the front
/// end and the saves; the natives only store them.
struct GameState {
    std::array<uint8_t, 256> gameValues{};  ///< `gamebase` 4 to 7
    std::set<std::string> playerFlags;      ///< named flags (saved as the player's "objects")
    float playerFloat = 1.0f;               ///< `vessrabase` 35; read by the World's grapple code
    std::vector<int32_t> bikeRequests;      ///< uids to mount; taken by the World each tick
    int32_t lastBike = 0;                   ///< "lastBike"
    std::vector<BikePlacement> bikePlacements; ///< taken by the World each tick
    PlayerPlacement playerPlacement;
    bool chargeFlag = false;                ///< "gauntletCharged"
    /// "control": true while the player may move; scripts clear it to freeze
    /// the player (`vessrabase` 56), and the World reads false as frozen.
    bool control = true;
    bool uiFlag = false;                    ///< "uiFlag"
    int32_t unitEffect = 0;                 ///< "unitEffect"
    std::vector<Popup> popups;
    Weather weather;                        ///< "weather"
    /// The precipitation flag the weather step reports to the scripts (bit 1
    /// of the unit's precipitation flags while it rains); not saved.
    uint8_t weatherFlag = 0;
    Fade fade;
    Experience experience;
    std::array<MusicSlot, 8> musicSlots;
    std::vector<MusicRequest> musicRequests; ///< taken by game sound
    std::string reverbUnit;
    vrx::Pointer reverbLocation;
    std::vector<std::string> unlockedMovies; ///< read by the front end
};

} // namespace qz::script
