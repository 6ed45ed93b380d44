// The sample plank (a breakable), the sample idol (a portable) and the
// sample pedestal (an uber receiver of the idol).
#include "support/level/SamplePortables.h"

#include "support/level/UberObject.h"
#include "support/physics/BreakableRecord.h"
#include "support/physics/PhysicsModel.h"
#include "support/scene/PropModel.h"

namespace qz::testkit {
namespace {

constexpr float kSpotScale = 3.1605f; ///< the reader's factor for spot lengths

PhysicsSpotRecord cylinderSpot(uint32_t kind, glm::vec3 centre, std::vector<uint16_t> ids) {
    PhysicsSpotRecord s;
    s.kind = kind;
    s.id = 0;
    s.value = 1; // an upright cylinder
    s.position = centre / kSpotScale;
    s.sizeA = kSpotRadius / kSpotScale;
    s.sizeB = kSpotHeight / kSpotScale;
    s.objectIds = std::move(ids);
    return s;
}

} // namespace

PhysicsModelRecord boxAt(uint32_t dtpId, glm::vec3 size, glm::vec3 centre, uint16_t mass) {
    PhysicsModelRecord m;
    m.dtpId = dtpId;
    PhysicsSegmentRecord segment;
    segment.boundsMin = centre - size * 0.5f;
    segment.boundsMax = centre + size * 0.5f;
    PhysicsBoxRecord box;
    box.size = size;
    box.position = centre;
    box.mass = mass;
    segment.boxes = {box};
    m.segments = {segment};
    return m;
}

DrmFile samplePlankFile() {
    using namespace plank;
    const glm::vec3 half(kLength / 2.0f, kWidth, kThickness);
    PhysicsObjectRecord object;
    object.data = PhysicsDataBlock{.kind = 30};
    PhysicsModelRecord whole = boxAt(8200, {kLength, kWidth, kThickness}, {0, 0, -kThickness / 2.0f}, 20);
    PhysicsModelRecord left = boxAt(8201, half, {-kLength / 4.0f, 0, -kThickness / 2.0f}, 10);
    PhysicsModelRecord right = boxAt(8202, half, {kLength / 4.0f, 0, -kThickness / 2.0f}, 10);
    // A ledge along the far long edge of piece 0.
    PhysicsPieceRecord ledge;
    ledge.kind = 1;
    ledge.outline = {{-kLength / 2.0f, kWidth / 2.0f, 0}, {0, kWidth / 2.0f, 0}};
    left.pieces = {ledge};
    object.models = {whole, left, right};
    const std::vector<DrmSection> looks = boundsLooks(object.models, 8300, {160, 120, 70});
    DrmFile file = objectPhysicsDrm(object);
    file.sections.insert(file.sections.end(), looks.begin(), looks.end());
    BreakableRecord r;
    r.hitCount = 1;
    r.pieceModels = {1, 2};
    r.stages = {BreakableStageRecord{.kind = 2, .delay = kDelay}};
    r.conditions = {BreakableConditionRecord{.triggers = 0x08, .stage = 0}};
    addBreakableRecord(file, r);
    return file;
}

DrmFile sampleIdolFile() {
    PhysicsObjectRecord object;
    PhysicsDataBlock data;
    data.kind = 1;
    data.spotSets = {PhysicsSpotSetRecord{.id = 0, .spots = {cylinderSpot(4, glm::vec3(0.0f), {})}}};
    object.data = data;
    object.models = {boxAt(8210, {40, 40, 60}, {0, 0, 30}, 0)};
    const std::vector<DrmSection> looks = boundsLooks(object.models, 8340, {230, 190, 60});
    DrmFile file = objectPhysicsDrm(object);
    file.sections.insert(file.sections.end(), looks.begin(), looks.end());
    return file;
}

void addSectionSpot(DrmFile& file, uint32_t sectionRecord, uint32_t kind, glm::vec3 centre,
                    std::vector<uint16_t> objectIds) {
    DrmSection& base = file.sections.at(kPhysicsBaseSection);
    PhysicsSpotSetRecord set{.id = 0, .spots = {cylinderSpot(kind, centre, std::move(objectIds))}};
    const uint32_t header = appendSpotSet(base, set);
    base.localPointers.push_back({sectionRecord + 64, header});
}

DrmFile samplePedestalFile() {
    PhysicsObjectRecord object;
    object.models = {boxAt(8220, {100, 100, 120}, {0, 0, 60}, 0)};
    const std::vector<DrmSection> looks = boundsLooks(object.models, 8350, {210, 205, 195});
    DrmFile file = objectPhysicsDrm(object);
    file.sections.insert(file.sections.end(), looks.begin(), looks.end());
    // The physics writer leaves slot 200 empty; the uber writer fills it.
    file.sections[kPhysicsBaseSection].data.resize(200);
    UberObjectRecord u;
    UberSectionRecord section;
    section.model = 0;
    UberTransitionRecord fill;
    fill.targetState = uint32_t(pedestal::kFilled);
    fill.triggerKind = 22;
    section.transitions = {fill};
    UberStateRecord empty;
    empty.transitionSlots = {0};
    section.states = {empty, UberStateRecord{}};
    u.sections = {section};
    UberLayout layout;
    addUberObject(file, u, &layout);
    addSectionSpot(file, layout.sections.at(0), 5, glm::vec3(0.0f), {uint16_t(idol::kObjectId)});
    return file;
}

} // namespace qz::testkit
