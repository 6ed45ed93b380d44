// The sample course's climbing corner: a ladder up to a platform, two
// horizontal poles, a pillar with a perch, climb holds, a ledge with a wall
// behind it and a pit under a grapple point.
#include "support/sample/SampleClimbing.h"

#include "support/anim/GameObject.h"
#include "support/scene/PropModel.h"
#include "support/sample/SampleCourse.h"
#include "support/sample/SampleUnit.h"

#include <array>
#include <numbers>

namespace qz::testkit {
namespace {

constexpr float kFrame = 1.0f / 30.0f;

MarkupItemRecord item(uint8_t kind, uint16_t id, std::vector<glm::vec3> points) {
    MarkupItemRecord r;
    r.kind = kind;
    r.id = id;
    r.points = std::move(points);
    return r;
}

/// The two faces of the quad a, b, c, d.
void quad(CollisionMeshRecord& mesh, std::array<glm::vec3, 4> corners) {
    const uint32_t base = uint32_t(mesh.vertices.size());
    for (const glm::vec3& v : corners) mesh.vertices.push_back({v.x, v.y, v.z});
    mesh.faces.push_back({{base, base + 1, base + 2}, 0, 0x01});
    mesh.faces.push_back({{base, base + 2, base + 3}, 0, 0x01});
}

/// The floor from x -14000 to -3000 round the pit, and the pit's walls and bottom.
void addFloorAndPit(CollisionMeshRecord& mesh) {
    using namespace sample;
    const float x0 = kClimbFloorX0, x1 = -3000.0f, y0 = -3000.0f, y1 = 3000.0f;
    const auto floor = [&](float ax, float ay, float bx, float by) {
        quad(mesh, {glm::vec3(ax, ay, 0), glm::vec3(bx, ay, 0), glm::vec3(bx, by, 0), glm::vec3(ax, by, 0)});
    };
    floor(x0, y0, kPitX0, y1);
    floor(kPitX1, y0, x1, y1);
    floor(kPitX0, y0, kPitX1, kPitY0);
    floor(kPitX0, kPitY1, kPitX1, y1);
    addPit(mesh, kPitX0, kPitY0, kPitX1, kPitY1, kPitDepth);
}

std::vector<MarkupItemRecord> climbingItems() {
    using namespace sample;
    std::vector<MarkupItemRecord> items{
        // p0 the top, p1 and p2 the lower edge: the normal faces -x, towards the climber.
        item(9, kLadderId,
             {{kLadderFaceX, kLadderY + 50.0f, kPlatformZ}, {kLadderFaceX, kLadderY + 50.0f, 0.0f},
              {kLadderFaceX, kLadderY - 50.0f, 0.0f}}),
        item(6, kPoleId, {{kPoleX0, -2500.0f, kPoleZ}, {kPoleX0, -1500.0f, kPoleZ}}),
        item(6, kSecondPoleId, {{kPoleX0 + kPoleSpacing, -2500.0f, kPoleZ}, {kPoleX0 + kPoleSpacing, -1500.0f, kPoleZ}}),
        item(15, kPillarId, {{-10000.0f, -2000.0f, 1000.0f}, {-10000.0f, -2000.0f, 0.0f}}),
        item(13, kPerchId, {{-10050.0f, -2000.0f, 1000.0f}, {-9950.0f, -2000.0f, 1000.0f}}),
        // The top on the left of the point order: the ledge runs -y.
        item(1, kWalledLedgeId, {{-8000.0f, -1500.0f, 600.0f}, {-8000.0f, -2500.0f, 600.0f}}),
    };
    for (uint8_t k = 0; k < 5; ++k) {
        const glm::vec3 grip(-9000.0f, -2300.0f + 150.0f * float(k), 500.0f + 60.0f * float(k));
        items.push_back(item(uint8_t(16 + k), uint16_t(kFirstHoldId + k),
                             {grip, grip + glm::vec3(0.0f, 50.0f, 0.0f), grip + glm::vec3(0.0f, 0.0f, 50.0f)}));
    }
    return items;
}

/// The grapple object: one model with one segment and its grapple point
/// (flags 0x4) at the object's origin; nothing to collide with. It looks
/// like an iron ring hanging from a beam of the ceiling.
DrmFile grappleObjectDrm() {
    constexpr uint32_t kLook = 7180;
    GameObjectFile object;
    PhysicsModelRecord model;
    model.segments.push_back(PhysicsSegmentRecord{});
    model.points.push_back({.id = 0, .flags = 0x4, .position = glm::vec3(0.0f)});
    model.dtpId = kLook + 3;
    nameRenderResource(model, kLook);
    object.physics.models = {model};
    DrmFile file = gameObjectDrm(object);
    const std::vector<PropBox> ring = {{{-300, -40, 60}, {300, 40, 120}}, {{-6, -6, 0}, {6, 6, 60}},
                                       {{-40, -6, -70}, {40, 6, -60}},    {{-40, -6, -10}, {40, 6, 0}},
                                       {{-40, -6, -70}, {-30, 6, 0}},     {{30, -6, -70}, {40, 6, 0}}};
    for (DrmSection& s : propSections(kLook, ring, {120, 100, 80})) file.sections.push_back(std::move(s));
    return file;
}

} // namespace

std::vector<std::pair<std::string, AnimSection>> climbingClips() {
    AnimSection top;
    top.frameCount = 30;
    top.bones.resize(1);
    std::vector<float> forward, rise;
    for (uint16_t i = 0; i < 30; ++i) {
        const float t = float(i + 1) * kFrame;
        forward.push_back(-250.0f * t);
        rise.push_back(575.221f * t);
    }
    top.bones[0].channels[7] = AnimChannel::raw(std::move(forward));
    top.bones[0].channels[8] = AnimChannel::raw(std::move(rise));
    return {{"ladder_detach_ground_top", top}};
}

void addClimbingCourse(LevelUnitRecord& unit, UnitCollisionRecord& collision, SampleInstall& install) {
    using namespace sample;
    CollisionMeshRecord& mesh = collision.groups.at(0).mesh.value();
    addFloorAndPit(mesh);
    addBox(mesh, {kLadderFaceX, 1500.0f, 0.0f}, {-7000.0f, 2500.0f, kPlatformZ});
    addBox(mesh, {-10040.0f, -2040.0f, 0.0f}, {-9960.0f, -1960.0f, 1000.0f});
    addBox(mesh, {-9000.0f, -2500.0f, 0.0f}, {-8800.0f, -1500.0f, 1500.0f});
    addBox(mesh, {-8000.0f, -2500.0f, 0.0f}, {-7900.0f, -1500.0f, 600.0f});
    addBox(mesh, {-7900.0f, -2500.0f, 0.0f}, {-7500.0f, -1500.0f, 1400.0f});
    for (MarkupItemRecord& i : climbingItems()) collision.items.push_back(std::move(i));

    IntroRecord grapple;
    grapple.objectId = uint16_t(kGrappleObjectId);
    grapple.uid = kGrappleUid;
    grapple.position = {0.5f * (kPitX0 + kPitX1), 0.5f * (kPitY0 + kPitY1), kGrappleZ};
    unit.introsA.push_back(grapple);
    install.bigfile.push_back({std::string("pc-w\\") + kGrappleObjectName + ".drm", writeDrm(grappleObjectDrm())});
    appendObjectListEntry(install, kGrappleObjectId, kGrappleObjectName);
}

} // namespace qz::testkit
