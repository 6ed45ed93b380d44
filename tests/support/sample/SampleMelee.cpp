// The melee objects of the sample range: the carryable crate and the
// kickable urn.
#include "support/sample/SampleMelee.h"

#include "support/anim/Animation.h"
#include "support/level/SamplePortables.h"
#include "support/level/UberObject.h"
#include "support/sample/SampleAnim.h"
#include "support/sample/SampleProps.h"
#include "support/sample/SampleRange.h"
#include "support/script/ScriptAssembler.h"

namespace qz::testkit {
namespace {

namespace sa = script;

constexpr uint32_t kUberBaseClass = 1050; ///< "uberobjectbase"
constexpr uint32_t kPortableClass = 1051; ///< "portablebase"
constexpr uint32_t kHostedMark = 0xB00B;
constexpr uint32_t kRecordSize = 84;
constexpr uint32_t kThrowValues = 52;
constexpr uint32_t kFirstEventSection = 1045;
constexpr uint32_t kHxCrateDtp = 10400;
constexpr uint32_t kHxUrnDtp = 10410;
constexpr uint32_t kHxCrateLook = 10420; ///< the crate's render resource; its material and texture follow
constexpr uint32_t kHxUrnLook = 10430;

GameEvent event(uint16_t frame, int16_t id) {
    GameEvent e;
    e.frame = frame;
    e.id = id;
    return e;
}

sa::ClassDef namedClass(uint32_t id, const char* name) {
    sa::ClassDef c;
    c.id = id;
    c.name = name;
    return c;
}

} // namespace

GameObjectFile crateObject() {
    using namespace sample;
    GameObjectFile object;
    object.physics.models = {boxAt(kHxCrateDtp, glm::vec3(kHxCrateSize), {0.0f, 0.0f, kHxCrateSize / 2.0f}, 10)};
    const float half = kHxCrateSize / 2.0f;
    nameRenderResource(object.physics.models[0], kHxCrateLook);
    for (DrmSection& s : propSections(kHxCrateLook, {{{-half, -half, 0}, {half, half, kHxCrateSize}}}, {150, 105, 60}))
        object.sections.push_back(std::move(s));
    const std::array<std::pair<uint16_t, const char*>, 4> roles{{{kHxCratePickupClip, "hosted_pickup"},
                                                                 {kHxCratePutDownClip, "hosted_putdown"},
                                                                 {kHxCrateThrowClip, "hosted_throw"},
                                                                 {kHxCrateMeleeClip, "hosted_melee"}}};
    const std::array<std::vector<GameEvent>, 4> events{{{event(kHxCrateAttachFrame, 78)},
                                                        {event(kHxCrateReleaseFrame, 79)},
                                                        {event(kHxCrateThrowFrame, 83)},
                                                        {event(kHxCrateHitStart, 14), event(kHxCrateHitEnd, 13)}}};
    for (std::size_t i = 0; i < roles.size(); ++i) {
        const uint32_t eventSection = kFirstEventSection + uint32_t(i);
        object.animations.push_back({roles[i].first, eventSection, std::string(roles[i].second)});
        object.sections.push_back(animationDrmSection(roles[i].first, framesClip(kHxCrateClipFrames)));
        object.sections.push_back(gameEventSection(eventSection, events[i]));
    }
    GameRecord r;
    r.bytes.zeros(kRecordSize).putU32(4, kHostedMark);
    for (std::size_t i = 0; i < kHxCrateThrow.size(); ++i) r.bytes.putF32(kThrowValues + 4 * uint32_t(i), kHxCrateThrow[i]);
    object.record = std::move(r);
    return object;
}

DrmFile urnFile() {
    PhysicsObjectRecord object;
    object.models = {boxAt(kHxUrnDtp, {60.0f, 60.0f, 100.0f}, {0.0f, 0.0f, 50.0f}, 0)};
    nameRenderResource(object.models[0], kHxUrnLook);
    DrmFile file = objectPhysicsDrm(object);
    // The physics writer leaves slot 200 empty; the uber writer fills it.
    file.sections[kPhysicsBaseSection].data.resize(200);
    // The section can be damaged, and a damageable section resting in
    // state 0 is spent: broken is state 0, the standing urn state 1.
    UberSectionRecord section;
    section.model = 0;
    section.byte82 = 1; // damageable
    UberTransitionRecord broken;
    broken.targetState = 0;
    broken.triggerKind = 7;
    broken.triggerValue = sample::kHxUrnImpactSpeed;
    section.transitions = {broken};
    UberStateRecord standing;
    standing.transitionSlots = {0};
    section.states = {UberStateRecord{}, standing};
    section.defaultState = 1;
    UberObjectRecord u;
    u.sections = {section};
    addUberObject(file, u);
    // A round-bellied jar: the belly, then the neck.
    for (DrmSection& s : propSections(kHxUrnLook, {{{-28, -28, 0}, {28, 28, 75}}, {{-16, -16, 75}, {16, 16, 100}}},
                                      {175, 95, 55}))
        file.sections.push_back(std::move(s));
    return file;
}

void addMeleeIntros(LevelUnitRecord& unit) {
    unit.introsA.push_back(introAt(uint16_t(sample::kHxCrateId), sample::kHxCrateUid, sample::kHxCrateAt));
    unit.introsA.back().value124 = kPortableClass;
    unit.introsA.push_back(introAt(uint16_t(sample::kHxUrnId), sample::kHxUrnUid, sample::kHxUrnAt));
    unit.introsA.back().value124 = kUberBaseClass;
    // The unit's own section comes first in its file: the classes follow it.
    sa::Assembly scripts = sa::assemble({namedClass(kUberBaseClass, "uberobjectbase"),
                                         namedClass(kPortableClass, "portablebase")},
                                        {DrmSection{}});
    for (std::size_t i = 1; i < scripts.file.sections.size(); ++i) unit.sections.push_back(std::move(scripts.file.sections[i]));
}

void addMeleeFiles(SampleInstall& install) {
    install.bigfile.push_back({"pc-w\\" + std::string(sample::kHxCrateName) + ".drm", gameObjectBytes(crateObject())});
    install.bigfile.push_back({"pc-w\\" + std::string(sample::kHxUrnName) + ".drm", writeDrm(urnFile())});
}

} // namespace qz::testkit
