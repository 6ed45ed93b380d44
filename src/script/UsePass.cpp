// The tick's use and trigger pass: the player's trigger tests, switch and
// door animation states, and the choice of the object the player uses when
// the use action goes down.
#include "script/Runtime.h"

#include "formats/anim/BoneMatrices.h"
#include "transform/EulerMatrix.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace qz::script {
namespace {

constexpr float kRaise = 200.0f;       ///< the player's trigger point above his position
constexpr float kReach = 200.0f;       ///< farthest horizontal distance of a use
constexpr float kUseHeight = 250.0f;   ///< vertical distance at which a use is no longer possible
constexpr float kDefaultUseDistance = 135.0f;

float horizontal(glm::vec3 a, glm::vec3 b) { return std::hypot(a.x - b.x, a.y - b.y); }

/// The use clip's length in seconds, 0 without clips.
double useClipLength(const Object& o) {
    if (!o.clips || o.clips->empty()) return 0.0;
    const anim::Clip& c = o.clips->front();
    return double(c.frameCount) * c.frameTicks / 3000.0;
}

bool hasUseClip(const Object& o) { return o.clips && !o.clips->empty(); }

/// A graph object the player may use: its current state lists a transition
/// taken by using it.
bool usableGraph(const Object& o) {
    if (!o.graph || !o.graph->set || !o.graph->set->graph || o.graph->transition >= 0 || o.hidden) return false;
    const GraphSet::Graph& graph = *o.graph->set->graph;
    if (o.graph->state < 0 || size_t(o.graph->state) >= graph.states.size()) return false;
    const std::vector<uint32_t>& list = graph.states[size_t(o.graph->state)].transitions;
    return std::any_of(list.begin(), list.end(), [&](uint32_t t) { return t < graph.transitions.size() && (graph.transitions[t].flags & 1); });
}

/// The best candidate so far and its distance.
struct Choice {
    std::optional<int32_t> uid;
    float best = kReach;

    void offer(const Object& o, float d, float height) {
        if (d < best && height < kUseHeight) {
            best = d;
            uid = o.uid;
        }
    }
};

/// A candidate by distance: a switch from its position and its four reach
/// points, a graph object from the rest positions of its skeleton's bones.
void considerByDistance(const Object& o, glm::vec3 player, Choice& choice) {
    if (o.kind == ObjectKind::Switch) {
        const float r = o.useDistance > 20.0f && o.useDistance < 500.0f ? o.useDistance : kDefaultUseDistance;
        const float yaw = o.angles.z;
        const glm::vec3 facing(std::cos(yaw), std::sin(yaw), 0.0f), side(-std::sin(yaw), std::cos(yaw), 0.0f);
        float d = horizontal(o.position, player);
        for (const glm::vec3 p : {o.position + r * facing, o.position - r * facing, o.position + r * side, o.position - r * side})
            d = std::min(d, horizontal(p, player));
        choice.offer(o, d, std::fabs(o.position.z - player.z));
        return;
    }
    const std::shared_ptr<const scene::Skeleton>& skeleton = o.graph->set->skeleton;
    if (!skeleton) return;
    const glm::mat3 r = transform::eulerMatrix({o.angles.x, o.angles.y}, o.angles.z);
    for (const glm::vec3 rest : anim::restPositions(*skeleton)) {
        const glm::vec3 p = o.position + r * rest;
        choice.offer(o, horizontal(p, player), std::fabs(p.z - player.z));
    }
}

} // namespace

void Runtime::useAndTriggerPass(const TickInput& input) {
    usedUid_ = 0;
    const glm::vec3 raise(0.0f, 0.0f, kRaise);
    const glm::vec3 current = input.playerPosition + raise;
    const glm::vec3 previous = hasLastPlayerPosition_ ? lastPlayerPosition_ + raise : current;
    const bool pressed = input.interact && !interactHeld_;
    Choice choice;

    PassUids pass = takeObjectUids();
    const std::vector<int32_t>& uids = pass.uids;
    // Without a use pressed an object of kind Other is never a candidate
    // and the pass does nothing with it: only the others are walked, in
    // their order (positions taken together with the uids, so they agree).
    std::vector<uint32_t> special;
    size_t specialCovered = 0;
    uint64_t specialBuilds = 0;
    if (!pressed) {
        // Taken out while the pass runs code (a use of the list meanwhile
        // makes it again from the first object).
        specialPositions();
        specialBuilds = specialBuilds_;
        special = std::exchange(specialList_, {});
        specialCovered = std::exchange(specialCovered_, 0);
    }
    const size_t count = pressed ? uids.size() : special.size();
    for (size_t k = 0; k < count; ++k) {
        const size_t i = pressed ? k : special[k];
        if (pressed) prefetchObject(i + kPrefetchAhead);
        else if (k + kPrefetchAhead < special.size()) prefetchObject(special[k + kPrefetchAhead]);
        const int32_t uid = uids[i];
        Object* o = objectAt(i, uid);
        if (!o || o->dead || (!backgroundUnits_.empty() && backgroundUnits_.contains(o->unit))) continue;
        bool candidate = false;
        switch (o->kind) {
        case ObjectKind::TriggerVolume:
        case ObjectKind::TriggerPlane: playerTriggerTest(o, previous, current); continue;
        case ObjectKind::Switch:
        case ObjectKind::Door:
            if (o->state == 1) {
                o->t += dt_;
                if (o->t >= useClipLength(*o)) {
                    o->state = 2;
                    o->t = 0.0;
                    if (o->kind == ObjectKind::Switch) fireObjectEvent(5, *o, true);
                }
            } else if (o->state == 2) {
                o->t += dt_;
                if (o->kind == ObjectKind::Switch && o->resetDelay >= 0.0f && o->t >= o->resetDelay) {
                    o->state = 0;
                    o->t = 0.0;
                }
            }
            if (!(o = findObject(uid))) continue;
            candidate = o->kind == ObjectKind::Switch && o->state == 0 && pressed && !flaggedGraphSet(o->name);
            break;
        case ObjectKind::Other: candidate = pressed && usableGraph(*o); break;
        }
        if (!candidate || !(o = findObject(uid))) continue;
        if (o->targetable && input.interactTarget >= 0) {
            if (o->uid == input.interactTarget) {
                choice.uid = o->uid;
                choice.best = -1.0f;
            }
            continue;
        }
        considerByDistance(*o, input.playerPosition, choice);
    }
    giveObjectUids(std::move(pass));
    if (!pressed && specialBuilds_ == specialBuilds) {
        // Not made anew meanwhile: still the list of the order and storage
        // it was made for, which the next use checks.
        specialList_ = std::move(special);
        specialCovered_ = specialCovered;
    }

    if (!choice.uid) return;
    Object* o = findObject(*choice.uid);
    if (!o) return;
    if (o->graph) {
        if (o->graph->transition < 0 && o->graph->set && o->graph->set->graph) {
            const int t = o->graph->set->immediateTransition(o->graph->state, graphSeed_);
            if (t >= 0) startGraphTransition(o->uid, t);
        }
        return;
    }
    o->state = hasUseClip(*o) ? 1 : 2;
    o->t = 0.0;
    usedUid_ = o->uid;
    if (o->state == 2) fireObjectEvent(5, *o, true);
}

} // namespace qz::script
