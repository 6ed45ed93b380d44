// Ground contact: the capsule slide, the walkable test, the ground probe
// that keeps the feet on the ground, the fall entry, the jump landing
// assist and the pole catch in flight.
#include "game/world/player/Player.h"

#include "collision/CollisionMesh.h"
#include "game/world/player/Heading.h"

#include <glm/geometric.hpp>

#include <cmath>

namespace qz::game {
namespace ps = player_state;
namespace {

constexpr uint16_t kSlideFace = 0x44;
constexpr uint16_t kAlwaysWalkable = 0x20;
constexpr uint16_t kNeverTooSteep = 0x100;
constexpr glm::vec3 kDown{0.0f, 0.0f, -1.0f};

/// The face flag word of a hit on the mesh's own faces, or nothing for a
/// piece or a face index outside the list.
std::optional<uint16_t> ownFaceFlags(const collision::CollisionMesh* mesh, const collision::CollisionHit& hit) {
    if (!mesh || hit.piece >= 0 || hit.face >= mesh->faces.size()) return std::nullopt;
    return mesh->faces[hit.face].attributes;
}

} // namespace

float Player::capsuleHeight() const {
    const int s = current.state;
    return s == ps::kCrouch || s == ps::kRoll ? tuning.crouchHeight : tuning.standHeight;
}

SlideEnd Player::collideAndSlide(glm::vec2 xy, float z, glm::vec2 motion, float verticalMotion, float lift) const {
    glm::vec3 m(motion, verticalMotion);
    const float r = tuning.capsuleRadius;
    const float top = capsuleHeight() - r;
    for (int sweeps = 0; sweeps < 4 && glm::dot(m, m) > 1e-8f; ++sweeps) {
        collision::CollisionHit hit;
        if (collision)
            hit = collision->sweepCapsuleDefault(glm::vec3(xy, z + lift + r), glm::vec3(xy, z + top), r, m);
        const float j = std::sqrt(hit.normal.x * hit.normal.x + hit.normal.y * hit.normal.y);
        const float into = hit.normal.x * m.x + hit.normal.y * m.y;
        if (!hit.hit || j < 1e-4f || (hit.distance == 0.0f && into >= 0.0f)) {
            xy += glm::vec2(m);
            z += m.z;
            return {xy, z};
        }
        const glm::vec2 n = glm::vec2(hit.normal) / j;
        const float k = hit.distance;
        xy += glm::vec2(m) * k + n;
        z += m.z * k;
        const glm::vec3 rest = m * (1.0f - k);
        const float d = std::min(0.0f, glm::dot(n, glm::vec2(rest)));
        m = rest - glm::vec3(n * d, 0.0f);
    }
    return {xy, z};
}

bool Player::isNarrowGround(glm::vec2 xy, float hitZ) const {
    static constexpr glm::vec2 kOffsets[4] = {{60, 0}, {-60, 0}, {0, 60}, {0, -60}};
    for (const glm::vec2 o : kOffsets) {
        const collision::CollisionHit h =
            collision->raycastDefault(glm::vec3(xy + o, hitZ + tuning.stepHeight), kDown, tuning.stepHeight + 20.0f);
        if (!h.hit || h.normal.z < tuning.walkableNormalZ) continue;
        const std::optional<uint16_t> flags = ownFaceFlags(collision, h);
        if (flags && (*flags & kSlideFace) && h.normal.z <= tuning.slideNormalZ && h.normal.z < 1.0f) continue;
        if (std::fabs(h.point.z - hitZ) <= 20.0f) return true;
    }
    return false;
}

bool Player::isWalkableHit(const collision::CollisionHit& hit, glm::vec2 xy) const {
    const float nz = hit.normal.z;
    if (const std::optional<uint16_t> flags = ownFaceFlags(collision, hit)) {
        if (*flags & kSlideFace) {
            if (nz > tuning.slideNormalZ) return true;
            if (nz >= tuning.walkableNormalZ) return false;
            if (*flags & kNeverTooSteep) return true;
        } else if ((*flags & kAlwaysWalkable) || nz >= tuning.walkableNormalZ || (*flags & kNeverTooSteep)) {
            return true;
        }
    } else if (nz >= tuning.walkableNormalZ) {
        return true;
    }
    return collision && isNarrowGround(xy, hit.point.z);
}

GroundKind Player::groundKind(const collision::CollisionHit& hit) const {
    const float nz = hit.normal.z;
    if (const std::optional<uint16_t> flags = ownFaceFlags(collision, hit)) {
        if ((*flags & kSlideFace) && nz >= tuning.walkableNormalZ) return {nz <= tuning.slideNormalZ ? 1 : 0, nz};
        if ((*flags & kAlwaysWalkable) && !(*flags & kSlideFace)) return {0, nz};
        if (nz < tuning.walkableNormalZ) return {(*flags & kNeverTooSteep) ? 0 : 2, nz};
        return {0, nz};
    }
    return {nz < tuning.walkableNormalZ ? 2 : 0, nz};
}

void Player::moveGrounded(glm::vec2 displacement, float dt) {
    PlayerState& s = current;
    const SlideEnd end = collideAndSlide(glm::vec2(s.position), s.position.z, displacement, 0.0f, tuning.stepHeight);
    const glm::vec2 v = dt > 0.0f ? displacement / dt : glm::vec2(0.0f);
    collision::CollisionHit hit;
    if (collision)
        hit = collision->raycastDefault(glm::vec3(end.xy, end.z + tuning.stepHeight), kDown,
                                        tuning.stepHeight + tuning.groundSnapDepth);
    if (hit.hit && isWalkableHit(hit, end.xy)) {
        s.position = glm::vec3(end.xy, hit.point.z);
        return;
    }
    s.position = glm::vec3(end.xy, end.z);
    if (hit.hit) {
        if (hit.normal.z >= tuning.minSlopeNormalZ) {
            s.position.z = hit.point.z;
            startSlopeSlide(true, v);
            return;
        }
    } else if (dropToLedge("drop_to_ledgeb", v)) {
        return;
    }
    s.state = ps::kFall;
    s.attachMarkup = -1;
    s.velocity = glm::vec3(v, 0.0f);
    s.fallStartZ = s.position.z;
    playClip("NG_InAir_Feet_Forward_stage3", true, false, 1.0f);
}

void Player::startFalling(glm::vec2 horizontal, float vertical) {
    PlayerState& s = current;
    s.velocity = glm::vec3(horizontal, vertical);
    s.state = ps::kFall;
    s.attachMarkup = -1;
    s.fallStartZ = s.position.z;
    playClip("NG_InAir_Feet_Forward_stage3", true, false, 1.0f);
}

void Player::aimJumpLanding() {
    PlayerState& s = current;
    const glm::vec2 vxy(s.velocity);
    if (!collision || glm::length(vxy) < 1.0f) return;
    const float g = tuning.gravity;
    // The time the flight comes down through height h; negative when never.
    const auto downThrough = [&](float h) {
        const float root = s.velocity.z * s.velocity.z - 2.0f * g * (h - s.position.z);
        return root < 0.0f ? -1.0f : (std::sqrt(root) + s.velocity.z) / g;
    };
    const glm::vec2 from(s.position);
    float bestError = tuning.landingAssistReach;
    std::optional<glm::vec2> best;
    float bestTime = 0.0f;
    for (const formats::MarkupItem& item : collision->markups) {
        if ((item.kind != 2 && item.kind != 14) || item.points.size() < 2) continue;
        for (size_t i = 0; i + 1 < item.points.size(); ++i) {
            const glm::vec3 a = item.points[i], b = item.points[i + 1];
            const float t1 = downThrough(0.5f * (a.z + b.z));
            if (t1 < 0.15f) continue;
            const glm::vec2 landing = from + vxy * t1;
            const glm::vec2 ab(b - a);
            const float len2 = glm::dot(ab, ab);
            glm::vec3 q = a;
            if (std::sqrt(len2) >= 1e-4f) {
                const float t = std::clamp(glm::dot(landing - glm::vec2(a), ab) / len2, 0.0f, 1.0f);
                q = a + (b - a) * t;
            }
            const float t2 = downThrough(q.z);
            if (t2 < 0.15f) continue;
            const float e = glm::length(glm::vec2(q) - (from + vxy * t2));
            if (e < bestError) {
                bestError = e;
                best = glm::vec2(q);
                bestTime = t2;
            }
        }
    }
    if (best) {
        const glm::vec2 v = (*best - from) / bestTime;
        s.velocity.x = v.x;
        s.velocity.y = v.y;
    }
}

bool Player::catchPoleInFlight() {
    PlayerState& s = current;
    if (s.grabCooldown > 0.0f || !collision) return false;
    const glm::vec2 f(headingVector(s.yaw));
    for (size_t index = 0; index < collision->markups.size(); ++index) {
        const formats::MarkupItem& item = collision->markups[index];
        if ((item.kind != 4 && item.kind != 6) || item.points.size() < 2) continue;
        for (size_t i = 0; i + 1 < item.points.size(); ++i) {
            const int seg = int(i);
            const float length = item.segmentLength(seg);
            const glm::vec2 dir = length < 1e-4f ? glm::vec2(1.0f, 0.0f) : item.segmentDirection(seg);
            const float w = dir.x * f.y - dir.y * f.x;
            const bool alongPole = std::fabs(w) < 0.5f;
            const float side = alongPole ? (glm::dot(f, dir) > 0.0f ? 1.0f : -1.0f) : (w > 0.0f ? 1.0f : -1.0f);
            const float d = std::clamp(glm::dot(glm::vec2(s.position) - glm::vec2(item.points[i]), dir), 0.0f, length);
            const std::optional<HangPoseResult> pose = hangPose(int(index), seg, alongPole, d, side);
            if (!pose) continue;
            const glm::vec2 delta = glm::vec2(pose->position) - glm::vec2(s.position);
            const float reach = glm::length(delta);
            const float dz = pose->position.z - s.position.z;
            if (reach > 330.0f || dz < 0.0f || dz > 250.0f) continue;
            if (reach > 1.0f && glm::dot(delta / reach, f) < 0.5f) continue;
            constexpr float kFlight = 0.18333334f;
            s.velocity = glm::vec3(delta / kFlight, dz / kFlight);
            s.attachMarkup = int(index);
            s.attachSegment = seg;
            s.attachFlag = alongPole;
            s.state = ps::kHangJump;
            s.attachParam = d;
            s.attachDir = side;
            s.flightTime = kFlight;
            return true;
        }
    }
    return false;
}

} // namespace qz::game
