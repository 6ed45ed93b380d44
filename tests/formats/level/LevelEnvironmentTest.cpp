#include "formats/level/Level.h"

#include "support/archive/Bytes.h"
#include "support/level/LevelUnitGeneral.h"
#include "support/scene/LightRecord.h"
#include "support/archive/ErrorText.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <optional>
#include <string>

namespace qz::formats {
namespace {

using testkit::DrmSection;
using testkit::LevelSettingsRecord;
using testkit::LevelUnitRecord;
using testkit::LightInstanceRecord;
using testkit::WaterRecord;
using testkit::formatErrorOf;

/// A stand-in material of the tests: a material section whose data is its
/// constants as floats, read back by `rawConstants`. The loader's use of the
/// material reader is what is tested here; the scene library's reader has
/// tests of its own.
DrmSection fakeMaterial(uint32_t id, const std::vector<float>& constants) {
    testkit::Bytes b;
    for (float c : constants) b.f32(c);
    DrmSection s;
    s.type = 10;
    s.id = id;
    s.data = std::move(b).data();
    return s;
}

std::vector<float> rawConstants(const vrx::Drm::Section& material) {
    std::vector<float> out;
    for (size_t at = 0; at + 4 <= material.data.size; at += 4)
        out.push_back(std::bit_cast<float>(vrx::loadU32(material.data.data + at)));
    return out;
}

Level load(const testkit::DrmFile& file) { return loadLevel(vrx::parseDrm(testkit::writeDrm(file)), rawConstants); }
Level load(const LevelUnitRecord& unit) { return load(testkit::composeLevelUnit(unit).file); }

LevelUnitRecord withSettings(const LevelSettingsRecord& settings) {
    LevelUnitRecord u;
    u.settings = settings;
    return u;
}

TEST(LevelSettings, FillTheEnvironmentAndTheLevelsOwnMembers) {
    LevelSettingsRecord s;
    s.fogColour = {255, 51, 0};
    s.waterFogColour = {0, 102, 255};
    s.value56 = 500;
    s.fogFar = 800;
    s.fogNear = 900;
    s.waterFogFar = 0;
    s.waterFogNear = 40;
    s.scaledColour = {255, 0, 51};
    s.colourScale = 2;
    s.word104 = 104;
    s.word108 = 108;
    s.word132 = 132;
    s.word136 = 136;
    s.value140 = 1.25f;
    s.value144 = 1.5f;
    s.word448 = 448;
    s.word656 = 656;
    s.word660 = 660;
    s.target = 0xCAFE;
    s.flagRecordByte = 3;
    s.entries = {testkit::SettingsEntryRecord{1, {1, 2, 3, 4, 5, 6, 7, 8}, 9}, testkit::SettingsEntryRecord{}};
    const Level level = load(withSettings(s));
    const scene::Environment& e = level.environment;
    EXPECT_TRUE(e.present);
    EXPECT_EQ(e.fogColor, glm::vec3(1.0f, 0.2f, 0.0f));
    EXPECT_EQ(e.fogFar, 800.0f);
    EXPECT_EQ(e.fogNear, 799.0f) << "at most the far distance less 1";
    EXPECT_EQ(e.waterFogColor, glm::vec3(0.0f, 0.4f, 1.0f));
    EXPECT_EQ(e.waterFogFar, 500.0f) << "0 falls back to the f32 at 56";
    EXPECT_EQ(e.waterFogNear, 40.0f);
    EXPECT_EQ(e.value56, 500.0f);
    EXPECT_EQ(e.scaledColor, glm::vec3(2.0f, 0.0f, 0.4f));
    EXPECT_EQ(e.settingsWords, (std::array<uint32_t, 4>{132, 136, 104, 108}));
    EXPECT_EQ(e.settingsTarget, 0xCAFEu);
    EXPECT_EQ(e.value140, 1.25f);
    EXPECT_EQ(e.value144, 1.5f);
    EXPECT_EQ(level.settingsWord448, 448u);
    EXPECT_EQ(level.settingsWord656, 656);
    EXPECT_EQ(level.settingsWord660, 660);
    EXPECT_TRUE(level.settingsFlag692);
    ASSERT_EQ(level.settingsEntries.size(), 2u);
    EXPECT_TRUE(level.settingsEntries[0].flag);
    EXPECT_EQ(level.settingsEntries[0].values, (std::array<float, 8>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(level.settingsEntries[0].last, 9.0f);
    EXPECT_FALSE(level.settingsEntries[1].flag);
    EXPECT_FALSE(e.hasSun);
}

TEST(LevelSettings, FogFallsBackToTheWordAt56) {
    LevelSettingsRecord s;
    s.fogFar = 0;
    s.value56 = 500;
    s.fogNear = 900;
    const scene::Environment e = load(withSettings(s)).environment;
    EXPECT_EQ(e.fogFar, 500.0f);
    EXPECT_EQ(e.fogNear, 499.0f);
}

TEST(LevelSettings, SplitsAscendAndTheLastIsCappedAtOne) {
    struct Case {
        std::array<float, 4> stored, expected;
    };
    const Case cases[] = {
        {{0.3f, 0.2f, 0.5f, 1.7f}, {0.3f, 0.3f, 0.5f, 1.0f}},
        {{-1.0f, 0.1f, 0.05f, 0.02f}, {0.0f, 0.1f, 0.1f, 0.1f}},
        {{2.0f, 3.0f, 4.0f, 5.0f}, {2.0f, 3.0f, 4.0f, 4.0f}}, // only the last is capped
    };
    for (const Case& c : cases) {
        LevelSettingsRecord s;
        s.splits = c.stored;
        EXPECT_EQ(load(withSettings(s)).environment.splits, c.expected);
    }
}

TEST(LevelSettings, OptionalPartsThatDoNotFitAreSkipped) {
    LevelSettingsRecord s;
    s.target = 7;
    s.targetFlag = 0;                                  // the target's byte 8 is 0
    s.entries.assign(32, testkit::SettingsEntryRecord{}); // more than 31
    s.flagRecordByte = 0;
    const Level level = load(withSettings(s));
    EXPECT_EQ(level.environment.settingsTarget, 0u);
    EXPECT_TRUE(level.settingsEntries.empty());
    EXPECT_FALSE(level.settingsFlag692);

    s.entries.assign(31, testkit::SettingsEntryRecord{});
    EXPECT_EQ(load(withSettings(s)).settingsEntries.size(), 31u);
}

// Lights.

constexpr uint32_t kSunId = 70;
constexpr uint32_t kLampId = 71;

testkit::LightRecord lightRecord(uint32_t kind) {
    testkit::LightRecord r;
    r.kind = kind;
    r.radius = 12.0f;
    r.intensity = 3.0f;
    r.colour = {255, 0, 51};
    r.cookiePresent = 1;
    r.cookieId = 555;
    r.cookieReference = true;
    r.cookieParams = {0.5f, 0.25f, 0.125f, 2.0f};
    return r;
}

LevelUnitRecord lightUnit(const std::vector<std::optional<LightInstanceRecord>>& lights,
                          std::vector<DrmSection> records = {}) {
    LevelUnitRecord u;
    u.unitOrigin = {1, 2, 3};
    u.lights = lights;
    if (records.empty())
        records = {testkit::lightSection(lightRecord(2), kSunId), testkit::lightSection(lightRecord(0), kLampId)};
    u.sections = std::move(records);
    return u;
}

LightInstanceRecord instanceOf(uint32_t id) {
    LightInstanceRecord l;
    l.lightId = id;
    return l;
}

TEST(UnitLights, TheFirstSunLightsTheUnit) {
    LightInstanceRecord sun = instanceOf(kSunId);
    sun.axisX = {1, 2, 3};
    sun.axisY = {4, 5, 6};
    sun.axisZ = {7, 8, 9};
    sun.useSunValues = 1;
    sun.sunValue96 = 0.5f;
    sun.sunValue100 = 1.8f;
    LightInstanceRecord second = instanceOf(kSunId);
    second.axisZ = {0, 0, -1};
    const scene::Environment e = load(lightUnit({sun, second})).environment;
    EXPECT_TRUE(e.hasSun);
    EXPECT_EQ(e.sunAxisX, glm::vec3(1, 2, 3));
    EXPECT_EQ(e.sunAxisY, glm::vec3(4, 5, 6));
    EXPECT_EQ(e.sunAxisZ, glm::vec3(7, 8, 9)) << "a second sun is skipped";
    EXPECT_EQ(e.sunOrigin, glm::vec3(1, 2, 3));
    EXPECT_EQ(e.sunColor, glm::vec3(3.0f, 0.0f, 0.6f)) << "the record's colour times its intensity";
    EXPECT_EQ(e.sunTextureId, 555u);
    EXPECT_EQ(e.sunParams, (std::array<float, 4>{0.5f, 0.25f, 0.125f, 2.0f}));
    EXPECT_EQ(e.sunValue96, 0.5f);
    EXPECT_EQ(e.sunValue100, 1.8f);
    EXPECT_TRUE(e.lights.empty());
    EXPECT_FALSE(e.present) << "lights alone do not make the settings present";
}

TEST(UnitLights, SunTextureNeedsPresenceAndAReference) {
    struct Case {
        uint8_t present;
        bool reference;
        uint32_t expected;
    };
    for (const Case c : {Case{1, true, 555}, Case{1, false, 0}, Case{0, true, 0}}) {
        testkit::LightRecord r = lightRecord(2);
        r.cookiePresent = c.present;
        r.cookieReference = c.reference;
        const scene::Environment e = load(lightUnit({instanceOf(kSunId)}, {testkit::lightSection(r, kSunId)})).environment;
        EXPECT_EQ(e.sunTextureId, c.expected) << int(c.present) << c.reference;
        EXPECT_TRUE(e.hasSun);
        EXPECT_EQ(e.sunValue96, 1.0f / 65536) << "the defaults stay without byte 93";
    }
}

TEST(UnitLights, InstanceColourAndIntensity) {
    struct Case {
        const char* name;
        uint8_t useColour, useIntensity;
        glm::vec3 expected;
    };
    const Case cases[] = {
        {"instance colour, instance intensity", 1, 1, {2.0f, 128.0f * 2 / 255, 0.0f}},
        {"record colour, instance intensity", 0, 1, {2.0f, 0.0f, 0.4f}},
        {"instance colour, record intensity", 1, 0, {3.0f, 128.0f * 3 / 255, 0.0f}},
        {"record colour, record intensity", 0, 0, {3.0f, 0.0f, 0.6f}},
    };
    for (const Case& c : cases) {
        LightInstanceRecord lamp = instanceOf(kLampId);
        lamp.colour = {255, 128, 0};
        lamp.useColour = c.useColour;
        lamp.intensity = 2.0f;
        lamp.useIntensity = c.useIntensity;
        const scene::Environment e = load(lightUnit({lamp})).environment;
        ASSERT_EQ(e.lights.size(), 1u) << c.name;
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(e.lights[0].colour[k], c.expected[k], 1e-5f) << c.name << " " << k;
    }
}

TEST(UnitLights, OtherKindsArePlacedByTheirInstance) {
    LightInstanceRecord lamp = instanceOf(kLampId);
    lamp.position = {5, 6, 7};
    lamp.axisX = {0, 1, 0};
    lamp.axisY = {0, 0, 1};
    lamp.axisZ = {1, 0, 0};
    lamp.useZone = 1;
    lamp.zoneInner = 4;
    lamp.zoneFade = 2;
    lamp.enabled = 0;
    LightInstanceRecord wide = instanceOf(kLampId);
    wide.useRadius = 1;
    wide.radius = 30;
    LightInstanceRecord zeroRadius = instanceOf(kLampId);
    zeroRadius.useRadius = 1;
    zeroRadius.radius = 0;
    LightInstanceRecord unreferenced = instanceOf(kLampId);
    unreferenced.lightReference = false;
    const scene::Environment e =
        load(lightUnit({lamp, std::nullopt, wide, zeroRadius, unreferenced, instanceOf(999)})).environment;
    ASSERT_EQ(e.lights.size(), 3u) << "slots without pointer, reference or record are skipped";
    const scene::Light& l = e.lights[0];
    EXPECT_EQ(l.position, glm::vec3(5, 6, 7));
    EXPECT_EQ(l.axisX, glm::vec3(0, 1, 0));
    EXPECT_EQ(l.axisY, glm::vec3(0, 0, 1));
    EXPECT_EQ(l.axisZ, glm::vec3(1, 0, 0));
    EXPECT_EQ(l.radius, 12.0f) << "the record's radius";
    EXPECT_EQ(l.enabled, 0);
    EXPECT_EQ(l.zoneInner, 4.0f);
    EXPECT_EQ(l.zoneFade, 2.0f);
    EXPECT_EQ(l.zoneOffset, 12.0f) << "the record's f32 at 4";
    EXPECT_EQ(e.lights[1].radius, 30.0f);
    EXPECT_EQ(e.lights[1].enabled, 1);
    EXPECT_EQ(e.lights[1].zoneInner, 0.0f);
    EXPECT_EQ(e.lights[2].radius, 12.0f) << "a radius override of 0 is not taken";
    EXPECT_FALSE(e.hasSun);
}

TEST(UnitLights, ShortRecordsAndSlotArraysFail) {
    testkit::LightRecord shortLamp = lightRecord(0);
    shortLamp.size = 5000;
    EXPECT_EQ(formatErrorOf([&] { load(lightUnit({instanceOf(kLampId)}, {testkit::lightSection(shortLamp, kLampId)})); }),
              "section 1: read past end at 5196");
    testkit::LightRecord shortSun = lightRecord(2);
    shortSun.size = 2100;
    EXPECT_EQ(formatErrorOf([&] { load(lightUnit({instanceOf(kSunId)}, {testkit::lightSection(shortSun, kSunId)})); }),
              "section 1: read past end at 2100");

    testkit::ComposedLevelUnit u = testkit::composeLevelUnit(lightUnit({instanceOf(kLampId)}));
    testkit::Bytes b(std::move(u.file.sections[0].data));
    b.putU32(testkit::kLevelUnitDataAt, 0x40000000); // light count
    u.file.sections[0].data = std::move(b).data();
    EXPECT_TRUE(formatErrorOf([&] { load(u.file); }).starts_with("section 0: read past end at "));
}

// Water.

constexpr uint32_t kWaterMaterial = 80;
constexpr uint32_t kSecondMaterial = 81;
constexpr uint32_t kGridId = 82;
const std::vector<float> kPass = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 100.0f, 9.0f};

/// A unit with the water records `water`, list B objects at (0, 0, 5),
/// (1, 2, 3) and (0, 0, -4), the water materials and a 3 x 3 grid.
LevelUnitRecord waterUnit(const std::vector<WaterRecord>& water, int32_t gridSize = 3) {
    LevelUnitRecord u;
    for (glm::vec3 p : {glm::vec3{0, 0, 5}, glm::vec3{1, 2, 3}, glm::vec3{0, 0, -4}}) {
        testkit::IntroRecord r;
        r.position = p;
        u.introsB.push_back(r);
    }
    u.water = water;
    std::vector<uint8_t> cells(9);
    for (size_t k = 0; k < cells.size(); ++k) cells[k] = uint8_t(10 + k);
    u.sections = {fakeMaterial(kWaterMaterial, kPass), fakeMaterial(kSecondMaterial, {0.75f}),
                  fakeMaterial(90, {1, 2, 3, 4, 5, 6, 7}), fakeMaterial(83, {}),
                  testkit::waterGridSection(kGridId, gridSize, cells)};
    return u;
}

WaterRecord usableWater() {
    WaterRecord w;
    w.material = kWaterMaterial;
    w.secondMaterial = kSecondMaterial;
    w.gridId = kGridId;
    w.originIndex = 1;
    w.heightAIndex = 0;
    w.heightBIndex = 2;
    w.vector64 = {1, 2, 3};
    w.value80 = 80;
    w.value140 = 140;
    w.values = {144, 148, 160, 164, 168, 172};
    w.flag240 = 1;
    return w;
}

std::array<float, 8> firstEight(const std::vector<float>& v) {
    std::array<float, 8> out{};
    std::copy_n(v.begin(), 8, out.begin());
    return out;
}

TEST(UnitWater, TheFirstUsableRecordGivesTheWaterLook) {
    WaterRecord notUsable = usableWater();
    notUsable.flags = 2;
    notUsable.material = 90; // and too few constants anyway
    WaterRecord unreferenced = usableWater();
    unreferenced.materialReference = false;
    WaterRecord fewConstants = usableWater();
    fewConstants.material = 90;
    WaterRecord later = usableWater();
    later.value80 = -1;
    const scene::Environment e = load(waterUnit({notUsable, unreferenced, fewConstants, usableWater(), later})).environment;
    EXPECT_EQ(e.waterPass, firstEight(kPass));
    EXPECT_EQ(e.waterOrigin, glm::vec3(1, 2, 3));
    EXPECT_EQ(e.waterHeightA, 5.0f);
    EXPECT_EQ(e.waterHeightB, -4.0f);
    EXPECT_EQ(e.waterGridSize, 3);
    EXPECT_EQ(e.waterGrid, (std::vector<uint8_t>{10, 11, 12, 13, 14, 15, 16, 17, 18}));
    EXPECT_EQ(e.waterVector64, glm::vec3(1, 2, 3));
    EXPECT_EQ(e.waterValue80, 80.0f) << "later records are not examined";
    EXPECT_EQ(e.waterValue140, 140.0f);
    EXPECT_EQ(e.waterValues, (std::array<float, 6>{144, 148, 160, 164, 168, 172}));
    EXPECT_EQ(e.waterSecondConstant, 0.75f);
    EXPECT_TRUE(e.waterFlag240);
}

TEST(UnitWater, StopsAtTheFirstFailingConditionKeepingWhatWasFilled) {
    struct Case {
        const char* name;
        std::function<void(WaterRecord&)> change;
        int32_t gridSize;
        bool origin, heights;
    };
    const Case cases[] = {
        {"byte 184 set", [](WaterRecord& w) { w.byte184 = 1; }, 3, false, false},
        {"origin index past list B", [](WaterRecord& w) { w.originIndex = 3; }, 3, false, false},
        {"negative height index", [](WaterRecord& w) { w.heightBIndex = -1; }, 3, true, false},
        {"no grid record", [](WaterRecord& w) { w.gridId = 1234; }, 3, true, true},
        {"no second material", [](WaterRecord& w) { w.secondMaterial = 1234; }, 3, true, true},
        {"second material without constants", [](WaterRecord& w) { w.secondMaterial = 83; }, 3, true, true},
        {"grid of 65", [](WaterRecord&) {}, 65, true, true},
        {"grid of 1", [](WaterRecord&) {}, 1, true, true},
    };
    for (const Case& c : cases) {
        WaterRecord w = usableWater();
        c.change(w);
        const scene::Environment e = load(waterUnit({w}, c.gridSize)).environment;
        EXPECT_EQ(e.waterPass, firstEight(kPass)) << c.name;
        EXPECT_EQ(e.waterOrigin, c.origin ? glm::vec3(1, 2, 3) : glm::vec3(0)) << c.name;
        EXPECT_EQ(e.waterHeightA, c.heights ? 5.0f : c.origin ? 5.0f : 0.0f) << c.name;
        EXPECT_EQ(e.waterHeightB, c.heights ? -4.0f : 0.0f) << c.name;
        EXPECT_TRUE(e.waterGrid.empty()) << c.name;
        EXPECT_EQ(e.waterGridSize, 0) << c.name;
        EXPECT_EQ(e.waterValue80, 0.0f) << c.name;
        EXPECT_EQ(e.waterSecondConstant, 0.0f) << c.name;
    }
}

TEST(UnitWater, CountsOutsideOneTo63ReadNothing) {
    for (uint32_t count : {0u, 64u, 0xFFFFFFFFu}) {
        LevelUnitRecord u = waterUnit({usableWater()});
        u.waterCount = count;
        EXPECT_EQ(load(u).environment.waterPass, (std::array<float, 8>{})) << count;
    }
    LevelUnitRecord u = waterUnit({usableWater()});
    u.waterCount = 63; // 62 records past the one written run off the section only if examined
    EXPECT_EQ(load(u).environment.waterPass, firstEight(kPass));
}

TEST(UnitWater, AGridPastItsRecordFails) {
    LevelUnitRecord u = waterUnit({usableWater()});
    u.sections.back() = testkit::waterGridSection(kGridId, 3, {1, 2, 3});
    EXPECT_TRUE(formatErrorOf([&] { load(u); }).starts_with("section 5: read past end at "));
}

} // namespace
} // namespace qz::formats
