// The sample course: the unit the player's ground movement is played on,
// and the root motion of the player clips that walk, run and turn.
#include "support/sample/SampleCourse.h"

#include <cmath>
#include <functional>
#include <numbers>

namespace qz::testkit {
namespace {

/// The "player" object of the object list (no section file of its own).
constexpr uint16_t kPlayerObjectId = 5;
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

/// The faces of a box from `low` to `high` without its bottom.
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

IntroRecord playerIntro() {
    IntroRecord r;
    r.objectId = kPlayerObjectId;
    r.uid = sample::kCoursePlayerUid;
    r.position = {0.0f, 0.0f, sample::kCourseUpperZ};
    r.rotation = {0.0f, 0.0f, std::numbers::pi_v<float> / 2.0f}; // the model faces -y: a quarter turn faces +x
    return r;
}

} // namespace

std::vector<std::pair<std::string, AnimSection>> playerRootMotionClips() {
    const float run = sample::kRunSpeed;
    const float ramp = run / 0.5f; // reaches or leaves the run in 15 frames
    return {
        {"ng_walk", gait(sample::kWalkSpeed)},
        {"ng_run", gait(run)},
        {"sprint_loop", gait(sample::kSprintSpeed)},
        {"ng_run_start", rootClip(15, 7, [ramp](float t) { return -0.5f * ramp * t * t; })},
        {"ng_running_stop", rootClip(15, 7, [run, ramp](float t) { return -(run * t - 0.5f * ramp * t * t); })},
        {"ng_turn_center", rootClip(15, 2, [](float t) { return std::numbers::pi_v<float> * t / 0.5f; })},
    };
}

LevelUnitRecord sampleCourse() {
    LevelUnitRecord u;
    u.unitOrigin = {sample::kCourseOrigin[0], sample::kCourseOrigin[1], sample::kCourseOrigin[2]};
    u.introsA = {playerIntro()};
    return u;
}

UnitCollisionRecord sampleCourseCollision() {
    UnitCollisionRecord c;
    c.modelFlags = {0};
    CollisionMeshRecord mesh;
    mesh.vertices = {{-3000, -3000, 0}, {9000, -3000, 0}, {9000, 3000, 0}, {-3000, 3000, 0}};
    mesh.faces = {CollisionFaceRecord{{0, 1, 2}, 0, 0x01}, CollisionFaceRecord{{0, 2, 3}, 0, 0x01}};
    addBox(mesh, {-600, -500, 0}, {sample::kCourseStepX, 500, sample::kCourseUpperZ});
    addBox(mesh, {sample::kCourseStepX, -500, 0}, {sample::kCourseEdgeX, 500, sample::kCourseLowerZ});
    c.groups = {TerrainGroupRecord{.model = 0, .mesh = mesh}};
    return c;
}

void addSampleCourse(SampleInstall& install) {
    ComposedLevelUnit course = composeLevelUnit(sampleCourse());
    addUnitCollision(course, sampleCourseCollision());
    install.bigfile.push_back({sample::kCourse, writeDrm(course.file)});
}

} // namespace qz::testkit
