// The sample track: a long flat floor with a parked motorcycle, the unit
// the motorcycle is ridden on.
#include "support/sample/SampleTrack.h"
#include "support/sample/SampleGround.h"

#include "support/sample/FxSample.h"
#include "support/sample/SampleRange.h"
#include "support/sample/SampleTour.h"
#include "support/sample/SampleUnit.h"
#include "support/sample/SampleWeather.h"

namespace qz::testkit {
namespace {

/// The "player" and "checkpoint" objects of the object list (no section
/// files of their own).
constexpr uint16_t kCheckpointObjectId = 6;

glm::vec3 at(const float (&p)[3]) { return {p[0], p[1], p[2]}; }
constexpr uint16_t kClipFrames = 30; ///< one second at the default frame length

/// A clip whose root moves along its local x from `from` to `to`, frame 0
/// at `from` and the last frame at `to`.
AnimSection sideways(float from, float to) {
    AnimSection a;
    a.frameCount = kClipFrames;
    a.bones.resize(1);
    std::vector<float> x;
    for (uint16_t i = 0; i < kClipFrames; ++i) x.push_back(from + (to - from) * float(i) / float(kClipFrames - 1));
    a.bones[0].channels[6] = AnimChannel::raw(std::move(x));
    return a;
}

} // namespace

std::vector<std::pair<std::string, AnimSection>> motorcycleRootMotionClips() {
    // The bike's left is its local +x: the mount ends where its root has
    // moved by -kMountSide, so it starts that far at the left.
    return {{"motorcycle_mount_cycle", sideways(0.0f, -sample::kMountSide)},
            {"motorcycle_dismount_cycle", sideways(0.0f, sample::kMountSide)}};
}

AnimSection motorcycleSeatedClip() {
    AnimSection a;
    a.frameCount = 1;
    a.bones.resize(79);
    // Rotations are rotation vectors (radians about each axis); a
    // translation channel replaces the bone's rest offset component.
    const auto set = [&a](size_t bone, size_t channel, float value) {
        a.bones[bone].channels[channel] = AnimChannel::constant(value);
    };
    set(1, 8, 65.0f);       // the pelvis at 165 instead of 200: on the seat's top at 160
    set(14, 0, 0.35f);      // the upper body leans forward (toward -y)
    for (const auto& [hip, side] : {std::pair{size_t(4), 1.0f}, std::pair{size_t(9), -1.0f}}) {
        set(hip, 0, -1.3f);        // the thigh forward, near level
        set(hip, 1, -0.4f * side); // and out past the tank's side
        set(hip + 1, 0, 1.3f);     // the shin back down
    }
    set(53, 0, -1.0f); // the upper arms forward
    set(78, 0, -1.0f);
    return a;
}

LevelUnitRecord sampleTrack() {
    LevelUnitRecord u;
    u.introsA = {introAt(sample::kPlayerObjectId, sample::kTrackPlayerUid, {0.0f, 0.0f, 0.0f}),
                 introAt(uint16_t(sample::kMotorcycleObjectId), sample::kTrackBikeUid, {sample::kTrackBikeX, 0.0f, 0.0f}),
                 introAt(uint16_t(sample::kTorchId), sample::kTrackTorchUid, at(sample::kTrackTorchAt)),
                 introAt(uint16_t(sample::kRainfxId), sample::kTrackRainUid, at(sample::kTrackRainAt)),
                 introAt(kCheckpointObjectId, sample::kTrackCheckpointUid, at(sample::kTrackCheckpoint))};
    u.portals = tourPortals("sample_track"); // west back to the arena
    return u;
}

UnitCollisionRecord sampleTrackCollision() {
    UnitCollisionRecord c;
    c.modelFlags = {0};
    CollisionMeshRecord mesh;
    const float x0 = sample::kTrackStartX, x1 = x0 + sample::kTrackLength, h = sample::kTrackHalfWidth;
    mesh.vertices = {{x0, -h, 0}, {x1, -h, 0}, {x1, h, 0}, {x0, h, 0}};
    mesh.faces = {CollisionFaceRecord{{0, 1, 2}, 0, 0x01}, CollisionFaceRecord{{0, 2, 3}, 0, 0x01}};
    c.groups = {TerrainGroupRecord{.model = 0, .mesh = mesh}};
    return c;
}

void addSampleTrack(SampleInstall& install) {
    LevelUnitRecord record = sampleTrack();
    const UnitCollisionRecord collision = sampleTrackCollision();
    addCollisionGround(record, collision, groundLook(9740, {95, 95, 100}, {200, 180, 60}));
    ComposedLevelUnit track = composeLevelUnit(record);
    track.file.dependencies = {"motorcycle"};
    addUnitCollision(track, collision);
    install.bigfile.push_back({sample::kTrack, writeDrm(track.file)});
    appendObjectListEntry(install, sample::kMotorcycleObjectId, "motorcycle");
}

} // namespace qz::testkit
