#include "app/selftest/ProbeNames.h"

#include "app/selftest/StepMeasures.h"
#include "settings/WeaponName.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace qz::app {
namespace {

std::vector<std::string_view> splitAtDots(std::string_view name) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = name.find('.', start);
        if (dot == std::string_view::npos) {
            parts.push_back(name.substr(start));
            return parts;
        }
        parts.push_back(name.substr(start, dot - start));
        start = dot + 1;
    }
}

bool isOneOf(std::string_view word, std::initializer_list<std::string_view> words) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

bool isMeasurementName(std::string_view name) {
    const auto& names = measurementNames();
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool isIndex(std::string_view text) { return parseIndex(text).has_value(); }

bool isEnemyProbe(const std::vector<std::string_view>& p) {
    if (p.size() == 3) return isOneOf(p[2], {"exists", "health", "alive", "mode", "type", "clip", "distance"});
    return p.size() == 4 && p[2] == "pos" && isAxis(p[3]);
}

bool isObjectProbe(const std::vector<std::string_view>& p) {
    if (p.size() == 3)
        return isOneOf(p[2], {"exists", "hidden", "stowed", "name", "dead", "unit", "graph", "joint", "in"});
    if (p.size() == 4)
        return (isOneOf(p[2], {"pos", "body"}) && isAxis(p[3])) ||
               (isOneOf(p[2], {"uber", "uberjoint"}) && isIndex(p[3]));
    return p.size() == 5 && p[2] == "uberslide" && isIndex(p[3]) && isAxis(p[4]);
}

} // namespace

const std::set<std::string, std::less<>>& fixedProbeNames() {
    static const std::set<std::string, std::less<>> names = {
        // player
        "player.state", "player.clip", "player.clip_time", "player.pos.x", "player.pos.y", "player.pos.z",
        "player.unit_pos.x", "player.unit_pos.y", "player.unit_pos.z", "player.yaw", "player.pitch",
        "player.vel.x", "player.vel.y", "player.vel.z", "player.speed", "player.vspeed", "player.grounded",
        "player.airborne", "player.swimming", "player.hanging", "player.dead", "player.health",
        "player.health_max", "player.air", "player.adrenaline", "player.sprint_used", "player.sprint_left",
        "player.saving_grab", "player.ledge", "player.fall_height",
        // weapon
        "weapon.current", "weapon.secondary", "weapon.drawn", "weapon.clip", "weapon.reserve", "weapon.grenades",
        "weapon.shots_fired", "weapon.health_packs_used",
        // ik
        "ik.feet", "ik.hands", "ik.look", "ik.pelvis", "ik.foot_planted.l", "ik.foot_planted.r",
        "ik.foot_error.l", "ik.foot_error.r", "ik.hand_before.l", "ik.hand_before.r", "ik.hand_error.l",
        "ik.hand_error.r", "ik.look_yaw", "ik.look_pitch", "ik.second_arm",
        // combat
        "combat.has_target", "combat.locked", "combat.target", "combat.target_health", "combat.adrenaline_mode",
        "combat.headshot_window", "combat.time_scale", "combat.world_scale", "combat.manual_aim",
        "combat.headshot", "combat.headshot_ready", "combat.second_target",
        // grapple
        "grapple.attached", "grapple.state", "grapple.target", "grapple.offered", "grapple.rope",
        "grapple.rope_max", "grapple.kind", "grapple.bends", "grapple.on_wall", "grapple.rappel",
        "grapple.wall_run", "grapple.swinging", "grapple.pulling",
        // water
        "water.in", "water.under", "water.air", "water.wetness",
        // bike
        "bike.count", "bike.mounted", "bike.uid", "bike.phase", "bike.speed", "bike.airborne", "bike.wheels",
        "bike.steer", "bike.stunt", "bike.throttle", "bike.rpm", "bike.yaw", "bike.pitch", "bike.roll",
        "bike.brake_time", "bike.mounts", "bike.pos.x", "bike.pos.y", "bike.pos.z",
        // camera
        "camera.yaw", "camera.pitch", "camera.distance", "camera.mode", "camera.spline", "camera.field",
        "camera.pos.x", "camera.pos.y", "camera.pos.z",
        // world
        "world.unit", "world.units", "world.chapter", "world.checkpoint", "world.checkpoint_unit", "world.ticks",
        "world.treasures", "world.relics", "world.health_packs", "world.streaming", "world.autosaves",
        "world.flashlight", "world.screen_fade",
        // portable
        "portable.held", "portable.stowed",
        // enemies
        "enemies.count", "enemies.alive", "enemies.nearest", "enemies.nearest_uid",
    };
    return names;
}

std::optional<int32_t> parseIndex(std::string_view text) {
    std::size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative) i = 1;
    if (i == text.size()) return std::nullopt;
    // Accumulate as a negative number so that -2147483648 fits.
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 - (c - '0');
        if (value < -int64_t(2147483648LL)) return std::nullopt;
    }
    if (!negative) {
        if (value < -int64_t(2147483647)) return std::nullopt;
        value = -value;
    }
    return int32_t(value);
}

bool isAxis(std::string_view text) { return text == "x" || text == "y" || text == "z"; }

bool isProbeName(std::string_view name) {
    if (fixedProbeNames().count(name)) return true;
    const std::vector<std::string_view> p = splitAtDots(name);
    if (p[0] == "step") return name.size() > 5 && isMeasurementName(name.substr(5));
    if (p[0] == "pose") return p.size() == 4 && p[1] == "bone" && isIndex(p[2]) && isAxis(p[3]);
    if (p.size() == 3 && p[0] == "weapon" && game::weaponFromName(p[1])) return p[2] == "clip" || p[2] == "reserve";
    if (p.size() < 3 || !isIndex(p[1])) return false;
    if (p[0] == "enemy") return isEnemyProbe(p);
    if (p[0] == "target") return p.size() == 3 && isOneOf(p[2], {"health", "hits", "alive"});
    if (p[0] == "portable") return p.size() == 3 && p[2] == "in";
    if (p[0] == "object") return isObjectProbe(p);
    return false;
}

} // namespace qz::app
