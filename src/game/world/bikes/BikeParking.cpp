// Bikes standing in the world: the table, their ground settling, the
// transform drawing reads, the mount spot, and the two script operations that
// move a bike to an object and put the player on one at once.

#include "game/anim/AnimLibrary.h"
#include "game/playerstate/PlayerStateKind.h"
#include "game/world/bikes/BikeClips.h"
#include "game/world/bikes/Bikes.h"
#include "game/world/player/Heading.h"
#include "transform/Transforms.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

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

} // namespace

glm::vec3 BikeView::unitOffset(const std::string& unit) const {
    for (const LoadedUnit& u : units)
        if (u.name == unit) return u.offset;
    return glm::vec3(0.0f);
}

std::optional<std::size_t> BikeView::unitIndex(const std::string& unit) const {
    for (std::size_t i = 0; i < units.size(); ++i)
        if (units[i].name == unit) return i;
    return std::nullopt;
}

const char* bikePhaseName(int phase) {
    static constexpr const char* kNames[4] = {"parked", "mount", "ride", "dismount"};
    return phase >= 0 && phase < 4 ? kNames[phase] : "unknown";
}

const Bike* Bikes::find(int uid) const {
    const auto bike = bikes_.find(uid);
    return bike == bikes_.end() ? nullptr : &bike->second;
}

const Bike* Bikes::riddenBike() const { return riding_ == 0 ? nullptr : find(riding_); }

Bike* Bikes::ridden() {
    if (riding_ == 0) return nullptr;
    const auto bike = bikes_.find(riding_);
    return bike == bikes_.end() ? nullptr : &bike->second;
}

void Bikes::add(Bike bike) {
    const int uid = bike.uid;
    bikes_.emplace(uid, std::move(bike));
}

bool Bikes::takeImportRequest() { return std::exchange(bikeImportPending_, false); }

void Bikes::keepPoses(const BikeView& view) {
    for (auto& [uid, bike] : bikes_) {
        bike.prevPosition = view.unitOffset(bike.unit) + bike.position;
        bike.prevYaw = bike.yaw;
        bike.prevPitch = bike.pitch;
        bike.prevRoll = bike.roll;
    }
}

bool Bikes::standBike(int uid, glm::vec3 position, float yaw, const BikeView& view) {
    const auto bike = bikes_.find(uid);
    if (bike == bikes_.end() || !bikeTransform(uid, 1.0, view)) return false;
    Bike& b = bike->second;
    b.position = position - view.unitOffset(b.unit);
    b.yaw = yaw;
    b.pitch = 0.0f;
    b.prevPosition = position;
    b.prevYaw = yaw;
    b.prevPitch = 0.0f;
    return true;
}

Bike& Bikes::bikeForTest(int uid) {
    Bike& b = bikes_[uid];
    b.uid = uid;
    return b;
}

void Bikes::settleBike(Bike& bike, const BikeView& view) const {
    if (!view.anims) return;
    const BikeDescription& d = view.anims->bike;
    const glm::vec3 offset = view.unitOffset(bike.unit);
    const glm::vec3 origin = offset + bike.position;
    const float front = d.frontWheel.y, rear = d.rearWheel.y;
    const std::optional<float> zf =
        groundBelow(view.collision, origin + rotateByYaw(bike.yaw, {0.0f, front, 0.0f}), origin.z + kWheelRayLift, kWheelRayReach);
    const std::optional<float> zr =
        groundBelow(view.collision, origin + rotateByYaw(bike.yaw, {0.0f, rear, 0.0f}), origin.z + kWheelRayLift, kWheelRayReach);
    if (!zf || !zr) return;
    bike.pitch = std::atan2(*zf - *zr, std::max(std::fabs(rear - front), 1.0f));
    // The ground line through both wheels taken under the origin; with both
    // wheels at one place along the bike that line has no slope to take, and
    // the mean of the two heights stands in.
    const float z0 = rear == front ? 0.5f * (*zf + *zr) : *zr + (*zf - *zr) * rear / (rear - front);
    bike.position.z = z0 - offset.z;
}

std::optional<glm::mat4> Bikes::bikeTransform(int uid, double alpha, const BikeView& view) const {
    const auto found = bikes_.find(uid);
    if (found == bikes_.end() || !view.unitIndex(found->second.unit)) return std::nullopt;
    const Bike& b = found->second;
    if (const script::Object* object = view.script.findObject(uid); object && object->hidden && riding_ != uid)
        return std::nullopt;
    const float a = float(alpha);
    const glm::vec3 now = view.unitOffset(b.unit) + b.position;
    const glm::vec3 position = a * now + (1.0f - a) * b.prevPosition;
    const float yaw = b.prevYaw + a * wrapAngle(b.yaw - b.prevYaw);
    const float pitch = a * b.pitch + (1.0f - a) * b.prevPitch;
    const float roll = a * b.roll + (1.0f - a) * b.prevRoll;
    return transform::worldMatrix(position, yaw, pitch, roll);
}

std::optional<glm::vec3> Bikes::bikeMountSpot(int uid, const BikeView& view) const {
    const anim::Clip* clip = view.anims ? view.anims->findClip(kBikeMountClip) : nullptr;
    const auto found = bikes_.find(uid);
    if (!clip || found == bikes_.end() || found->second.phase != BikePhase::Parked || !bikeTransform(uid, 1.0, view))
        return std::nullopt;
    const Bike& b = found->second;
    const double duration = clip->duration();
    const glm::vec3 t = clip->sampleTrack(false, kRootTranslationTrack, duration);
    const float a = clip->rootYawAt(duration);
    const glm::vec2 v{-t.x * std::cos(a) - t.y * std::sin(a), t.x * std::sin(a) - t.y * std::cos(a)};
    return view.unitOffset(b.unit) + b.position + rotateByYaw(b.yaw, {v.x, v.y, -t.z});
}

void Bikes::placeBike(int bikeUid, std::uint32_t instanceUid, int marker, const BikeView& view,
                      const PlayerState& player, BikeHost& host) {
    const auto found = bikes_.find(bikeUid);
    const script::Object* object = view.script.findObject(int(instanceUid));
    if (found == bikes_.end() || !object) return;
    Bike& b = found->second;
    if (riding_ == bikeUid) {
        if (player.state == player_state::kVehicle) {
            pendingBikePlacement_ = {bikeUid, instanceUid, marker, true, view.ticks};
            return;
        }
        riding_ = 0;
    }
    if (!view.units.empty()) b.unit = view.currentUnit().name;
    glm::vec3 target = object->position + object->offset;
    float heading = object->angles.z - kHalfPi;
    if (marker >= 0)
        if (const std::optional<glm::mat4> m = host.objectMarkerTransform(*object, marker)) {
            target = glm::vec3((*m)[3]);
            heading = std::atan2(-(*m)[1].y, -(*m)[1].x);
        }
    const collision::CollisionHit hit =
        view.collision.raycastDefault(target + glm::vec3(0.0f, 0.0f, kWheelRayLift), kDown, kPlaceRayReach);
    if (hit.hit && hit.normal.z >= kGroundNormalZ) target.z = hit.point.z;
    b.position = target - view.unitOffset(b.unit);
    b.yaw = heading;
    b.pitch = b.roll = b.speed = b.steer = 0.0f;
    b.velocity = glm::vec3(0.0f);
    b.airborne = false;
    b.physicsActive = false;
    b.phase = BikePhase::Parked;
    settleBike(b, view);
    b.prevPosition = view.unitOffset(b.unit) + b.position;
    b.prevYaw = heading;
    b.prevPitch = b.pitch;
    b.prevRoll = 0.0f;
}

void Bikes::mountBike(int uid, const BikeView& view, BikeRider rider, BikeHost& host,
                      std::vector<std::string>& messages) {
    const auto found = bikes_.find(uid);
    const std::string notLoaded = "mount: bike " + std::to_string(uid) + " not loaded";
    if (found == bikes_.end()) {
        messages.push_back(notLoaded);
        return;
    }
    Bike& b = found->second;
    if (b.unit.empty() && !view.units.empty()) {
        b.unit = view.currentUnit().name;
        b.position = rider.state.position - view.unitOffset(b.unit);
        b.yaw = rider.state.yaw;
        settleBike(b, view);
    }
    if (!bikeTransform(uid, 1.0, view)) {
        messages.push_back(notLoaded);
        return;
    }
    if (Bike* other = ridden(); other && other != &b) {
        other->phase = BikePhase::Parked;
        other->speed = 0.0f;
    }
    // Refocusing may change the unit set and the merged collision; the view
    // reads them live.
    if (const std::optional<std::size_t> index = view.unitIndex(b.unit); index && *index != view.current)
        host.focusUnit(*index);
    riding_ = uid;
    ++mounts_;
    b.phase = BikePhase::Ride;
    b.speed = b.steer = 0.0f;
    b.airborne = false;
    b.brakeTime = view.anims ? view.anims->bike.brakeRampTime : 0.0f;
    b.phaseTime = 0.0;
    resetWeaponDraw(rider.combat);

    const glm::vec3 at = view.unitOffset(b.unit) + b.position;
    PlayerState& s = rider.state;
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
    host.cameraBehind(b.yaw);
}

} // namespace qz::game
