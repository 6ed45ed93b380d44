// The sample block (an uber crate on a three-axis joint) and the sample
// spikes (a plain object with a damaging box).
#include "support/level/SampleBlock.h"

#include "support/level/SamplePortables.h"
#include "support/level/UberObject.h"
#include "support/physics/PhysicsModel.h"
#include "support/scene/PropModel.h"

namespace qz::testkit {
namespace {

PhysicsModelRecord standingBox(uint32_t dtpId, glm::vec3 size, uint16_t mass, int16_t damage) {
    PhysicsModelRecord m;
    m.dtpId = dtpId;
    PhysicsSegmentRecord segment;
    segment.boundsMin = glm::vec3(-size.x * 0.5f, -size.y * 0.5f, 0.0f);
    segment.boundsMax = glm::vec3(size.x * 0.5f, size.y * 0.5f, size.z);
    PhysicsBoxRecord box;
    box.size = size;
    box.position = {0, 0, size.z * 0.5f};
    box.mass = mass;
    box.signedParam = damage;
    segment.boxes = {box};
    m.segments = {segment};
    return m;
}

UberObjectRecord blockUber() {
    UberObjectRecord u;
    UberJointRecord axes;
    axes.kind = 7;
    axes.bodyA = -1;
    axes.bodyB = 0;
    axes.byte92 = 0; // no limits, no motors
    u.joints = {axes};
    UberSectionRecord section;
    section.model = 0;
    UberStateRecord rest;
    rest.entries = {UberEntryRecord{.kind = 9, .value = 0, .pointers = {uberJoint(0)}}};
    section.states = {rest};
    u.sections = {section};
    return u;
}

} // namespace

DrmFile sampleBlockFile() {
    PhysicsObjectRecord object;
    object.models = {standingBox(7200, glm::vec3(block::kSize), block::kMass, 0)};
    const std::vector<DrmSection> looks = boundsLooks(object.models, 7500, {120, 130, 160});
    DrmFile file = objectPhysicsDrm(object);
    file.sections.insert(file.sections.end(), looks.begin(), looks.end());
    // The physics writer leaves slot 200 empty; the uber writer fills it.
    file.sections[kPhysicsBaseSection].data.resize(200);
    UberLayout layout;
    addUberObject(file, blockUber(), &layout);
    // The handle the player holds to push it, beside its -x face.
    addSectionSpot(file, layout.sections.at(0), 1, glm::vec3(-block::kSize, 0.0f, 0.0f));
    return file;
}

DrmFile sampleSpikesFile() {
    PhysicsObjectRecord object;
    object.models = {standingBox(7300, {spikes::kSize[0], spikes::kSize[1], spikes::kSize[2]}, 0, spikes::kDamage)};
    const std::vector<DrmSection> looks = boundsLooks(object.models, 7520, {80, 80, 85});
    DrmFile file = objectPhysicsDrm(object);
    file.sections.insert(file.sections.end(), looks.begin(), looks.end());
    return file;
}

} // namespace qz::testkit
