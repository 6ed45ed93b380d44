// The sample lever: a switch with grab points, an uber object of one
// section whose grab spot pulls it.
#include "support/level/SampleLever.h"

#include "support/level/SamplePortables.h"
#include "support/level/UberObject.h"
#include "support/physics/PhysicsModel.h"
#include "support/scene/PropModel.h"

namespace qz::testkit {

DrmFile sampleLeverFile() {
    namespace l = lever;
    PhysicsObjectRecord object;
    object.models = {boxAt(7250, {l::kSize[0], l::kSize[1], l::kSize[2]}, {0, 0, l::kSize[2] / 2.0f}, l::kMass)};
    const std::vector<DrmSection> looks = boundsLooks(object.models, 7550, {200, 60, 40});
    DrmFile file = objectPhysicsDrm(object);
    file.sections.insert(file.sections.end(), looks.begin(), looks.end());
    // The physics writer leaves slot 200 empty; the uber writer fills it.
    file.sections[kPhysicsBaseSection].data.resize(200);
    UberObjectRecord u;
    UberSectionRecord section;
    section.model = 0;
    UberTransitionRecord pull;
    pull.targetState = uint32_t(l::kPulled);
    pull.triggerKind = 20;
    pull.triggerValue = 8;
    section.transitions = {pull};
    UberStateRecord rest;
    rest.transitionSlots = {0};
    section.states = {rest, UberStateRecord{}};
    section.defaultState = uint32_t(l::kRest);
    u.sections = {section};
    UberLayout layout;
    addUberObject(file, u, &layout);
    addSectionSpot(file, layout.sections.at(0), 8, glm::vec3(l::kSpotAt[0], l::kSpotAt[1], l::kSpotAt[2]));
    return file;
}

} // namespace qz::testkit
