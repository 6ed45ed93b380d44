// The fixed-geometry probes of the traversal states.
#include "game/world/player/TraversalProbes.h"

#include "collision/CollisionMesh.h"
#include "game/anim/AnimLibrary.h"
#include "game/world/player/Heading.h"
#include "game/world/player/Player.h"

#include <glm/geometric.hpp>

#include <cmath>

namespace qz::game {
namespace {

const glm::vec3 kDown(0.0f, 0.0f, -1.0f);
const glm::vec3 kUp(0.0f, 0.0f, 1.0f);

/// The item `index` with a segment `segment`, or null.
const formats::MarkupItem* segmentItem(const collision::CollisionMesh& mesh, int index, int segment) {
    if (index < 0 || size_t(index) >= mesh.markups.size()) return nullptr;
    const formats::MarkupItem& item = mesh.markups[size_t(index)];
    if (segment < 0 || size_t(segment) + 1 >= item.points.size()) return nullptr;
    return &item;
}

collision::CollisionHit ray(const collision::CollisionMesh& mesh, glm::vec3 from, glm::vec3 direction, float reach) {
    return mesh.raycastDefault(from, direction, reach);
}

} // namespace

const AnimLibrary& gripsOf(const AnimLibrary* library) {
    static const AnimLibrary builtIn;
    return library ? *library : builtIn;
}

std::optional<HangPoseResult> hangPose(const collision::CollisionMesh& mesh, const AnimLibrary* library, int index,
                                       int segment, bool alongPole, float distance, float side) {
    const formats::MarkupItem* item = segmentItem(mesh, index, segment);
    if (!item) return std::nullopt;
    const AnimLibrary& grips = gripsOf(library);
    const glm::vec2 e = item->segmentDirection(segment);
    float yaw = 0.0f;
    glm::vec3 grip(0.0f);
    if (item->kind == 4 || item->kind == 6) {
        yaw = alongPole ? std::atan2(e.y * side, e.x * side) : std::atan2(e.x * side, -e.y * side);
        grip = alongPole ? grips.poleParaGrip : grips.polePerpGrip;
    } else {
        yaw = std::atan2(-e.x * side, e.y * side);
        grip = grips.ledgeGrip;
    }
    const glm::vec3 offset = rotateByYaw(yaw, grip);
    return HangPoseResult{item->pointAlong(segment, distance) - offset, yaw};
}

namespace {

/// Whether the ground falls more than 200 below `p`, probed k × 40 beside
/// it along the horizontal unit normal `n`, for k from 1 to `probes`.
bool dropWithin(const collision::CollisionMesh& mesh, glm::vec3 p, glm::vec2 n, int probes) {
    for (int k = 1; k <= probes; ++k) {
        const glm::vec2 xy = glm::vec2(p) + 40.0f * float(k) * n;
        const collision::CollisionHit hit = ray(mesh, glm::vec3(xy, p.z + 50.0f), kDown, 250.0f);
        if (!hit.hit || hit.point.z <= p.z - 200.0f) return true;
    }
    return false;
}

/// The side's horizontal normal of a segment along `d` (unit), or (0, side)
/// for a segment of no horizontal length.
glm::vec2 sideNormal(glm::vec2 d, bool pointLike, float side) {
    return pointLike ? glm::vec2(0.0f, side) : side * glm::vec2(-d.y, d.x);
}

} // namespace

bool dropBeside(const collision::CollisionMesh& mesh, int index, int segment, float distance, float side) {
    const formats::MarkupItem* item = segmentItem(mesh, index, segment);
    if (!item) return false;
    const glm::vec2 n =
        sideNormal(item->segmentDirection(segment), item->segmentLength(segment) <= 1e-4f, side);
    return dropWithin(mesh, item->pointAlong(segment, distance), n, 6);
}

bool dropAtEdge(const collision::CollisionMesh& mesh, glm::vec3 point, glm::vec2 direction, float side) {
    return dropWithin(mesh, point, sideNormal(direction, direction == glm::vec2(0.0f), side), 1);
}

bool isClearAbove(const collision::CollisionMesh& mesh, glm::vec2 position, float z, glm::vec2 direction) {
    const glm::vec3 front(position + 100.0f * direction, z + 252.0f);
    const glm::vec3 back(position - 139.0f * direction, z + 252.0f);
    const glm::vec3 along(-direction, 0.0f);
    if (ray(mesh, front, along, 239.0f).hit) return false;
    if (ray(mesh, back, -along, 239.0f).hit) return false;
    return !ray(mesh, glm::vec3(position - 69.5f * direction, z + 31.605f), kUp, 512.0f).hit;
}

int dropClass(const collision::CollisionMesh& mesh, glm::vec2 position, float z, glm::vec2 direction, float refZ,
              glm::vec2 refDirection) {
    const collision::CollisionHit hit =
        ray(mesh, glm::vec3(position + 94.815f * direction, z + 31.605f), kDown, 1035.2719f);
    if (!hit.hit) return 4;
    const float d = hit.point.z - z;
    if (d < 0.0f && d > -kDropLow) return isClearAbove(mesh, position, z, direction) ? 11 : 4;
    int k = 4;
    if (d < -kDropLow && d > -kDropMiddle)
        k = 5;
    else if (d < -kDropMiddle && d > -kDropHigh)
        k = 6;
    else if (d < -kDropHigh && d > -kDropTop)
        k = 7;
    if (k == 4 || !isClearAbove(mesh, position, z, direction)) return 4;
    if (z - refZ < 6.3281126f && glm::dot(refDirection, direction) > -0.1f) k += 3;
    return k;
}

bool Player::ledgeHasWallBehind(int index, int segment, float distance) const {
    if (!collision) return false;
    const formats::MarkupItem* item = segmentItem(*collision, index, segment);
    if (!item) return false;
    const glm::vec3 p = item->pointAlong(segment, distance);
    const glm::vec2 d = item->segmentDirection(segment);
    const glm::vec2 n(-d.y, d.x);
    const collision::CollisionHit wall =
        ray(*collision, glm::vec3(glm::vec2(p) - 100.0f * n, p.z + 252.0f), glm::vec3(n, 0.0f), 239.0f);
    if (!wall.hit || !(wall.distance > 188.496f)) return false;
    const collision::CollisionHit floor =
        ray(*collision, glm::vec3(glm::vec2(p) + 88.496f * n, p.z + 252.0f), kDown, 282.0f);
    if (!floor.hit || !(floor.point.z - p.z > -30.0f)) return false;
    return floor.point.z - p.z < 40.0f;
}

std::optional<HangPoseResult> Player::hangPose(int index, int segment, bool alongPole, float distance,
                                               float side) const {
    if (!collision) return std::nullopt;
    return qz::game::hangPose(*collision, anims, index, segment, alongPole, distance, side);
}

bool Player::dropBeside(int index, int segment, float distance, float side) const {
    return collision && qz::game::dropBeside(*collision, index, segment, distance, side);
}

} // namespace qz::game
