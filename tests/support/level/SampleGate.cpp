// The sample swing gate: a hinged object model whose joint sound is linked
// from its data block.
#include "support/level/SampleGate.h"

#include "support/audio/AudioPlex.h"
#include "support/physics/PhysicsModel.h"
#include "support/scene/PropModel.h"

namespace qz::testkit {

DrmFile sampleSwingGateFile() {
    namespace g = swing_gate;
    PhysicsObjectRecord gate;
    gate.data = PhysicsDataBlock{.kind = 34};
    gate.data->kind34 = PhysicsDataBlock::Kind34{.head = {0, 0, 90}, .linked = true};
    PhysicsBoxRecord box;
    box.size = {g::kSize[0], g::kSize[1], g::kSize[2]};
    box.position = {g::kSize[0] * 0.5f, 0.0f, g::kSize[2] * 0.5f};
    box.mass = g::kMass;
    PhysicsSegmentRecord segment;
    segment.boxes = {box};
    segment.boundsMin = {0.0f, -g::kSize[1] * 0.5f, 0.0f};
    segment.boundsMax = {g::kSize[0], g::kSize[1] * 0.5f, g::kSize[2]};
    PhysicsModelRecord model;
    model.dtpId = g::kModelDtpId;
    model.segments = {segment};
    model.jointFrames = {PhysicsJointFrameRecord{}};
    gate.models = {model};
    const std::vector<DrmSection> looks = boundsLooks(gate.models, g::kLookId, {150, 110, 70});
    // The tone's section follows the physics sections and the looks.
    const uint32_t sound = uint32_t(objectPhysicsDrm(gate).sections.size() + looks.size());
    gate.data->kind34->linkTarget = std::array<uint32_t, 2>{sound, 0};
    DrmFile file = objectPhysicsDrm(gate);
    file.sections.insert(file.sections.end(), looks.begin(), looks.end());
    PlexBuilder tone;
    file.sections.push_back(tone.section(g::kSoundId, tone.oscillator(g::kToneHz, g::kToneSeconds, 0)));
    return file;
}

} // namespace qz::testkit
