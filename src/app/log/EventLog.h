#pragma once

// The game event log: the lines the game tick writes on the standard error
// stream about what happened in the world ("qz-game: tick N ..."), found by
// comparing what the world holds after a tick with what was last reported.

#include "game/world/unit/UnitData.h"
#include "script/NativeState.h"
#include "script/Runtime.h"

#include <glm/vec3.hpp>

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qz::game {
class World;
}

namespace qz::app {

class Music;

/// Receives one whole line, newline included.
using LineSink = std::function<void(const std::string& line)>;
/// Writes each line with one write to the standard error stream.
LineSink stderrLines();

/// printf into a string.
std::string formatLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

/// "enter", "firstin", ... "wetness" for kinds 0..13; "?" otherwise.
const char* scriptEventKindName(int kind);

/// " NAME@X,Y,Z" per loaded unit in the world's order.
std::string logUnitChange(const game::World& world);

/// A music request of a script.
struct MusicRequest {
    int kind = 0;          ///< 1 load, 2 play, 3 and others stop
    std::string name;
    int slot = 0;          ///< negative with a stop: every slot
    float fadeOut = 0.0f;  ///< seconds
    float fadeIn = 0.0f;   ///< seconds
    int scriptUid = 0;
};
/// "qz-game: tick N music request ..." for one request; `scriptName` is
/// the requesting object's name ("unit" when unknown).
std::string musicRequestLine(uint64_t tick, const MusicRequest& request, std::string_view scriptName);
/// Carries out one request on the music slots (fades in 1/30 s units).
void applyMusicRequest(Music& music, const MusicRequest& request);

/// "qz-game: tick N script KIND SRC (NAME) -> DST (NAME)" for one record of
/// the runtime's event log, with the record's own tick; a source without a
/// script object shows "?", a target without one "untracked".
std::string scriptEventLine(const script::Runtime::EventRecord& record, const script::Runtime& runtime);

/// Takes the music requests the world's scripts made this tick out of the
/// world (its list is left empty), in the order made: the kind is the
/// native's method, the script uid the low 32 bits of the key, the fades
/// the native's two integers as seconds (fade-out, then fade-in).
std::vector<MusicRequest> takeMusicRequests(game::World& world);
/// Takes the movie names the world's scripts asked for out of the world
/// (its list is left empty), in the order asked.
std::vector<std::string> takeMovieRequests(game::World& world);

/// Takes the HUD popups the world's scripts raised this tick out of the
/// world (its list is left empty), in the order raised.
std::vector<script::Popup> takeHudPopups(game::World& world);

/// A grenade explosion kept for the frame's flash.
struct ExplosionRecord {
    glm::vec3 at{0.0f};  ///< world position
    uint64_t tick = 0;   ///< the world's tick count after the tick it went off in
};

/// The protagonist's part of the log, in this order: one line per shot of
/// the tick, death and respawn, health pack used, weapon change, adrenaline
/// window, hit reaction, grapple events, camera swing. The members are the
/// values last reported.
struct TickLog {
    bool dead = false;
    int healthPackUses = 0;
    int weapon = 0;
    bool adrenalineOpen = false;
    bool swinging = false;
    /// Writes the lines whose values changed and remembers the new ones.
    void report(const game::World& world, const LineSink& out);
};

/// Everything the loop's lines compare against, with their start values.
struct GameEventLog {
    explicit GameEventLog(int startChapter) : chapter(startChapter) {}

    bool soundHeld = false;
    bool flashlight = false;
    int grenades = -1;               ///< -1: no count seen yet
    std::string bikeState = "parked";
    int mounts = 0;
    std::string unitName;            ///< empty, so the first tick reports the unit
    int chapter = 0;
    TickLog tickLog;

    /// "world sound held/resumed (N voices)" when the hold changed; `tick`
    /// is the tick before the tick.
    void worldSound(uint64_t tick, bool held, size_t voices, const LineSink& out);
    /// Step 16: the tick log, flashlight, grenade thrown lines and one
    /// "grenade exploded" line per explosion of the tick. Returns the last
    /// explosion of the tick, for the frame's flash; empty with none.
    std::optional<ExplosionRecord> afterCombat(const game::World& world, const LineSink& out);
    /// Step 20: the motorcycle lines; `stateNumber` is the ridden bike's
    /// state (0 parked, 1 mount, 2 ride, 3 dismount) as the motorcycle code
    /// keeps it.
    void motorcycle(const game::World& world, int stateNumber, const LineSink& out);
    /// Step 21: one line per script event of the tick (the script runtime's
    /// event log), stamped with the event's own tick.
    void scriptEvents(const game::World& world, const LineSink& out);
    /// Step 21: one line per HUD popup (taken out of the world by the
    /// caller). `localText` gives a text id's localized text. With
    /// `trainingText` on, a popup of a text id other than 0 replaces the
    /// HUD's popup through `showPopup` (text, seconds: 0 for an empty text);
    /// id 0 ("(hide)" in the log) clears it (an empty text for 0 s) whatever
    /// the setting.
    void popups(uint64_t tick, std::span<const script::Popup> popups, bool trainingText,
                const std::function<std::string(int textId)>& localText,
                const std::function<void(const std::string& text, double seconds)>& showPopup, const LineSink& out);
    /// Step 21: one line per live enemy whose mode changed since the last
    /// tick or whose melee blow lands this tick.
    void enemies(const game::World& world, const LineSink& out);
    /// Step 21: one line per enemy shot of the tick.
    void enemyShots(const game::World& world, const LineSink& out);
    /// Step 21: one pickup line per reward of the tick, each followed by
    /// `noticed`(reward, text) when given; `hudText` gives the pickup's HUD
    /// text (localized name and found count).
    void pickups(const game::World& world, const LineSink& out,
                 const std::function<std::string(const game::UnitData::Reward&)>& hudText,
                 const std::function<void(const game::UnitData::Reward&, const std::string&)>& noticed = {});
    /// Step 22: the chapter line (with its localized title) and the unit line.
    /// Returns whether the unit changed.
    bool chapterAndUnit(const game::World& world, std::string_view chapterTitle, const LineSink& out);
    /// Step 23: the music requests (taken by the caller out of the world),
    /// the unit's own music when the unit changed and every slot is idle,
    /// and the motorcycle tune on the first mount in an "l4_" unit. `music`
    /// is null without audio.
    void music(const game::World& world, std::span<const MusicRequest> requests, bool unitChanged, Music* music,
               const std::function<std::string(int uid)>& scriptName, const LineSink& out);
};

} // namespace qz::app
