// The object tick and its own steps around the physics step: what the player
// stands on or hangs from before the objects move, inserted objects and the
// poles they make, and the player carried along by his carrier.

#include "game/world/objects/ObjectTick.h"

#include "base/WrapAngle.h"
#include "transform/Transforms.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>

#include <algorithm>
#include <chrono>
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

CarrierCapture captureCarrier(const PlayerState& p, const collision::CollisionMesh& collision,
                              const ObjectMarkup& markup) {
    CarrierCapture c;
    const collision::CollisionHit hit =
        collision.raycastDefault(p.position + glm::vec3(0.0f, 0.0f, kProbeLift), {0.0f, 0.0f, -1.0f},
                                             kProbeReach);
    if (hit.hit && p.state != player_state::kBlock && hit.piece >= 0 &&
        size_t(hit.piece) < collision.pieces.size()) {
        c.ground = hit.piece;
        c.groundTransform = collision.pieces[size_t(hit.piece)].transform;
        c.groundPosition = p.position;
    }
    const int m = carrierMarkup(p);
    if (m >= 0 && size_t(m) < collision.markups.size()) {
        c.markup = m;
        c.markupTransform = markup.markupCarrierTransform(m);
    }
    return c;
}

void carryPlayer(PlayerState& p, const collision::CollisionMesh& collision, const ObjectMarkup& markup,
                 const CarrierCapture& c) {
    if (c.markup >= 0 && c.markupTransform) {
        const std::optional<glm::mat4> now = markup.markupCarrierTransform(c.markup);
        if (now && differs(*now, *c.markupTransform)) {
            const glm::mat4 d = *now * glm::inverse(*c.markupTransform);
            const glm::mat3 m(d);
            p.position = glm::vec3(d * glm::vec4(p.position, 1.0f));
            const glm::vec3 f = m * glm::vec3(std::cos(p.yaw), std::sin(p.yaw), 0.0f);
            const float turn = std::hypot(f.x, f.y) > kTurnThreshold ? wrapAngle(std::atan2(f.y, f.x) - p.yaw) : 0.0f;
            p.yaw = wrapAngle(p.yaw + turn);
            // What the traversal states steer and place the player from
            // rides along, or they would put him back where the carrier was.
            for (glm::vec3* point : {&p.moveFrom, &p.moveTo, &p.takeoffPosition, &p.lastHangPoint})
                if (*point != glm::vec3(0.0f)) *point = glm::vec3(d * glm::vec4(*point, 1.0f));
            p.moveFromYaw += turn;
            p.moveToYaw += turn;
            p.attachNormal = m * p.attachNormal;
            p.launchVelocity = glm::vec2(m * glm::vec3(p.launchVelocity, 0.0f));
            if (p.state == player_state::kHangJump) p.velocity = m * p.velocity;
            return;
        }
    }
    if (c.ground < 0 || size_t(c.ground) >= collision.pieces.size()) return;
    const glm::mat4 g = collision.pieces[size_t(c.ground)].transform * glm::inverse(c.groundTransform);
    const glm::vec3 delta = glm::vec3(g * glm::vec4(c.groundPosition, 1.0f)) - c.groundPosition;
    if (glm::dot(delta, delta) > kCarriedMove) p.position += delta;
}

void tickInsertions(float dt, const ObjectTickContext& c) {
    script::Runtime& script = c.script();
    Portables& portables = c.portables;
    const PlayerState& player = c.player.current;
    collision::CollisionMesh& collision = c.collision();
    const ObjectPlaces places = c.bodies().places();
    std::vector<int> inserted;
    for (const auto& [uid, at] : portables.insertions()) inserted.push_back(uid);
    for (const int uid : inserted) {
        const auto entry = portables.insertions().find(uid);
        if (entry == portables.insertions().end()) continue;
        const int receiverUid = entry->second.receiverUid;
        const int section = entry->second.section;
        const script::Object* a = script.findObject(uid);
        const script::Object* b = script.findObject(receiverUid);
        if (!a || !b) continue;
        const std::string aName = a->name, bName = b->name;
        const physics::ObjectPhysics* pa = places.models().objectPhysics(aName);
        const physics::ObjectPhysics* pb = places.models().objectPhysics(bName);
        if (!pa || !pb) continue;
        const bool pole = player.state == player_state::kPoleHang && entry->second.markupIndex >= 0 &&
                          entry->second.markupIndex == player.attachMarkup;
        script::Object* receiver = script.findObject(receiverUid);
        if (!receiver) continue;
        const physics::ObjectPhysics::JointFrame* slide = nullptr;
        for (const auto& f : pb->jointFrames)
            if (f.kind == kSlideFrame) {
                slide = &f;
                break;
            }
        if (section < 0 && receiver->joint && slide) {
            const float value = portables.slide(receiverUid, pole, dt * kPoleSlide, kPoleFloor);
            const glm::vec3 axis(transform::placementMatrix(glm::vec3(0.0f), slide->angles)[2]);
            receiver->motion = glm::translate(glm::mat4(1.0f), value * axis);
            if (!(value == receiver->joint->value)) script.updateRangeWatches(receiverUid, value);
            if (!script.findObject(uid) || !script.findObject(receiverUid)) continue;
        }
        const script::Object* r = script.findObject(receiverUid);
        if (!r) continue;
        const std::optional<glm::mat4> t = places.insertionPointTransform(*r, section);
        script::Object* ins = script.findObject(uid);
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
        const auto at = portables.insertions().find(uid);
        if (at == portables.insertions().end()) continue;
        const int index = at->second.markupIndex;
        if (index < 0 || size_t(index) >= collision.markups.size()) {
            formats::MarkupItem item;
            item.kind = kHorizontalPole;
            item.points = points;
            collision.markups.push_back(std::move(item));
            portables.setPoleMarkup(uid, int(collision.markups.size() - 1));
        } else {
            collision.markups[size_t(index)].kind = kHorizontalPole;
            collision.markups[size_t(index)].points = points;
        }
    }
}

void rebuildObjectCollision(const MarkupCarryContext& carry, Player& player, const Breakables& breakables) {
    if (carryObjectMarkup(carry)) player.startFalling(glm::vec2(0.0f), 0.0f);
    carry.markup.refreshBreakableMarkup(breakables, carry.markups);
}

double tickObjects(float dt, const ObjectTickContext& c) {
    script::Runtime& script = c.script();
    const BodyContext& bodyContext = c.bodies();
    ObjectBodies& bodies = bodyContext.bodies;
    UberObjects& uber = bodyContext.uber;
    ObjectJoints& joints = bodyContext.joints;
    Hazards& hazards = bodyContext.hazards;
    collision::CollisionMesh& collision = c.collision();
    // The breakables for the loaded units, then the body rebuild when the
    // objects that need bodies may have changed.
    if (c.generation != c.breakables.refreshedGeneration())
        c.breakables.refreshBreakables(c.units, c.generation, script.archive(), bodyContext.warnings, c.breakableHost);
    if (!c.breakables.instances().empty())
        c.breakables.tickBreakables(dt, attachedMarkupIndex(c.player.current, collision.markups.size()),
                                    c.breakableView, c.breakableHost);
    const auto activeObjects = [&script] {
        return int64_t(std::count_if(script.objects().begin(), script.objects().end(), [](const script::Object& o) {
            return o.loose || (o.joint && o.joint->active != 0);
        }));
    };
    if (bodies.stale(script.objects().size(), collision.pieces.size()) ||
        activeObjects() != bodies.activeObjectCount() || int64_t(script.markers().size()) != bodies.attachmentCount())
        addObjectBodies(bodyContext);
    // The sections of uber objects; the kept poses of objects gone are dropped.
    uber.dropStalePoses();
    uber.tickSections(dt, bodyContext.uberContext);
    // The physics step, the only timed one.
    const auto start = std::chrono::steady_clock::now();
    stepPhysics(dt, c.physics);
    const double physicsMillis =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // The fired watches reach the scripts; handlers may queue more,
    // which are delivered in the same pass.
    uber.deliverWatchEvents(script);
    if (!bodies.segmentPieces().empty()) syncSegmentPieces(bodyContext);
    // The script objects take their root section's pose.
    uber.syncUberPosesToObjects(script);
    // What the player stands on or hangs from, before the objects move on.
    const CarrierCapture carrier = captureCarrier(c.player.current, collision, c.markup);
    tickInsertions(dt, c);
    joints.tickObjectJoints(dt, script, c.physics.jointView, bodyContext.models);
    joints.updateJointSounds(dt, script, c.physics.jointView, bodyContext.models);
    syncAttachedPieces(bodyContext);
    rebuildObjectCollision({c.markup, collision.markups, uber, bodyContext.uberContext, bodyContext.places(),
                            c.player.current},
                           c.player, c.breakables);
    hazards.clearHits();
    if (hazards.objectCount() != int64_t(script.objects().size()))
        hazards.rebuildObjectPrimitives(script, bodies.pieceSources(), bodyContext.hazardModels, bodyContext.models);
    hazards.tickHazards(c.hazardView, c.hazardHost);
    carryPlayer(c.player.current, collision, c.markup, carrier);
    bodies.clearRestored();
    return physicsMillis;
}

} // namespace qz::game
