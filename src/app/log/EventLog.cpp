#include "app/log/EventLog.h"

#include "app/Music.h"
#include "app/tables/StaticTables.h"
#include "base/Angles.h"
#include "game/playerstate/PlayerStateKind.h"
#include "game/world/World.h"
#include "script/Object.h"

#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

namespace qz::app {

namespace {

using ull = unsigned long long;

std::string vformat(const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(size_t(n > 0 ? n : 0), '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, args);
    return text;
}

const char* weaponName(int weapon) {
    return weapon >= 0 && weapon < int(kWeapons.size()) ? kWeapons[size_t(weapon)].shortName.data() : "?";
}

int fadeUnits(float seconds) { return seconds > 0.0f ? int(seconds * 30.0f) : 0; }

bool slotsIdle(const Music& music) {
    for (const Music::Slot& slot : music.slots)
        if (!slot.name.empty() || !slot.pendingName.empty() || slot.playing) return false;
    return true;
}

} // namespace

LineSink stderrLines() {
    return [](const std::string& line) { std::fwrite(line.data(), 1, line.size(), stderr); };
}

std::string formatLine(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = vformat(format, args);
    va_end(args);
    return text;
}

const char* scriptEventKindName(int kind) {
    static constexpr const char* kNames[14] = {"enter", "firstin",      "in",           "out",          "cross",
                                               "use",   "activate",     "start",        "main",         "checkpoint",
                                               "cinematicend", "playermessage", "autosave", "wetness"};
    return kind >= 0 && kind < 14 ? kNames[kind] : "?";
}

std::string logUnitChange(const game::World& world) {
    std::string text;
    for (const game::LoadedUnit& unit : world.units().loaded())
        text += formatLine(" %s@%.0f,%.0f,%.0f", unit.name.c_str(), double(unit.offset.x), double(unit.offset.y),
                           double(unit.offset.z));
    return text;
}

std::string musicRequestLine(uint64_t tick, const MusicRequest& r, std::string_view scriptName) {
    const char* kind = r.kind == 1 ? "load" : r.kind == 2 ? "play" : "stop";
    const bool stop = r.kind != 1 && r.kind != 2;
    std::string suffix;
    if (r.kind == 2) suffix = " in " + formatLine("%f", double(r.fadeIn)).substr(0, 4);
    return formatLine("qz-game: tick %llu music request %s %s slot %d fade out %.2f%s (script %.*s %d)\n", ull(tick),
                      kind, stop ? "-" : r.name.c_str(), r.slot, double(r.fadeOut), suffix.c_str(),
                      int(scriptName.size()), scriptName.data(), r.scriptUid);
}

void applyMusicRequest(Music& music, const MusicRequest& r) {
    const int slot = r.slot < 0 ? 0 : r.slot;
    const int fadeOut = fadeUnits(r.fadeOut);
    if (r.kind == 1) {
        music.request(slot, r.name, fadeOut, 0, false);
    } else if (r.kind == 2) {
        music.request(slot, r.name, fadeOut, fadeUnits(r.fadeIn), true);
    } else if (r.slot >= 0) {
        music.request(r.slot, "", fadeOut, 0, true);
    } else {
        for (int s = 0; s < Music::kSlots; ++s) music.request(s, "", fadeOut, 0, true);
    }
}

std::vector<MusicRequest> takeMusicRequests(game::World& world) {
    const std::vector<script::MusicRequest> taken = world.script().takeMusicRequests();
    std::vector<MusicRequest> requests;
    requests.reserve(taken.size());
    for (const script::MusicRequest& r : taken)
        requests.push_back({.kind = int(r.key >> 32),
                            .name = r.name,
                            .slot = r.slot,
                            .fadeOut = float(r.a),
                            .fadeIn = float(r.b),
                            .scriptUid = int(int32_t(uint32_t(r.key)))});
    return requests;
}

std::vector<std::string> takeMovieRequests(game::World& world) { return world.outbox().takeMovieRequests(); }

std::vector<script::Popup> takeHudPopups(game::World& world) {
    return world.script().takePopups();
}

void TickLog::report(const game::World& world, const LineSink& out) {
    const game::PlayerState& s = world.player().current;
    const ull tick = world.ticks();
    const float health = world.combat().health().health;
    for (const game::ShotRecord& shot : world.combat().state().shots) {
        const char* hit = shot.target ? " TARGET" : shot.hit ? " wall" : "";
        out(formatLine("qz-game: tick %llu shot %s %s %.0f %.0f %.0f -> %.0f %.0f %.0f%s damage %.1f\n", tick,
                       weaponName(world.combat().state().weapon), shot.hand == 1 ? "left" : "right", double(shot.from.x),
                       double(shot.from.y), double(shot.from.z), double(shot.to.x), double(shot.to.y),
                       double(shot.to.z), hit, double(shot.damage)));
    }
    const bool nowDead = s.state == game::player_state::kDead;
    if (nowDead != dead)
        out(formatLine("qz-game: tick %llu %s (health %.0f, clip %s)\n", tick, nowDead ? "died" : "respawned",
                       double(health), s.clip.c_str()));
    if (world.combat().healthPackUses() != healthPackUses)
        out(formatLine("qz-game: tick %llu health pack used: health %.0f, %d left\n", tick, double(health),
                       world.progress().healthPacks()));
    if (world.combat().state().weapon != weapon)
        out(formatLine("qz-game: tick %llu weapon %s\n", tick, weaponName(world.combat().state().weapon)));
    const bool nowOpen = world.combat().state().slowMo > 0.0f;
    if (nowOpen != adrenalineOpen)
        out(formatLine("qz-game: tick %llu adrenaline window %s\n", tick, nowOpen ? "open" : "closed"));
    if (s.state == game::player_state::kHit && s.clip != world.previousPlayer().clip)
        out(formatLine("qz-game: tick %llu hit reaction %s (health %.0f)\n", tick, s.clip.c_str(), double(health)));
    const game::GrappleEvent& g = world.controls().grappleEvent();
    const glm::vec3 p = s.position;
    if (g.kind == 1)
        out(formatLine("qz-game: tick %llu grapple thrown at %d: %s (vessra %.0f %.0f %.0f)\n", tick, g.uid,
                       g.attached ? "attached" : "refused in her state", double(p.x), double(p.y), double(p.z)));
    else if (g.kind == 2)
        out(formatLine("qz-game: tick %llu grapple released from %d\n", tick, g.uid));
    else if (g.kind == 3)
        out(formatLine("qz-game: tick %llu grapple pressed: no target offered%s (vessra %.0f %.0f %.0f)\n", tick,
                       g.recentered ? ", recentered the camera (shared key)" : "", double(p.x), double(p.y),
                       double(p.z)));
    const float swing = world.cameras().camera().swing;
    const bool nowSwinging = std::fabs(swing) > 1e-5f;
    if (nowSwinging != swinging) {
        const double yaw = double(world.cameras().camera().yaw);
        const double off = 57.29578 * std::remainder(yaw - double(s.yaw), 2.0 * kPiDouble);
        out(formatLine("qz-game: tick %llu camera swing %s (%.1f deg off her heading, %.1f deg/s)\n", tick,
                       nowSwinging ? "starts" : "stops", off, double(swing) * 57.29578 * 60.0));
    }
    dead = nowDead;
    healthPackUses = world.combat().healthPackUses();
    weapon = world.combat().state().weapon;
    adrenalineOpen = nowOpen;
    swinging = nowSwinging;
}

void GameEventLog::worldSound(uint64_t tick, bool held, size_t voices, const LineSink& out) {
    if (held == soundHeld) return;
    out(formatLine("qz-game: tick %llu world sound %s (%zu voices)\n", ull(tick), held ? "held" : "resumed", voices));
    soundHeld = held;
}

std::optional<ExplosionRecord> GameEventLog::afterCombat(const game::World& world, const LineSink& out) {
    tickLog.report(world, out);
    const ull tick = world.ticks();
    if (world.flashlight().on() != flashlight) {
        const bool spot = !world.units().loaded().empty() && world.units().currentUnit().flashlightSpot;
        out(formatLine("qz-game: tick %llu flashlight %s (%s)\n", tick, world.flashlight().on() ? "on" : "off",
                       spot ? "spot + omni" : "omni"));
        flashlight = world.flashlight().on();
    }
    if (grenades >= 0 && grenades > world.combat().grenades())
        out(formatLine("qz-game: tick %llu grenade thrown, %d left\n", tick, world.combat().grenades()));
    grenades = world.combat().grenades();
    std::optional<ExplosionRecord> last;
    for (const game::GrenadeExplosion& e : world.combat().grenadeExplosions()) {
        out(formatLine("qz-game: tick %llu grenade exploded at %.0f %.0f %.0f (health %.0f)\n", tick, double(e.at.x),
                       double(e.at.y), double(e.at.z), double(world.combat().health().health)));
        last = ExplosionRecord{e.at, world.ticks()};
    }
    return last;
}

void GameEventLog::motorcycle(const game::World& world, int stateNumber, const LineSink& out) {
    const ull tick = world.ticks();
    const game::PlayerState& s = world.player().current;
    if (const game::Bike* bike = world.bikes().riddenBike()) {
        const std::string name = game::bikePhaseName(stateNumber);
        if (name != bikeState || tick % 60 == 0) {
            const game::Bike& b = *bike;
            const glm::vec3 at = b.position + world.units().unitOffset(b.unit);
            out(formatLine("qz-game: tick %llu bike %d %s unit %s pos %.0f %.0f %.0f yaw %.3f pitch %.3f speed %.0f%s "
                           "| vessra %s %s\n",
                           tick, b.uid, name.c_str(), b.unit.c_str(), double(at.x), double(at.y), double(at.z),
                           double(b.yaw), double(b.pitch), double(b.speed), b.airborne ? " air" : "",
                           std::string(game::playerStateName(s.state)).c_str(), s.clip.c_str()));
        }
        bikeState = name;
    } else if (bikeState != "parked") {
        out(formatLine("qz-game: tick %llu off the bike: vessra %s at %.0f %.0f %.0f\n", tick,
                       std::string(game::playerStateName(s.state)).c_str(), double(s.position.x),
                       double(s.position.y), double(s.position.z)));
        bikeState = "parked";
    }
}

std::string scriptEventLine(const script::Runtime::EventRecord& e, const script::Runtime& runtime) {
    const auto name = [&runtime](uint32_t uid, const char* absent) {
        const script::Object* object = runtime.findObject(int(uid));
        return object ? object->name : std::string(absent);
    };
    return formatLine("qz-game: tick %llu script %s %d (%s) -> %d (%s)\n", ull(e.tick), scriptEventKindName(e.kind),
                      int(e.a), name(e.a, "?").c_str(), int(e.b), name(e.b, "untracked").c_str());
}

void GameEventLog::scriptEvents(const game::World& world, const LineSink& out) {
    for (const script::Runtime::EventRecord& e : world.script().eventLog()) out(scriptEventLine(e, world.script()));
}

void GameEventLog::popups(uint64_t tick, std::span<const script::Popup> popups, bool trainingText,
                          const std::function<std::string(int textId)>& localText,
                          const std::function<void(const std::string& text, double seconds)>& showPopup,
                          const LineSink& out) {
    for (const script::Popup& popup : popups) {
        const int id = popup.kind;
        const std::string text = id == 0 ? std::string("(hide)") : localText ? localText(id) : std::string();
        out(formatLine("qz-game: tick %llu popup %d %.1f s \"%s\"\n", ull(tick), id, double(popup.value),
                       text.c_str()));
        if (!showPopup) continue;
        if (id == 0)
            showPopup(std::string(), 0.0); // id 0 clears the popup
        else if (trainingText)
            showPopup(text, text.empty() ? 0.0 : double(popup.value));
    }
}

void GameEventLog::enemies(const game::World& world, const LineSink& out) {
    const glm::vec3 her = world.player().current.position;
    for (const std::unique_ptr<game::ai::Enemy>& e : world.enemies().enemies) {
        const game::ai::EnemyState& s = e->state;
        const bool lands = s.blowLanded && !e->prev.blowLanded;
        if (s.mode == e->prev.mode && !lands) continue;
        const std::string mode(game::ai::modeName(s.mode));
        out(formatLine("qz-game: tick %llu enemy %d (%s) %s%s [%s] pos %.0f %.0f %.0f hp %.0f | vessra %.0f %.0f %.0f\n",
                       ull(world.ticks()), e->uid, e->type->name.c_str(), mode.c_str(), lands ? " blow lands" : "",
                       s.clip.c_str(), double(s.pos.x), double(s.pos.y), double(s.pos.z), double(s.health),
                       double(her.x), double(her.y), double(her.z)));
    }
}

void GameEventLog::enemyShots(const game::World& world, const LineSink& out) {
    for (const game::ai::Shot& shot : world.enemies().shots)
        out(formatLine("qz-game: tick %llu enemy %d shot %s from %.0f %.0f %.0f to %.0f %.0f %.0f | health %.0f\n",
                       ull(world.ticks()), shot.uid, shot.hitTarget ? "hits Vessra" : "misses", double(shot.from.x),
                       double(shot.from.y), double(shot.from.z), double(shot.to.x), double(shot.to.y),
                       double(shot.to.z), double(world.combat().health().health)));
}

void GameEventLog::pickups(const game::World& world, const LineSink& out,
                           const std::function<std::string(const game::UnitData::Reward&)>& hudText,
                           const std::function<void(const game::UnitData::Reward&, const std::string&)>& noticed) {
    for (const game::UnitData::Reward& reward : world.progress().pickups()) {
        // The world's reward kinds: 0 an artifact (the level's relic), 1 a
        // treasure, 2 a shard.
        const char* kind = reward.kind == 0 ? "relic" : reward.kind == 1 ? "treasure" : reward.kind == 2 ? "healthpack" : "?";
        const std::string text = hudText ? hudText(reward) : std::string();
        out(formatLine("qz-game: tick %llu pickup %s %d (%s)\n", ull(world.ticks()), kind, reward.uid, text.c_str()));
        if (noticed) noticed(reward, text);
    }
}

bool GameEventLog::chapterAndUnit(const game::World& world, std::string_view chapterTitle, const LineSink& out) {
    const ull tick = world.ticks();
    const std::string unit = world.units().loaded().empty() ? std::string() : world.units().currentUnit().name;
    if (world.progress().chapter() != chapter) {
        out(formatLine("qz-game: tick %llu chapter %d %.*s (%s)\n", tick, world.progress().chapter(),
                       int(chapterTitle.size()), chapterTitle.data(), unit.c_str()));
        chapter = world.progress().chapter();
    }
    if (unit == unitName) return false;
    out(formatLine("qz-game: tick %llu in unit %s | loaded:%s\n", tick, unit.c_str(), logUnitChange(world).c_str()));
    unitName = unit;
    return true;
}

void GameEventLog::music(const game::World& world, std::span<const MusicRequest> requests, bool unitChanged,
                         Music* slots, const std::function<std::string(int uid)>& scriptName, const LineSink& out) {
    const ull tick = world.ticks();
    for (const MusicRequest& request : requests) {
        const std::string name = scriptName ? scriptName(request.scriptUid) : std::string("unit");
        out(musicRequestLine(tick, request, name));
        if (slots) applyMusicRequest(*slots, request);
    }
    if (unitChanged && slots && slotsIdle(*slots) && !world.units().loaded().empty() &&
        !world.units().currentUnit().music.empty()) {
        const game::LoadedUnit& unit = world.units().currentUnit();
        out(formatLine("qz-game: tick %llu music %s (unit %s, no request)\n", tick, unit.music.c_str(),
                       unit.name.c_str()));
        slots->request(0, unit.music, 0, 30, true);
    }
    if (mounts == 0 && world.bikes().mounts() != 0 && slots && !world.units().loaded().empty() &&
        world.units().currentUnit().name.starts_with("l4_"))
        slots->request(0, "l4_vessras_new_bike", 60, 60, true);
    mounts = world.bikes().mounts();
}

} // namespace qz::app
