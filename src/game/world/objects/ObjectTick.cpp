// The object tick and its own steps around the physics step: what the player
// stands on or hangs from before the objects move, inserted objects and the
// poles they make, and the player carried along by his carrier.

#include "base/WrapAngle.h"
#include "game/world/World.h"
#include "game/world/objects/ObjectTick.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>

#include <algorithm>
#include <cmath>

namespace qz::game {
namespace {

constexpr float kProbeLift = 20.0f;
constexpr float kProbeReach = 60.0f;
constexpr float kPoleSlide = 300.0f;
constexpr float kPoleFloor = -600.0f;
constexpr float kElongation = 3.0f;
constexpr float kTurnThreshold = 1e-4f;
constexpr float kCarriedMove = 1e-6f;
constexpr uint32_t kSlideFrame = 2;
constexpr uint8_t kHorizontalPole = 6;
float wrapAngle(float a) { return wrapToPi(a); }

bool differs(const glm::mat4& a, const glm::mat4& b) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            if (!(a[c][r] == b[c][r])) return true;
    return false;
}

/// The markup the player hangs from or climbs in his state; -1 none.
int carrierMarkup(const PlayerState& p) {
    const int s = p.state;
    if (s == player_state::kClimb) return p.climbMarkup;
    if ((s >= player_state::kHang && s <= player_state::kClimbUp) || (s >= player_state::kBeam && s <= player_state::kPoleHang) ||
        (s >= player_state::kLadder && s <= player_state::kPillar))
        return p.attachMarkup;
    return -1;
}

} // namespace

CarrierCapture captureCarrier(World& w) {
    CarrierCapture c;
    const PlayerState& p = w.player().current;
    const collision::CollisionHit hit =
        w.units().collision().raycastDefault(p.position + glm::vec3(0.0f, 0.0f, kProbeLift), {0.0f, 0.0f, -1.0f},
                                             kProbeReach);
    if (hit.hit && p.state != player_state::kBlock && hit.piece >= 0 &&
        size_t(hit.piece) < w.units().collision().pieces.size()) {
        c.ground = hit.piece;
        c.groundTransform = w.units().collision().pieces[size_t(hit.piece)].transform;
        c.groundPosition = p.position;
    }
    const int m = carrierMarkup(p);
    if (m >= 0 && size_t(m) < w.units().collision().markups.size()) {
        c.markup = m;
        c.markupTransform = w.markup().markupCarrierTransform(m);
    }
    return c;
}

void carryPlayer(World& w, const CarrierCapture& c) {
    PlayerState& p = w.player().current;
    if (c.markup >= 0 && c.markupTransform) {
        const std::optional<glm::mat4> now = w.markup().markupCarrierTransform(c.markup);
        if (now && differs(*now, *c.markupTransform)) {
            const glm::mat4 d = *now * glm::inverse(*c.markupTransform);
            const glm::mat3 m(d);
            p.position = glm::vec3(d * glm::vec4(p.position, 1.0f));
            const glm::vec3 f = m * glm::vec3(std::cos(p.yaw), std::sin(p.yaw), 0.0f);
            const float turn = std::hypot(f.x, f.y) > kTurnThreshold ? wrapAngle(std::atan2(f.y, f.x) - p.yaw) : 0.0f;
            p.yaw = wrapAngle(p.yaw + turn);
            if (p.state == player_state::kHangJump) p.velocity = m * p.velocity;
            return;
        }
    }
    if (c.markup >= 0 && c.markupTransform) return;
    if (c.ground < 0 || size_t(c.ground) >= w.units().collision().pieces.size()) return;
    const glm::mat4 g = w.units().collision().pieces[size_t(c.ground)].transform * glm::inverse(c.groundTransform);
    const glm::vec3 delta = glm::vec3(g * glm::vec4(c.groundPosition, 1.0f)) - c.groundPosition;
    if (glm::dot(delta, delta) > kCarriedMove) p.position += delta;
}

void World::tickInsertions(float dt) {
    std::vector<int> inserted;
    for (const auto& [uid, at] : portables_.insertions()) inserted.push_back(uid);
    for (const int uid : inserted) {
        const auto entry = portables_.insertions().find(uid);
        if (entry == portables_.insertions().end()) continue;
        const int receiverUid = entry->second.receiverUid;
        const int section = entry->second.section;
        const script::Object* a = script_.findObject(uid);
        const script::Object* b = script_.findObject(receiverUid);
        if (!a || !b) continue;
        const std::string aName = a->name, bName = b->name;
        const physics::ObjectPhysics* pa = objectPhysics(aName);
        const physics::ObjectPhysics* pb = objectPhysics(bName);
        if (!pa || !pb) continue;
        const bool pole = player_.current.state == player_state::kPoleHang && entry->second.markupIndex >= 0 &&
                          entry->second.markupIndex == player_.current.attachMarkup;
        script::Object* receiver = script_.findObject(receiverUid);
        if (!receiver) continue;
        const physics::ObjectPhysics::JointFrame* slide = nullptr;
        for (const auto& f : pb->jointFrames)
            if (f.kind == kSlideFrame) {
                slide = &f;
                break;
            }
        if (section < 0 && receiver->joint && slide) {
            const float value = portables_.slide(receiverUid, pole, dt * kPoleSlide, kPoleFloor);
            const glm::vec3 axis(transform::placementMatrix(glm::vec3(0.0f), slide->angles)[2]);
            receiver->motion = glm::translate(glm::mat4(1.0f), value * axis);
            if (!(value == receiver->joint->value)) script_.updateRangeWatches(receiverUid, value);
            if (!script_.findObject(uid) || !script_.findObject(receiverUid)) continue;
        }
        const script::Object* r = script_.findObject(receiverUid);
        if (!r) continue;
        const std::optional<glm::mat4> t = objectPlaces().insertionPointTransform(*r, section);
        script::Object* ins = script_.findObject(uid);
        if (!t || !ins) continue;
        ins->offset = glm::vec3(0.0f);
        ins->loose = false;
        ins->motion = glm::inverse(ins->placementMatrix()) * *t;

        const glm::vec3 e = pa->boundsMax - pa->boundsMin;
        const int axis = e.x >= e.y && e.x >= e.z ? 0 : e.y >= e.z ? 1 : 2;
        const float longest = e[axis];
        bool elongated = true;
        for (int k = 0; k < 3; ++k)
            if (k != axis && kElongation * e[k] > longest) elongated = false;
        if (!elongated) continue;
        glm::vec3 end0 = (pa->boundsMin + pa->boundsMax) * 0.5f, end1 = end0;
        end0[axis] = pa->boundsMin[axis];
        end1[axis] = pa->boundsMax[axis];
        const std::vector<glm::vec3> points{glm::vec3(*t * glm::vec4(end0, 1.0f)), glm::vec3(*t * glm::vec4(end1, 1.0f))};
        const auto at = portables_.insertions().find(uid);
        if (at == portables_.insertions().end()) continue;
        const int index = at->second.markupIndex;
        if (index < 0 || size_t(index) >= units_.collision().markups.size()) {
            formats::MarkupItem item;
            item.kind = kHorizontalPole;
            item.points = points;
            units_.collision().markups.push_back(std::move(item));
            portables_.setPoleMarkup(uid, int(units_.collision().markups.size() - 1));
        } else {
            units_.collision().markups[size_t(index)].kind = kHorizontalPole;
            units_.collision().markups[size_t(index)].points = points;
        }
    }
}

void World::tickObjects(float dt) {
    // The breakables for the loaded units, then the body rebuild when the
    // objects that need bodies may have changed.
    if (units_.generation() != breakables_.refreshedGeneration())
        breakables_.refreshBreakables(units_.loaded(), units_.generation(), script_.archive(), outbox_.warnings(),
                                      breakableHost_);
    if (!breakables_.instances().empty())
        breakables_.tickBreakables(dt, attachedMarkupIndex(), breakableView(), breakableHost_);
    const auto activeObjects = [this] {
        return int64_t(std::count_if(script_.objects().begin(), script_.objects().end(), [](const script::Object& o) {
            return o.loose || (o.joint && o.joint->active != 0);
        }));
    };
    if (bodies_.stale(script_.objects().size(), units_.collision().pieces.size()) ||
        activeObjects() != bodies_.activeObjectCount() || int64_t(script_.markers().size()) != bodies_.attachmentCount())
        addObjectBodies(bodyContext());
    // The sections of uber objects; the kept poses of objects gone are dropped.
    uber_.dropStalePoses();
    {
        UberContext c = uberContext();
        uber_.tickSections(dt, c);
    }
    // The physics step, the only timed one.
    stepTimes_.addObject(StepTimes::millisOf([&] { stepPhysics(dt, physicsStepContext()); }));
    // The fired watches reach the scripts; handlers may queue more,
    // which are delivered in the same pass.
    uber_.deliverWatchEvents(script_);
    if (!bodies_.segmentPieces().empty()) syncSegmentPieces(bodyContext());
    // The script objects take their root section's pose.
    uber_.syncUberPosesToObjects(script_);
    // What the player stands on or hangs from, before the objects move on.
    const CarrierCapture carrier = captureCarrier(*this);
    tickInsertions(dt);
    joints_.tickObjectJoints(dt, script_, jointView(), jointRequests_);
    joints_.updateJointSounds(dt, script_, jointView(), jointRequests_);
    syncAttachedPieces(bodyContext());
    rebuildObjectCollision();
    hazards_.clearHits();
    if (hazards_.objectCount() != int64_t(script_.objects().size()))
        hazards_.rebuildObjectPrimitives(script_, bodies_.pieceSources(), hazardRequests_);
    hazards_.tickHazards(hazardView(), hazardRequests_);
    carryPlayer(*this, carrier);
    bodies_.clearRestored();
}

} // namespace qz::game
