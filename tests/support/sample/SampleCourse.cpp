// The sample course: the unit the player's ground movement is played on,
// and the root motion of the player clips that walk, run and turn.
#include "support/sample/SampleCourse.h"
#include "support/sample/FxSample.h"

#include "support/sample/SampleClimbing.h"
#include "support/sample/SampleGround.h"
#include "support/sample/SampleTour.h"
#include "support/sample/SampleUnit.h"
#include "support/sample/SampleTraversal.h"

#include <array>
#include <cmath>
#include <functional>
#include <iterator>
#include <numbers>

namespace qz::testkit {
namespace {

/// The "player" object of the object list (no section file of its own).
constexpr float kFrame = 1.0f / 30.0f;

/// A clip of `frames` frames of 1/30 s whose root channel `channel` holds
/// f(t) at each frame's time t = (i + 1) / 30.
AnimSection rootClip(uint16_t frames, int channel, const std::function<float(float)>& f) {
    AnimSection a;
    a.frameCount = frames;
    a.bones.resize(1);
    std::vector<float> values;
    for (uint16_t i = 0; i < frames; ++i) values.push_back(f(float(i + 1) * kFrame));
    a.bones[0].channels[size_t(channel)] = AnimChannel::raw(std::move(values));
    return a;
}

/// A looping gait clip of one second moving forward (local -y) at `speed`.
AnimSection gait(float speed) {
    return rootClip(30, 7, [speed](float t) { return -speed * t; });
}

/// The climb out of the water: 30 frames rising 200 and moving 300 forward.
AnimSection climbOut() {
    AnimSection a = rootClip(30, 7, [](float t) { return -300.0f * t; });
    std::vector<float> rise;
    for (uint16_t i = 0; i < 30; ++i) rise.push_back(200.0f * float(i + 1) * kFrame);
    a.bones[0].channels[8] = AnimChannel::raw(std::move(rise));
    return a;
}

/// The two faces of the quad a, b, c, d with the face attribute word `attributes`.
void addQuad(CollisionMeshRecord& mesh, std::array<glm::vec3, 4> corners, uint16_t attributes = 0) {
    const uint32_t base = uint32_t(mesh.vertices.size());
    for (const glm::vec3& v : corners) mesh.vertices.push_back({v.x, v.y, v.z});
    mesh.faces.push_back({{base, base + 1, base + 2}, 0, 0x01, attributes});
    mesh.faces.push_back({{base, base + 2, base + 3}, 0, 0x01, attributes});
}

/// The slide-face ramp from the lower tier's y 500 side down to the floor,
/// with its two side walls.
void addRamp(CollisionMeshRecord& mesh) {
    constexpr uint16_t kSlideFace = 0x04;
    const float h = sample::kCourseLowerZ;
    const float y0 = 500.0f;
    const float y1 = y0 + h / std::tan(sample::kCourseRampDegrees * std::numbers::pi_v<float> / 180.0f);
    const float x0 = sample::kCourseRampX0, x1 = sample::kCourseRampX1;
    addQuad(mesh, {glm::vec3(x0, y0, h), glm::vec3(x1, y0, h), glm::vec3(x1, y1, 0), glm::vec3(x0, y1, 0)}, kSlideFace);
    for (const float x : {x0, x1}) {
        const uint32_t base = uint32_t(mesh.vertices.size());
        for (const glm::vec3 v : {glm::vec3(x, y0, h), glm::vec3(x, y0, 0), glm::vec3(x, y1, 0)})
            mesh.vertices.push_back({v.x, v.y, v.z});
        mesh.faces.push_back({{base, base + 1, base + 2}, 0, 0x01, kSlideFace});
    }
}

/// The floor around the pool (the main floor ends at the pool's near
/// side), the basin's bottom and its four walls.
void addPool(CollisionMeshRecord& mesh) {
    const float x0 = sample::kCoursePoolX0, x1 = x0 + sample::kCoursePoolSide;
    const float y0 = -sample::kCoursePoolSide / 2.0f, y1 = sample::kCoursePoolSide / 2.0f;
    const float low = -sample::kCoursePoolDepth;
    addQuad(mesh, {glm::vec3(x0, -3000, 0), glm::vec3(9000, -3000, 0), glm::vec3(9000, y0, 0), glm::vec3(x0, y0, 0)});
    addQuad(mesh, {glm::vec3(x0, y1, 0), glm::vec3(9000, y1, 0), glm::vec3(9000, 3000, 0), glm::vec3(x0, 3000, 0)});
    addQuad(mesh, {glm::vec3(x1, y0, 0), glm::vec3(9000, y0, 0), glm::vec3(9000, y1, 0), glm::vec3(x1, y1, 0)});
    addQuad(mesh, {glm::vec3(x0, y0, low), glm::vec3(x1, y0, low), glm::vec3(x1, y1, low), glm::vec3(x0, y1, low)});
    addQuad(mesh, {glm::vec3(x0, y0, low), glm::vec3(x1, y0, low), glm::vec3(x1, y0, 0), glm::vec3(x0, y0, 0)});
    addQuad(mesh, {glm::vec3(x1, y0, low), glm::vec3(x1, y1, low), glm::vec3(x1, y1, 0), glm::vec3(x1, y0, 0)});
    addQuad(mesh, {glm::vec3(x1, y1, low), glm::vec3(x0, y1, low), glm::vec3(x0, y1, 0), glm::vec3(x1, y1, 0)});
    addQuad(mesh, {glm::vec3(x0, y1, low), glm::vec3(x0, y0, low), glm::vec3(x0, y0, 0), glm::vec3(x0, y1, 0)});
}

/// The pool's water volume: an axis-aligned box of two corners.
MarkupItemRecord poolWater() {
    MarkupItemRecord r;
    r.kind = 10;
    r.id = sample::kCoursePoolWaterId;
    const float x0 = sample::kCoursePoolX0, half = sample::kCoursePoolSide / 2.0f;
    r.points = {glm::vec3(x0, -half, -sample::kCoursePoolDepth),
                glm::vec3(x0 + sample::kCoursePoolSide, half, sample::kCoursePoolWaterZ)};
    return r;
}

IntroRecord playerIntro() {
    IntroRecord r;
    r.objectId = sample::kPlayerObjectId;
    r.uid = sample::kCoursePlayerUid;
    r.position = {0.0f, 0.0f, sample::kCourseUpperZ};
    r.rotation = {0.0f, 0.0f, std::numbers::pi_v<float> / 2.0f}; // the model faces -y: a quarter turn faces +x
    return r;
}

/// The checkpoint behind the spawn: an intro of the object list's
/// "checkpoint" (id 6, no section file of its own).
IntroRecord checkpointIntro() {
    IntroRecord r;
    r.objectId = 6;
    r.uid = sample::kCourseCheckpointUid;
    r.position = {sample::kCourseCheckpoint[0], sample::kCourseCheckpoint[1], sample::kCourseCheckpoint[2]};
    return r;
}

/// The treasure past it, picked up with the interact button.
IntroRecord treasureIntro() {
    IntroRecord r;
    r.objectId = uint16_t(sample::kTreasureId);
    r.uid = sample::kCourseTreasureUid;
    r.position = {sample::kCourseTreasure[0], sample::kCourseTreasure[1], sample::kCourseTreasure[2]};
    return r;
}

} // namespace

void addBox(CollisionMeshRecord& mesh, glm::vec3 low, glm::vec3 high) {
    const uint32_t base = uint32_t(mesh.vertices.size());
    for (int k = 0; k < 8; ++k)
        mesh.vertices.push_back({k & 1 ? high.x : low.x, k & 2 ? high.y : low.y, k & 4 ? high.z : low.z});
    const uint32_t quads[5][4] = {{4, 5, 7, 6}, {0, 1, 5, 4}, {1, 3, 7, 5}, {3, 2, 6, 7}, {2, 0, 4, 6}};
    for (const auto& q : quads) {
        mesh.faces.push_back({{base + q[0], base + q[1], base + q[2]}, 0, 0x01});
        mesh.faces.push_back({{base + q[0], base + q[2], base + q[3]}, 0, 0x01});
    }
}

void addPit(CollisionMeshRecord& mesh, float x0, float y0, float x1, float y1, float depth) {
    const auto quad = [&mesh](std::array<glm::vec3, 4> corners) {
        const uint32_t base = uint32_t(mesh.vertices.size());
        for (const glm::vec3& v : corners) mesh.vertices.push_back({v.x, v.y, v.z});
        mesh.faces.push_back({{base, base + 1, base + 2}, 0, 0x01});
        mesh.faces.push_back({{base, base + 2, base + 3}, 0, 0x01});
    };
    const float low = -depth;
    quad({glm::vec3(x0, y0, low), glm::vec3(x1, y0, low), glm::vec3(x1, y1, low), glm::vec3(x0, y1, low)});
    quad({glm::vec3(x0, y0, low), glm::vec3(x0, y1, low), glm::vec3(x0, y1, 0), glm::vec3(x0, y0, 0)});
    quad({glm::vec3(x1, y1, low), glm::vec3(x1, y0, low), glm::vec3(x1, y0, 0), glm::vec3(x1, y1, 0)});
    quad({glm::vec3(x1, y0, low), glm::vec3(x0, y0, low), glm::vec3(x0, y0, 0), glm::vec3(x1, y0, 0)});
    quad({glm::vec3(x0, y1, low), glm::vec3(x1, y1, low), glm::vec3(x1, y1, 0), glm::vec3(x0, y1, 0)});
}

std::vector<std::pair<std::string, AnimSection>> playerRootMotionClips() {
    const float run = sample::kRunSpeed;
    const float ramp = run / 0.5f; // reaches or leaves the run in 15 frames
    std::vector<std::pair<std::string, AnimSection>> clips{
        {"ng_walk", gait(sample::kWalkSpeed)},
        {"ng_run", gait(run)},
        {"sprint_loop", gait(sample::kSprintSpeed)},
        {"ng_run_start", rootClip(15, 7, [ramp](float t) { return -0.5f * ramp * t * t; })},
        {"ng_running_stop", rootClip(15, 7, [run, ramp](float t) { return -(run * t - 0.5f * ramp * t * t); })},
        {"ng_turn_center", rootClip(15, 2, [](float t) { return std::numbers::pi_v<float> * t / 0.5f; })},
        {"Crouch_Front", gait(sample::kCrouchSpeed)},
        {"ng_roll_front", rootClip(15, 7, [](float t) { return -sample::kRollSpeed * t; })},
        {"swim_climbout", climbOut()},
    };
    std::vector<std::pair<std::string, AnimSection>> traversal = traversalClips();
    clips.insert(clips.end(), std::make_move_iterator(traversal.begin()), std::make_move_iterator(traversal.end()));
    for (auto& clip : climbingClips()) clips.push_back(std::move(clip));
    clips.emplace_back("wading_walk", gait(sample::kWadeSpeed));
    return clips;
}

LevelUnitRecord sampleCourse() {
    LevelUnitRecord u;
    u.unitOrigin = {sample::kCourseOrigin[0], sample::kCourseOrigin[1], sample::kCourseOrigin[2]};
    u.introsA = {playerIntro(), checkpointIntro(), treasureIntro()};
    u.portals = tourPortals("sample_course"); // east past the pool into the range
    return u;
}

UnitCollisionRecord sampleCourseCollision() {
    UnitCollisionRecord c;
    c.modelFlags = {0};
    CollisionMeshRecord mesh;
    mesh.vertices = {{-3000, -3000, 0}, {sample::kCoursePoolX0, -3000, 0}, {sample::kCoursePoolX0, 3000, 0}, {-3000, 3000, 0}};
    mesh.faces = {CollisionFaceRecord{{0, 1, 2}, 0, 0x01}, CollisionFaceRecord{{0, 2, 3}, 0, 0x01}};
    addBox(mesh, {-600, -500, 0}, {sample::kCourseStepX, 500, sample::kCourseUpperZ});
    addBox(mesh, {sample::kCourseStepX, -500, 0}, {sample::kCourseEdgeX, 500, sample::kCourseLowerZ});
    addRamp(mesh);
    addPool(mesh);
    addTraversalCourse(mesh);
    c.groups = {TerrainGroupRecord{.model = 0, .mesh = mesh}};
    c.items = {poolWater()};
    for (MarkupItemRecord& item : traversalItems()) c.items.push_back(std::move(item));
    return c;
}

namespace {

/// The pool's water surface: a sheet over the basin at the water's height,
/// placed by an IMF placement whose name marks it as a water surface, in
/// glazed blue.
void addPoolSurface(LevelUnitRecord& unit) {
    constexpr uint32_t kSurface = 9750, kSurfaceDtp = 9753; // its material and texture are 9751 and 9752
    const float half = sample::kCoursePoolSide / 2.0f;
    const std::vector<PropBox> sheet = {{{-half, -half, -2.0f}, {half, half, 0.0f}}};
    for (DrmSection& s : propSections(kSurface, sheet, {60, 120, 170}, GroundKind::Water)) unit.sections.push_back(std::move(s));
    unit.sections.push_back(imfModelDtp(kSurfaceDtp, kSurface));
    ImfRecord surface;
    surface.transform[3] = {sample::kCoursePoolX0 + half, 0.0f, sample::kCoursePoolWaterZ, 1.0f};
    surface.name = "pool_watersurface";
    surface.modelDtpId = kSurfaceDtp;
    unit.imfs.push_back(surface);
}

} // namespace

void addSampleCourse(SampleInstall& install) {
    LevelUnitRecord unit = sampleCourse();
    UnitCollisionRecord collision = sampleCourseCollision();
    addClimbingCourse(unit, collision, install);
    addCollisionGround(unit, collision, groundLook(9700, {205, 185, 140}, {170, 95, 65}));
    addPoolSurface(unit);
    ComposedLevelUnit course = composeLevelUnit(unit);
    addUnitCollision(course, collision);
    install.bigfile.push_back({sample::kCourse, writeDrm(course.file)});
}

} // namespace qz::testkit
