// The spot the player would interact with: every script object's spots
// (its own model's sets, or its uber sections' spot lists) tested against
// the player's reach and scored by bearing and distance.

#include "base/Angles.h"
#include "game/playerstate/PlayerStateKind.h"
#include "game/world/objects/PickupSpots.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>

#include <algorithm>
#include <cmath>
#include <utility>

namespace qz::game {
namespace {

/// The three heights above the player's position the reach test tries.
constexpr std::array<float, 3> kReachHeights{-79.012505f, 276.54373f, 632.1f};

float wrapAngle(float a) { return std::remainder(a, kTwoPi); }

glm::mat4 objectTransform(const script::Object& o) {
    return glm::translate(glm::mat4(1.0f), o.offset) * o.placementMatrix() * o.motion;
}

/// The candidate being built: the best spot so far and its horizontal offset.
struct Best {
    PickupCandidate candidate;
    glm::vec2 d{0.0f};
};

float score(glm::vec2 d, float m, float yaw) {
    const float bearing = std::min(1.0f, std::fabs(wrapAngle(std::atan2(d.y, d.x) - yaw)) / kPi);
    const float distance = m > 0.0f ? std::clamp((d.x * d.x + d.y * d.y) / m, 0.0f, 1.0f) : 0.0f;
    return bearing + distance;
}

/// Whether one of the reach test's points may lie inside the spot: a
/// point that passes lies within R of the spot's centre in the marker's
/// frame (R² = radius², plus (height / 2)² for the upright shapes),
/// hence within R x |M| of the centre's world position, |M| the Frobenius
/// norm of the marker transform's linear part (it bounds its stretch).
/// False only for spots out of reach, so the exact test can skip them.
bool nearSpot(const glm::mat4& marker, const physics::Spot& spot, glm::vec3 at) {
    const float half = spot.value == 0 ? 0.0f : spot.sizeB / 2.0f;
    float stretch = 0.0f;
    for (int c = 0; c < 3; ++c) stretch += glm::dot(glm::vec3(marker[c]), glm::vec3(marker[c]));
    // Wide margins for the rounding of both paths (1 % of the distance
    // from the origin, at least 10 units): only far spots are cut.
    const float reach = (spot.sizeA * spot.sizeA + half * half) * stretch * 1.1f + 100.0f + 1.0e-4f * glm::dot(at, at);
    const glm::vec3 centre(marker * glm::vec4(spot.position, 1.0f));
    for (const float k : kReachHeights) {
        const glm::vec3 d = glm::vec3(at.x, at.y, at.z + k) - centre;
        if (glm::dot(d, d) <= reach) return true;
    }
    return false;
}

InteractionSpot interactionSpot(const physics::Spot& s) {
    InteractionSpot out;
    out.kind = int(s.kind);
    out.value = int(s.id);
    out.directionMode = int(s.value);
    out.angle = s.angleA;
    out.items.assign(s.objectIds.begin(), s.objectIds.end());
    return out;
}

/// What section `i` of an uber object offers: its spot set with the
/// section's physics model and world transform; empty when any is missing.
struct SectionSpots {
    const physics::SpotSet* set = nullptr;
    const physics::ObjectPhysics* model = nullptr;
    glm::mat4 transform{1.0f};
};

std::optional<SectionSpots> sectionSpotsOf(const PickupContext& c, int uid, size_t i) {
    const physics::SpotSet* set = sectionSpots(c, uid, i);
    const script::Object* o = std::as_const(c.script()).findObject(uid);
    if (!set || !o) return std::nullopt;
    const physics::ObjectPhysics* m = c.uber.uberSectionPhysics(*o, int(i), c.uberContext);
    o = std::as_const(c.script()).findObject(uid);
    if (!m || !o) return std::nullopt;
    const std::optional<glm::mat4> t = c.places().objectSectionTransform(*o, int32_t(i));
    if (!t) return std::nullopt;
    return SectionSpots{set, m, *t};
}

} // namespace

std::optional<std::vector<glm::mat4>> poseBonesAtPlacement(const script::Runtime& runtime, const script::Object& o) {
    if (!o.graph || !o.records.empty() || o.motion != glm::mat4(1.0f) || o.offset != glm::vec3(0.0f)) return std::nullopt;
    return runtime.objectBoneMatrices(o);
}

bool spotReachable(glm::vec3 at, const physics::ObjectPhysics& model, const glm::mat4& objectTransform,
                   const physics::Spot& spot, const std::vector<glm::mat4>* bones) {
    const glm::mat4 marker = modelMarkerTransform(model, objectTransform, int32_t(spot.id), bones);
    const float r2 = spot.sizeA * spot.sizeA;
    if (!nearSpot(marker, spot, at)) return false;
    const glm::mat4 inverse = glm::inverse(marker);
    for (const float k : kReachHeights) {
        const glm::vec3 e = glm::vec3(inverse * glm::vec4(at.x, at.y, at.z + k, 1.0f)) - spot.position;
        const float flat = e.x * e.x + e.y * e.y;
        const float up = e.z + spot.sizeB / 2.0f;
        bool passes;
        if (spot.value == 0) passes = flat + e.z * e.z < r2;
        else if (spot.value == 2)
            passes = flat < r2 && up >= 0.0f && up < spot.sizeB &&
                     std::fabs(wrapAngle(std::atan2(e.y, e.x) - spot.angleA)) < spot.angleB;
        else passes = flat < r2 && up >= 0.0f && up < spot.sizeB;
        if (passes) return true;
    }
    return false;
}

const physics::SpotSet* sectionSpots(const PickupContext& c, int32_t uid, std::size_t section) {
    const auto state = c.uber.states().find(uid);
    const script::Object* o = std::as_const(c.script()).findObject(uid);
    if (state == c.uber.states().end() || !o || section >= state->second.sections.size()) return nullptr;
    const UberSectionState& s = state->second.sections[section];
    if (s.hidden || s.slotList < 0) return nullptr;
    return c.cache.sectionSpots(o->name, s.slotList, c.uber.objectFiles());
}

PickupCandidate pickupCandidate(const PickupContext& c) {
    const script::Runtime& script = c.script();
    const Portables& portables = c.portables;
    const script::Object* heldObject = portables.held() != 0 ? script.findObject(portables.held()) : nullptr;
    const std::string heldName = heldObject ? heldObject->name : std::string();
    const bool holding = heldObject != nullptr;
    const std::map<uint16_t, std::string>& names = script.objectNames();
    const std::set<std::string>& items = script.gameState().playerFlags;
    std::vector<std::string> stowedNames;
    for (const int32_t uid : portables.stowed())
        if (const script::Object* s = script.findObject(uid)) stowedNames.push_back(s->name);

    const auto test = [&](const physics::ObjectPhysics& m, const glm::mat4& t, const physics::Spot& spot,
                          const std::vector<glm::mat4>* bones) {
        if (spot.kind == 0) return false;
        if (holding && spot.kind != 3 && spot.kind != 5 && spot.kind != 7) return false;
        if (!spot.objectIds.empty()) {
            std::vector<const std::string*> listed;
            for (const uint16_t id : spot.objectIds)
                if (const auto n = names.find(id); n != names.end()) listed.push_back(&n->second);
            if (listed.empty()) return false;
            const auto named = [&](const std::string& name) {
                return std::any_of(listed.begin(), listed.end(), [&](const std::string* n) { return *n == name; });
            };
            bool match = false;
            if (holding) {
                match = named(heldName);
            } else {
                match = std::any_of(stowedNames.begin(), stowedNames.end(), named) ||
                        std::any_of(listed.begin(), listed.end(), [&](const std::string* n) { return items.contains(*n); });
            }
            if (!match) return false;
        }
        return spotReachable(c.player.position, m, t, spot, bones);
    };

    Best best;
    const glm::vec3 at = c.player.position;
    const float yaw = c.player.yaw;
    const auto compare = [&](int uid, int section, const physics::ObjectPhysics& m, const glm::mat4& t,
                             const physics::Spot& spot, const std::vector<glm::mat4>* bones) {
        const glm::mat4 w = modelMarkerTransform(m, t, int32_t(spot.id), bones);
        const glm::vec2 d(w[3].x - at.x, w[3].y - at.y);
        bool take = best.candidate.uid == 0;
        if (!take) {
            const float m2 = std::max(glm::dot(best.d, best.d), glm::dot(d, d));
            take = score(best.d, m2, yaw) > score(d, m2, yaw);
        }
        if (take) best = Best{PickupCandidate{uid, section, interactionSpot(spot)}, d};
    };

    // Objects of one name mostly follow one another: their model is looked
    // up once for each run of them (the source keeps it for its life).
    std::string modelName;
    const physics::ObjectPhysics* model = nullptr;
    for (size_t k = 0; k < script.objects().size(); ++k) {
        const script::Object* o = &script.objects()[k];
        const int uid = o->uid;
        if (o->dead || o->hidden || uid == portables.held() || portables.isStowed(uid))
            continue;
        const formats::UberObject* u = c.uber.uberObject(*o, c.uberContext);
        o = script.findObject(uid);
        if (!o) continue;
        if (!u) {
            if (!model || modelName != o->name) {
                model = c.models.objectPhysics(o->name);
                modelName = o->name;
            }
            const physics::ObjectPhysics* m = model;
            if (!m || m->spotSets.empty()) continue;
            const glm::mat4 t = objectTransform(*o);
            const std::optional<std::vector<glm::mat4>> bones = poseBonesAtPlacement(script, *o);
            const std::vector<glm::mat4>* b = bones ? &*bones : nullptr;
            const int32_t engagement = o->engagement;
            bool found = false;
            for (const physics::SpotSet& set : m->spotSets) {
                if (!(engagement < 1 || engagement == int32_t(set.id))) continue;
                for (const physics::Spot& spot : set.spots)
                    if (test(*m, t, spot, b)) {
                        compare(uid, -1, *m, t, spot, b);
                        found = true;
                        break;
                    }
                if (found) break;
            }
            continue;
        }
        const size_t sections = u->sections.size();
        for (size_t i = 0; i < sections; ++i) {
            const std::optional<SectionSpots> at = sectionSpotsOf(c, uid, i);
            if (!at) continue;
            for (const physics::Spot& spot : at->set->spots)
                if (test(*at->model, at->transform, spot, nullptr)) {
                    compare(uid, int(i), *at->model, at->transform, spot, nullptr);
                    break;
                }
        }
    }
    return best.candidate;
}

std::vector<glm::vec3> useMarkerTransforms(const PickupContext& c, int uid, int kind) {
    const script::Runtime& script = c.script();
    std::vector<glm::vec3> out;
    const script::Object* o = script.findObject(uid);
    if (!o) return out;
    const auto wanted = [kind](const physics::Spot& s) { return s.kind != 0 && (kind == 0 || int(s.kind) == kind); };
    const formats::UberObject* u = c.uber.uberObject(*o, c.uberContext);
    o = script.findObject(uid);
    if (!o) return out;
    if (u) {
        for (size_t i = 0; i < u->sections.size(); ++i) {
            const std::optional<SectionSpots> at = sectionSpotsOf(c, uid, i);
            if (!at) continue;
            for (const physics::Spot& spot : at->set->spots)
                if (wanted(spot))
                    out.emplace_back(modelMarkerTransform(*at->model, at->transform, int32_t(spot.id), nullptr) *
                                     glm::vec4(spot.position, 1.0f));
        }
        return out;
    }
    const physics::ObjectPhysics* m = c.models.objectPhysics(o->name);
    o = script.findObject(uid);
    if (!m || !o) return out;
    const glm::mat4 t = objectTransform(*o);
    const std::optional<std::vector<glm::mat4>> bones = poseBonesAtPlacement(script, *o);
    for (const physics::SpotSet& set : m->spotSets) {
        if (!(o->engagement < 1 || o->engagement == int32_t(set.id))) continue;
        for (const physics::Spot& spot : set.spots)
            if (wanted(spot))
                out.emplace_back(modelMarkerTransform(*m, t, int32_t(spot.id), bones ? &*bones : nullptr) *
                                 glm::vec4(spot.position, 1.0f));
    }
    return out;
}

} // namespace qz::game
