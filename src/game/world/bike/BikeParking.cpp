// Bikes standing in the world: their ground settling, the transform drawing
// reads, the mount spot, and the two script operations that move a bike to
// an object and put the player on one at once.

#include "game/anim/AnimLibrary.h"
#include "game/playerstate/PlayerStateKind.h"
#include "game/world/World.h"
#include "game/world/bike/BikeClips.h"
#include "game/world/player/Heading.h"
#include "game/world/tick/TickFrame.h"
#include "transform/Transforms.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace qz::game {
namespace {

constexpr float kWheelRayLift = 160.0f;
constexpr float kWheelRayReach = 330.0f;
constexpr float kPlaceRayReach = 1160.0f;
constexpr float kGroundNormalZ = 0.5f;
constexpr glm::vec3 kDown{0.0f, 0.0f, -1.0f};

/// The ground height under (x, y) for a ray from `fromZ` down `reach`;
/// empty on a miss or on ground steeper than the bikes stand on.
std::optional<float> groundBelow(const collision::CollisionMesh& mesh, glm::vec3 at, float fromZ, float reach) {
    const collision::CollisionHit hit = mesh.raycastDefault({at.x, at.y, fromZ}, kDown, reach);
    if (!hit.hit || hit.normal.z < kGroundNormalZ) return std::nullopt;
    return hit.point.z;
}

/// The index of the loaded unit named `name`, if any.
std::optional<std::size_t> loadedUnit(const World& w, const std::string& name) {
    for (std::size_t i = 0; i < w.units.size(); ++i)
        if (w.units[i].name == name) return i;
    return std::nullopt;
}

} // namespace

const char* bikePhaseName(int phase) {
    static constexpr const char* kNames[4] = {"parked", "mount", "ride", "dismount"};
    return phase >= 0 && phase < 4 ? kNames[phase] : "unknown";
}

glm::vec3 World::unitOffset(const Bike& bike) const { return unitOffset(bike.unit); }

const Bike* World::riddenBike() const {
    if (riding == 0) return nullptr;
    const auto bike = bikes.find(riding);
    return bike == bikes.end() ? nullptr : &bike->second;
}

void World::settleBike(Bike& bike) const {
    if (!anims) return;
    const BikeDescription& d = anims->bike;
    const glm::vec3 offset = unitOffset(bike);
    const glm::vec3 origin = offset + bike.position;
    const float front = d.frontWheel.y, rear = d.rearWheel.y;
    const std::optional<float> zf =
        groundBelow(collision, origin + rotateByYaw(bike.yaw, {0.0f, front, 0.0f}), origin.z + kWheelRayLift, kWheelRayReach);
    const std::optional<float> zr =
        groundBelow(collision, origin + rotateByYaw(bike.yaw, {0.0f, rear, 0.0f}), origin.z + kWheelRayLift, kWheelRayReach);
    if (!zf || !zr) return;
    bike.pitch = std::atan2(*zf - *zr, std::max(std::fabs(rear - front), 1.0f));
    // The ground line through both wheels taken under the origin; with both
    // wheels at one place along the bike that line has no slope to take, and
    // the mean of the two heights stands in.
    const float z0 = rear == front ? 0.5f * (*zf + *zr) : *zr + (*zf - *zr) * rear / (rear - front);
    bike.position.z = z0 - offset.z;
}

std::optional<glm::mat4> World::bikeTransform(int uid, double alpha) const {
    const auto found = bikes.find(uid);
    if (found == bikes.end() || !loadedUnit(*this, found->second.unit)) return std::nullopt;
    const Bike& b = found->second;
    if (const script::Object* object = script.findObject(uid); object && object->hidden && riding != uid)
        return std::nullopt;
    const float a = float(alpha);
    const glm::vec3 now = unitOffset(b) + b.position;
    const glm::vec3 position = a * now + (1.0f - a) * b.prevPosition;
    const float yaw = b.prevYaw + a * wrapAngle(b.yaw - b.prevYaw);
    const float pitch = a * b.pitch + (1.0f - a) * b.prevPitch;
    const float roll = a * b.roll + (1.0f - a) * b.prevRoll;
    return transform::worldMatrix(position, yaw, pitch, roll);
}

std::optional<glm::vec3> World::bikeMountSpot(int uid) const {
    const anim::Clip* clip = anims ? anims->findClip(kBikeMountClip) : nullptr;
    const auto found = bikes.find(uid);
    if (!clip || found == bikes.end() || found->second.phase != BikePhase::Parked || !bikeTransform(uid, 1.0))
        return std::nullopt;
    const Bike& b = found->second;
    const double duration = clip->duration();
    const glm::vec3 t = clip->sampleTrack(false, kRootTranslationTrack, duration);
    const float a = clip->rootYawAt(duration);
    const glm::vec2 v{-t.x * std::cos(a) - t.y * std::sin(a), t.x * std::sin(a) - t.y * std::cos(a)};
    return unitOffset(b) + b.position + rotateByYaw(b.yaw, {v.x, v.y, -t.z});
}

void World::placeBike(int bikeUid, std::uint32_t instanceUid, int marker) {
    const auto found = bikes.find(bikeUid);
    script::Object* object = script.findObject(int(instanceUid));
    if (found == bikes.end() || !object) return;
    Bike& b = found->second;
    if (riding == bikeUid) {
        if (player.current.state == player_state::kVehicle) {
            pendingBikePlacement = {bikeUid, instanceUid, marker, true, ticks};
            return;
        }
        riding = 0;
    }
    if (!units.empty()) b.unit = currentUnit().name;
    glm::vec3 target = object->position + object->offset;
    float heading = object->angles.z - kHalfPi;
    if (marker >= 0)
        if (const std::optional<glm::mat4> m = objectMarkerTransform(*object, marker)) {
            target = glm::vec3((*m)[3]);
            heading = std::atan2(-(*m)[1].y, -(*m)[1].x);
        }
    const collision::CollisionHit hit = collision.raycastDefault(target + glm::vec3(0.0f, 0.0f, kWheelRayLift), kDown, kPlaceRayReach);
    if (hit.hit && hit.normal.z >= kGroundNormalZ) target.z = hit.point.z;
    b.position = target - unitOffset(b);
    b.yaw = heading;
    b.pitch = b.roll = b.speed = b.steer = 0.0f;
    b.velocity = glm::vec3(0.0f);
    b.airborne = false;
    b.physicsActive = false;
    b.phase = BikePhase::Parked;
    settleBike(b);
    b.prevPosition = unitOffset(b) + b.position;
    b.prevYaw = heading;
    b.prevPitch = b.pitch;
    b.prevRoll = 0.0f;
}

void World::mountBike(int uid) {
    const auto found = bikes.find(uid);
    const std::string notLoaded = "mount: bike " + std::to_string(uid) + " not loaded";
    if (found == bikes.end()) {
        messages.push_back(notLoaded);
        return;
    }
    Bike& b = found->second;
    if (b.unit.empty() && !units.empty()) {
        b.unit = currentUnit().name;
        b.position = player.current.position - unitOffset(b);
        b.yaw = player.current.yaw;
        settleBike(b);
    }
    if (!bikeTransform(uid, 1.0)) {
        messages.push_back(notLoaded);
        return;
    }
    if (Bike* other = riddenBike(); other && other != &b) {
        other->phase = BikePhase::Parked;
        other->speed = 0.0f;
    }
    if (const std::optional<std::size_t> index = loadedUnit(*this, b.unit); index && *index != current)
        streamUnits(*index, false);
    riding = uid;
    ++mounts;
    b.phase = BikePhase::Ride;
    b.speed = b.steer = 0.0f;
    b.airborne = false;
    b.brakeTime = anims ? anims->bike.brakeRampTime : 0.0f;
    b.phaseTime = 0.0;
    resetWeaponDraw(combat);

    const glm::vec3 at = unitOffset(b) + b.position;
    PlayerState& s = player.current;
    s.state = player_state::kVehicle;
    s.position = at;
    s.yaw = b.yaw;
    s.velocity = glm::vec3(0.0f);
    setRiderClip(s, kBikeIdleClip, true, 0.0);
    s.attachMarkup = -1;
    s.waterIndex = -1;
    s.bodyPitch = b.pitch;
    s.fallStartZ = at.z;
    s.fallDrop = 0.0f;
    s.grappleTarget = 0;
    cameras_.placeCamera(b.yaw, tick::kRestPitch, cameraViews());
}

} // namespace qz::game
