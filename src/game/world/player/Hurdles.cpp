// The hurdle checks of the ground states: a vault up onto, over or across
// a ledge-topped obstacle in front, and a vault down from an edge.
#include "game/world/player/Player.h"

#include "collision/CollisionMesh.h"
#include "game/anim/AnimLibrary.h"
#include "game/world/player/ClipTracks.h"
#include "game/world/player/ClipTransition.h"
#include "game/world/player/Heading.h"

#include <glm/geometric.hpp>

#include <array>
#include <cmath>

namespace qz::game {
namespace ps = player_state;
namespace {

constexpr uint8_t kLedgeKind = 1;
const glm::vec3 kDown(0.0f, 0.0f, -1.0f);
constexpr float kStandOff = 86.94f; ///< the body's distance from the contact a vault is laid out for

/// The height class of an obstacle or drop h: 0 low, 1 middle, 2 high, -1 none.
int heightClass(float h) {
    if (h > kDropLow && h <= kDropMiddle) return 0;
    if (h > kDropMiddle && h <= kDropHigh) return 1;
    if (h > kDropHigh && h <= kDropTop) return 2;
    return -1;
}

/// The blend weight of an obstacle of class `band` and height h.
float obstacleWeight(int band, float h) {
    const float w = band == 0   ? (h - 158.02501f) / 158.02501f
                    : band == 1 ? (h - 316.05002f) / 158.025f
                                : (h - 474.075f) / 158.02496f;
    return std::clamp(w, 0.0f, 1.0f);
}

} // namespace

bool Player::findOntoSpot(const formats::MarkupItem& item, const formats::MarkupNearest& n, float d, float w,
                          glm::vec2 normal, float& k, float& top) const {
    const anim::Clip* first = findClip("hurdle_low_onto");
    const anim::Clip* second = findClip("hurdle_low_onto_100");
    if (!first || !second) return false;
    const auto whole = [](const anim::Clip& c, std::string_view name) {
        return c.rootOffset(clipDuration(c)) - c.rootOffset(clipTransition("", name).start);
    };
    const glm::vec3 travel = (1.0f - w) * whole(*first, "hurdle_low_onto") + w * whole(*second, "hurdle_low_onto_100");
    const glm::vec2 e = glm::vec2(current.position) + (kStandOff - d) * -normal + glm::vec2(rotateByYaw(current.yaw, travel));
    const glm::vec2 u = item.segmentDirection(n.segment);
    const float length = item.segmentLength(n.segment);
    for (const float offset : {0.0f, 25.0f, -25.0f, 50.0f, -50.0f, 75.0f, -75.0f, 100.0f, -100.0f}) {
        if (n.param + offset < 0.0f || n.param + offset > length) continue;
        const collision::CollisionHit hit =
            collision->raycastDefault(glm::vec3(e + offset * u, n.point.z + 100.0f), kDown, 140.0f);
        if (hit.hit && hit.normal.z >= tuning.walkableNormalZ && std::fabs(hit.point.z - n.point.z) <= 40.0f) {
            k = offset;
            top = hit.point.z;
            return true;
        }
    }
    return false;
}

bool Player::tryHurdleUp(bool jump) {
    PlayerState& s = current;
    if (!collision) return false;
    const glm::vec2 feet(s.position);
    const glm::vec2 f(headingVector(s.yaw));
    for (size_t index = 0; index < collision->markups.size(); ++index) {
        const formats::MarkupItem& item = collision->markups[index];
        if (item.kind != kLedgeKind || !item.mayReach(s.position, tuning.capsuleRadius + 320.0f, 1e9f)) continue;
        const formats::MarkupNearest n = item.nearestPoint(feet);
        if (n.segment < 0 || n.projection < 0.0f || n.projection > item.segmentLength(n.segment) ||
            n.distance > tuning.capsuleRadius + 320.0f)
            continue;
        const glm::vec2 e = item.segmentDirection(n.segment);
        const glm::vec2 left(-e.y, e.x);
        const bool onRight = glm::dot(feet - glm::vec2(n.point), left) < 0.0f;
        const glm::vec2 N = onRight ? left : -left;
        if (glm::dot(f, N) < 0.6f) continue;
        float d = n.distance;
        glm::vec2 c(n.point);
        const collision::CollisionHit wall =
            collision->raycastDefault(glm::vec3(feet, n.point.z - 20.0f), glm::vec3(N, 0.0f), std::max(0.0f, d) + 10.0f);
        if (wall.hit && wall.distance < d) {
            c = glm::vec2(wall.point);
            d = wall.distance;
        }
        if (d < -1.0f || d > tuning.capsuleRadius + (jump ? 120.0f : 40.0f)) continue;
        const collision::CollisionHit below =
            collision->raycastDefault(glm::vec3(c - 94.815f * N, n.point.z + 60.0f), kDown, 835.27185f);
        const float h = n.point.z - (below.hit ? below.point.z : s.position.z);
        const int band = heightClass(h);
        if (band < 0 || (band > 0 && !jump)) continue;
        if (!findClip("hurdle_low_onto") || !isClearAbove(*collision, glm::vec2(n.point), n.point.z, -N)) continue;
        // What lies beyond the edge.
        enum { kOnto, kOver, kAcross } l = kOver;
        float Q = 0.0f;
        HurdleLedge far;
        const glm::vec2 edge(n.point);
        const auto probeAhead = [&](float dz) {
            return collision->raycastDefault(glm::vec3(edge - 6.321f * f, n.point.z + dz), glm::vec3(f, 0.0f), 480.40448f).hit;
        };
        const auto topAt = [&](float u) {
            return collision->raycastDefault(glm::vec3(edge + u * f, n.point.z + 37.926f), kDown, 91.642f).hit;
        };
        if (probeAhead(237.04f) || probeAhead(31.606f) || topAt(353.321f)) {
            l = kOnto;
        } else {
            for (int step = 1; step <= 17 && topAt(20.0f * float(step)); ++step) Q = 20.0f * float(step);
            float nearest = 200.0f;
            for (size_t j = 0; j < collision->markups.size(); ++j) {
                const formats::MarkupItem& other = collision->markups[j];
                if (other.kind != kLedgeKind) continue;
                const formats::MarkupNearest o = other.nearestPoint(edge + Q * f);
                if (o.segment < 0 || !(o.distance < nearest) || std::fabs(o.point.z - n.point.z) > 40.0f ||
                    glm::dot(glm::vec2(o.point) - edge, f) < 20.0f)
                    continue;
                const glm::vec2 od = other.segmentDirection(o.segment);
                const float cross = f.y * od.x - f.x * od.y;
                if (std::fabs(cross) < 0.7f) continue;
                nearest = o.distance;
                const float side = cross > 0.0f ? 1.0f : -1.0f;
                const glm::vec2 beyond = glm::vec2(o.point) + 158.0f * side * glm::vec2(-od.y, od.x);
                const bool floor =
                    collision->raycastDefault(glm::vec3(beyond, o.point.z + 6.321f), kDown, 644.742f).hit;
                l = floor ? kOver : kAcross;
                far = floor ? HurdleLedge{} : HurdleLedge{int32_t(j), o.segment, o.param, side};
            }
        }
        const collision::CollisionHit topHit =
            collision->raycastDefault(glm::vec3(c + 40.0f * N, n.point.z + 60.0f), kDown, 100.0f);
        float t = topHit.hit && std::fabs(topHit.point.z - n.point.z) <= 40.0f ? topHit.point.z : n.point.z;
        const float w = obstacleWeight(band, h);
        float k = 0.0f;
        s.attachDir = 1.0f;
        if (l == kAcross) {
            s.hurdleKind = 2;
            s.hurdleAlt = Q > 205.4f;
            s.hurdleWeight = s.hurdleAlt ? std::min(1.0f, (Q - 205.4f) / 110.650024f) : std::max(0.0f, (Q - 79.06f) / 126.34f);
            s.attachDir = far.side;
        } else if (l == kOver) {
            s.hurdleKind = 1;
            const float q = std::clamp((Q + d + kStandOff - 316.05002f) / 316.04996f, 0.0f, 1.0f);
            s.hurdleAlt = band == 0 && q >= 0.5f;
            s.hurdleWeight = band == 0 ? w : q;
        } else {
            if (band == 0 && !findOntoSpot(item, n, d, w, N, k, t)) continue;
            s.hurdleKind = 0;
            s.hurdleAlt = false;
            s.hurdleWeight = 0.0f;
        }
        s.hurdleLedge = far;
        const glm::vec2 u = item.segmentDirection(n.segment);
        s.position.x += k * u.x;
        s.position.y += k * u.y;
        s.attachMarkup = int32_t(index);
        s.attachSegment = n.segment;
        s.attachParam = std::clamp(n.param + k, 0.0f, item.segmentLength(n.segment));
        s.hurdleContact = c + k * u;
        s.hurdleTopZ = n.point.z;
        s.hurdleNormal = -N;
        s.hurdleTargetZ = t;
        s.velocity = glm::vec3(0.0f);
        s.state = ps::kClimbUp;
        s.hurdleDrift = false;
        s.hurdleDriftXY = glm::vec2(0.0f);
        if (band == 0) {
            s.hurdleDrift = true;
            s.hurdleDriftXY = (kStandOff - d) * -N;
            s.blendWeight = w;
            playHurdleClip(true);
        } else if (band == 1) {
            playBlendedClip("hurdle_ground_attach_mid_100", "hurdle_ground_attach_mid_150", w);
        } else {
            playBlendedClip("hurdle_ground_attach_high_150", "hurdle_ground_attach_high_200", w);
        }
        return true;
    }
    return false;
}

bool Player::tryHurdleDown() {
    PlayerState& s = current;
    if (!collision) return false;
    const glm::vec2 feet(s.position);
    const float z = s.position.z;
    const glm::vec2 f(headingVector(s.yaw));
    const auto walkable = [&](const collision::CollisionHit& hit) {
        return hit.hit && hit.normal.z >= tuning.walkableNormalZ;
    };
    for (size_t index = 0; index < collision->markups.size(); ++index) {
        const formats::MarkupItem& item = collision->markups[index];
        if (item.kind != kLedgeKind || !item.mayReach(s.position, 400.0f, 40.0f)) continue;
        const formats::MarkupNearest n = item.nearestPoint(feet);
        if (n.segment < 0 || n.projection < 0.0f || n.projection > item.segmentLength(n.segment) ||
            n.distance > 400.0f || std::fabs(n.point.z - z) > 40.0f)
            continue;
        const glm::vec2 e = item.segmentDirection(n.segment);
        glm::vec2 v(-e.y, e.x);
        if (glm::dot(f, v) < 0.0f) v = -v;
        if (glm::dot(f, v) < 0.6f || glm::dot(glm::vec2(n.point) - feet, v) < -20.0f) continue;
        float b = -1.0f;
        for (float step = 0.0f; step <= tuning.capsuleRadius + 40.0f; step += 10.0f) {
            const collision::CollisionHit hit = collision->raycastDefault(glm::vec3(feet + step * v, z + 60.0f), kDown, 100.0f);
            if (!walkable(hit) || std::fabs(hit.point.z - z) > 40.0f) {
                b = step;
                break;
            }
        }
        if (b < 0.0f) continue;
        if (std::fabs(glm::dot(feet + b * v - glm::vec2(n.point), v)) > 200.0f || !(n.point.z - z < 6.3281126f) ||
            !isClearAbove(*collision, glm::vec2(n.point), n.point.z, v))
            continue;
        const collision::CollisionHit drop =
            collision->raycastDefault(glm::vec3(feet + (94.815f + b) * v, z + 60.0f), kDown, 755.27185f);
        if (!walkable(drop)) continue;
        const float h = n.point.z - drop.point.z;
        const int band = heightClass(h);
        if (band < 0) continue;
        static constexpr std::array<std::array<const char*, 2>, 3> kPairs{{{"hurdle_down_low_50", "hurdle_down_low_100"},
                                                                            {"hurdle_down_mid_100", "hurdle_down_mid_150"},
                                                                            {"hurdle_down_mid_150", "hurdle_down_high_200"}}};
        const auto& pair = kPairs[size_t(band)];
        if (!findClip(pair[0]) || !findClip(pair[1])) continue;
        const float w = band == 0   ? std::max(0.0f, (h - 158.02501f) / 158.02501f)
                        : band == 1 ? std::clamp((h - 316.05002f) / 158.025f, 0.0f, 1.0f)
                                    : std::min(1.0f, (h - 474.075f) / 158.02496f);
        const float r = -((1.0f - w) * anims->clipEndOffset(pair[0]).y + w * anims->clipEndOffset(pair[1]).y);
        const collision::CollisionHit land =
            collision->raycastDefault(glm::vec3(feet + r * v, z + 60.0f), kDown, 755.27185f);
        if (!walkable(land) || std::fabs(land.point.z - drop.point.z) > tuning.stepHeight) continue;
        s.hurdleKind = 3;
        s.hurdleWeight = 0.0f;
        s.hurdleAlt = s.hurdleDrift = false;
        s.hurdleDriftXY = glm::vec2(0.0f);
        s.hurdleLedge = HurdleLedge{};
        s.hurdleContact = glm::vec2(land.point);
        s.hurdleTopZ = s.hurdleTargetZ = land.point.z;
        s.hurdleNormal = -v;
        s.yaw = std::atan2(v.y, v.x);
        s.velocity = glm::vec3(0.0f);
        s.state = ps::kClimbUp;
        playBlendedClip(pair[0], pair[1], w);
        return true;
    }
    return false;
}

} // namespace qz::game
