#include "fx/EffectLibrary.h"
#include "support/archive/Archive.h"
#include "support/archive/Bytes.h"
#include "support/fx/FxFilter.h"
#include "support/fx/FxObject.h"
#include "support/sample/FxSample.h"
#include "support/scene/LightRecord.h"
#include "support/scene/Pcd9.h"
#include "vrx/FormatError.h"

#include "FxFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace qz::fx {
namespace {

using testkit::ArchiveRecord;
using testkit::DrmFile;
using testkit::DrmSection;
using testkit::FxEffectSection;
using testkit::FxObjectBase;

/// The parts of an object file: 0 the object section, 1 its ObjectBase
/// (id 100), 2 its event list (id 101), 3 its effect section (id 102),
/// then `others`.
struct ObjectSpec {
    FxObjectBase base;
    std::optional<std::vector<testkit::FxEvent>> events = std::vector<testkit::FxEvent>{};
    std::optional<FxEffectSection> effect = FxEffectSection{};
    std::vector<DrmSection> others;
    size_t objectBytes = 12;
};

DrmFile objectFile(const ObjectSpec& spec) {
    DrmFile file;
    testkit::FxObjectSection object;
    object.baseId = 100;
    if (spec.events) object.eventsId = 101;
    if (spec.effect) object.effectId = 102;
    object.size = spec.objectBytes;
    file.sections.push_back(testkit::objectSection(object));
    file.sections.push_back(testkit::objectBaseSection(spec.base));
    file.sections.push_back(testkit::eventSection(101, spec.events.value_or(std::vector<testkit::FxEvent>{})));
    FxEffectSection effect = spec.effect.value_or(FxEffectSection{});
    effect.id = 102;
    file.sections.push_back(testkit::effectSection(effect));
    file.sections.insert(file.sections.end(), spec.others.begin(), spec.others.end());
    return file;
}

DrmSection texture(uint32_t id, uint8_t seed = 0) {
    testkit::Pcd9Texture t;
    t.width = 2;
    t.height = 2;
    t.pixels = testkit::pcd9PatternPixels(t, seed);
    return testkit::textureSection(id, testkit::writePcd9(t));
}

DrmSection brokenTexture(uint32_t id) { return testkit::textureSection(id, {'n', 'o', 'p', 'e'}); }

/// An effect section of one particle drawn with `frames`.
FxEffectSection particleWithFrames(std::vector<uint32_t> frames) {
    FxEffectSection e;
    testkit::FxParticleRecord p;
    p.frames = testkit::FxIdList{std::move(frames), std::nullopt, std::nullopt};
    e.particles = {p};
    return e;
}

/// An effect section with a glow that draws with the default texture.
FxEffectSection defaultGlow() {
    FxEffectSection e;
    e.glows.resize(1);
    return e;
}

ArchiveRecord objectRecord(const std::string& name, const DrmFile& file) {
    return {"pc-w\\" + name + ".drm", testkit::writeDrm(file)};
}

/// A game directory with the given archives and a library over it.
class LibraryTest : public ::testing::Test {
protected:
    void install(std::vector<ArchiveRecord> bigfile, std::vector<ArchiveRecord> patch = {},
                 ObjectPhysicsLoader physics = {}) {
        testkit::writeArchive(dir_ / "bigfile.000", std::move(bigfile));
        if (!patch.empty()) testkit::writeArchive(dir_ / "patch.000", std::move(patch));
        archives_ = std::make_unique<vrx::BigfileSet>(dir_.path(), 1);
        library_ = std::make_unique<EffectLibrary>(archives_.get(), std::move(physics));
    }

    /// Removes bigfile.000: any later read of a record in it fails.
    void removeBigfile() { std::filesystem::remove(dir_ / "bigfile.000"); }

    std::vector<std::string> textureNames() const {
        std::vector<std::string> names;
        for (const scene::Texture& t : library_->textures()) names.push_back(t.name);
        return names;
    }

    testkit::TempDir dir_;
    std::unique_ptr<vrx::BigfileSet> archives_;
    std::unique_ptr<EffectLibrary> library_;
    std::vector<std::string> warnings_;
};

TEST_F(LibraryTest, TheSampleTorch) {
    testkit::writeInstall(dir_.path(), testkit::makeSampleInstall());
    archives_ = std::make_unique<vrx::BigfileSet>(dir_.path(), 1);
    physics::ObjectPhysics model;
    model.segments = {glm::mat4(1.0f), glm::mat4(2.0f)};
    model.markers = {{1, 4, {1, 0, 0}, {0, 0, 0}}};
    library_ = std::make_unique<EffectLibrary>(archives_.get(), [&](const vrx::Drm&, int) { return model; });

    const std::shared_ptr<const ObjectFx> fx = library_->loadObjectFx(testkit::sample::kTorchName, &warnings_);
    EXPECT_TRUE(warnings_.empty()) << warnings_.front();
    ASSERT_TRUE(fx);
    EXPECT_EQ(fx->name_, "sample_torch");
    ASSERT_TRUE(fx->drm_);
    EXPECT_EQ(fx->particles_.size(), 2u);
    EXPECT_EQ(fx->glows_.size(), 1u);
    ASSERT_EQ(fx->lights_.size(), 1u);
    EXPECT_TRUE(fx->lights_[0].sceneLight);
    ASSERT_EQ(fx->filters_.size(), 1u);
    EXPECT_TRUE(fx->filters_[0].resource);
    ASSERT_EQ(fx->trails_.size(), 1u);
    EXPECT_TRUE(fx->trails_[0].hasMaterial);
    EXPECT_EQ(fx->bolts_.size(), 1u);
    EXPECT_EQ(fx->fades_.size(), 1u);
    EXPECT_EQ(fx->aliases_.size(), 2u);
    EXPECT_EQ(fx->events_.size(), 3u);
    EXPECT_EQ(fx->animEvents_.size(), 1u);
    EXPECT_EQ(fx->animEvents_.count("burn"), 1u);
    EXPECT_EQ(fx->soundSlots_.size(), 2u);
    EXPECT_EQ(fx->segmentMatrices_, model.segments);
    EXPECT_EQ(fx->markers_.count(4), 1u);

    // Its own textures, then the default ones the glow needs.
    EXPECT_EQ(textureNames(), (std::vector<std::string>{
                                  "pc-w\\sample_torch.drm#fx texture 501", "pc-w\\sample_torch.drm#fx texture 502",
                                  "pc-w\\sample_torch.drm#fx texture 503", "pc-w\\sample_torch.drm#fx texture 504",
                                  "pc-w\\particle.drm#fx texture 130", "pc-w\\particle.drm#fx texture 131"}));
    EXPECT_EQ(library_->textureIds(), (std::set<uint32_t>{130, 131, 501, 502, 503, 504}));
    for (const scene::Texture& t : library_->textures()) EXPECT_FALSE(t.levels.empty());

    const EffectLibrary::ObjectEntry* entry = library_->objectEntry("sample_torch");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->objectFlags, 5u);
    EXPECT_EQ(entry->data, (std::vector<uint8_t>{0x2A, 0x00, 0x07, 0x00, 1, 2, 3, 4}));
    EXPECT_EQ(library_->objectWord("sample_torch", 0), 0x2A);
    EXPECT_EQ(library_->objectWord("sample_torch", 2), 7);
    EXPECT_EQ(library_->objectWord("sample_torch", 6), 0x0403);
    EXPECT_EQ(library_->objectWord("sample_torch", 7), 0);
    EXPECT_EQ(library_->weatherParams("sample_torch", &warnings_), nullptr);
}

TEST_F(LibraryTest, EachNameIsReadOnce) {
    install({objectRecord("torch", testkit::sampleTorchDrm()), objectRecord("later", testkit::sampleTorchDrm()),
             {"pc-w\\broken.drm", {1, 2, 3}}});
    const auto fx = library_->loadObjectFx("torch", &warnings_);
    ASSERT_TRUE(fx);
    EXPECT_EQ(library_->loadObjectFx("missing", &warnings_), nullptr);
    EXPECT_EQ(library_->loadObjectFx("broken", &warnings_), nullptr);
    ASSERT_EQ(warnings_.size(), 1u);
    EXPECT_EQ(warnings_[0].rfind("pc-w\\broken.drm effects: ", 0), 0u) << warnings_[0];

    removeBigfile();
    EXPECT_EQ(library_->loadObjectFx("torch", &warnings_), fx);
    EXPECT_EQ(library_->loadObjectFx("missing", &warnings_), nullptr);
    EXPECT_EQ(library_->loadObjectFx("broken", &warnings_), nullptr);
    EXPECT_EQ(library_->objectWord("torch", 2), 7);
    EXPECT_EQ(warnings_.size(), 1u); // nothing read again, nothing reported again

    // A name not loaded yet now fails to read its archive: one warning.
    EXPECT_EQ(library_->loadObjectFx("later", &warnings_), nullptr);
    ASSERT_EQ(warnings_.size(), 2u);
    EXPECT_EQ(warnings_[1].rfind("pc-w\\later.drm effects: cannot open ", 0), 0u) << warnings_[1];
}

TEST_F(LibraryTest, ObjectsWithoutUsableEffectsAreEmptyAndSilent) {
    struct Case {
        const char* name;
        ObjectSpec spec;
        bool usable;
    };
    std::vector<Case> cases;
    {
        Case c{"filters_only", {}, false};
        c.spec.effect->filters.resize(2);
        c.spec.effect->trails.resize(1);
        c.spec.effect->bolts.resize(1);
        c.spec.effect->fades.resize(1);
        c.spec.effect->aliases.resize(1);
        c.spec.base.soundSlots = {{std::nullopt, 0}};
        c.spec.base.baseData = std::vector<uint8_t>{9, 8};
        cases.push_back(c);
    }
    {
        Case c{"no_sections", {}, false};
        c.spec.events.reset();
        c.spec.effect.reset();
        c.spec.base.soundSlots = {{std::nullopt, 0}};
        cases.push_back(c);
    }
    {
        Case c{"short_object", {}, false};
        c.spec.objectBytes = 11;
        c.spec.effect->particles.resize(1);
        cases.push_back(c);
    }
    {
        Case c{"one_particle", {}, true};
        c.spec.effect->particles.resize(1);
        cases.push_back(c);
    }
    {
        Case c{"one_light", {}, true};
        c.spec.effect->lights.resize(1);
        cases.push_back(c);
    }
    {
        Case c{"own_events", {}, true};
        c.spec.events = {testkit::fxEvent(0x2002, 0, 0, 1, 0, 0, 0)};
        cases.push_back(c);
    }
    {
        // No event or effect section, yet an animation's events make it usable.
        Case c{"animation_events", {}, true};
        c.spec.events.reset();
        c.spec.effect.reset();
        c.spec.base.animations = {{300, "walk", std::nullopt}};
        c.spec.others = {testkit::eventSection(300, {testkit::fxEvent(0x2001, 0, 0, 3, 0, 0, 0)}, 4)};
        cases.push_back(c);
    }
    std::vector<ArchiveRecord> records;
    for (const Case& c : cases) records.push_back(objectRecord(c.name, objectFile(c.spec)));
    DrmFile noObject;
    noObject.sections = {texture(1)};
    records.push_back(objectRecord("no_object", noObject));
    install(records);
    for (const Case& c : cases) EXPECT_EQ(library_->loadObjectFx(c.name, &warnings_) != nullptr, c.usable) << c.name;
    EXPECT_EQ(library_->loadObjectFx("no_object", &warnings_), nullptr);
    EXPECT_TRUE(warnings_.empty());
    // The base data is kept also for objects without usable effects.
    EXPECT_EQ(library_->objectEntry("filters_only")->data, (std::vector<uint8_t>{9, 8}));
    EXPECT_EQ(library_->objectWord("filters_only", 0), 0x0809);
}

TEST_F(LibraryTest, ReadErrorsBecomeOneWarningAndAnEmptyEntry) {
    ObjectSpec shortLight;
    shortLight.effect->lights.resize(1);
    shortLight.effect->lights[0].lightId = 60;
    testkit::LightRecord cut;
    cut.size = 200;
    shortLight.others = {testkit::lightSection(cut, 60)};
    DrmFile badBlock = objectFile(ObjectSpec{});
    badBlock.sections[1].relocationOverride = testkit::Bytes().u32(4).u32(0).u32(0).u32(0).u32(0).data();
    DrmFile noBase = objectFile(ObjectSpec{});
    noBase.sections[0].fifthList.erase(noBase.sections[0].fifthList.begin()); // +0 is no reference
    install({objectRecord("short_light", objectFile(shortLight)), objectRecord("bad_block", badBlock),
             objectRecord("no_base", noBase)});
    const std::pair<const char*, const char*> cases[] = {
        {"short_light", "pc-w\\short_light.drm effects: section 4: read past end at 5196"},
        {"bad_block", "pc-w\\bad_block.drm effects: truncated read at offset 20"},
        {"no_base", "pc-w\\no_base.drm effects: object section without its ObjectBase DTP"},
    };
    for (const auto& [name, warning] : cases) {
        warnings_.clear();
        EXPECT_EQ(library_->loadObjectFx(name, &warnings_), nullptr);
        EXPECT_EQ(warnings_, std::vector<std::string>{warning});
        EXPECT_EQ(library_->loadObjectFx(name, &warnings_), nullptr);
        EXPECT_EQ(warnings_.size(), 1u);
        EXPECT_NO_THROW(library_->loadObjectFx(name, nullptr));
    }
}

TEST_F(LibraryTest, PhysicsErrorsLeaveTheEffectsLoaded) {
    ObjectSpec spec;
    spec.effect->particles.resize(1);
    install({objectRecord("crate", objectFile(spec))}, {},
            [](const vrx::Drm&, int) -> physics::ObjectPhysics { throw vrx::FormatError("physics: model DTP 7 missing"); });
    EXPECT_NE(library_->loadObjectFx("crate", &warnings_), nullptr);
    EXPECT_EQ(warnings_, std::vector<std::string>{"effect segments: physics: model DTP 7 missing"});
}

TEST_F(LibraryTest, DefaultTexturesAreReadFromTheParticleLibraryOnce) {
    ObjectSpec needs;
    needs.effect = defaultGlow();
    ObjectSpec alsoNeeds;
    alsoNeeds.effect = FxEffectSection{};
    alsoNeeds.effect->particles.resize(1);
    alsoNeeds.effect->bolts.resize(1); // a bolt without textures
    // The second object lies in the update archive, which stays when the
    // base archive goes: reading particle.drm again would fail.
    install({objectRecord("first", objectFile(needs)), {"pc-w\\particle.drm", testkit::writeDrm(testkit::particleLibraryDrm())}},
            {objectRecord("second", objectFile(alsoNeeds))});
    ASSERT_TRUE(library_->loadObjectFx("first", &warnings_));
    EXPECT_EQ(library_->textureIds(), (std::set<uint32_t>{130, 131}));
    removeBigfile();
    EXPECT_TRUE(library_->loadObjectFx("second", &warnings_));
    EXPECT_TRUE(warnings_.empty()) << warnings_.front();
    EXPECT_EQ(library_->textures().size(), 2u);
}

TEST_F(LibraryTest, WithoutAParticleLibraryNoDefaultTextures) {
    ObjectSpec needs;
    needs.effect = defaultGlow();
    install({objectRecord("first", objectFile(needs))});
    EXPECT_TRUE(library_->loadObjectFx("first", &warnings_));
    EXPECT_TRUE(library_->textures().empty());
    EXPECT_TRUE(warnings_.empty());
}

TEST_F(LibraryTest, TheFirstFileOfATextureIdWins) {
    ObjectSpec a;
    a.effect = particleWithFrames({501, 601});
    a.others = {texture(501, 1), brokenTexture(601)};
    ObjectSpec b;
    b.effect = particleWithFrames({501, 502, 601, 700});
    b.others = {brokenTexture(501), texture(502, 2), texture(601, 3)}; // no section for 700
    install({objectRecord("a", objectFile(a)), objectRecord("b", objectFile(b))});
    EXPECT_TRUE(library_->loadObjectFx("a", &warnings_));
    EXPECT_TRUE(library_->loadObjectFx("b", &warnings_));
    // a's 601 does not decode and stays free for b; b's broken 501 is never decoded.
    EXPECT_EQ(warnings_, std::vector<std::string>{"a: fx texture 601: not a PCD9 texture"});
    EXPECT_EQ(textureNames(), (std::vector<std::string>{"pc-w\\a.drm#fx texture 501", "pc-w\\b.drm#fx texture 502",
                                                        "pc-w\\b.drm#fx texture 601"}));
}

TEST_F(LibraryTest, ObjectWords) {
    ObjectSpec spec;
    spec.effect->particles.resize(1);
    std::vector<uint8_t> data(231);
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i);
    spec.base.baseData = data;
    install({objectRecord("ring", objectFile(spec))});
    EXPECT_EQ(library_->objectWord("ring", 229), 229 | 230 << 8);
    EXPECT_EQ(library_->objectWord("ring", 230), 0);
    EXPECT_EQ(library_->objectWord("ring", uint64_t(1) << 40), 0);
    EXPECT_EQ(library_->objectWord("missing", 0), 0);
    EXPECT_EQ(library_->objectWord("ring", 0), 0x0100);
}

testkit::Bytes weatherData(uint32_t firstBand) {
    testkit::Bytes b;
    b.u32(firstBand).u32(firstBand + 1).u32(firstBand + 2);
    for (float t : {0.1f, 0.2f, 0.3f, 0.4f}) b.f32(t);
    b.u32(0xEEEEEEEE); // 28: not read
    for (float f : {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f}) b.f32(f);
    b.u32(0x11111111).u32(0x22222222).u32(0x33333333).u32(0x44444444);
    b.u8(0x81).zeros(3).u32(0x55555555).i32(-9).f32(7.5f);
    b.zeros(12).i32(-400).i32(1200);
    return b;
}

TEST_F(LibraryTest, WeatherParameters) {
    ObjectSpec rain;
    rain.effect->particles.resize(1);
    rain.base.baseData = weatherData(801).data();
    rain.others = {texture(801), texture(802), texture(803)};
    ObjectSpec dry = rain;
    dry.base.baseData->resize(107);
    ObjectSpec plain;
    plain.base.baseData = weatherData(811).data();
    plain.others = {texture(811), texture(812), texture(813)};
    install({objectRecord("rain", objectFile(rain)), objectRecord("dry", objectFile(dry)),
             objectRecord("plain", objectFile(plain))});

    const WeatherParams* p = library_->weatherParams("rain", &warnings_);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->valid);
    EXPECT_EQ(p->bandTextures[0], 801u);
    EXPECT_EQ(p->bandTextures[2], 803u);
    EXPECT_EQ(p->bandThresholds[3], 0.4f);
    EXPECT_EQ(p->minWidth, 1.0f);
    EXPECT_EQ(p->width, 2.0f);
    EXPECT_EQ(p->streak, 3.0f);
    EXPECT_EQ(p->nearLimit, 4.0f);
    EXPECT_EQ(p->fadeDistance, 5.0f);
    EXPECT_EQ(p->windScale, 6.0f);
    EXPECT_EQ(p->lowerColour, 0x11111111u);
    EXPECT_EQ(p->upperColour, 0x22222222u);
    EXPECT_EQ(p->depthColour, 0x33333333u);
    EXPECT_EQ(p->baseColour, 0x44444444u);
    EXPECT_EQ(p->flags, 0x81);
    EXPECT_EQ(p->flashColour, 0x55555555u);
    EXPECT_EQ(p->flashLight, -9);
    EXPECT_EQ(p->flashRadius, 7.5f);
    EXPECT_EQ(p->flashDistance, -400.0f);
    EXPECT_EQ(p->flashHeight, 1200.0f);
    EXPECT_EQ(library_->textureIds(), (std::set<uint32_t>{801, 802, 803}));
    EXPECT_EQ(library_->weatherParams("rain", &warnings_), p);

    EXPECT_EQ(library_->weatherParams("dry", &warnings_), nullptr);
    EXPECT_EQ(library_->weatherParams("dry", &warnings_), nullptr);
    // Parameters of an object without usable effects load, its band textures do not.
    EXPECT_NE(library_->weatherParams("plain", &warnings_), nullptr);
    EXPECT_EQ(library_->textures().size(), 3u);
    EXPECT_TRUE(warnings_.empty());
}

} // namespace
} // namespace qz::fx
