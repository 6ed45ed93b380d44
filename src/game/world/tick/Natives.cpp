// The script natives the World answers: uber objects, terrain groups,
// lights, the player's health, multibody joints, markup, enemies and
// generators, water and object points, and the slots it forwards to the
// parts that own them (feedback, weapons, camera commands). Each callable
// captures only the World's address and runs on the game thread during the
// script step.

#include "base/Angles.h"
#include "game/world/World.h"
#include "game/world/tick/TickFrame.h"
#include "transform/EulerMatrix.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <optional>
#include <utility>

namespace qz::game {
namespace {

using Values = script::Callables::Values;

constexpr float kDefaultUpper = 1.4162635f;

int argInt(Values args, std::size_t i) { return args[i].number; }
float argFloat(Values args, std::size_t i) { return std::bit_cast<float>(args[i].number); }
std::uint8_t argByte(Values args, std::size_t i) { return std::uint8_t(args[i].number & 0xFF); }
unsigned floatBits(float v) { return std::bit_cast<unsigned>(v); }

/// The health natives' damage: no reaction, no knock-back.
void scriptDamage(World& w, float amount, int kind) {
    w.combat().health().applyDamage(kind, amount);
}

/// The physics joint of a uid: the first entry with a joint index, when
/// the scene has it.
physics::HingeJointDesc* jointOf(World& w, int uid) {
    for (const JointIndex& j : w.joints().sceneHinges()) {
        if (j.uid != uid || j.joint < 0) continue;
        const auto joints = w.bodies().scene().hingeJoints();
        return std::size_t(j.joint) < joints.size() ? &joints[std::size_t(j.joint)] : nullptr;
    }
    return nullptr;
}

std::optional<float> jointAngle(World& w, int uid) {
    for (const JointIndex& j : w.joints().sceneHinges())
        if (j.uid == uid && j.joint >= 0)
            return std::size_t(j.joint) < w.bodies().scene().hingeJoints().size()
                       ? std::optional<float>(w.bodies().scene().jointValue(j.joint))
                       : std::nullopt;
    return std::nullopt;
}

bool multibodyMember(World& w, int uid, unsigned member, Values args, unsigned& out) {
    if (member == 2) return true;
    physics::HingeJointDesc* joint = jointOf(w, uid);
    script::Object* object = w.script().findObject(uid);
    switch (member) {
    case 4:
        if (!args.empty()) return false;
        out = joint ? 0u : object ? 1u - unsigned(object->multibody) : 1u;
        return true;
    case 59:
        if (args.size() != 1) return false;
        if (object) object->multibody = true;
        return true;
    case 89: {
        if (args.size() != 3 || argInt(args, 0) != 0 || argInt(args, 1) < 1 || argInt(args, 1) > 3 || !object)
            return false;
        if (!object->driven) {
            object->driven = true;
            object->driveTime = 0.0;
            object->driveSamples.clear();
        }
        object->driveValue = std::uint32_t(argInt(args, 2));
        return true;
    }
    case 75: {
        if (args.size() != 3) return false;
        if (argInt(args, 0) != 0 || argInt(args, 1) != 1) return true;
        const bool on = argByte(args, 2) != 0;
        w.joints().switchLimits(uid, on);
        if (joint) {
            joint->limitMin = on ? w.joints().lowerLimit(uid).value_or(0.0f) : -kPi;
            joint->limitMax = on ? w.joints().upperLimit(uid).value_or(kDefaultUpper) : kPi;
        }
        return true;
    }
    case 77: {
        if (args.size() != 4 || argInt(args, 0) != 0) return false;
        const int mode = argInt(args, 1);
        if (mode < 1 || mode > 3) return false;
        if (mode == 1 || mode == 2) {
            const float lower = argFloat(args, 2) * kPi / 180.0f;
            if (joint) joint->limitMin = lower;
            w.joints().setLowerLimit(uid, lower);
        }
        if (mode == 1 || mode == 3) {
            const float upper = argFloat(args, 3) * kPi / 180.0f;
            if (joint) joint->limitMax = upper;
            w.joints().setUpperLimit(uid, upper);
        }
        return true;
    }
    case 78: {
        if (args.empty() || argInt(args, 0) != 0) return false;
        if (const std::optional<float> angle = jointAngle(w, uid))
            out = floatBits(*angle * kRadToDeg);
        else if (const std::optional<float> saved = w.joints().savedJointAngle(uid))
            out = floatBits(*saved);
        else
            out = 0;
        return true;
    }
    case 79:
        // The physics scene's hinges have no break threshold: a script's
        // 1e11 (never break) is what they do anyway.
        return args.size() == 5 && argInt(args, 0) == 0;
    default: return false;
    }
}

bool uberMember(World& w, int uid, unsigned member, unsigned index, unsigned& out) {
    const script::Object* object = std::as_const(w.script()).findObject(uid);
    if (!object || !w.uber().uberObject(*object, w.uberContext())) return false;
    switch (member) {
    case 5: return true;
    case 0:
        out = int(index) >= 0 && int(index) < w.uber().uberConditionSetCount(uid, w.uberContext()) &&
                      w.uber().uberConditionsMet(uid, int(index))
                  ? 1u
                  : 0u;
        return true;
    case 1:
        if (int(index) >= 0 && int(index) < w.uber().uberCommandCount(uid, w.uberContext()) &&
            w.uber().runUberCommand(uid, int(index), w.uberContext())) {
            out = 1;
            return true;
        }
        return false;
    default: return false;
    }
}

/// The loaded unit whose terrain groups a terrain member of the script
/// instance `uid` switches. No unit names the terrain of another, so the
/// owner is the unit whose script the instance runs when that unit is
/// loaded, else the only loaded unit; none when several others are.
std::optional<std::size_t> terrainOwner(const World& w, int uid) {
    const std::vector<LoadedUnit>& loaded = w.units().loaded();
    if (const std::shared_ptr<script::vm::Instance> inst = w.script().instanceOf(uid); inst && inst->program)
        for (std::size_t i = 0; i < loaded.size(); ++i)
            if (loaded[i].name == inst->program->name) return i;
    if (loaded.size() == 1) return 0;
    return std::nullopt;
}

bool terrainMember(World& w, int uid, unsigned group, unsigned member, Values args, unsigned& out) {
    const std::optional<std::size_t> owner = terrainOwner(w, uid);
    if (!owner) return false;
    const LoadedUnit& unit = w.units().loaded()[*owner];
    const auto& ids = unit.collision.groupTable;
    const auto found = std::find(ids.begin(), ids.end(), int32_t(group));
    if (found == ids.end() || (member != 2 && member != 3)) return false;
    const std::size_t position = std::size_t(found - ids.begin());
    const std::vector<bool>& enabled = unit.collision.groupEnabled;
    if (member == 3) {
        out = position < enabled.size() ? unsigned(enabled[position]) : 1u;
        return true;
    }
    if (args.size() != 1) return false;
    w.units().switchGroup(*owner, position, argInt(args, 0) != 0);
    PlayerState copy = w.player().current;
    const std::array<int*, 3> refs{&copy.attachMarkup, &copy.attachMarkup, &copy.climbMarkup};
    std::array<std::optional<MarkupRef>, 3> kept;
    for (std::size_t i = 0; i < refs.size(); ++i)
        if (*refs[i] >= 0) kept[i] = w.toMarkupRef(*refs[i]);
    w.rebuildCollision();
    for (std::size_t i = 0; i < refs.size(); ++i)
        if (*refs[i] >= 0) *refs[i] = kept[i] ? w.findMarkup(kept[i]->unit, kept[i]->index) : -1;
    w.player().current = copy;
    return true;
}

bool lightMember(World& w, int uid, unsigned index, unsigned member, Values args, unsigned& out) {
    const script::Object* object = std::as_const(w.script()).findObject(uid);
    if (!object) return false;
    const std::string unit = object->unit;
    if (member == 2) {
        out = unsigned(w.lightSwitches().lightEnabled(unit, index));
        return true;
    }
    if (member != 1 || args.size() != 1) return false;
    const bool on = argInt(args, 0) != 0;
    w.lightSwitches().switchLight(unit, index, on);
    return true;
}

bool healthMember(World& w, unsigned member, Values args, unsigned& out) {
    switch (member) {
    case 9:
        if (!args.empty()) return false;
        out = floatBits(w.combat().health().health);
        return true;
    case 3:
        if (args.size() != 1) return false;
        w.combat().health().health = std::min(w.combat().health().maxHealth, w.combat().health().health + float(argInt(args, 0)));
        return true;
    case 1:
        if (args.size() != 1) return false;
        scriptDamage(w, float(argInt(args, 0)), 8);
        return true;
    case 2:
        if (args.size() != 1 && args.size() != 2) return false;
        scriptDamage(w, float(argInt(args, 0)), args.size() == 2 ? argInt(args, 1) : 1);
        return true;
    default: return false;
    }
}

bool markupMember(World& w, const std::string& unit, unsigned value, unsigned member, Values args, unsigned& out) {
    const std::pair<std::string, std::uint16_t> key{unit, std::uint16_t(value)};
    if (member == 1) {
        out = w.markup().disabledMarkups().contains(key) ? 0u : 1u;
        return true;
    }
    if (args.empty()) return false; // a setting member needs its argument
    const bool on = argInt(args, 0) != 0;
    const bool changed = w.markup().switchMarkup(key, on);
    if (!changed) return true;
    for (const LoadedUnit& u : w.units().loaded()) {
        if (u.name != unit) continue;
        for (std::size_t i = 0; i < u.collision.markups.size(); ++i) {
            const std::size_t merged = u.markupBase + i;
            if (u.collision.markups[i].id != key.second || merged >= w.units().collision().markups.size()) continue;
            w.units().collision().markups[merged].kind = on ? u.collision.markups[i].kind : 255;
        }
    }
    return true;
}

DamageEvent enemyDamage(float amount, glm::vec3 at) {
    DamageEvent event;
    event.amount = amount;
    event.point = at;
    return event;
}

bool generatorMember(World& w, int uid, unsigned member, unsigned& out) {
    ai::Placement* placement = w.enemies().findPlacement(uid);
    if (!placement) return false;
    const auto living = [&](const std::unique_ptr<ai::Enemy>& e) {
        return e->placementUid == uid && e->health() > 0.0f;
    };
    switch (member) {
    case 1:
    case 2:
        if (!placement->spawned) w.enemies().spawnPlacement(*placement);
        return true;
    case 3: placement->armed = true; return true;
    case 4: placement->armed = false; return true;
    case 5:
        for (const std::unique_ptr<ai::Enemy>& e : w.enemies().enemies)
            if (living(e)) e->applyDamage(enemyDamage(e->health() + 1.0f, e->position()));
        return true;
    case 6: out = unsigned(std::count_if(w.enemies().enemies.begin(), w.enemies().enemies.end(), living)); return true;
    default: return false;
    }
}

bool enemyMember(World& w, int uid, std::string_view className, unsigned member, Values args, unsigned& out) {
    if (className == "generatorbase") return generatorMember(w, uid, member, out);
    if (className == "health") {
        if (!((member == 1 && args.size() == 1) || (member == 2 && (args.size() == 1 || args.size() == 2))))
            return false;
        if (ai::Enemy* e = w.enemies().findEnemy(uid)) e->applyDamage(enemyDamage(float(argInt(args, 0)), e->position()));
        return true;
    }
    switch (member) {
    case 27:
        if (args.size() != 4) return false;
        w.enemies().addGuardSpot(uid, uint32_t(argInt(args, 1)), argInt(args, 2), argInt(args, 3));
        return true;
    case 16:
    case 18:
    case 22:
    case 26: {
        if (args.size() != 1) return false;
        const int value = argInt(args, 0);
        w.enemies().storeSetting(uid, member, value);
        if (member == 22)
            for (const std::unique_ptr<ai::Enemy>& e : w.enemies().enemies)
                if (e->uid == uid) e->setRoute(std::max(0, value));
        return true;
    }
    case 17: {
        if (!args.empty()) return false;
        out = unsigned(w.enemies().setting(uid, 16u));
        return true;
    }
    default: return false;
    }
}

script::ObjectPoint objectPoint(World& w, int uid, int marker) {
    const script::Object* object = std::as_const(w.script()).findObject(uid);
    if (!object) return {};
    if (marker >= 0)
        if (const std::optional<glm::mat4> m = w.objectPlaces().objectMarkerTransform(*object, marker))
            return {glm::vec3((*m)[3]), true};
    const glm::mat3 r = transform::eulerMatrix(glm::vec2(object->angles), object->angles.z);
    return {object->position + r * object->offset, true};
}

} // namespace

void World::bindMultibody() {
    script::Callables& slots = script_.callables();
    World* w = this;
    // Script messages are never refused.
    slots.message = [](unsigned, unsigned, std::string_view) { return true; };
    slots.multibody = [w](int uid, unsigned member, Values args, unsigned& out) {
        return multibodyMember(*w, uid, member, args, out);
    };
}

void World::bindUber() {
    World* w = this;
    script_.callables().uber = [w](int uid, unsigned member, unsigned index, unsigned, Values, unsigned& out) {
        return uberMember(*w, uid, member, index, out);
    };
}

void World::bindTerrain() {
    World* w = this;
    script_.callables().terrain = [w](int uid, unsigned short, unsigned group, unsigned member, Values args,
                                     unsigned& out) { return terrainMember(*w, uid, group, member, args, out); };
}

void World::bindLightHealth() {
    script::Callables& slots = script_.callables();
    World* w = this;
    slots.light = [w](int uid, unsigned index, unsigned member, Values args, unsigned& out) {
        return lightMember(*w, uid, index, member, args, out);
    };
    slots.health = [w](unsigned member, Values args, unsigned& out) { return healthMember(*w, member, args, out); };
}

void World::bindMarkup() {
    World* w = this;
    script_.callables().markup = [w](const std::string& unit, unsigned id, unsigned member, Values args,
                                    unsigned& out) { return markupMember(*w, unit, id, member, args, out); };
}

void World::bindEnemies() {
    script::Callables& slots = script_.callables();
    World* w = this;
    enemies_.targetList = &combat_.damageables();
    enemies_.introFilter = [w](int uid) {
        const auto& objects = w->script().objects();
        return std::any_of(objects.begin(), objects.end(), [&](const script::Object& o) { return o.uid == uid; });
    };
    slots.onBirth = [w](int uid) { w->enemies().releaseIntro(uid); };
    slots.enemies = [w](int uid, std::string_view className, unsigned member, Values args, unsigned& out) {
        return enemyMember(*w, uid, className, member, args, out);
    };
}

void World::bindWater() {
    script::Callables& slots = script_.callables();
    World* w = this;
    slots.water = [w](int uid, std::string_view className, unsigned member, std::span<const int> args,
                      unsigned& out) {
        return w->water_.waterMember(uid, className, member, args, out, w->waterUnits(), w->waterPlayer());
    };
    slots.pointOf = [w](int uid, int marker) { return objectPoint(*w, uid, marker); };
}

} // namespace qz::game
