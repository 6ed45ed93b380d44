// Portable objects: picked up, carried, stowed (at most 8, hidden at the
// player) and inserted into receivers (an object's own socket or an uber
// section's slot), and taken out again.

#include "game/playerstate/PlayerStateKind.h"
#include "game/world/World.h"
#include "script/vm/ScriptClass.h"

#include <algorithm>
#include <cmath>

namespace qz::game {
namespace {

namespace ps = player_state;

constexpr uint32_t kAcceptsInsertion = 0x20; ///< graph transition flag of a state that takes an object
constexpr MeleeMove kHostedPickupMove = MeleeMove::pickUp;
constexpr int kInstanceEvent = 67;
constexpr int kStowEvent = 82; ///< the pick-up clip's event that stows the object
constexpr unsigned kInsertMask = 32;
constexpr unsigned kRemoveMask = 64;
constexpr int32_t kSkippedFamily = 50;
constexpr uint8_t kWallMask = 0x4C;
constexpr float kWallNormalZ = 0.7f;
constexpr float kNearbyRadius = 150.0f;
constexpr float kNearbyHeight = 100.0f;

/// The states in which the player looks for spots and interacts.
bool interactState(int s) {
    return s == ps::kIdle || s == ps::kSwimTread || s == ps::kSwimSurface || s == ps::kSwimUnder;
}

/// The object's class name, or its nearest base's when the class has none.
std::string_view namedClass(const script::Object& o) {
    if (!o.instance || !o.instance->program) return {};
    for (const script::vm::ScriptClass* c : o.instance->program->chain(o.instance->classId))
        if (c && !c->name.empty()) return c->name;
    return {};
}

/// Whether the object's graph takes an inserted object now.
bool acceptsInsertion(script::Runtime& runtime, const script::Object& r) {
    if (!r.graph || r.graph->transition != -1 || !runtime.flaggedGraphSet(r.name)) return false;
    const std::shared_ptr<const script::GraphSet>& set = r.graph->set;
    if (!set || !set->graph || r.graph->state < 0 || size_t(r.graph->state) >= set->graph->states.size()) return false;
    for (const uint32_t t : set->graph->states[size_t(r.graph->state)].transitions)
        if (t < set->graph->transitions.size() && (set->graph->transitions[t].flags & kAcceptsInsertion)) return true;
    return false;
}

void instanceEvent(script::Runtime& runtime, int receiver, int markerId) {
    const script::vm::Value args[2] = {script::vm::Value::makeNumber(markerId), script::vm::Value::makeNumber(5)};
    runtime.sendEvent(receiver, "instance", kInstanceEvent, args);
}

void setHidden(script::Runtime& runtime, script::Object& o, bool hidden) {
    if (o.hidden == hidden) return;
    o.hidden = hidden;
    runtime.noteVisibilityChange();
}

} // namespace

bool World::stowObject(int uid) {
    script::Object* o = script_.findObject(uid);
    if (!o || !portables_.canStow(uid)) return false;
    o->loose = false;
    o->motion = glm::mat4(1.0f);
    o->offset = player_.current.position - o->position;
    portables_.stow(uid);
    setHidden(script_, *o, true);
    return true;
}

void World::syncRuntimeCarried() {
    // A player's unit index outside the loaded set has no unit to follow.
    if (units_.loaded().empty() || units_.current() >= units_.loaded().size()) return;
    const std::vector<int32_t> carried = portables_.carried();
    const std::string unit = units_.loaded()[units_.current()].name;
    script_.setFollowers(carried);
    script_.setPlayerUnit(unit);
    if (!script_.units().contains(unit)) return;
    for (const int32_t uid : carried)
        if (script::Object* o = script_.findObject(uid); o && o->unit != unit) script_.setObjectUnit(*o, unit);
}

bool World::tryInsert(script::Object& object, const PickupCandidate& target) {
    if (!interactState(player_.current.state) || !target.spot || target.spot->kind != 5) return false;
    const script::Object* receiver = script_.findObject(target.uid);
    if (!receiver) return false;
    if (target.part < 0 && !acceptsInsertion(script_, *receiver)) return false;
    portables_.letGo();
    insertObject(object, receiver->uid, target.spot->value, target.part);
    return true;
}

void World::insertObject(script::Object& object, int32_t receiverUid, int32_t markerId, int32_t section) {
    object.loose = false;
    object.offset = glm::vec3(0.0f);
    const int uid = object.uid;
    portables_.insert(uid, receiverUid, section);
    bodies_.requestRebuild();
    if (section >= 0) {
        signalUberSlot(receiverUid, size_t(section), true);
        return;
    }
    script_.takeGraphTransition(uid, kInsertMask, -1.0f);
    instanceEvent(script_, receiverUid, markerId);
    script_.takeGraphTransition(receiverUid, kInsertMask, -1.0f);
}

void World::signalUberSlot(int32_t uid, std::size_t section, bool inserted) {
    const auto state = uber_.states().find(uid);
    const auto data = uber_.blocks().find(uid);
    if (state == uber_.states().end() || data == uber_.blocks().end() || !data->second) return;
    if (section >= state->second.sections.size() || section >= data->second->sections.size()) return;
    const UberSectionState& s = state->second.sections[section];
    const formats::UberSection& def = data->second->sections[section];
    if (s.hidden || s.transition != -1 || s.state < 0 || size_t(s.state) >= def.stateTransitions.size()) return;
    const uint32_t valued = inserted ? 20 : 21, plain = inserted ? 22 : 23;
    for (const uint32_t t : def.stateTransitions[size_t(s.state)]) {
        if (t >= def.transitions.size()) continue;
        const formats::UberTransition& tr = def.transitions[t];
        if ((tr.triggerKind == valued && tr.triggerValue == 5) || tr.triggerKind == plain) {
            uber_.startUberTransition(uid, int(section), int(t));
            return;
        }
    }
}

void World::insertPending() {
    // By index: the insertion's events may add objects.
    for (size_t k = 0; k < script_.objects().size(); ++k) {
        const script::Object& q = script_.objects()[k];
        const int uid = q.uid, receiverUid = q.pendingReceiver;
        if (receiverUid == 0 || uid == portables_.held() || portables_.everInserted().contains(uid) ||
            portables_.insertions().contains(uid))
            continue;
        const script::Object* receiver = script_.findObject(receiverUid);
        if (!receiver || !acceptsInsertion(script_, *receiver)) continue;
        const int into = receiver->uid;
        if (script::Object* o = script_.findObject(uid)) insertObject(*o, into, -1, -1);
    }
}

void World::tickPortables(bool interactPressed) {
    // 1-2. Automatic insertion; the runtime learns the carried uids.
    insertPending();
    syncRuntimeCarried();
    // 3. Stowed objects stand at the player.
    portables_.forgetStowed([this](int32_t uid) { return script_.findObject(uid) == nullptr; });
    for (const int32_t uid : portables_.stowed())
        if (script::Object* o = script_.findObject(uid)) {
            o->motion = glm::mat4(1.0f);
            o->offset = player_.current.position - o->position;
        }
    const glm::vec3 holdAt = hostedHoldPosition();

    // 4-5. The held object: stowed at the end of the pick-up, inserted, or carried.
    if (portables_.held() != 0) {
        if (script::Object* h = script_.findObject(portables_.held())) {
            const int uid = h->uid;
            const std::string name = h->name;
            bool attempt = interactPressed;
            bool stowed = false;
            if (combat_.melee().move != kHostedPickupMove) {
                const HostedType* type = hostedType(name);
                stowed = type && type->eventFrame("hosted_pickup", kStowEvent) && stowObject(uid);
            }
            if (stowed) {
                if (!interactPressed) return;
            } else {
                if (attempt) {
                    const PickupCandidate c = interactState(player_.current.state) ? pickupCandidate() : PickupCandidate{};
                    if (script::Object* again = script_.findObject(uid); again && tryInsert(*again, c)) return;
                }
                carryHeld(uid, holdAt);
                return;
            }
        } else {
            portables_.letGo();
            if (!interactPressed) return;
        }
    } else if (!interactPressed) {
        return;
    }

    // 6. Interact with empty hands.
    if (!interactState(player_.current.state)) return;
    const PickupCandidate c = pickupCandidate();
    if (c.spot && c.spot->kind == 5 && !c.spot->items.empty() && !portables_.stowed().empty() &&
        insertFromStowed(c, holdAt))
        return;
    if (c.spot && c.spot->kind == 4 && c.part == -1) {
        if (portables_.insertions().contains(c.uid)) {
            if (script_.findObject(c.uid)) {
                takeOut(c.uid, *c.spot);
                return;
            }
        } else if (script::Object* o = script_.findObject(c.uid)) {
            const physics::ObjectPhysics* model = o->kind == script::ObjectKind::Other ? objectPhysics(o->name) : nullptr;
            o = script_.findObject(c.uid);
            if (o && (namedClass(*o) == "portablebase" || (model && model->dataKind == kSkippedFamily))) {
                pickUp(c.uid);
                return;
            }
        }
    }
    // The nearby scan: the first portable without pick-up spots in reach.
    for (size_t k = 0; k < script_.objects().size(); ++k) {
        const script::Object& o = script_.objects()[k];
        if (namedClass(o) != "portablebase" || portables_.insertions().contains(o.uid)) continue;
        const int uid = o.uid;
        const glm::vec3 at = o.position + o.offset;
        const physics::ObjectPhysics* model = objectPhysics(o.name);
        if (model && std::any_of(model->spotSets.begin(), model->spotSets.end(), [](const physics::SpotSet& s) {
                return std::any_of(s.spots.begin(), s.spots.end(), [](const physics::Spot& p) { return p.kind == 4; });
            }))
            continue;
        const glm::vec3 d = at - player_.current.position;
        if (std::hypot(d.x, d.y) < kNearbyRadius && std::fabs(d.z) < kNearbyHeight) {
            pickUp(uid);
            return;
        }
    }
}

void World::pickUp(int uid) {
    if (script::Object* o = script_.findObject(uid)) startHostedPickup(*o);
}

void World::carryHeld(int uid, glm::vec3 holdAt) {
    script::Object* h = script_.findObject(uid);
    if (!h) return;
    const HostedType* type = hostedType(h->name);
    const int s = player_.current.state;
    if (player_.current.waterIndex < 0 && (s == ps::kIdle || s == ps::kWalk || s == ps::kRun) && type && type->encumbering) {
        const glm::vec3 p = hostedHoldPoint();
        const float r = type->holdRadius;
        const collision::CollisionHit hit = units_.collision().closestPoint(kWallMask, p, r);
        const PickupCandidate c = pickupCandidate();
        const glm::vec2 n(hit.normal);
        const float length = glm::length(n);
        if (hit.hit && !(c.spot && c.spot->kind == 5) && std::fabs(hit.normal.z) <= kWallNormalZ && hit.piece < 0 &&
            length > 0.001f && r > hit.distance)
            player_.moveGrounded(n / length * (r - hit.distance), 1.0f / 60.0f);
        h = script_.findObject(uid);
        if (!h) return;
    }
    h->offset = holdAt - h->position;
    h->motion = glm::mat4(1.0f);
}

bool World::insertFromStowed(const PickupCandidate& c, glm::vec3 holdAt) {
    const std::map<uint16_t, std::string>& names = script_.objectNames();
    for (const int32_t uid : portables_.stowed()) {
        script::Object* o = script_.findObject(uid);
        if (!o) continue;
        bool listed = false;
        for (const int id : c.spot->items)
            if (const auto n = names.find(uint16_t(id)); n != names.end() && n->second == o->name) listed = true;
        if (!listed) continue;
        std::vector<int32_t> before = portables_.stowed();
        portables_.unstow(uid);
        setHidden(script_, *o, false);
        portables_.hold(uid);
        o->offset = holdAt - o->position;
        if (tryInsert(*o, c)) return true;
        portables_.letGo();
        portables_.restoreStowed(std::move(before));
        if (script::Object* again = script_.findObject(uid)) setHidden(script_, *again, true);
        return false;
    }
    return false;
}

void World::takeOut(int uid, const InteractionSpot& spot) {
    const Insertion entry = portables_.takeOut(uid);
    if (entry.markupIndex >= 0 && size_t(entry.markupIndex) < units_.collision().markups.size())
        units_.collision().markups[size_t(entry.markupIndex)].kind = 0;
    if (script::Object* x = script_.findObject(uid)) x->motion = glm::mat4(1.0f);
    portables_.hold(uid);
    if (entry.section >= 0) {
        signalUberSlot(entry.receiverUid, size_t(entry.section), false);
        return;
    }
    instanceEvent(script_, entry.receiverUid, spot.value);
    script_.takeGraphTransition(entry.receiverUid, kRemoveMask, -1.0f);
    script_.takeGraphTransition(uid, kRemoveMask, -1.0f);
}

} // namespace qz::game
