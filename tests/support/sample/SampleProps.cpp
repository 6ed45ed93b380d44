// Render models of the sample install's props, built from boxes, and the
// player's gear files.
#include "support/sample/SampleProps.h"

#include "support/sample/SampleUnit.h"
#include "support/scene/GearLightFile.h"

namespace qz::testkit {
namespace {

constexpr uint32_t kCheckpointObjectId = 6;

} // namespace

DrmFile propObjectFile(ObjectData object, uint32_t base, const std::vector<PropBox>& boxes,
                       std::array<uint8_t, 3> colour) {
    object.models = {ObjectModel{.dtpId = base + 3, .renderResourceId = base}};
    DrmFile file = objectDrm(object);
    for (DrmSection& s : propSections(base, boxes, colour)) file.sections.push_back(std::move(s));
    return file;
}

namespace {

LightRecord flashlight(uint32_t kind, float radius, float intensity) {
    LightRecord r;
    r.kind = kind;
    r.radius = radius;
    r.intensity = intensity;
    r.params = {0.9f, 0.7f, 0.0f}; // the spot's inner and outer cone
    r.colour = {255, 245, 225};
    for (size_t i = 0; i < r.ramp.size(); ++i) r.ramp[i] = 1.0f - float(i) / 254.0f;
    r.rampScale = 1.0f;
    r.cookieParams = {1.0f, 0.0f, 0.0f, 0.0f};
    return r;
}

} // namespace

void addSampleGear(SampleInstall& install) {
    ObjectData player;
    player.objectId = sample::kPlayerObjectId;
    player.baseId = 7100;
    player.flags = kObjectNeverDrawn;
    install.bigfile.push_back({"pc-w\\player.drm", writeDrm(objectDrm(player))});

    // A post with a pennant, where the game restarts the player.
    ObjectData checkpoint;
    checkpoint.objectId = kCheckpointObjectId;
    checkpoint.baseId = 7110;
    const std::vector<PropBox> post = {{{-8, -8, 0}, {8, 8, 180}}, {{8, -2, 130}, {70, 2, 175}}};
    install.bigfile.push_back({"pc-w\\checkpoint.drm", writeDrm(propObjectFile(checkpoint, 7120, post, {60, 120, 230}))});

    // The gear drawn in the player's hand and in flight: the grenade (a
    // body with its lever) and the grapple hook, plain model files. The
    // hook is posed with its origin at the grapple point and its y axis
    // along the rope towards that point: its shank runs along y, with the
    // eye for the rope at -y and the crossbar with three prongs curling back
    // towards the rope at +y, past the point it holds.
    const std::vector<PropBox> grenade = {{{-5, -5, -6}, {5, 5, 6}}, {{-1, -7, 2}, {1, -5, 10}}, {{-2, -2, 6}, {2, 2, 9}}};
    install.bigfile.push_back({"pc-w\\pr_grenade.drm", writeDrm(DrmFile{.sections = propSections(7160, grenade, {70, 95, 55})})});
    const std::vector<PropBox> hook = {{{-2, -20, -2}, {2, 20, 2}},   {{-3, -26, -3}, {3, -20, 3}},
                                       {{-14, 20, -2}, {14, 24, 2}},  {{-2, 20, -14}, {2, 24, 14}},
                                       {{-16, 12, -2}, {-12, 24, 2}}, {{12, 12, -2}, {16, 24, 2}},
                                       {{-2, 12, 12}, {2, 24, 16}}};
    install.bigfile.push_back(
        {"pc-w\\pr_grapplinghook.drm", writeDrm(DrmFile{.sections = propSections(7170, hook, {150, 150, 160})})});

    // The flashlight: a spot (the units that cast it) and an omni glow whose
    // reach, from the hand, takes in the floor around the player.
    constexpr uint32_t kSpotId = 7130, kOmniId = 7131;
    install.bigfile.push_back(
        {"pc-w\\g_personal_light.drm",
         writeDrm(gearLightFile({kSpotId, kOmniId}, {{kSpotId, flashlight(1, 1500.0f, 2.0f)},
                                                     {kOmniId, flashlight(0, 700.0f, 1.0f)}}))});
}

} // namespace qz::testkit
