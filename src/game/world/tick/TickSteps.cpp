// The rules the tick applies itself between its service calls: the
// time-scale ramps, the unit-set synchronisation, motorcycles, the carrier
// and its momentum, portal crossing, the scripts' player events, the script
// step and its requests, the noise alert and the blast queue.

#include "game/world/World.h"
#include "game/world/tick/TickFrame.h"
#include "game/world/unit/Chapters.h"
#include "transform/Transforms.h"

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/geometric.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace qz::game::tick {
namespace {

constexpr float kPortalRaise = 250.0f;  ///< the crossing is tested this far above the feet
constexpr float kPortalMargin = 50.0f;  ///< a crossing this far outside the portal box still counts
constexpr float kMaxCarrierSpeed = 6000.0f;
constexpr float kParkedDepth = -1000000.0f;
constexpr float kInvestigateKeep = 1580.25f;
constexpr uint8_t kWetnessEvent = 13; ///< a script's wet (value != 0) or dry request

std::optional<std::size_t> unitIndex(const World& w, const std::string& name) {
    for (std::size_t i = 0; i < w.units().loaded().size(); ++i)
        if (w.units().loaded()[i].name == name) return i;
    return std::nullopt;
}

script::UnitRef scriptUnit(const UnitRef& unit) {
    script::UnitRef ref;
    ref.name = unit.unit;
    ref.drm = unit.drm;
    ref.origin = unit.offset;
    ref.background = unit.preloaded;
    ref.level = unit.level;
    ref.objectNames = unit.objectNames;
    ref.scripts = unit.scripts;
    return ref;
}

/// The number of the first portal of the loaded units leading to `unit`, 0 when none.
int portalTo(const World& w, const std::string& unit) {
    for (const LoadedUnit& u : w.units().loaded())
        for (const formats::StreamPortal& portal : u.portals)
            if (portal.unitName == unit) return portal.value132;
    return 0;
}

bool jumping(int s) {
    return s == player_state::kJump || s == player_state::kFall || s == player_state::kHangJump || s == player_state::kWallJump;
}

} // namespace

void advanceRamp(float& value, TimeRamp& ramp) {
    if (ramp.duration < 0.0f) return;
    ramp.elapsed += 1.0f / 60.0f;
    if (ramp.duration <= 0.0f || !(ramp.elapsed / ramp.duration < 1.0f)) {
        value = ramp.to;
        ramp.duration = -1.0f;
        return;
    }
    const float t = ramp.elapsed / ramp.duration;
    const float e = t < 0.5f ? 2.0f * t * t : 1.0f - 2.0f * (1.0f - t) * (1.0f - t);
    value = ramp.from + (ramp.to - ramp.from) * e;
}

void syncUnitSet(World& w) {
    if (!w.units().syncDue()) return;
    qz::game::syncRuntimeCarried(w.portableContext());
    const std::vector<UnitRef> units = w.units().loadedUnits();
    std::vector<script::UnitRef> refs;
    refs.reserve(units.size());
    for (const UnitRef& unit : units) refs.push_back(scriptUnit(unit));
    w.script().syncUnits(refs);
    try {
        w.enemies().syncUnits(units);
    } catch (const std::exception& error) {
        w.outbox().warn(std::string("enemies: ") + error.what());
    }
    w.units().markSynced();
}

void importBikes(World& w) {
    if (!w.bikes().table().empty()) return;
    const LoadedUnit& unit = w.units().currentUnit();
    if (!unit.drm) return;
    const auto& names = unit.drm->dependencies;
    if (std::find(names.begin(), names.end(), "motorcycle") == names.end()) return;
    // levelNumber is -1 for names not of the form "lN_": no chapter, no import.
    const int level = levelNumber(unit.name);
    if (level < 0 || level >= int(kChapterStarts.size())) return;
    const std::string start(kChapterStarts[std::size_t(level)].unit);
    if (unitIndex(w, start)) return;
    const script::UnitRef current = scriptUnit({unit.name, unit.drm, unit.offset, false, unit.level, unit.objectNames, unit.scripts});
    for (const int uid : w.script().importObjectsNamed("motorcycle", start, current))
        w.bikes().add(Bike{.uid = uid});
}

void placeBikeObjects(World& w) {
    for (const auto& [uid, bike] : w.bikes().table()) {
        if (!bike.unit.empty() && unitIndex(w, bike.unit)) {
            w.script().moveObjectToUnit(uid, bike.unit);
            if (script::Object* object = w.script().findObject(uid))
                object->offset = bike.position + w.units().unitOffset(bike.unit) - object->position;
        } else if (bike.unit.empty()) {
            if (script::Object* object = w.script().findObject(uid)) {
                const glm::vec3 p = object->position;
                object->offset = {-p.x, -p.y, kParkedDepth - p.z};
            }
        }
    }
}

void findCarrier(World& w, TickFrame& f) {
    f.carrier = Carrier{};
    const int s = w.player().current.state;
    if (jumping(s)) return;
    const int m = w.player().attachedMarkup();
    if (m >= 0) {
        if (const std::optional<glm::mat4> t = w.markup().markupCarrierTransform(m))
            f.carrier = Carrier{m, -1, 0, *t, true};
        return;
    }
    const glm::vec3 p = w.player().current.position;
    const collision::CollisionHit hit = w.units().collision().raycastDefault(p + glm::vec3(0, 0, 20), {0, 0, -1},
                                                                             60.0f);
    if (hit.hit && hit.piece >= 0 && std::size_t(hit.piece) < w.units().collision().pieces.size() &&
        s != player_state::kBlock) {
        const collision::CollisionPiece& piece = w.units().collision().pieces[std::size_t(hit.piece)];
        f.carrier = Carrier{-1, hit.piece, piece.id, piece.transform, true};
    }
}

void carrierMomentum(World& w, const TickFrame& f) {
    const Carrier& c = f.carrier;
    const int s = w.player().current.state;
    if (!c.known || (s != player_state::kJump && s != player_state::kFall)) return;
    std::optional<glm::mat4> now;
    if (c.markup >= 0) {
        now = w.markup().markupCarrierTransform(c.markup);
    } else if (c.instance >= 0 && std::size_t(c.instance) < w.units().collision().pieces.size() &&
               w.units().collision().pieces[std::size_t(c.instance)].id == c.id) {
        now = w.units().collision().pieces[std::size_t(c.instance)].transform;
    }
    if (!now || *now == c.transform || !(f.worldDt > 0.000001f)) return;
    const glm::vec3 p = w.player().current.position;
    const glm::vec3 moved = glm::vec3(*now * glm::inverse(c.transform) * glm::vec4(p, 1.0f));
    const glm::vec3 v = (moved - p) / f.worldDt;
    if (glm::length(v) < kMaxCarrierSpeed) w.player().current.velocity += v;
}

void crossPortals(World& w) {
    const LoadedUnit& focus = w.units().currentUnit();
    const glm::vec3 a = w.previousPlayer().position + glm::vec3(0, 0, kPortalRaise);
    const glm::vec3 b = w.player().current.position + glm::vec3(0, 0, kPortalRaise);
    std::optional<std::string> crossed;
    for (const formats::StreamPortal& portal : focus.portals) {
        const glm::vec3 p = portal.corners[0] + focus.offset;
        const float da = glm::dot(a - p, portal.normal);
        const float db = glm::dot(b - p, portal.normal);
        if ((da > 0.0f) == (db > 0.0f) || da == db) continue;
        const float t = da / (da - db);
        const glm::vec3 x = a + (b - a) * t - focus.offset;
        bool outside = false;
        for (int k = 0; k < 3; ++k)
            outside = outside || x[k] < portal.boxLow[k] - kPortalMargin || x[k] > portal.boxHigh[k] + kPortalMargin;
        if (outside) continue;
        crossed = portal.unitName;
        break;
    }
    if (!crossed) return;
    if (!unitIndex(w, *crossed)) {
        w.applyUnitTransitions(true);
        if (!unitIndex(w, *crossed)) {
            w.streamUnits(w.units().current(), false);
            w.applyUnitTransitions(true);
        }
    }
    if (const std::optional<std::size_t> index = unitIndex(w, *crossed)) w.streamUnits(*index, false);
}

void applyScriptPlayerEvents(World& w) {
    const std::optional<std::array<int32_t, 5>> levels = w.takeScriptTailoring();
    if (levels && *levels != w.combat().health().tailoring) w.applyTailoring(*levels);
    const std::vector<ScriptPlayerEvent> events = w.scriptPlayerEvents();
    for (const ScriptPlayerEvent& event : events)
        if (event.kind == kWetnessEvent) {
            if (event.value != 0)
                w.water().wetBody();
            else
                w.water().dryBody();
        }
    w.progress().applyScriptPlayerEvents(events, w.checkpointView(), w.enemies());
}

namespace {

constexpr uint32_t kSpotListAction = 29; ///< the state entry that gives a section a spot list
constexpr uint32_t kGrabSpot = 8;        ///< the spot the player takes hold of

/// Whether `o` offers grab points: a section of its uber state with a spot
/// list, or whose state entries can give it one; without an uber state, a
/// grab spot (kind 8) of its physics model.
bool hasGrabPoints(World& w, const script::Object& o) {
    if (const UberState* state = w.uber().findState(o.uid)) {
        for (const UberSectionState& s : state->sections)
            if (s.slotList >= 0) return true;
        const formats::UberObject* block = w.uber().block(o.uid);
        if (!block) return false;
        for (const formats::UberSection& section : block->sections)
            for (const std::vector<formats::UberStateEntry>& entries : section.stateEntries)
                for (const formats::UberStateEntry& e : entries)
                    if (e.kind == kSpotListAction && e.offset >= 0) return true;
        return false;
    }
    const physics::ObjectPhysics* model = w.objectModels().objectPhysics(o.name);
    if (!model) return false;
    for (const physics::SpotSet& set : model->spotSets)
        for (const physics::Spot& spot : set.spots)
            if (spot.kind == kGrabSpot) return true;
    return false;
}

/// With the use pressed, marks the switches and the loose objects that
/// offer grab points: the scripts' use pass then leaves them to the grab
/// (the interaction target) instead of using the nearest.
void markGrabPoints(World& w) {
    for (std::size_t i = 0; i < w.script().objects().size(); ++i) {
        const script::Object& o = w.script().objects()[i];
        if (o.targetable || !(o.kind == script::ObjectKind::Switch || (o.kind == script::ObjectKind::Other && o.loose)))
            continue;
        const int uid = o.uid;
        if (!hasGrabPoints(w, o)) continue;
        if (script::Object* again = w.script().findObject(uid)) again->targetable = true;
    }
}

} // namespace

void scriptStep(World& w, const TickFrame& f) {
    if (w.player().resetFlag) {
        w.player().resetFlag = false;
        w.script().forgetPlayerPosition();
    }
    // Uber objects of the switch kind come alive before the scripts run.
    for (std::size_t i = 0; i < w.script().objects().size(); ++i) {
        const script::Object& o = w.script().objects()[i];
        if (o.kind != script::ObjectKind::Switch) continue;
        const std::string name = o.name;
        if (!w.uber().uberObject(o, w.uberContext())) w.objectModels().objectPhysics(name);
    }
    script::TickInput input;
    input.playerPosition = w.player().current.position;
    input.interact = f.local.interact;
    if (f.interactPressed) markGrabPoints(w);
    if (f.interactPressed && w.portables().held() == 0) {
        const PickupCandidate c = w.pickupCandidate();
        const int s = w.player().current.state;
        const bool idleLike =
            s == player_state::kIdle || s == player_state::kSwimTread || s == player_state::kSwimSurface || s == player_state::kSwimUnder;
        const script::Object* o = std::as_const(w.script()).findObject(c.uid);
        const bool isSwitch = o && o->kind == script::ObjectKind::Switch;
        if (c.spot && c.spot->kind == kGrabSpot && c.part < 0 && (isSwitch || idleLike)) input.interactTarget = c.uid;
    }
    w.script().setTickLength(double(w.combat().state().timeScale) * double(w.combat().state().worldScale) / 60.0);
    w.stepTimes().addScript(StepTimes::millisOf([&] { w.script().tick(input); }));
    if (const int used = w.script().usedUid(); used != 0 && std::as_const(w.script()).findObject(used))
        w.useObject(used);
}

void unitEvents(World& w) {
    if (w.units().loaded().empty()) return;
    const std::string focus = w.units().currentUnit().name;
    if (focus == w.units().playerUnit()) return;
    const int previous = portalTo(w, w.units().playerUnit());
    const bool known = !w.units().playerUnit().empty();
    const int current = portalTo(w, focus);
    w.script().setUnitEvent({std::uint32_t(current), std::uint32_t(previous), known, true});
    // The game-base listeners are the unit scripts' instances, in unit name order.
    std::vector<int> listeners;
    for (const auto& [unit, unitScript] : w.script().unitScripts()) {
        const auto it = w.script().globalInstances().find({unitScript.program.get(), unitScript.classId});
        if (it != w.script().globalInstances().end() && it->second) listeners.push_back(it->second->uid);
    }
    const script::vm::Value first = script::vm::Value::makeNumber(current);
    const script::vm::Value second = script::vm::Value::makeNumber(previous);
    for (const int uid : listeners) {
        if (known) {
            w.script().sendEvent(uid, "gamebase", 17, std::span(&first, 1));
            w.script().sendEvent(uid, "gamebase", 18, std::span(&second, 1));
        } else {
            w.script().sendEvent(uid, "gamebase", 19, std::span(&first, 1));
        }
    }
    w.units().setPlayerUnit(focus);
    w.script().setPlayerUnit(focus);
}

void scriptRequests(World& w) {
    script::GameState& game = w.script().gameState();
    if (game.playerPlacement.set) {
        const script::PlayerPlacement request = game.playerPlacement;
        game.playerPlacement.set = false;
        const script::Object* object =
            w.units().loaded().empty() ? nullptr : std::as_const(w.script()).findObject(int(request.target));
        if (object) {
            glm::vec3 position = object->position;
            float yaw = object->angles.z - transform::kQuarterTurn;
            const int marker = int(request.marker);
            if (marker >= 0)
                if (const std::optional<glm::mat4> m = w.objectPlaces().objectMarkerTransform(*object, marker)) {
                    position = glm::vec3((*m)[3]);
                    yaw = std::atan2(-(*m)[1].y, -(*m)[1].x);
                }
            const std::string unit = object->unit;
            w.player().resetAt(glm::vec2(position), position.z, yaw);
            w.cameras().aim(yaw, kRestPitch);
            w.cameras().cut();
            w.script().forgetPlayerPosition();
            if (const std::optional<std::size_t> index = unitIndex(w, unit); index && *index != w.units().current())
                w.streamUnits(*index, false);
        }
    }
    for (const script::BikePlacement& p : std::exchange(game.bikePlacements, {}))
        w.bikes().placeBike(int(p.bike), p.target, int(p.marker), w.bikeView(), w.player().current, w.bikeHost());
    for (const int bike : std::exchange(game.bikeRequests, {})) {
        std::vector<std::string> notes;
        w.bikes().mountBike(bike, w.bikeView(), w.bikeRider(), w.bikeHost(), notes);
        w.outbox().addWarnings(std::move(notes));
    }
}

void noiseAlert(World& w) {
    if (w.combat().state().shots.empty()) return;
    const glm::vec3 player = w.player().current.position;
    for (const std::unique_ptr<ai::Enemy>& enemy : w.enemies().enemies) {
        ai::EnemyState& state = enemy->state;
        if (!(state.health > 0.0f) || enemy->type->investigateClip.empty()) continue;
        const int m = state.mode;
        if (m != ai::kIdle && m != ai::kReturn && m != ai::kPatrol && m != ai::kSearch && m != ai::kInvestigate)
            continue;
        const glm::vec2 d = glm::vec2(state.pos) - glm::vec2(player);
        if (glm::length(d) > enemy->type->hearingRadius) continue;
        if (m == ai::kInvestigate && glm::distance(state.goal, player) <= kInvestigateKeep) continue;
        state.goal = player;
        enemy->setMode(ai::kInvestigate);
    }
}

void fireBlasts(World& w) {
    std::vector<PendingBlast> due;
    std::vector<PendingBlast> waiting;
    for (PendingBlast& blast : w.combat().pendingBlasts()) {
        const bool fire = blast.countdown <= 0;
        --blast.countdown;
        (fire ? due : waiting).push_back(blast);
    }
    w.combat().pendingBlasts() = std::move(waiting);
    for (const PendingBlast& blast : due) w.applyBlast(blast.blast, blast.cause, blast.at);
}

} // namespace qz::game::tick
