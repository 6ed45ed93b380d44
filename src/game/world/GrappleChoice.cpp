// The grapple point the player would hit if the grapple were thrown now:
// the loaded units' points filtered by the scripts' and uber objects'
// switches and by sight, then chosen by range, facing and view angle.

#include "game/world/World.h"

#include "base/Angles.h"
#include "game/anim/AnimLibrary.h"
#include "game/world/GrappleChoice.h"
#include "transform/Transforms.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace qz::game {
namespace {

constexpr float kNoLimit = std::numeric_limits<float>::infinity();
constexpr float kNoFloor = -std::numeric_limits<float>::infinity();
constexpr uint8_t kSightMask = 0x4C;
constexpr float kSightShort = 60.0f; ///< the sight ray stops this short of the point

/// The distance limit of the passes that take points out of range.
constexpr float kNearPassDistance = 2880.0f;

struct Pass {
    bool inRange;
    float distance, facing, view, elevation;
};

constexpr Pass kPasses[] = {
    {false, kNearPassDistance, 0.43633232f, kHalfPi, kNoFloor}, {true, 5120.0f, 0.2617994f, kHalfPi, kNoFloor},
    {false, kNearPassDistance, kNoLimit, kHalfPi, kNoFloor},    {false, kNearPassDistance, kHalfPi, kNoLimit, -1.0471976f},
    {true, kNoLimit, kNoLimit, kHalfPi, 0.08726646f}, {true, kNoLimit, kHalfPi, kNoLimit, 0.08726646f},
};

/// A unit list value read as the float it stores; 0 when it is no finite number.
float storedFloat(int32_t bits) {
    const float f = std::bit_cast<float>(bits);
    return std::isfinite(f) ? f : 0.0f;
}

} // namespace

float angleBetween(glm::vec3 a, glm::vec3 b) {
    const float la = glm::length(a), lb = glm::length(b);
    if (!(la > 0.0f) || !(lb > 0.0f)) return 0.0f;
    return std::acos(std::clamp(glm::dot(a, b) / (la * lb), -1.0f, 1.0f));
}

int chooseGrappleCandidate(std::span<const GrappleCandidate> candidates) {
    for (const Pass& pass : kPasses) {
        int best = -1;
        for (size_t i = 0; i < candidates.size(); ++i) {
            const GrappleCandidate& c = candidates[i];
            if ((pass.inRange && !c.inRange) || !(c.distance <= pass.distance) || !(c.facingAngle <= pass.facing) ||
                !(c.viewAngle <= pass.view) || !(c.elevation >= pass.elevation))
                continue;
            if (best < 0 || c.viewAngle < candidates[size_t(best)].viewAngle) best = int(i);
        }
        if (best >= 0) return best;
    }
    return -1;
}

bool World::grapplePartQualifies(int uid, int part) const {
    if (part <= 0) return true;
    const auto data = uber_.blocks().find(uid);
    const auto state = uber_.states().find(uid);
    if (data == uber_.blocks().end() || !data->second || state == uber_.states().end()) return true;
    const std::vector<UberSectionState>& sections = state->second.sections;
    for (size_t i = 0; i < sections.size(); ++i)
        if (!sections[i].hidden && uber_.uberSectionParent(uid, int(i)) == part) return true;
    return false;
}

std::optional<GrapplePoint> World::offeredGrappleTarget() const {
    const PlayerState& p = player_.current;
    if (p.grappleTarget != 0) return std::nullopt;
    const glm::vec3 eye = p.position + glm::vec3(0.0f, 0.0f, kGrappleSightHeight);
    const GrappleTuning defaults{};
    const GrappleTuning& tuning = anims_ ? anims_->grapple : defaults;
    // The range is measured from the grapple hand's marker: its place is
    // worked out for the first point that needs it (most frames none does).
    std::optional<glm::vec3> hand;
    const auto origin = [&]() -> glm::vec3 {
        if (hand) return *hand;
        hand = eye;
        if (anims_) {
            const auto marker = anims_->markers.find(tuning.grappleMarker);
            if (marker != anims_->markers.end() && marker->second.bone >= 0 &&
                size_t(marker->second.bone) < pose_.playerBones().size())
                hand = glm::vec3((transform::worldMatrix(p.position, p.yaw, p.bodyPitch, p.bodyRoll) *
                                  pose_.playerBones()[size_t(marker->second.bone)] * marker->second.transform)[3]);
        }
        return *hand;
    };
    // The player's facing, likewise only once a point is in sight.
    std::optional<glm::vec3> facing;
    const CameraPose& camera = cameras_.camera();
    const glm::vec3 view = camera.target - camera.position;
    std::vector<GrappleCandidate> candidates;
    for (const LoadedUnit& unit : units_.loaded()) {
        for (const UnitData::GrapplePoint& g : unit.grapplePoints) {
            if (script_.grappleOff().contains(g.uid) || uber_.uberGrappleOff(g.uid) ||
                !grapplePartQualifies(g.uid, g.model))
                continue;
            const glm::vec3 at = g.position + unit.offset;
            const glm::vec3 toPoint = at - eye;
            const float distance = glm::length(toPoint);
            if (!(distance >= 1.0f)) continue;
            GrappleCandidate c;
            c.point = GrapplePoint{g.uid, at, g.kind, storedFloat(g.valueA), storedFloat(g.valueB), g.model};
            c.distance = distance;
            const float range = c.point.range > 0.0f ? c.point.range : tuning.grappleRange;
            c.inRange = range > glm::distance(at, origin());
            // No pass takes a point out of range beyond the passes' nearest
            // distance limit: spare its sight ray.
            if (!c.inRange && !(distance <= kNearPassDistance)) continue;
            const glm::vec3 dir = toPoint / distance;
            collision::CollisionHit h = units_.collision().raycastStatic(kSightMask, eye, dir, distance - kSightShort);
            h = units_.collision().raycastPieces(kSightMask, eye, dir, distance - kSightShort, h);
            if (h.hit && !(h.piece >= 0 && size_t(h.piece) < units_.collision().pieces.size() &&
                           units_.collision().pieces[size_t(h.piece)].id == uint32_t(g.uid)))
                continue;
            if (!facing) facing = glm::vec3(std::cos(p.yaw), std::sin(p.yaw), 0.0f);
            c.facingAngle = angleBetween(*facing, glm::vec3(toPoint.x, toPoint.y, 0.0f));
            c.viewAngle = angleBetween(view, at - camera.position);
            c.elevation = std::asin(std::clamp(toPoint.z / distance, -1.0f, 1.0f));
            candidates.push_back(c);
        }
    }
    const int chosen = chooseGrappleCandidate(candidates);
    if (chosen < 0) return std::nullopt;
    return candidates[size_t(chosen)].point;
}

} // namespace qz::game
