// Breakables at run time: the instances of the loaded units, hits, contact
// conditions, timed stages and the shatter.

#include "game/world/objects/breakables/Breakables.h"

#include "game/playerstate/PlayerStateKind.h"
#include "game/world/unit/ObjectFile.h"
#include "vrx/FormatError.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>

namespace qz::game {
namespace {

namespace ps = player_state;

constexpr float kTimerRate = 30.0f;    ///< breakable timers count 1/30 s units
constexpr float kProbeLift = 20.0f;    ///< the under-foot ray starts this far above the player
constexpr float kProbeReach = 60.0f;
constexpr int kMarkupLedge = 1;
constexpr int kMarkupPoleA = 4;
constexpr int kMarkupPoleB = 6;
constexpr int kMarkupBeam = 14;

bool standsOnGround(int s) {
    return (s >= ps::kIdle && s <= ps::kJumpPrep) || s == ps::kLand || s == ps::kCrouch || s == ps::kRoll ||
           s == ps::kUse;
}

bool hangsOnLedge(int s) { return s >= ps::kHang && s <= ps::kClimbUp; }

} // namespace

BreakableState& Breakables::stateOf(int uid) { return breakableStates_.try_emplace(uid).first->second; }

int Breakables::breakableCarrying(const std::map<std::pair<int, int>, int>& objectMarkup, int markup) const {
    for (const auto& [key, index] : objectMarkup)
        if (index == markup && key.second >= kBreakableMarkupBase && breakables_.contains(key.first)) return key.first;
    return 0;
}

void Breakables::refreshBreakables(std::span<const LoadedUnit> units, std::size_t generation,
                                   const vrx::BigfileSet* archive, std::vector<std::string>& messages,
                                   BreakableHost& host) {
    Breakables& b = *this;
    b.breakables_.clear();
    for (const LoadedUnit& unit : units) {
        for (const UnitData::BreakablePlacement& placed : unit.breakables) {
            auto cached = b.breakableCache_.find(placed.object);
            if (cached == b.breakableCache_.end()) {
                std::shared_ptr<const BreakableData> data;
                if (archive) {
                    try {
                        if (const std::shared_ptr<const vrx::Drm> drm = readObjectFile(*archive, placed.object))
                            if (std::optional<BreakableData> d = loadBreakableData(*drm))
                                data = std::make_shared<const BreakableData>(std::move(*d));
                    } catch (const vrx::FormatError& e) {
                        messages.push_back(placed.object + ": " + e.what());
                        data.reset();
                    }
                }
                cached = b.breakableCache_.emplace(placed.object, std::move(data)).first;
            }
            if (!cached->second) continue;
            const glm::mat4 transform = glm::translate(glm::mat4(1.0f), unit.offset) * placed.transform;
            b.breakables_.insert_or_assign(placed.uid,
                                           BreakableInstance{unit.name, placed.object, transform, cached->second});
            b.breakableStates_.try_emplace(placed.uid,
                                           BreakableState{BreakablePhase::Intact, cached->second->hitCount, -1, 0.0f, 0.0f});
        }
    }
    b.breakablesGeneration_ = generation;
    host.rebuildBodies();
}

bool Breakables::hitBreakable(int uid, int type, bool direct, const BreakableView& view, BreakableHost& host) {
    const auto instance = breakables_.find(uid);
    if (instance == breakables_.end()) return false;
    BreakableState& s = stateOf(uid);
    if (s.phase != BreakablePhase::Intact) return true;
    const uint32_t t = uint32_t(type);
    for (const BreakableCondition& c : instance->second.data->conditions) {
        const bool matches = ((c.triggers & kBreakType6) && t == 6) ||
                             (t <= 2 && direct && (c.triggers & (kBreakDirect0 << t))) ||
                             std::find(c.damageTypes.begin(), c.damageTypes.end(), type) != c.damageTypes.end();
        if (!matches) continue;
        if (--s.hitsLeft <= 0) breakBreakable(uid, c.stage, view, host);
        break;
    }
    return true;
}

void Breakables::breakBreakable(int uid, int stage, const BreakableView& view, BreakableHost& host) {
    BreakableState& s = stateOf(uid);
    const auto instance = breakables_.find(uid);
    if (instance == breakables_.end() || s.phase != BreakablePhase::Intact || stage < 0 ||
        size_t(stage) >= instance->second.data->stages.size())
        return;
    s.stage = stage;
    const BreakableStage& r = instance->second.data->stages[size_t(stage)];
    if (r.kind == 2 || r.kind == 3) {
        s.phase = BreakablePhase::Breaking;
        s.timer = r.delay;
        s.idleTime = 0.0f;
    } else {
        shatterBreakable(uid, view, host);
    }
}

void Breakables::shatterBreakable(int uid, const BreakableView& view, BreakableHost& host) {
    BreakableState& s = stateOf(uid);
    if (s.phase == BreakablePhase::Broken) return;
    s.phase = BreakablePhase::Broken;
    s.timer = 0.0f;
    host.rebuildBodies();
    const int state = view.player.state;
    const bool hangs = hangsOnLedge(state) || (state >= ps::kBeam && state <= ps::kPoleHang);
    if (hangs && view.player.attachMarkup >= 0 && breakableCarrying(view.objectMarkup, view.player.attachMarkup) == uid)
        host.dropPlayer();
    host.refreshMarkup();
}

void Breakables::tickBreakables(float dt, int attachedMarkup, const BreakableView& view, BreakableHost& host) {
    if (breakables_.empty()) return;
    const collision::CollisionMesh& collision = view.collision;
    const float frames = dt * kTimerRate;
    const int state = view.player.state;
    int underFoot = 0;
    if (standsOnGround(state)) {
        const collision::CollisionHit hit = collision.raycastDefault(
            view.player.position + glm::vec3(0.0f, 0.0f, kProbeLift), glm::vec3(0.0f, 0.0f, -1.0f), kProbeReach);
        if (hit.hit && hit.piece >= 0 && size_t(hit.piece) < collision.pieces.size())
            underFoot = int(collision.pieces[size_t(hit.piece)].id);
    }
    int held = 0;
    int heldKind = 0;
    if (const int m = attachedMarkup; m >= 0) {
        held = breakableCarrying(view.objectMarkup, m);
        heldKind = size_t(m) < collision.markups.size() ? collision.markups[size_t(m)].kind : 0;
    }

    std::vector<int> shatter;
    for (const auto& [uid, instance] : breakables_) {
        BreakableState& s = breakableStates_.at(uid);
        if (s.phase == BreakablePhase::Broken) continue;
        uint32_t contact = uid == underFoot ? kBreakStand : 0;
        bool beam = false;
        if (uid == held) {
            if (heldKind == kMarkupLedge && hangsOnLedge(state)) contact |= kBreakLedge;
            else if ((heldKind == kMarkupPoleA || heldKind == kMarkupPoleB) && state == ps::kPoleHang) contact |= kBreakPole;
            else if (heldKind == kMarkupBeam && state == ps::kBeam) beam = true;
        }
        int t = -1;
        for (const BreakableCondition& c : instance.data->conditions)
            if ((contact & c.triggers) != 0 || (beam && (c.extraTriggers & 1))) {
                t = c.stage;
                break;
            }
        if (s.phase == BreakablePhase::Intact) {
            if (t >= 0) breakBreakable(uid, t, view, host);
            continue;
        }
        // Breaking: a restored stage outside the data counts down as a plain one.
        const std::vector<BreakableStage>& stages = instance.data->stages;
        if (s.stage >= 0 && size_t(s.stage) < stages.size() && (stages[size_t(s.stage)].flags & kHoldStage)) {
            const BreakableStage& r = stages[size_t(s.stage)];
            if (t >= 0) {
                s.idleTime = 0.0f;
                if (r.resetTime < 0.0f) {
                    s.phase = BreakablePhase::Intact;
                    continue;
                }
            } else {
                s.idleTime += frames;
                if (s.idleTime > r.resetTime) {
                    s.phase = BreakablePhase::Intact;
                    continue;
                }
            }
        }
        s.timer -= frames;
        if (s.timer <= 0.0f) shatter.push_back(uid);
    }
    for (const int uid : shatter) shatterBreakable(uid, view, host);
}

std::vector<std::pair<int, glm::vec3>> Breakables::breakablePositions() const {
    std::vector<std::pair<int, glm::vec3>> out;
    out.reserve(breakables_.size());
    for (const auto& [uid, instance] : breakables_) out.emplace_back(uid, glm::vec3(instance.transform[3]));
    return out;
}

void Breakables::restore(std::map<int32_t, BreakableState> states) {
    breakableStates_ = std::move(states);
    breakables_.clear();
    breakablesGeneration_ = std::size_t(-1);
}

} // namespace qz::game
