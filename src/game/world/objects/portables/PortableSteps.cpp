// Portable objects: picked up, carried, stowed (at most 8, hidden at the
// player) and inserted into receivers (an object's own socket or an uber
// section's slot), and taken out again.

#include "game/world/objects/portables/PortableSteps.h"

#include "game/playerstate/PlayerStateKind.h"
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

/// Starts the section's first transition triggered by an insertion (or a
/// removal when `inserted` is false).
void signalUberSlot(int32_t uid, std::size_t section, bool inserted, const PortableContext& c) {
    UberObjects& uber = c.uber();
    const auto state = uber.states().find(uid);
    const auto data = uber.blocks().find(uid);
    if (state == uber.states().end() || data == uber.blocks().end() || !data->second) return;
    if (section >= state->second.sections.size() || section >= data->second->sections.size()) return;
    const UberSectionState& s = state->second.sections[section];
    const formats::UberSection& def = data->second->sections[section];
    if (s.hidden || s.transition != -1 || s.state < 0 || size_t(s.state) >= def.stateTransitions.size()) return;
    const uint32_t valued = inserted ? 20 : 21, plain = inserted ? 22 : 23;
    for (const uint32_t t : def.stateTransitions[size_t(s.state)]) {
        if (t >= def.transitions.size()) continue;
        const formats::UberTransition& tr = def.transitions[t];
        if ((tr.triggerKind == valued && tr.triggerValue == 5) || tr.triggerKind == plain) {
            uber.startUberTransition(uid, int(section), int(t));
            return;
        }
    }
}

/// Records the insertion and tells the receiver (its section or its graph).
void insertObject(script::Object& object, int32_t receiverUid, int32_t markerId, int32_t section,
                  const PortableContext& c) {
    script::Runtime& script = c.script();
    object.loose = false;
    object.offset = glm::vec3(0.0f);
    const int uid = object.uid;
    c.portables.insert(uid, receiverUid, section);
    c.bodies.requestRebuild();
    if (section >= 0) {
        signalUberSlot(receiverUid, size_t(section), true, c);
        return;
    }
    script.takeGraphTransition(uid, kInsertMask, -1.0f);
    instanceEvent(script, receiverUid, markerId);
    script.takeGraphTransition(receiverUid, kInsertMask, -1.0f);
}

/// Starts picking the object up (combat's pick-up move, or held at once).
void pickUp(int uid, const PortableContext& c) {
    if (script::Object* o = c.script().findObject(uid)) c.host.startHostedPickup(*o);
}

/// The held object at the hold position, the player pushed off walls by it.
void carryHeld(int uid, glm::vec3 holdAt, const PortableContext& c) {
    script::Runtime& script = c.script();
    Player& player = c.player;
    script::Object* h = script.findObject(uid);
    if (!h) return;
    const HostedType* type = c.host.hostedType(h->name);
    const int s = player.current.state;
    if (player.current.waterIndex < 0 && (s == ps::kIdle || s == ps::kWalk || s == ps::kRun) && type && type->encumbering) {
        const glm::vec3 p = c.host.hostedHoldPoint();
        const float r = type->holdRadius;
        const collision::CollisionHit hit = c.collision.closestPoint(kWallMask, p, r);
        const PickupCandidate target = pickupCandidate(c.pickup);
        const glm::vec2 n(hit.normal);
        const float length = glm::length(n);
        if (hit.hit && !(target.spot && target.spot->kind == 5) && std::fabs(hit.normal.z) <= kWallNormalZ && hit.piece < 0 &&
            length > 0.001f && r > hit.distance)
            player.moveGrounded(n / length * (r - hit.distance), 1.0f / 60.0f);
        h = script.findObject(uid);
        if (!h) return;
    }
    h->offset = holdAt - h->position;
    h->motion = glm::mat4(1.0f);
}

/// The first stowed object the kind-5 spot names goes in; false (and back
/// in the stowed list) when it cannot.
bool insertFromStowed(const PickupCandidate& target, glm::vec3 holdAt, const PortableContext& c) {
    script::Runtime& script = c.script();
    Portables& portables = c.portables;
    const std::map<uint16_t, std::string>& names = script.objectNames();
    for (const int32_t uid : portables.stowed()) {
        script::Object* o = script.findObject(uid);
        if (!o) continue;
        bool listed = false;
        for (const int id : target.spot->items)
            if (const auto n = names.find(uint16_t(id)); n != names.end() && n->second == o->name) listed = true;
        if (!listed) continue;
        std::vector<int32_t> before = portables.stowed();
        portables.unstow(uid);
        setHidden(script, *o, false);
        portables.hold(uid);
        o->offset = holdAt - o->position;
        if (tryInsert(*o, target, c)) return true;
        portables.letGo();
        portables.restoreStowed(std::move(before));
        if (script::Object* again = script.findObject(uid)) setHidden(script, *again, true);
        return false;
    }
    return false;
}

/// Takes an inserted object out of its receiver into the player's hands.
void takeOut(int uid, const InteractionSpot& spot, const PortableContext& c) {
    script::Runtime& script = c.script();
    const Insertion entry = c.portables.takeOut(uid);
    if (entry.markupIndex >= 0 && size_t(entry.markupIndex) < c.collision.markups.size())
        c.collision.markups[size_t(entry.markupIndex)].kind = 0;
    if (script::Object* x = script.findObject(uid)) x->motion = glm::mat4(1.0f);
    c.portables.hold(uid);
    if (entry.section >= 0) {
        signalUberSlot(entry.receiverUid, size_t(entry.section), false, c);
        return;
    }
    instanceEvent(script, entry.receiverUid, spot.value);
    script.takeGraphTransition(entry.receiverUid, kRemoveMask, -1.0f);
    script.takeGraphTransition(uid, kRemoveMask, -1.0f);
}

} // namespace

bool stowObject(int uid, const PortableContext& c) {
    script::Runtime& script = c.script();
    script::Object* o = script.findObject(uid);
    if (!o || !c.portables.canStow(uid)) return false;
    o->loose = false;
    o->motion = glm::mat4(1.0f);
    o->offset = c.player.current.position - o->position;
    c.portables.stow(uid);
    setHidden(script, *o, true);
    return true;
}

void syncRuntimeCarried(const PortableContext& c) {
    script::Runtime& script = c.script();
    // A player's unit index outside the loaded set has no unit to follow.
    if (c.units.empty() || c.currentUnit >= c.units.size()) return;
    const std::vector<int32_t> carried = c.portables.carried();
    const std::string unit = c.units[c.currentUnit].name;
    script.setFollowers(carried);
    script.setPlayerUnit(unit);
    if (!script.units().contains(unit)) return;
    for (const int32_t uid : carried)
        if (script::Object* o = script.findObject(uid); o && o->unit != unit) script.setObjectUnit(*o, unit);
}

bool tryInsert(script::Object& object, const PickupCandidate& target, const PortableContext& c) {
    script::Runtime& script = c.script();
    if (!interactState(c.player.current.state) || !target.spot || target.spot->kind != 5) return false;
    const script::Object* receiver = script.findObject(target.uid);
    if (!receiver) return false;
    if (target.part < 0 && !acceptsInsertion(script, *receiver)) return false;
    c.portables.letGo();
    insertObject(object, receiver->uid, target.spot->value, target.part, c);
    return true;
}

void insertPending(const PortableContext& c) {
    script::Runtime& script = c.script();
    const Portables& portables = c.portables;
    // By index: the insertion's events may add objects.
    for (size_t k = 0; k < script.objects().size(); ++k) {
        const script::Object& q = script.objects()[k];
        const int uid = q.uid, receiverUid = q.pendingReceiver;
        if (receiverUid == 0 || uid == portables.held() || portables.everInserted().contains(uid) ||
            portables.insertions().contains(uid))
            continue;
        const script::Object* receiver = script.findObject(receiverUid);
        if (!receiver || !acceptsInsertion(script, *receiver)) continue;
        const int into = receiver->uid;
        if (script::Object* o = script.findObject(uid)) insertObject(*o, into, -1, -1, c);
    }
}

void tickPortables(bool interactPressed, const PortableContext& context) {
    script::Runtime& script = context.script();
    Portables& portables = context.portables;
    const PlayerState& player = context.player.current;
    // 1-2. Automatic insertion; the runtime learns the carried uids.
    insertPending(context);
    syncRuntimeCarried(context);
    // 3. Stowed objects stand at the player.
    portables.forgetStowed([&script](int32_t uid) { return script.findObject(uid) == nullptr; });
    for (const int32_t uid : portables.stowed())
        if (script::Object* o = script.findObject(uid)) {
            o->motion = glm::mat4(1.0f);
            o->offset = player.position - o->position;
        }
    const glm::vec3 holdAt = context.host.hostedHoldPosition();

    // 4-5. The held object: stowed at the end of the pick-up, inserted, or carried.
    if (portables.held() != 0) {
        if (script::Object* h = script.findObject(portables.held())) {
            const int uid = h->uid;
            const std::string name = h->name;
            bool attempt = interactPressed;
            bool stowed = false;
            if (context.host.meleeMove() != kHostedPickupMove) {
                const HostedType* type = context.host.hostedType(name);
                stowed = type && type->eventFrame("hosted_pickup", kStowEvent) && stowObject(uid, context);
            }
            if (stowed) {
                if (!interactPressed) return;
            } else {
                if (attempt) {
                    const PickupCandidate c = interactState(player.state) ? pickupCandidate(context.pickup) : PickupCandidate{};
                    if (script::Object* again = script.findObject(uid); again && tryInsert(*again, c, context)) return;
                }
                carryHeld(uid, holdAt, context);
                return;
            }
        } else {
            portables.letGo();
            if (!interactPressed) return;
        }
    } else if (!interactPressed) {
        return;
    }

    // 6. Interact with empty hands.
    if (!interactState(player.state)) return;
    const PickupCandidate c = pickupCandidate(context.pickup);
    if (c.spot && c.spot->kind == 5 && !c.spot->items.empty() && !portables.stowed().empty() &&
        insertFromStowed(c, holdAt, context))
        return;
    if (c.spot && c.spot->kind == 4 && c.part == -1) {
        if (portables.insertions().contains(c.uid)) {
            if (script.findObject(c.uid)) {
                takeOut(c.uid, *c.spot, context);
                return;
            }
        } else if (script::Object* o = script.findObject(c.uid)) {
            const physics::ObjectPhysics* model =
                o->kind == script::ObjectKind::Other ? context.pickup.models.objectPhysics(o->name) : nullptr;
            o = script.findObject(c.uid);
            if (o && (namedClass(*o) == "portablebase" || (model && model->dataKind == kSkippedFamily))) {
                pickUp(c.uid, context);
                return;
            }
        }
    }
    // The nearby scan: the first portable without pick-up spots in reach.
    for (size_t k = 0; k < script.objects().size(); ++k) {
        const script::Object& o = script.objects()[k];
        if (namedClass(o) != "portablebase" || portables.insertions().contains(o.uid)) continue;
        const int uid = o.uid;
        const glm::vec3 at = o.position + o.offset;
        const physics::ObjectPhysics* model = context.pickup.models.objectPhysics(o.name);
        if (model && std::any_of(model->spotSets.begin(), model->spotSets.end(), [](const physics::SpotSet& s) {
                return std::any_of(s.spots.begin(), s.spots.end(), [](const physics::Spot& p) { return p.kind == 4; });
            }))
            continue;
        const glm::vec3 d = at - player.position;
        if (std::hypot(d.x, d.y) < kNearbyRadius && std::fabs(d.z) < kNearbyHeight) {
            pickUp(uid, context);
            return;
        }
    }
}

} // namespace qz::game
