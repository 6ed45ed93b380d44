// Hazard primitives: the damaging primitives of the placed objects and
// uber sections, rebuilt when the set of script objects changes, placed
// every tick and tested against the player.

#include "game/world/objects/hazards/Hazards.h"

#include "game/world/objects/hazards/ObjectHazards.h"
#include "game/world/objects/bodies/ObjectTransforms.h"

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>

namespace qz::game {
namespace {

constexpr float kFar = 1e9f;
constexpr float kHazardMargin = 6.0f;
constexpr float kStillMove = 1.0f / 12.0f;
constexpr int kBoxSearchSteps = 40;
constexpr int kHazardDamageKind = 6;

glm::vec3 closestOnSegmentToOrigin(glm::vec3 q0, glm::vec3 q1) {
    const glm::vec3 d = q1 - q0;
    const float dd = glm::dot(d, d);
    const float t = dd > 0.0f ? std::clamp(-glm::dot(q0, d) / dd, 0.0f, 1.0f) : 0.0f;
    return q0 + d * t;
}

/// The distance between segments p0..p1 and a0..a1 by the clamped
/// closest-point method; the first segment's parameter is 0 when parallel.
float segmentDistance(glm::vec3 p0, glm::vec3 p1, glm::vec3 a0, glm::vec3 a1) {
    const glm::vec3 d1 = p1 - p0, d2 = a1 - a0, r = p0 - a0;
    const float a = glm::dot(d1, d1), e = glm::dot(d2, d2), f = glm::dot(d2, r);
    constexpr float kPoint = 1e-6f;
    float s = 0.0f, t = 0.0f;
    if (a <= kPoint && e <= kPoint) return glm::length(p0 - a0);
    if (a <= kPoint) {
        t = std::clamp(f / e, 0.0f, 1.0f);
    } else {
        const float c = glm::dot(d1, r);
        if (e <= kPoint) {
            s = std::clamp(-c / a, 0.0f, 1.0f);
        } else {
            const float b = glm::dot(d1, d2);
            const float denom = a * e - b * b;
            s = denom > 1e-9f ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
            t = (b * s + f) / e;
            if (t < 0.0f) {
                t = 0.0f;
                s = std::clamp(-c / a, 0.0f, 1.0f);
            } else if (t > 1.0f) {
                t = 1.0f;
                s = std::clamp((b - c) / a, 0.0f, 1.0f);
            }
        }
    }
    return glm::length((p0 + d1 * s) - (a0 + d2 * t));
}

float boxDistance(glm::vec3 p, glm::vec3 half) {
    return glm::length(glm::max(glm::abs(p) - half, glm::vec3(0.0f)));
}

/// The hazard's index within its uid's hazards, in list order.
std::vector<int> occurrences(const std::vector<HazardPrimitive>& list) {
    std::map<int, int> next;
    std::vector<int> out;
    out.reserve(list.size());
    for (const HazardPrimitive& h : list) out.push_back(next[h.uid]++);
    return out;
}

const glm::mat4& pick(const std::vector<glm::mat4>& list, int32_t bone) {
    return list[std::min(size_t(uint32_t(bone)), list.size() - 1)];
}

} // namespace

float hazardDistance(const HazardPrimitive& h, const glm::mat4& w, glm::vec3 p0, glm::vec3 p1) {
    const float s0 = glm::length(glm::vec3(w[0])), s1 = glm::length(glm::vec3(w[1])), s2 = glm::length(glm::vec3(w[2]));
    if (std::min({s0, s1, s2}) < 0.001f) return kFar;
    const glm::mat3 q(glm::vec3(w[0]) / s0, glm::vec3(w[1]) / s1, glm::vec3(w[2]) / s2);
    const glm::vec3 c(w[3]);
    const glm::mat3 qt = glm::transpose(q);
    const glm::vec3 q0 = qt * (p0 - c), q1 = qt * (p1 - c);
    switch (h.shape) {
    case 0:
        return glm::length(closestOnSegmentToOrigin(q0, q1)) - h.radius * s0;
    case 1: {
        const glm::vec3 half(0.5f * h.size.x * s0, 0.5f * h.size.y * s1, 0.5f * h.size.z * s2);
        const auto at = [&](float u) { return boxDistance(q0 * (1.0f - u) + q1 * u, half); };
        float lo = 0.0f, hi = 1.0f;
        for (int i = 0; i < kBoxSearchSteps; ++i) {
            const float third = (hi - lo) / 3.0f;
            const float u1 = lo + third, u2 = hi - third;
            if (at(u2) > at(u1))
                hi = u2;
            else
                lo = u1;
        }
        return at((lo + hi) / 2.0f);
    }
    case 2: {
        const float e = 0.5f * h.length * s2;
        return segmentDistance(q0, q1, glm::vec3(0.0f, 0.0f, -e), glm::vec3(0.0f, 0.0f, e)) - h.radius * s0;
    }
    default:
        return kFar;
    }
}

void Hazards::addObjectHazards(const script::Object& object, const physics::ObjectPhysics& model, int32_t section,
                               const std::vector<PieceSource>& pieceSources) {
    for (const physics::ObjectPhysics::Primitive& p : model.primitives) {
        if (p.signedParam == 0) continue;
        HazardPrimitive h;
        h.uid = object.uid;
        h.section = section;
        h.bone = p.segment;
        h.shape = p.kind;
        h.size = p.size;
        h.radius = p.radius;
        h.length = p.length;
        h.damage = float(p.signedParam);
        h.hurtsWhenStill = p.attributes[0] != 0 || p.attributes[1] != 0;
        h.local = glm::translate(glm::mat4(1.0f), p.position) * glm::mat4_cast(p.rotation);
        h.boneOffset = segmentRest(model, p.segment);
        for (size_t i = pieceSources.size(); i-- > 0;) {
            const PieceSource& s = pieceSources[i];
            if (s.uid == object.uid && s.segment == p.segment && s.section == section && s.axis == 0) {
                h.piece = int32_t(i);
                break;
            }
        }
        h.world = object.placementMatrix() * h.boneOffset * h.local;
        hazards_.push_back(h);
    }
}

void Hazards::rebuildObjectPrimitives(const script::Runtime& script, const std::vector<PieceSource>& pieceSources,
                                      HazardModels& models, ObjectPhysicsSource& objectModels) {
    {
        const std::vector<int> occurrence = occurrences(hazards_);
        for (size_t i = 0; i < hazards_.size(); ++i)
            if (hazards_[i].lastValid) pendingHazards_.emplace(std::pair{hazards_[i].uid, occurrence[i]}, hazards_[i].lastPosition);
    }
    hazards_.clear();
    std::vector<int> uids;
    for (const script::Object& o : script.objects())
        if (uint8_t(o.kind) >= 2) uids.push_back(o.uid);
    for (const int uid : uids) {
        const script::Object* o = script.findObject(uid);
        if (!o) continue;
        if (const formats::UberObject* block = models.uberBlock(*o)) {
            size_t root = block->sections.size();
            for (size_t i = 0; i < block->sections.size(); ++i)
                if (block->sections[i].model == 0) {
                    root = i;
                    break;
                }
            for (size_t j = 0; j < block->sections.size(); ++j) {
                if (j == root) continue;
                if (!(o = script.findObject(uid))) break;
                if (const physics::ObjectPhysics* m = models.sectionModel(*o, block->sections[j].model))
                    if ((o = script.findObject(uid))) addObjectHazards(*o, *m, int32_t(j), pieceSources);
            }
        }
        if (!(o = script.findObject(uid))) continue;
        if (const physics::ObjectPhysics* m = objectModels.objectPhysics(o->name))
            if ((o = script.findObject(uid))) addObjectHazards(*o, *m, -1, pieceSources);
    }
    const std::vector<int> occurrence = occurrences(hazards_);
    for (size_t i = 0; i < hazards_.size(); ++i)
        if (const auto saved = pendingHazards_.find({hazards_[i].uid, occurrence[i]}); saved != pendingHazards_.end()) {
            hazards_[i].lastPosition = saved->second;
            hazards_[i].lastValid = true;
        }
    pendingHazards_.clear();
    hazardObjectCount_ = int64_t(script.objects().size());
}

void Hazards::tickHazards(const HazardView& view, HazardHost& host) {
    const script::Runtime& script = view.script;
    const PlayerState& p = view.player;
    const float r = view.tuning.capsuleRadius, height = view.tuning.bodyHeight;
    const glm::vec3 p0(p.position.x, p.position.y, p.position.z + r);
    const glm::vec3 p1(p.position.x, p.position.y, p.position.z + std::max(r, height - r));
    int last = 0;
    for (size_t i = 0; i < hazards_.size(); ++i) {
        HazardPrimitive& h = hazards_[i];
        const glm::vec3 prev = h.lastPosition;
        const bool hadPrev = h.lastValid;
        h.lastValid = false;
        h.worldValid = false;
        const int uid = h.uid;
        const script::Object* o = script.findObject(uid);
        if (!o || o->dead || o->hidden) continue;

        glm::mat4 w(1.0f);
        const auto& sources = view.pieceSources;
        if (h.piece >= 0 && size_t(h.piece) < sources.size() && size_t(h.piece) < view.collision.pieces.size() &&
            sources[size_t(h.piece)].uid == uid) {
            w = view.collision.pieces[size_t(h.piece)].transform * h.local;
        } else if (h.section >= 0) {
            bool hidden = false;
            glm::mat4 s = view.uber.uberSectionTransform(uid, h.section, &hidden, view.uberView).value_or(glm::mat4(1.0f));
            if (hidden) continue;
            if (const UberPose* pose = view.uber.keptUberPose(uid, h.section); pose && !pose->skin.empty())
                s = s * pick(pose->skin, h.bone);
            w = o->placementMatrix() * s * h.boneOffset * h.local;
        } else {
            glm::mat4 k = o->motion;
            if (const auto state = view.uber.states().find(uid); state != view.uber.states().end()) {
                if (state->second.intangible) continue;
                if (!o->records.empty()) k = pick(o->records, h.bone);
            } else if (const std::optional<std::vector<glm::mat4>> bones = script.objectBoneMatrices(*o); bones && !bones->empty()) {
                k = pick(*bones, h.bone);
            }
            w = glm::translate(glm::mat4(1.0f), o->offset) * o->placementMatrix() * k * h.boneOffset * h.local;
        }
        HazardPrimitive& now = hazards_[i];
        now.world = w;
        now.worldValid = true;
        now.lastPosition = glm::vec3(w[3]);
        now.lastValid = true;
        if (view.health.health <= 0.0f || uid == last) continue;
        // The shape lies inside a ball about its centre: a player farther
        // from that ball than the margin is out of reach, whatever the
        // search would find.
        const float scale = std::max({glm::length(glm::vec3(w[0])), glm::length(glm::vec3(w[1])), glm::length(glm::vec3(w[2]))});
        const float ball = scale * (0.5f * glm::length(now.size) + now.radius + 0.5f * std::fabs(now.length));
        if (glm::length(closestOnSegmentToOrigin(p0 - glm::vec3(w[3]), p1 - glm::vec3(w[3]))) - ball > r + kHazardMargin + 1.0f)
            continue;
        const float d = hazardDistance(now, w, p0, p1);
        if (d > r + kHazardMargin) continue;
        if (!now.hurtsWhenStill && (!hadPrev || glm::length(now.lastPosition - prev) < kStillMove)) continue;
        const float damage = now.damage;
        if (host.damagePlayer(kHazardDamageKind, damage, w[3].x, w[3].y)) {
            hazardHits_.push_back({uid, damage, view.ticks});
            host.hazardHurt(uid);
        }
        last = uid;
    }
}

void Hazards::restore(std::map<std::pair<int, int>, glm::vec3> positions) {
    pendingHazards_ = std::move(positions);
    hazards_.clear();
    hazardObjectCount_ = -1;
}

} // namespace qz::game
