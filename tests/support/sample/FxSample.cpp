#include "support/sample/FxSample.h"

#include "support/archive/Bytes.h"
#include "support/fx/FxFilter.h"
#include "support/fx/FxObject.h"
#include "support/fx/FxRecords.h"
#include "support/scene/LightRecord.h"
#include "support/scene/Material.h"
#include "support/scene/Pcd9.h"
#include "support/scene/PropModel.h"
#include "support/sample/SampleUnit.h"

#include <cmath>

namespace qz::testkit {
namespace {

/// The model DTPs of the torch and the treasure; each names the render
/// resource one above it, whose material and texture follow.
constexpr uint32_t kTorchLook = 8400;
constexpr uint32_t kTreasureLook = 8410;

DrmSection smallTexture(uint32_t id) {
    Pcd9Texture t;
    t.width = 4;
    t.height = 4;
    t.pixels = pcd9PatternPixels(t, uint8_t(id));
    return textureSection(id, writePcd9(t));
}

FxEffectSection torchEffects() {
    FxEffectSection e;
    e.id = 102;
    FxParticleRecord flame;
    flame.flags = 1;
    flame.firstSize = 24.0f;
    flame.firstColour = 0xFF2080FFu;
    flame.lastColour = 0x00000040u;
    flame.lastSize = 1.0f;
    flame.key1 = {0, 16.0f, 1, 50};
    flame.lifeFrames = 20;
    flame.emitterFrames = -1; // burns for as long as the torch stands
    flame.rate = 2.0f;
    flame.velocity = {0.0f, 0.0f, 3.0f};
    flame.frames = FxIdList{{501, 502}, std::nullopt, std::nullopt};
    FxParticleRecord smoke;
    smoke.lifeFrames = 40;
    smoke.firstColour = 0x80808080u;
    smoke.lastSize = -1.0f;
    smoke.materialRef = 300;
    e.particles = {flame, smoke};
    FxGlowRecord glow;
    glow.flags = 1;
    glow.kind = 1;
    glow.size = 24;
    e.glows = {glow};
    FxLightRecord light;
    light.lifeFrames = 30;
    light.startColour = {255, 160, 64};
    light.endColour = {128, 64, 0};
    light.flags = 1;
    light.startRadius = 200;
    light.endRadius = 150;
    light.lightId = 110;
    e.lights = {light};
    FxFilterRecord filter;
    filter.colour = 0x40FF8000u;
    filter.intensity128 = 64;
    filter.holdFrames = -1;
    filter.resourceId = 111;
    e.filters = {filter};
    FxTrailRecord trail;
    trail.materialId = 300;
    trail.segmentA = 1;
    trail.segmentB = 2;
    trail.segmentFrames = 4;
    e.trails = {trail};
    FxBoltRecord bolt;
    bolt.lifeFrames = 10;
    bolt.textureA = 501;
    bolt.textureB = 503;
    e.bolts = {bolt};
    e.fades = {FxFadeRecord{0, 4096, 30, 0}};
    e.aliases = {FxAliasRecord{1, 0, 1}, FxAliasRecord{2, 6, 0}};
    return e;
}

} // namespace

namespace {

/// The model DTP `dtp` (104 bytes) naming render resource dtp + 1, and that
/// resource's box model, texture and material.
std::vector<DrmSection> lookSections(uint32_t dtp, const std::vector<PropBox>& boxes, std::array<uint8_t, 3> colour) {
    DrmSection model;
    model.type = 7;
    model.id = dtp;
    model.data = Bytes().zeros(104).putU32(100, dtp + 1).data();
    model.fifthList = {{100, 12}};
    std::vector<DrmSection> out{model};
    for (DrmSection& s : propSections(dtp + 1, boxes, colour)) out.push_back(std::move(s));
    return out;
}

} // namespace

DrmFile sampleTorchDrm() {
    DrmFile file;
    file.sections.push_back(objectSection({1, 100, 101, 102, 12}));
    FxObjectBase base;
    base.id = 100;
    base.flags = 0x00000005;
    base.animations = {{103, "burn", std::nullopt}, {104, "idle", std::nullopt}};
    base.soundSlots = {{FxTarget{6, 0}, 1}, {std::nullopt, 0}};
    base.baseData = std::vector<uint8_t>{0x2A, 0x00, 0x07, 0x00, 1, 2, 3, 4};
    base.modelDtps = {kTorchLook};
    file.sections.push_back(objectBaseSection(base));
    file.sections.push_back(eventSection(101, {fxEvent(0x2001, 0, 0, 3, 0, 0, 0), fxEvent(0x2002, 0, 0, 96, 0, 0x0100, 0),
                                               targetEvent(0, 5, 1, 2, FxTarget{6, 4})}));
    file.sections.push_back(effectSection(torchEffects()));
    file.sections.push_back(eventSection(103, {fxEvent(0x2001, 10, 0, 6, 0, 0, 0)}, 4));
    file.sections.push_back(eventSection(104, {fxEvent(0x2002, 0, 0, 5, 0, 0, 0)}, 4));
    DrmSection sound;
    sound.type = 7;
    sound.id = 105;
    sound.data = std::vector<uint8_t>(16, 0x11);
    file.sections.push_back(sound);
    MaterialSection material;
    material.id = 300;
    material.alphaMode = 5;
    material.group1First = 2;
    material.group2First = 2;
    material.stages = {{503, 0, 1, 0, 0}, {504, 3, 1, 0, 0}};
    file.sections.push_back(materialSection(material));
    LightRecord light;
    light.radius = 180.0f;
    light.intensity = 1.0f;
    light.colour = {255, 170, 90};
    file.sections.push_back(lightSection(light, 110));
    FilterResourceRecord resource = patternedFilterResource();
    file.sections.push_back(filterResourceSection(resource, 111));
    for (uint32_t id : {501u, 502u, 503u, 504u}) file.sections.push_back(smallTexture(id));
    // The torch: a pole with a bowl on top.
    for (DrmSection& s : lookSections(kTorchLook, {{{-4, -4, 0}, {4, 4, 120}}, {{-12, -12, 120}, {12, 12, 135}}},
                                      {110, 80, 50}))
        file.sections.push_back(std::move(s));
    return file;
}

DrmFile sampleFxUnitDrm() {
    DrmFile file;
    FxPointSetList list;
    FxPointSetRecord splash;
    splash.name = "splash";
    splash.id = 7;
    splash.pointSetId = sample::kFxUnitPointSetA;
    splash.value = 3;
    splash.transform[12] = 10.0f;
    const auto at = [](float x, float y, float z) {
        return std::array<float, 16>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
    };
    splash.extraPoints = {at(0, 0, 0), at(2, 0, 0), at(4, 6, 0)};
    FxPointSetRecord drip;
    drip.name = "drip";
    drip.id = 8;
    drip.pointSetId = sample::kFxUnitPointSetB;
    list.records = {splash, drip};
    file.sections.push_back(pointSetListSection(list));
    file.sections.push_back(pointSetSection(sample::kFxUnitPointSetA, 210, {fxEvent(0x2001, 0, 0, 3, 0, 0, 0)}));
    file.sections.push_back(pointSetSection(sample::kFxUnitPointSetB, 210, {fxEvent(0x2001, 0, 0, 6, 0, 0, 0)}));
    FxEffectSection effect;
    effect.id = 210;
    FxParticleRecord drop;
    drop.flags = 1;
    drop.lifeFrames = 12;
    drop.frames = FxIdList{{601}, std::nullopt, std::nullopt};
    effect.particles = {drop};
    FxGlowRecord glow;
    glow.kind = 1;
    glow.texture = 601;
    effect.glows = {glow};
    file.sections.push_back(effectSection(effect));
    file.sections.push_back(smallTexture(601));
    return file;
}

void addFxIntros(std::vector<IntroRecord>& intros) {
    // The spawn faces along its third rotation angle less a quarter turn.
    const float heading = sample::kSpawnTurn - 1.5707964f;
    IntroRecord torch;
    torch.objectId = uint16_t(sample::kTorchId);
    torch.uid = sample::kTorchUid;
    torch.position = glm::vec3(sample::kPlayerSpawn[0], sample::kPlayerSpawn[1], sample::kPlayerSpawn[2]) +
                     sample::kTorchAhead * glm::vec3(std::cos(heading), std::sin(heading), 0.0f);
    intros.push_back(torch);
    IntroRecord treasure;
    treasure.objectId = uint16_t(sample::kTreasureId);
    treasure.uid = sample::kTreasureUid;
    treasure.position = glm::vec3(sample::kTreasurePosition[0], sample::kTreasurePosition[1], sample::kTreasurePosition[2]);
    intros.push_back(treasure);
}

DrmFile sampleTreasureDrm() {
    DrmFile file;
    file.sections.push_back(objectSection({1, 100, std::nullopt, 102, 12}));
    FxObjectBase base;
    base.id = 100;
    base.animations = {{103, "pickup", std::nullopt}};
    base.modelDtps = {kTreasureLook};
    file.sections.push_back(objectBaseSection(base));
    FxEffectSection effects;
    effects.id = 102;
    FxParticleRecord sparkle;
    sparkle.flags = 1;
    sparkle.firstSize = 6.0f;
    sparkle.firstColour = 0xFF40E0FFu;
    sparkle.lastColour = 0x0040E0FFu;
    sparkle.lastSize = 2.0f;
    sparkle.lifeFrames = 15;
    sparkle.rate = 12.0f; // one burst of twelve
    sparkle.velocity = {0.0f, 0.0f, 4.0f};
    sparkle.velocitySpread = {3.0f, 3.0f, 1.0f};
    sparkle.frames = FxIdList{{505}, std::nullopt, std::nullopt};
    effects.particles = {sparkle};
    effects.fades = {FxFadeRecord{4096, 0, 15, 0}};
    file.sections.push_back(effectSection(effects));
    // Picked up (trigger 1): the sparkle burst.
    file.sections.push_back(eventSection(103, {fxEvent(0x2401, 0, 0, 3, 0, 0, 0)}, 4));
    file.sections.push_back(smallTexture(505));
    // A chest, its lid a little wider.
    for (DrmSection& s : lookSections(kTreasureLook, {{{-20, -14, 0}, {20, 14, 22}}, {{-22, -16, 22}, {22, 16, 30}}},
                                      {225, 180, 40}))
        file.sections.push_back(std::move(s));
    return file;
}

void addFxSamples(SampleInstall& install) {
    install.bigfile.push_back({sample::kTorch, packCdrm(writeDrm(sampleTorchDrm()), 4096)});
    install.bigfile.push_back({sample::kTreasure, writeDrm(sampleTreasureDrm())});
    appendObjectListEntry(install, sample::kTorchId, sample::kTorchName);
    appendObjectListEntry(install, sample::kTreasureId, sample::kTreasureName);
    install.bigfile.push_back({sample::kParticleLibrary, writeDrm(particleLibraryDrm())});
    install.bigfile.push_back({sample::kFxUnit, writeDrm(sampleFxUnitDrm())});
}

} // namespace qz::testkit
