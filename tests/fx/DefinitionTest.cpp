#include "fx/MaterialInfo.h"
#include "support/archive/Bytes.h"
#include "support/archive/ErrorText.h"
#include "support/fx/FxFilter.h"
#include "support/fx/FxRecords.h"
#include "support/scene/LightRecord.h"
#include "support/scene/Material.h"

#include "FxFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace qz::fx {
namespace {

using testkit::DrmSection;
using testkit::FxEffectSection;
using testkit::FxIdList;
using testkit::FxParticleRecord;

ParticleDef oneParticle(const FxParticleRecord& p, const std::vector<DrmSection>& others = {}) {
    FxEffectSection e;
    e.particles = {p};
    test::Parsed parsed = test::parseEffects(e, others);
    EXPECT_EQ(parsed.fx.particles_.size(), 1u);
    return parsed.fx.particles_.at(0);
}

testkit::MaterialSection material(uint32_t id, std::vector<testkit::MaterialStage> stages, uint8_t group1First,
                                  uint8_t group2First) {
    testkit::MaterialSection m;
    m.id = id;
    m.stages = std::move(stages);
    m.group1First = group1First;
    m.group2First = group2First;
    m.group2Count = uint8_t(m.stages.size() - group2First);
    return m;
}

TEST(ParticleDef, FieldsLandInTheirMembers) {
    FxParticleRecord p;
    p.firstSize = 6.75f;
    p.flags = 0x81;
    p.byte5 = 1;
    p.mode = 3;
    p.segment = 0xFFFE;
    p.segment2 = 7;
    p.radiusMax = 1.5f;
    p.velocity = {1, 2, 3};
    p.velocitySpread = {4, 5, 6};
    p.acceleration = {7, 8, 9};
    p.firstColour = 0x11223344u;
    p.lastColour = 0x55667788u;
    p.emitterFrames = -1;
    p.lifeFrames = 45;
    p.rate = -3.0f;
    p.offset = {10, 11, 12};
    p.nearFadeEnd = 13;
    p.nearFadeStart = 14;
    p.screenSizeLimits = {0.125f, 0.75f};
    p.shape = 15;
    p.radiusMin = 0.5f;
    p.farDistance = 900.0f;
    p.nearDistance = 20.0f;
    p.lifeSpread = 16;
    p.lastSize = 9.5f;
    p.lastSizeSpread = -17;
    p.firstSizeSpread = 18;
    p.byte136 = 0x5F; // bits 5-6: 2
    p.frameOffset = -19;
    p.unused148 = 0xBEEF;
    p.velocitySegment = 20;
    p.shapeSegment = 0xFFEB;
    p.frameMode = 22;
    p.key1 = {0x01020304u, 3.9f, -23, 25};
    p.key2 = {0x05060708u, -1.0f, 24, 75};
    p.sizeFactors = {1.25f, 1.5f, 1.75f, 2.0f};
    p.angle = -90;
    p.angleSpread = 45;
    p.spin = 0.25f;
    p.spinSpread = 0.125f;
    p.texture = 700;
    p.blends = {1, 2, 3, 4};
    p.byte332 = 0;
    p.distanceBias = -26;
    p.lengthUnit = 27;
    p.atlasColumns = 4;
    p.atlasRows = 2;
    p.frameCount = 8;
    p.firstFrame = 3;
    const ParticleDef d = oneParticle(p);

    EXPECT_EQ(d.flags, 0x81);
    EXPECT_EQ(d.mode, 3);
    EXPECT_EQ(d.batchFlag, 1);
    EXPECT_EQ(d.segment, -2);
    EXPECT_EQ(d.segment2, 7);
    EXPECT_EQ(d.radiusMax, 1.5f);
    EXPECT_EQ(d.radiusMin, 0.5f);
    EXPECT_EQ(d.velocity, glm::vec3(1, 2, 3));
    EXPECT_EQ(d.velocitySpread, glm::vec3(4, 5, 6));
    EXPECT_EQ(d.acceleration, glm::vec3(7, 8, 9));
    EXPECT_EQ(d.offset, glm::vec3(10, 11, 12));
    EXPECT_EQ(d.emitterFrames, -1);
    EXPECT_EQ(d.lifeFrames, 45);
    EXPECT_EQ(d.lifeSpread, 16);
    EXPECT_EQ(d.rate, -3.0f);
    EXPECT_EQ(d.nearFadeEnd, 13);
    EXPECT_EQ(d.nearFadeStart, 14);
    EXPECT_EQ(d.screenSizeLimits[0], 0.125f);
    EXPECT_EQ(d.screenSizeLimits[1], 0.75f);
    EXPECT_EQ(d.shape, 15);
    EXPECT_EQ(d.medium, 2);
    EXPECT_EQ(d.farDistance, 900.0f);
    EXPECT_EQ(d.nearDistance, 20.0f);
    EXPECT_EQ(d.velocitySegment, 20);
    EXPECT_EQ(d.shapeSegment, -21);
    EXPECT_EQ(d.frameMode, 22);
    EXPECT_EQ(d.frameOffset, -19);
    EXPECT_EQ(d.angle, -90.0f);
    EXPECT_EQ(d.angleSpread, 45.0f);
    EXPECT_EQ(d.spin, 0.25f);
    EXPECT_EQ(d.spinSpread, 0.125f);
    EXPECT_EQ(d.texture, 700u);
    EXPECT_EQ(d.distanceBias, -26);
    EXPECT_EQ(d.lengthUnit, 27);
    EXPECT_TRUE(d.frames.empty());
    EXPECT_EQ(d.atlasColumns, 4);
    EXPECT_EQ(d.atlasRows, 2);
    EXPECT_EQ(d.frameCount, 8);
    EXPECT_EQ(d.firstFrame, 3);
    EXPECT_TRUE(d.materials.empty());

    ASSERT_EQ(d.keys.size(), 4u);
    const ParticleKey want[4] = {{0x11223344u, 6.0f, 18, 0.0f, 1, 1.25f},
                                 {0x01020304u, 3.0f, -23, 0.25f, 2, 1.5f},
                                 {0x05060708u, -1.0f, 24, 0.75f, 3, 1.75f},
                                 {0x55667788u, 9.0f, -17, 1.0f, 4, 2.0f}};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE("key " + std::to_string(k));
        EXPECT_EQ(d.keys[k].colour, want[k].colour);
        EXPECT_EQ(d.keys[k].size, want[k].size);
        EXPECT_EQ(d.keys[k].sizeSpread, want[k].sizeSpread);
        EXPECT_EQ(d.keys[k].time, want[k].time);
        EXPECT_EQ(d.keys[k].blend, want[k].blend);
        EXPECT_EQ(d.keys[k].sizeFactor, want[k].sizeFactor);
    }
}

TEST(ParticleDef, SmallConversions) {
    struct Case {
        const char* what;
        uint8_t byte5, mode, byte332;
        uint16_t lifeFrames;
        uint8_t batch;
        uint16_t life;
    } cases[] = {
        {"batch bit alone", 1, 0, 0, 0, 1, 1},
        {"mode 2 takes no batch", 1, 2, 0, 7, 0, 7},
        {"bit 1 at 332 takes no batch", 1, 0, 2, 1, 0, 1},
        {"no batch bit", 0xFE, 0, 0, 65535, 0, 65535},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FxParticleRecord p;
        p.byte5 = c.byte5;
        p.mode = c.mode;
        p.byte332 = c.byte332;
        p.lifeFrames = c.lifeFrames;
        const ParticleDef d = oneParticle(p);
        EXPECT_EQ(d.batchFlag, c.batch);
        EXPECT_EQ(d.lifeFrames, c.life);
    }
}

/// Colour keys: (colour, size, spread, time) of each.
using KeyList = std::vector<std::tuple<uint32_t, float, int16_t, float>>;

KeyList keysOf(const ParticleDef& d) {
    KeyList out;
    for (const ParticleKey& k : d.keys) out.emplace_back(k.colour, k.size, k.sizeSpread, k.time);
    return out;
}

TEST(ParticleDef, ColourKeys) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        FxParticleRecord record;
        KeyList keys;
    };
    std::vector<Case> cases;
    {
        Case c{"key 1 without colour and size is left out", {}, {}};
        c.record.firstColour = 0xFF;
        c.record.lastColour = 0xEE;
        c.record.lastSize = 2.0f;
        c.record.key1 = {0, -1.0f, 5, 30};
        c.record.key2 = {0xDD, 1.0f, 6, 60};
        c.keys = {{0xFF, 0, 0, 0}, {0xDD, 1, 6, 0.6f}, {0xEE, 2, 0, 1}};
        cases.push_back(c);
    }
    {
        Case c{"times are made non-decreasing", {}, {}};
        c.record.firstColour = 1;
        c.record.lastColour = 4;
        c.record.key1 = {2, 1.0f, 0, 60};
        c.record.key2 = {3, 1.0f, 0, 40};
        c.keys = {{1, 0, 0, 0}, {2, 1, 0, 0.6f}, {3, 1, 0, 0.6f}, {4, 0, 0, 1}};
        cases.push_back(c);
    }
    {
        Case c{"a key without colour between black-opaque and blue-clear", {}, {}};
        c.record.firstColour = 0xFF000000u; // bytes 0, 0, 0, 255
        c.record.lastColour = 0x00FF0000u;  // bytes 0, 0, 255, 0
        c.record.key1 = {0, 2.0f, 0, 50};
        c.keys = {{0xFF000000u, 0, 0, 0}, {0x80800000u, 2, 0, 0.5f}, {0x00FF0000u, 0, 0, 1}};
        cases.push_back(c);
    }
    {
        Case c{"a negative last size sets none and takes the first key's spread", {}, {}};
        c.record.firstColour = 5;
        c.record.lastColour = 6;
        c.record.firstSizeSpread = 11;
        c.record.lastSizeSpread = 22;
        c.record.lastSize = -3.0f;
        c.keys = {{5, 0, 11, 0}, {6, -1, 11, 1}};
        cases.push_back(c);
    }
    {
        Case c{"sizes truncate toward zero; large ones stay", {}, {}};
        c.record.firstColour = 5;
        c.record.lastColour = 6;
        c.record.firstSize = -2.7f;
        c.record.lastSize = 12345678.0f; // above 2^23: no fraction to drop
        c.record.key1 = {7, 2.999f, 0, 10};
        c.record.key2 = {8, -0.25f, 0, 20};
        c.keys = {{5, -2, 0, 0}, {7, 2, 0, 0.1f}, {8, -1, 0, 0.2f}, {6, 12345678.0f, 0, 1}};
        cases.push_back(c);
    }
    {
        Case c{"times clamp to 0..1", {}, {}};
        c.record.firstColour = 5;
        c.record.lastColour = 6;
        c.record.key1 = {7, 1.0f, 0, -50};
        c.record.key2 = {8, 1.0f, 0, 250};
        c.keys = {{5, 0, 0, 0}, {7, 1, 0, 0}, {8, 1, 0, 1}, {6, 0, 0, 1}};
        cases.push_back(c);
    }
    {
        // Sizes that are not numbers count as negative: a middle key without
        // colour goes, and the last key sets no size.
        Case c{"sizes that are not numbers", {}, {}};
        c.record.firstColour = 5;
        c.record.lastColour = 6;
        c.record.lastSize = nan;
        c.record.lastSizeSpread = 1;
        c.record.firstSizeSpread = 2;
        c.record.key1 = {0, nan, 0, 10};
        c.record.key2 = {9, nan, 0, 20};
        c.keys = {{5, 0, 2, 0}, {9, -1, 0, 0.2f}, {6, -1, 2, 1}};
        cases.push_back(c);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(keysOf(oneParticle(c.record)), c.keys);
    }
}

/// The colour of a key between `p` and `n` at h, by bytes, in double
/// precision with halves rounded away from zero.
uint32_t referenceColour(uint32_t p, uint32_t n, double h) {
    uint32_t out = 0;
    for (unsigned b = 0; b < 4; ++b) {
        const double pb = (p >> (8 * b)) & 0xFF, nb = (n >> (8 * b)) & 0xFF;
        const double v = pb * (1.0 - h) + nb * h;
        out |= uint32_t(std::floor(v + 0.5)) << (8 * b);
    }
    return out;
}

TEST(ParticleDef, ColourInterpolationMatchesADoubleReference) {
    std::mt19937 random(20240611);
    for (int round = 0; round < 400; ++round) {
        FxParticleRecord p;
        p.firstColour = random();
        p.lastColour = random();
        const int16_t t1 = int16_t(random() % 101), t2 = int16_t(random() % 101);
        const bool secondHasColour = random() % 2;
        p.key1 = {0, float(random() % 5), 0, t1};
        p.key2 = {secondHasColour ? uint32_t(random()) | 1 : 0, float(random() % 5), 0, t2};
        const ParticleDef d = oneParticle(p);
        ASSERT_EQ(d.keys.size(), 4u);

        const double time1 = float(t1) / 100.0f;
        const double time2 = std::max(float(t2) / 100.0f, float(t1) / 100.0f);
        // Key 1 lies between the first key and the next key with a colour.
        const uint32_t next = secondHasColour ? p.key2.colour : p.lastColour;
        const double nextTime = secondHasColour ? time2 : 1.0;
        const double h1 = nextTime > 0.0 ? time1 / nextTime : 0.0;
        const uint32_t key1 = referenceColour(p.firstColour, next, h1);
        EXPECT_EQ(d.keys[1].colour, key1) << "round " << round;
        if (!secondHasColour) {
            const double h2 = 1.0 > time1 ? (time2 - time1) / (1.0 - time1) : 0.0;
            EXPECT_EQ(d.keys[2].colour, referenceColour(key1, p.lastColour, h2)) << "round " << round;
        }
    }
}

TEST(ParticleDef, CountedIdLists) {
    std::vector<uint32_t> many(300);
    for (uint32_t i = 0; i < 300; ++i) many[i] = 1000 + i;
    // A section ending in a count of 5 with three ids, and one holding two
    // bytes of a count.
    DrmSection tail;
    tail.type = 7;
    tail.id = 90;
    tail.data = testkit::Bytes().u32(0).u32(5).u32(11).u32(12).u32(13).data();
    DrmSection stub = tail;
    stub.id = 91;
    stub.data = {1, 0};
    struct Case {
        const char* what;
        std::optional<FxIdList> list;
        std::vector<uint32_t> ids;
    } cases[] = {
        {"no pointer", std::nullopt, {}},
        {"a count of 0", FxIdList{{1, 2}, 0u, std::nullopt}, {}},
        {"a count of 300 reads 256", FxIdList{many, std::nullopt, std::nullopt},
         std::vector<uint32_t>(many.begin(), many.begin() + 256)},
        {"ids past the section read 0", FxIdList{{}, std::nullopt, testkit::FxTarget{1, 4}}, {11, 12, 13, 0, 0}},
        {"a count that does not fit", FxIdList{{}, std::nullopt, testkit::FxTarget{2, 0}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FxParticleRecord p;
        p.frames = c.list;
        EXPECT_EQ(oneParticle(p, {tail, stub}).frames, c.ids);
        testkit::FxGlowRecord g;
        g.frames = c.list;
        FxEffectSection e;
        e.glows = {g};
        EXPECT_EQ(test::parseEffects(e, {tail, stub}).fx.glows_.at(0).frames, c.ids);
    }
}

TEST(ParticleDef, MaterialsByReferenceOrList) {
    const std::vector<DrmSection> materials = {
        testkit::materialSection(material(300, {{0, 0, 0, 0, 0}, {7, 1, 0, 0, 0}, {9, 3, 0, 0, 0}}, 3, 3)),
        testkit::materialSection(material(301, {{21, 0, 0, 0, 0}, {22, 3, 0, 0, 0}, {23, 0, 9, 0, 0}}, 2, 3)),
    };
    FxParticleRecord byRef;
    byRef.materialRef = 300;
    byRef.materials = FxIdList{{301, 302}, std::nullopt, std::nullopt};
    const ParticleDef a = oneParticle(byRef, materials);
    ASSERT_EQ(a.materials.size(), 1u); // the list at 364 is not looked at
    EXPECT_EQ(a.materials[0].id, 300u);
    EXPECT_EQ(a.materials[0].texture, 7u);
    EXPECT_EQ(a.materials[0].secondTexture, 9u);

    FxParticleRecord byList;
    byList.word360 = 300; // not marked as a reference
    byList.materials = FxIdList{{301, 302}, std::nullopt, std::nullopt};
    const ParticleDef b = oneParticle(byList, materials);
    ASSERT_EQ(b.materials.size(), 2u);
    EXPECT_EQ(b.materials[0].id, 301u);
    EXPECT_EQ(b.materials[0].texture, 21u);
    EXPECT_EQ(b.materials[0].secondTexture, 22u);
    EXPECT_TRUE(b.materials[0].secondLayer);
    EXPECT_EQ(b.materials[1].id, 302u); // names no material: the id alone
    EXPECT_EQ(b.materials[1].texture, 0u);
    EXPECT_FALSE(b.materials[1].secondLayer);
}

TEST(ParticleDef, ATruncatedIdReferenceListLeaves) {
    // The particle list lies in a section of its own whose relocation block
    // claims five id references and holds none: the look-up at +360 fails.
    FxEffectSection e;
    e.particles.resize(1);
    e.recordsIn = 1;
    std::vector<DrmSection> sections = testkit::effectSections(e);
    sections[1].relocationOverride = testkit::Bytes().u32(0).u32(0).u32(0).u32(0).u32(5).data();
    testkit::DrmFile file;
    file.sections = sections;
    EXPECT_EQ(testkit::formatErrorOf([&] { test::parseEffects(file); }), "truncated read at offset 20");
}

TEST(MaterialInfo, TexturesLayersAndBlend) {
    using testkit::MaterialStage;
    struct Case {
        const char* what;
        testkit::MaterialSection material;
        uint32_t alphaMode;
        MaterialInfo want;
    } cases[] = {
        {"first textures of group 0 by kind",
         material(1, {{0, 1, 0, 0, 0}, {7, 1, 0, 0, 0}, {9, 3, 0, 0, 0}, {8, 1, 0, 0, 0}}, 4, 4), 0,
         {1, 7, 9, false, false}},
        {"group-1 stage of code 9 with a second texture",
         material(2, {{5, 0, 0, 0, 0}, {6, 3, 0, 0, 0}, {0, 0, 9, 0, 0}, {0, 0, 9, 0, 0}}, 2, 3), 5,
         {2, 5, 6, true, true}},
        {"code 9 in group 2 is no second layer", material(3, {{5, 0, 0, 0, 0}, {6, 3, 0, 0, 0}, {0, 0, 9, 0, 0}}, 2, 2),
         4, {3, 5, 6, false, false}},
        {"code 9 without a second texture", material(4, {{5, 0, 0, 0, 0}, {0, 0, 9, 0, 0}}, 1, 2), 6,
         {4, 5, 0, false, false}},
        {"stages of groups 1 and 2 give no textures", material(5, {{5, 0, 0, 0, 0}, {6, 3, 0, 0, 0}}, 0, 1), 5,
         {5, 0, 0, true, false}},
    };
    for (Case c : cases) {
        SCOPED_TRACE(c.what);
        c.material.alphaMode = c.alphaMode;
        testkit::DrmFile file;
        file.sections = {testkit::materialSection(c.material)};
        const MaterialInfo m = materialInfo(test::parse(file), c.material.id);
        EXPECT_EQ(m.id, c.want.id);
        EXPECT_EQ(m.texture, c.want.texture);
        EXPECT_EQ(m.secondTexture, c.want.secondTexture);
        EXPECT_EQ(m.additive, c.want.additive);
        EXPECT_EQ(m.secondLayer, c.want.secondLayer);
    }
}

TEST(MaterialInfo, ShortAndBrokenMaterials) {
    DrmSection shortMaterial;
    shortMaterial.type = 10;
    shortMaterial.id = 8;
    shortMaterial.data = std::vector<uint8_t>(115, 5);
    testkit::MaterialSection overrun = material(9, {{5, 0, 0, 0, 0}}, 1, 1);
    overrun.group2Count = 4; // five stages named, one written
    testkit::DrmFile file;
    file.sections = {shortMaterial, testkit::materialSection(overrun)};
    const vrx::Drm drm = test::parse(file);
    const MaterialInfo m = materialInfo(drm, 8);
    EXPECT_EQ(m.id, 8u);
    EXPECT_EQ(m.texture, 0u);
    EXPECT_FALSE(m.additive);
    EXPECT_EQ(testkit::formatErrorOf([&] { materialInfo(drm, 9); }), "range past section end");

    // The error leaves the effect reader.
    FxParticleRecord p;
    p.materialRef = 9;
    FxEffectSection e;
    e.particles = {p};
    EXPECT_EQ(testkit::formatErrorOf([&] { test::parseEffects(e, {testkit::materialSection(overrun)}); }),
              "range past section end");
}

TEST(GlowDef, Fields) {
    testkit::FxGlowRecord g;
    g.flags = 0x11;
    g.kind = 1;
    g.segment = 0xFFFD;
    g.stopId = 4;
    g.sizeSpread = 5;
    g.size = 32;
    g.startScale = {40000, 2};
    g.endScale = {-3, 4};
    g.lifeFrames = 0xFFFFFFFFu;
    g.fadeOutFrames = 60000;
    g.axisByte = 0xF7;
    g.axisFrom = 0xFFF0;
    g.axisTo = 17;
    g.angles = {1.0f, 2.0f, 3.0f, 4.0f};
    g.frameRate = 15;
    g.texture = 77;
    g.frames = FxIdList{{5, 6}, std::nullopt, std::nullopt};
    g.offset = {-1, 2, -3};
    FxEffectSection e;
    e.glows = {g};
    const GlowDef d = test::parseEffects(e).fx.glows_.at(0);
    EXPECT_EQ(d.flags, 0x11);
    EXPECT_EQ(d.kind, 1);
    EXPECT_EQ(d.segment, -3);
    EXPECT_EQ(d.stopId, 4);
    EXPECT_EQ(d.sizeSpread, 5);
    EXPECT_EQ(d.size, 32);
    EXPECT_EQ(d.startScale[0], 40000.0f);
    EXPECT_EQ(d.startScale[1], 2.0f);
    EXPECT_EQ(d.endScale[0], -3.0f);
    EXPECT_EQ(d.endScale[1], 4.0f);
    EXPECT_EQ(d.lifeFrames, -1);
    EXPECT_EQ(d.fadeOutFrames, 60000);
    EXPECT_EQ(d.axisMode, 7);
    EXPECT_EQ(d.axisFrom, -16);
    EXPECT_EQ(d.axisTo, 17);
    EXPECT_EQ(d.angle, 1.0f);
    EXPECT_EQ(d.angleSpread, 2.0f);
    EXPECT_EQ(d.spin, 3.0f);
    EXPECT_EQ(d.spinSpread, 4.0f);
    EXPECT_EQ(d.frameRate, 15);
    EXPECT_EQ(d.texture, 77u);
    EXPECT_EQ(d.frames, (std::vector<uint32_t>{5, 6}));
    EXPECT_EQ(d.offset, glm::vec3(-1, 2, -3));
}

TEST(Definitions, ClampedAndSignedConversions) {
    struct Case {
        int16_t value;
        int16_t glowSize, segmentFrames;
        float fade;
        uint8_t axisByte;
        int8_t axisMode;
    } cases[] = {
        {0, 1, 1, 0.0f, 0x00, 0},      {-5, 1, 1, 0.0f, 0x0F, -1}, {2048, 2048, 2048, 0.5f, 0xF8, -8},
        {8192, 8192, 8192, 1.0f, 0x17, 7}, {1, 1, 1, 1.0f / 4096, 0x09, -7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        testkit::FxGlowRecord g;
        g.size = c.value;
        g.axisByte = c.axisByte;
        testkit::FxTrailRecord t;
        t.segmentFrames = c.value;
        t.fade4096 = c.value;
        FxEffectSection e;
        e.glows = {g};
        e.trails = {t};
        const test::Parsed p = test::parseEffects(e);
        EXPECT_EQ(p.fx.glows_.at(0).size, c.glowSize);
        EXPECT_EQ(p.fx.glows_.at(0).axisMode, c.axisMode);
        EXPECT_EQ(p.fx.trails_.at(0).segmentFrames, c.segmentFrames);
        EXPECT_EQ(p.fx.trails_.at(0).fade, c.fade);
    }
}

TEST(LightDef, FieldsAndSceneLight) {
    testkit::LightRecord dtp;
    dtp.kind = 1;
    dtp.radius = 250.0f;
    dtp.intensity = 1.0f;
    dtp.colour = {255, 0, 51};
    testkit::LightRecord otherKind = dtp;
    otherKind.kind = 2;
    testkit::LightRecord cut = dtp;
    cut.size = 1000;
    testkit::FxLightRecord l;
    l.lifeFrames = 90;
    l.segment = -4;
    l.startColour = {255, 0, 51};
    l.endColour = {0, 102, 255};
    l.flags = 0xFE; // bit 0 clear
    l.startRadius = 300;
    l.endRadius = 65535;
    l.lifeFrames2 = -1;
    l.fadeInFrames = 5;
    l.fadeOutFrames = -6;
    l.lightId = 60;
    FxEffectSection e;
    e.lights = {l, l, l, l};
    e.lights[1].lightId = 0;
    e.lights[1].flags = 1;
    e.lights[2].lightId = 61; // a light DTP of kind 2
    e.lights[3].lightId = 62; // no section has the id
    const test::Parsed p =
        test::parseEffects(e, {testkit::lightSection(dtp, 60), testkit::lightSection(otherKind, 61)});
    ASSERT_EQ(p.fx.lights_.size(), 4u);
    const LightDef& d = p.fx.lights_[0];
    EXPECT_EQ(d.lifeFrames, 90);
    EXPECT_EQ(d.segment, -4);
    EXPECT_EQ(d.startColour, glm::vec3(1.0f, 0.0f, 0.2f));
    EXPECT_EQ(d.endColour, glm::vec3(0.0f, 0.4f, 1.0f));
    EXPECT_FALSE(d.autoStart);
    EXPECT_EQ(d.startRadius, 300.0f);
    EXPECT_EQ(d.endRadius, 65535.0f);
    EXPECT_EQ(d.lifeFrames2, -1);
    EXPECT_EQ(d.fadeInFrames, 5);
    EXPECT_EQ(d.fadeOutFrames, -6);
    ASSERT_TRUE(d.sceneLight);
    EXPECT_EQ(d.sceneLight->radius, 250.0f);
    EXPECT_EQ(d.sceneLight->kind, 1);
    EXPECT_TRUE(p.fx.lights_[1].autoStart);
    EXPECT_FALSE(p.fx.lights_[1].sceneLight);
    EXPECT_FALSE(p.fx.lights_[2].sceneLight);
    EXPECT_FALSE(p.fx.lights_[3].sceneLight);

    // A light DTP too short for its fields: the reader's error leaves.
    FxEffectSection one;
    one.lights = {l};
    EXPECT_EQ(testkit::formatErrorOf([&] { test::parseEffects(one, {testkit::lightSection(cut, 60)}); }),
              "section 1: read past end at 5196");
}

TEST(FilterDef, FieldsAndSharedResources) {
    testkit::FxFilterRecord f;
    f.flags = 0x03;
    f.fadeInFrames = 10;
    f.colour = 0x80402010u;
    f.stopId = 3;
    f.fadeOutFrames = 20;
    f.holdFrames = -1;
    f.intensity128 = -64;
    f.radius = 500;
    f.falloff4096 = 1024;
    f.resourceId = 70;
    f.screenRadius = 0.5f;
    FxEffectSection e;
    e.filters = {f, f, f};
    e.filters[2].resourceId = 71;
    testkit::FilterResourceRecord shortResource;
    shortResource.size = 100;
    const test::Parsed p = test::parseEffects(e, {testkit::filterResourceSection(testkit::FilterResourceRecord{}, 70),
                                                  testkit::filterResourceSection(shortResource, 71)});
    ASSERT_EQ(p.fx.filters_.size(), 3u);
    const FilterDef& d = p.fx.filters_[0];
    EXPECT_TRUE(d.autoStart);
    EXPECT_EQ(d.fadeInFrames, 10);
    EXPECT_EQ(d.colour, 0x80402010u);
    EXPECT_EQ(d.stopId, 3);
    EXPECT_EQ(d.fadeOutFrames, 20);
    EXPECT_EQ(d.holdFrames, -1);
    EXPECT_EQ(d.intensity, -0.5f);
    EXPECT_EQ(d.radius, 500.0f);
    EXPECT_EQ(d.falloffBlend, 0.25f);
    EXPECT_EQ(d.screenRadius, 0.5f);
    ASSERT_TRUE(d.resource);
    EXPECT_EQ(p.fx.filters_[1].resource, d.resource); // one resource for the object's entries of one id
    EXPECT_EQ(p.fx.filters_[2].resource, nullptr);
}

TEST(TrailDef, FieldsWithAndWithoutMaterial) {
    testkit::FxTrailRecord t;
    t.stopId = 9;
    t.flags = 0xC1;
    t.materialId = 300;
    t.segmentA = -2;
    t.segmentB = 3;
    t.blocked = 1;
    t.lifeFrames = -1;
    t.segmentFrames = 6;
    t.texture = 88;
    t.fadeInFrames = 7;
    t.fadeOutFrames = 8;
    FxEffectSection e;
    e.trails = {t, t, t};
    e.trails[1].materialId = 301; // names no material section
    e.trails[2].materialId = 0;
    const test::Parsed p =
        test::parseEffects(e, {testkit::materialSection(material(300, {{44, 0, 0, 0, 0}, {45, 3, 0, 0, 0}}, 2, 2))});
    ASSERT_EQ(p.fx.trails_.size(), 3u);
    const TrailDef& d = p.fx.trails_[0];
    EXPECT_EQ(d.stopId, 9);
    EXPECT_TRUE(d.autoStart);
    EXPECT_TRUE(d.hasMaterial);
    EXPECT_EQ(d.material.id, 300u);
    EXPECT_EQ(d.material.texture, 44u);
    EXPECT_EQ(d.material.secondTexture, 45u);
    EXPECT_EQ(d.segmentA, -2);
    EXPECT_EQ(d.segmentB, 3);
    EXPECT_EQ(d.blocked, 1);
    EXPECT_EQ(d.lifeFrames, -1);
    EXPECT_EQ(d.segmentFrames, 6);
    EXPECT_EQ(d.texture, 88u);
    EXPECT_EQ(d.fadeInFrames, 7);
    EXPECT_EQ(d.fadeOutFrames, 8);
    for (int i : {1, 2}) {
        EXPECT_FALSE(p.fx.trails_[i].hasMaterial) << i;
        EXPECT_EQ(p.fx.trails_[i].material.id, 0u) << i;
    }
}

TEST(BoltDef, Fields) {
    testkit::FxBoltRecord b;
    b.lifeFrames = 40000;
    b.offsetA = {1, -2, 3};
    b.segmentA = -5;
    b.offsetB = {-4, 5, -6};
    b.segmentB = 0xFFFA;
    b.flags = 0xC1;
    b.stopId = 2;
    b.fadeOutFrames = 12;
    b.textureA = 31;
    b.textureB = 32;
    b.jitterA = 65535;
    b.jitterB = 3;
    FxEffectSection e;
    e.bolts = {b};
    const BoltDef d = test::parseEffects(e).fx.bolts_.at(0);
    EXPECT_EQ(d.stopId, 2);
    EXPECT_TRUE(d.autoStart);
    EXPECT_EQ(d.lifeFrames, 40000);
    EXPECT_EQ(d.segmentA, -5);
    EXPECT_EQ(d.segmentB, -6);
    EXPECT_EQ(d.offsetA, glm::vec3(1, -2, 3));
    EXPECT_EQ(d.offsetB, glm::vec3(-4, 5, -6));
    EXPECT_EQ(d.jitterA, 65535.0f);
    EXPECT_EQ(d.jitterB, 3.0f);
    EXPECT_EQ(d.fadeOutFrames, 12);
    EXPECT_EQ(d.textureA, 31u);
    EXPECT_EQ(d.textureB, 32u);
}

} // namespace
} // namespace qz::fx
