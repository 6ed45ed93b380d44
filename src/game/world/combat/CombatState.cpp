// The player's combat state as JSON: writing it and reading it back.

#include "game/combat/WeaponList.h"
#include "game/world/combat/Combat.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace qz::game {
namespace {

using json = nlohmann::json;

/// A failed read inside one part of the state.
struct ReadError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string name(int weapon) { return std::string(kWeaponList[std::size_t(weapon)].shortName); }

json vec(glm::vec3 v) { return json::array({v.x, v.y, v.z}); }

const json& member(const json& o, const char* key) {
    const auto it = o.find(key);
    if (it == o.end()) throw ReadError(std::string("missing ") + key);
    return *it;
}

const json& element(const json& a, std::size_t i) {
    if (!a.is_array()) throw ReadError(std::string("type must be array, but is ") + a.type_name());
    if (i >= a.size()) throw ReadError("array index " + std::to_string(i) + " is out of range");
    return a[i];
}

double number(const json& v) {
    if (v.is_boolean()) return v.get<bool>() ? 1.0 : 0.0;
    if (!v.is_number()) throw ReadError(std::string("type must be number, but is ") + v.type_name());
    return v.get<double>();
}
float real(const json& v) {
    const float f = float(number(v));
    if (!std::isfinite(f)) throw ReadError("number out of range");
    return f;
}
int32_t integer(const json& v) {
    if (v.is_number_integer()) {
        if (v.is_number_unsigned() ? v.get<uint64_t>() > uint64_t(INT32_MAX)
                                   : v.get<int64_t>() < INT32_MIN || v.get<int64_t>() > INT32_MAX)
            throw ReadError("number out of range");
        return int32_t(v.get<int64_t>());
    }
    const double d = number(v);
    if (!(d >= INT32_MIN && d <= INT32_MAX)) throw ReadError("number out of range");
    return int32_t(d);
}
uint64_t unsignedInt(const json& v) {
    if (v.is_number_unsigned()) return v.get<uint64_t>();
    if (v.is_number_integer()) {
        if (v.get<int64_t>() < 0) throw ReadError("number out of range");
        return uint64_t(v.get<int64_t>());
    }
    const double d = number(v);
    if (!(d >= 0.0 && d < 18446744073709551616.0)) throw ReadError("number out of range");
    return uint64_t(d);
}
bool flag(const json& v) {
    if (!v.is_boolean()) throw ReadError(std::string("type must be boolean, but is ") + v.type_name());
    return v.get<bool>();
}
std::string text(const json& v) {
    if (!v.is_string()) throw ReadError(std::string("type must be string, but is ") + v.type_name());
    return v.get<std::string>();
}
int weaponNamed(const json& v, const char* what) {
    const std::optional<int> w = weaponFromName(text(v));
    if (!w) throw ReadError(what);
    return *w;
}
int hand(const json& v) {
    const int32_t h = integer(v);
    if (h != 0 && h != 1) throw ReadError("hand " + std::to_string(h));
    return h;
}

glm::vec3 readVec(const json& a) { return {real(element(a, 0)), real(element(a, 1)), real(element(a, 2))}; }

int targetUid(const CombatSaveView& view, const Damageable* target) { return target ? view.uidOf(target) : 0; }

void readState(const CombatRestoreView& view, const json& s, PlayerCombat& c) {
    c.previous = weaponNamed(member(s, "previous"), "weapon");
    c.want = weaponNamed(member(s, "want"), "weapon");
    const json& hammer = member(s, "hammer");
    c.hammer = {text(element(hammer, 0)), real(element(hammer, 1)), real(element(hammer, 2))};
    c.drawn = flag(member(s, "drawn"));
    c.redraw = flag(member(s, "redraw"));
    c.drawT = real(member(s, "drawT"));
    c.locked = flag(member(s, "locked"));
    const int target = integer(member(s, "target"));
    c.target = target != 0 ? view.targetOf(target) : nullptr;
    const json& aim = member(s, "aim");
    c.aim = {real(element(aim, 0)), real(element(aim, 1))};
    c.aimPoint = readVec(member(s, "aimPoint"));
    c.reload = real(member(s, "reload"));
    c.cooldown = real(member(s, "cooldown"));
    c.hand = hand(member(s, "hand"));
    const json& since = member(s, "sinceShot");
    c.sinceShot = {real(element(since, 0)), real(element(since, 1))};
    c.spread = real(member(s, "spread"));
    c.shotsFired = unsignedInt(member(s, "shotsFired"));
    c.rng = unsignedInt(member(s, "rng"));
    c.deathTime = real(member(s, "deathTime"));
    const json& held = member(s, "held");
    for (std::size_t i = 0; i < c.held.size(); ++i) c.held[i] = flag(element(held, i));
    c.healCooldown = real(member(s, "healCooldown"));
    c.healthPacksUsed = integer(member(s, "healthPacksUsed"));
    c.slowMo = real(member(s, "slowMo"));
    const json& pip = member(s, "pip");
    c.pip = {real(element(pip, 0)), real(element(pip, 1))};
    c.timeScale = real(member(s, "timeScale"));
    c.ragdollPhase = s.contains("ragdollPhase") ? integer(s["ragdollPhase"]) : 0;
    c.ragdoll.clear();
    if (s.contains("ragdoll")) {
        const json& frames = s["ragdoll"];
        if (!frames.is_array()) throw ReadError("ragdoll frame");
        for (const json& f : frames) {
            if (!f.is_array() || f.size() != 16) throw ReadError("ragdoll frame");
            glm::mat4 m(1.0f);
            for (int k = 0; k < 16; ++k) m[k / 4][k % 4] = real(f[std::size_t(k)]);
            c.ragdoll.push_back(m);
        }
    }
    c.adrenalineMode = s.contains("adrenalineMode") && flag(s["adrenalineMode"]);
    c.worldScale = s.contains("worldScale") ? real(s["worldScale"]) : 1.0f;
    if (s.contains("ramps")) {
        const json& r = s["ramps"];
        for (std::size_t i = 0; i < 2; ++i)
            c.ramps[i] = {real(element(r, 4 * i)), real(element(r, 4 * i + 1)), real(element(r, 4 * i + 2)),
                          real(element(r, 4 * i + 3))};
    } else if (c.timeScale != 1.0f) {
        c.ramps[0] = TimeRamp{1.0f, view.timeRampSeconds, c.timeScale, 0.0f};
    }
    c.headShotReady = s.contains("headShotReady") && flag(s["headShotReady"]);
    if (s.contains("headShot")) {
        const json& h = s["headShot"];
        c.headShot = {real(element(h, 0)), text(element(h, 1)), real(element(h, 2)), real(element(h, 3)),
                      real(element(h, 4))};
        if (view.headShotClip && !c.headShot.clip.empty()) view.headShotClip(c.headShot.clip);
    }
    c.manualAim = s.contains("manualAim") && flag(s["manualAim"]);
    if (s.contains("heldAim")) c.heldAim = {flag(element(s["heldAim"], 0)), flag(element(s["heldAim"], 1))};
    if (s.contains("second")) {
        const json& second = s["second"];
        const int uid = integer(element(second, 0));
        c.second = uid != 0 ? view.targetOf(uid) : nullptr;
        c.secondTime = real(element(second, 1));
    }
    c.projectiles.clear();
    if (s.contains("projectiles")) {
        const json& list = s["projectiles"];
        if (!list.is_array()) throw ReadError(std::string("type must be array, but is ") + list.type_name());
        for (const json& p : list) {
            PlayerProjectile q;
            q.origin = readVec(element(p, 0));
            q.position = readVec(element(p, 1));
            q.velocity = readVec(element(p, 2));
            q.gravity = real(element(p, 3));
            q.travelled = real(element(p, 4));
            q.weapon = weaponNamed(element(p, 5), "projectile weapon");
            q.hand = hand(element(p, 6));
            q.flag = flag(element(p, 7));
            c.projectiles.push_back(q);
        }
    }
    // What the weapon step relies on.
    c.drawT = std::clamp(c.drawT, 0.0f, 1.0f);
    c.reload = std::max(0.0f, c.reload);
    c.cooldown = std::max(0.0f, c.cooldown);
    c.healCooldown = std::max(0.0f, c.healCooldown);
}

void readHostile(std::vector<HostileProjectile>& hostile, const json& j, std::vector<std::string>& messages) {
    hostile.clear();
    const auto it = j.find("hostile");
    if (it == j.end()) return;
    try {
        if (!it->is_array()) throw ReadError(std::string("type must be array, but is ") + it->type_name());
        for (const json& p : *it) {
            HostileProjectile h;
            h.name = text(element(p, 0));
            h.shooterUid = integer(element(p, 1));
            h.position = readVec(element(p, 2));
            h.velocity = readVec(element(p, 3));
            h.age = real(element(p, 4));
            hostile.push_back(std::move(h));
        }
    } catch (const std::exception& e) {
        hostile.clear();
        messages.push_back(std::string("combat state: hostile projectiles dropped: ") + e.what());
    }
}

} // namespace

json Combat::save(const CombatSaveView& view) const {
    const PlayerCombat& c = combat_;
    const PlayerHealth& h = health_;
    json guns = json::object();
    for (int i = 0; i < kWeaponCount; ++i) {
        const auto& [a, b] = c.clip[std::size_t(i)];
        guns[name(i)] = {{"clip", json::array({a, b})}, {"reserve", c.reserve[std::size_t(i)]}};
    }
    json ragdoll = json::array();
    for (const glm::mat4& m : c.ragdoll) {
        json f = json::array();
        for (int k = 0; k < 16; ++k) f.push_back(m[k / 4][k % 4]);
        ragdoll.push_back(std::move(f));
    }
    json ramps = json::array();
    for (const TimeRamp& r : c.ramps) ramps.insert(ramps.end(), {r.to, r.duration, r.from, r.elapsed});
    json projectiles = json::array();
    for (const PlayerProjectile& p : c.projectiles)
        projectiles.push_back(json::array({vec(p.origin), vec(p.position), vec(p.velocity), p.gravity, p.travelled,
                                           name(p.weapon), p.hand, p.flag}));
    json state = {
        {"previous", name(c.previous)},
        {"want", name(c.want)},
        {"hammer", json::array({c.hammer.clip, c.hammer.time, c.hammer.prevTime})},
        {"drawn", c.drawn},
        {"redraw", c.redraw},
        {"drawT", c.drawT},
        {"target", targetUid(view, c.target)},
        {"locked", c.locked},
        {"aim", json::array({c.aim[0], c.aim[1]})},
        {"aimPoint", vec(c.aimPoint)},
        {"reload", c.reload},
        {"cooldown", c.cooldown},
        {"hand", c.hand},
        {"sinceShot", json::array({c.sinceShot[0], c.sinceShot[1]})},
        {"spread", c.spread},
        {"shotsFired", c.shotsFired},
        {"rng", c.rng},
        {"deathTime", c.deathTime},
        {"ragdollPhase", c.ragdollPhase},
        {"ragdoll", std::move(ragdoll)},
        {"held", c.held},
        {"healCooldown", c.healCooldown},
        {"healthPacksUsed", c.healthPacksUsed},
        {"slowMo", c.slowMo},
        {"pip", json::array({c.pip[0], c.pip[1]})},
        {"timeScale", c.timeScale},
        {"adrenalineMode", c.adrenalineMode},
        {"worldScale", c.worldScale},
        {"ramps", std::move(ramps)},
        {"headShotReady", c.headShotReady},
        {"headShot", json::array({c.headShot.time, c.headShot.clip, c.headShot.length, c.headShot.windowStart,
                                  c.headShot.windowEnd})},
        {"manualAim", c.manualAim},
        {"heldAim", c.heldAim},
        {"second", json::array({targetUid(view, c.second), c.secondTime})},
        {"projectiles", std::move(projectiles)},
    };
    json out = {
        {"weapon", name(c.weapon)},
        {"secondary", name(c.secondary)},
        {"guns", std::move(guns)},
        {"adrenaline", c.adrenaline},
        {"state", std::move(state)},
        {"healthClocks", json::array({h.clock, h.regenStart, h.regenFrom, h.reactionTimer, h.lastKind})},
    };
    if (!hostile_.empty()) {
        json hostile = json::array();
        for (const HostileProjectile& p : hostile_)
            hostile.push_back(json::array({p.name, p.shooterUid, vec(p.position), vec(p.velocity), p.age}));
        out["hostile"] = std::move(hostile);
    }
    return out;
}

void Combat::restore(const json& j, const CombatRestoreView& view, std::vector<std::string>& messages) {
    const auto note = [&messages](const std::string& line) { messages.push_back("combat state: " + line); };
    if (!j.is_object()) {
        note("not an object; nothing restored");
        return;
    }
    const auto weaponOf = [&j](const char* key) -> std::optional<int> {
        const auto it = j.find(key);
        return it != j.end() && it->is_string() ? weaponFromName(it->get<std::string>()) : std::optional<int>{};
    };
    const std::optional<int> weapon = weaponOf("weapon"), secondary = weaponOf("secondary");
    if (!weapon || !secondary) {
        note("weapon or secondary is not a weapon name; nothing restored");
        return;
    }
    if (const auto clocks = j.find("healthClocks"); clocks != j.end()) {
        try {
            if (!clocks->is_array() || clocks->size() != 5) throw ReadError("not an array of 5");
            PlayerHealth h = health_;
            h.clock = number((*clocks)[0]);
            h.regenStart = number((*clocks)[1]);
            h.regenFrom = real((*clocks)[2]);
            h.reactionTimer = real((*clocks)[3]);
            h.lastKind = integer((*clocks)[4]);
            health_ = h;
        } catch (const std::exception& e) {
            note(std::string("health clocks kept: ") + e.what());
        }
    }
    const auto& tuning = view.weapons;
    PlayerCombat fresh(tuning);
    fresh.weapon = fresh.previous = fresh.want = *weapon;
    fresh.secondary = *secondary;
    if (const auto guns = j.find("guns"); guns != j.end() && guns->is_object()) {
        for (int i = 0; i < kWeaponCount; ++i) {
            const auto gun = guns->find(name(i));
            if (gun == guns->end() || !gun->is_object()) continue;
            const int32_t size = tuning[std::size_t(i)].clipSize;
            try {
                std::pair<int32_t, int32_t> clip{0, 0};
                if (const auto c = gun->find("clip"); c != gun->end())
                    clip = {std::clamp(integer(element(*c, 0)), 0, std::max(0, size)),
                            std::clamp(integer(element(*c, 1)), 0, std::max(0, size))};
                // A weapon without a magazine (clip size -1) keeps its counts.
                if (size < 0) clip = fresh.clip[std::size_t(i)];
                const int32_t reserve = gun->contains("reserve") ? std::max(0, integer((*gun)["reserve"])) : 0;
                fresh.clip[std::size_t(i)] = clip;
                fresh.reserve[std::size_t(i)] = reserve;
            } catch (const std::exception& e) {
                note("gun " + name(i) + " kept: " + e.what());
            }
        }
    }
    if (const auto a = j.find("adrenaline"); a != j.end()) {
        try {
            fresh.adrenaline = std::clamp(real(*a), 0.0f, 1.0f);
        } catch (const std::exception& e) {
            note(std::string("adrenaline reset: ") + e.what());
        }
    }
    fresh.spread = tuning[std::size_t(*weapon)].spreadMin;
    fresh.rng = combat_.rng;
    if (const auto s = j.find("state"); s != j.end() && s->is_object()) {
        PlayerCombat copy = fresh;
        try {
            readState(view, *s, copy);
            fresh = std::move(copy);
        } catch (const std::exception& e) {
            note(std::string("state discarded: ") + e.what());
        }
    }
    combat_ = std::move(fresh);
    readHostile(hostile_, j, messages);
}

void Combat::restoreAtCheckpoint(const json& state, const CombatRestoreView& view,
                                 std::vector<std::string>& messages) {
    json combat = state;
    const int packsUsed = combat_.healthPacksUsed;
    if (combat.is_object()) {
        combat.erase("state");
        combat.erase("healthClocks");
        combat["weapon"] = "pistols";
    }
    restore(combat, view, messages);
    combat_.healthPacksUsed = packsUsed;
}

void Combat::resetForRespawn(const std::array<WeaponData, 7>& weapons) {
    PlayerCombat fresh(weapons);
    fresh.secondary = combat_.secondary;
    fresh.clip = combat_.clip;
    fresh.reserve = combat_.reserve;
    fresh.rng = combat_.rng;
    fresh.healthPacksUsed = combat_.healthPacksUsed;
    combat_ = std::move(fresh);
}

void Combat::refillHealth() {
    health_.health = health_.maxHealth;
    health_.regenStart = health_.clock;
    health_.regenFrom = health_.maxHealth;
    health_.reactionTimer = 0.0f;
    health_.lastKind = 0;
}

} // namespace qz::game
