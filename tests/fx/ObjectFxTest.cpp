#include "fx/ObjectFx.h"
#include "fx/ParseObjectFx.h"
#include "support/archive/Bytes.h"
#include "support/archive/ErrorText.h"
#include "support/fx/FxObject.h"
#include "vrx/FormatError.h"

#include "FxFixtures.h"

#include <glm/gtx/euler_angles.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

namespace qz::fx {
namespace {

using testkit::DrmFile;
using testkit::DrmSection;
using testkit::FxEffectSection;
using testkit::FxList;
using testkit::FxObjectBase;
using testkit::FxTarget;

/// An effect section with `n` records of kind `list`, its count `count` and
/// that list laid out last.
FxEffectSection withList(FxList list, size_t n, uint32_t count) {
    FxEffectSection e;
    std::vector<FxList> order;
    for (FxList l : e.order)
        if (l != list) order.push_back(l);
    order.push_back(list);
    e.order = order;
    switch (list) {
    case FxList::Particles: e.particles.resize(n); e.particleCount = count; break;
    case FxList::Trails: e.trails.resize(n); e.trailCount = count; break;
    case FxList::Glows: e.glows.resize(n); e.glowCount = count; break;
    case FxList::Bolts: e.bolts.resize(n); e.boltCount = count; break;
    case FxList::Filters: e.filters.resize(n); e.filterCount = count; break;
    case FxList::Lights: e.lights.resize(n); e.lightCount = count; break;
    case FxList::Fades: e.fades.resize(n); e.fadeCount = count; break;
    case FxList::Aliases: e.aliases.resize(n); e.aliasCount = uint16_t(count); break;
    }
    return e;
}

size_t sizeOf(const ObjectFx& fx, FxList list) {
    switch (list) {
    case FxList::Particles: return fx.particles_.size();
    case FxList::Trails: return fx.trails_.size();
    case FxList::Glows: return fx.glows_.size();
    case FxList::Bolts: return fx.bolts_.size();
    case FxList::Filters: return fx.filters_.size();
    case FxList::Lights: return fx.lights_.size();
    case FxList::Fades: return fx.fades_.size();
    case FxList::Aliases: return fx.aliases_.size();
    }
    return 0;
}

const FxList kRecordLists[] = {FxList::Particles, FxList::Trails, FxList::Glows, FxList::Bolts,
                               FxList::Filters,   FxList::Lights, FxList::Fades};

TEST(ParseObjectFx, ListsEndAtTheFirstRecordThatDoesNotFit) {
    for (FxList list : kRecordLists) {
        SCOPED_TRACE(int(list));
        const test::Parsed three = test::parseEffects(withList(list, 2, 3));
        EXPECT_EQ(sizeOf(three.fx, list), 2u);
        FxEffectSection cut = withList(list, 2, 2);
        cut.trim = 1;
        const test::Parsed oneByteShort = test::parseEffects(cut);
        EXPECT_EQ(sizeOf(oneByteShort.fx, list), 1u);
        if (list == FxList::Particles) {
            EXPECT_EQ(three.warnings, std::vector<std::string>{"particle definition 2 past the end of its section"});
            EXPECT_EQ(oneByteShort.warnings,
                      std::vector<std::string>{"particle definition 1 past the end of its section"});
        } else {
            EXPECT_TRUE(three.warnings.empty());
            EXPECT_TRUE(oneByteShort.warnings.empty());
        }
    }
}

TEST(ParseObjectFx, CountsOutsideOneTo4095GiveNoList) {
    for (FxList list : kRecordLists) {
        SCOPED_TRACE(int(list));
        EXPECT_EQ(sizeOf(test::parseEffects(withList(list, 2, 0)).fx, list), 0u);
        EXPECT_EQ(sizeOf(test::parseEffects(withList(list, 2, 4096)).fx, list), 0u);
        EXPECT_EQ(sizeOf(test::parseEffects(withList(list, 2, 4095)).fx, list), 2u);
        const test::Parsed p = test::parseEffects(withList(list, 2, 4096));
        EXPECT_TRUE(p.warnings.empty()); // also for particles: there is no list to run past
    }
}

TEST(ParseObjectFx, EachListNeedsItsPartOfTheHeader) {
    const std::pair<FxList, size_t> needs[] = {
        {FxList::Aliases, 6}, {FxList::Particles, 16}, {FxList::Trails, 24}, {FxList::Glows, 32},
        {FxList::Bolts, 40},  {FxList::Filters, 56},   {FxList::Lights, 64}, {FxList::Fades, 72},
    };
    for (const auto& [list, bytes] : needs) {
        SCOPED_TRACE(int(list));
        for (size_t header : {bytes, bytes - 1}) {
            // The records lie in a second section, so that the header alone
            // decides; a cut count still has its low byte, 1, in the data.
            FxEffectSection e = withList(list, 1, 1);
            e.headerBytes = header;
            e.recordsIn = 1;
            e.recordsId = 77;
            EXPECT_EQ(sizeOf(test::parseEffects(e).fx, list), header == bytes ? 1u : 0u) << header << " bytes";
        }
    }
}

TEST(ParseObjectFx, Aliases) {
    struct Case {
        const char* what;
        size_t written;
        uint16_t count;
        size_t read;
    } cases[] = {{"a count of 0", 3, 0, 0},
                 {"a count of 300 reads 256", 300, 300, 256},
                 {"a count of 0x8000 reads 256", 300, 0x8000, 256},
                 {"records past the section read 0 and stay", 2, 4, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FxEffectSection e = withList(FxList::Aliases, c.written, c.count);
        for (size_t i = 0; i < c.written; ++i) e.aliases[i] = {uint8_t(i + 1), uint8_t(i % 8), uint8_t(200 - i % 100)};
        const ObjectFx fx = test::parseEffects(e).fx;
        ASSERT_EQ(fx.aliases_.size(), c.read);
        for (size_t i = 0; i < c.read; ++i) {
            const bool inside = i < c.written;
            EXPECT_EQ(fx.aliases_[i].id, inside ? uint8_t(i + 1) : 0) << i;
            EXPECT_EQ(fx.aliases_[i].kind, inside ? uint8_t(i % 8) : 0) << i;
            EXPECT_EQ(fx.aliases_[i].index, inside ? uint8_t(200 - i % 100) : 0) << i;
        }
    }
}

TEST(ParseObjectFx, Fades) {
    FxEffectSection e;
    e.fades = {{-2048, 4096, -3, 0x80}, {1024, 0, 60, 0}};
    const ObjectFx fx = test::parseEffects(e).fx;
    ASSERT_EQ(fx.fades_.size(), 2u);
    EXPECT_EQ(fx.fades_[0].from, -0.5f);
    EXPECT_EQ(fx.fades_[0].to, 1.0f);
    EXPECT_EQ(fx.fades_[0].frames, -3);
    EXPECT_EQ(fx.fades_[0].flags, 0x80);
    EXPECT_EQ(fx.fades_[1].from, 0.25f);
    EXPECT_EQ(fx.fades_[1].frames, 60);
}

TEST(ParseObjectFx, AMalformedRelocationBlockLeaves) {
    DrmSection effect = testkit::effectSection(withList(FxList::Glows, 1, 1));
    effect.relocationOverride = testkit::Bytes().u32(3).u32(0).u32(0).u32(0).u32(0).u32(32).data();
    DrmFile file;
    file.sections = {effect};
    const vrx::Drm drm = test::parse(file);
    EXPECT_EQ(testkit::formatErrorOf([&] { parseObjectFx(drm, -1, 0, -1, nullptr); }), "truncated read at offset 24");
}

/// An object's sections: 0 the ObjectBase, 1 its event list (id 101), 2 its
/// effect section (id 102), then `others`.
DrmFile objectFile(const FxObjectBase& base, const std::vector<DrmSection>& others = {}) {
    DrmFile file;
    file.sections = {testkit::objectBaseSection(base),
                     testkit::eventSection(101, {testkit::fxEvent(0x2001, 0, 0, 3, 0, 0, 0)}),
                     testkit::effectSection(withList(FxList::Particles, 1, 1))};
    file.sections[2].id = 102;
    file.sections.insert(file.sections.end(), others.begin(), others.end());
    return file;
}

using testkit::fxEvent;

TEST(ParseObjectFx, AnimationEventLists) {
    FxObjectBase base;
    base.animations = {
        {201, "walk", std::nullopt},
        {202, "idle", std::nullopt}, // only inactive events
        {203, "walk", std::nullopt}, // the first list of a name stays
        {999, "run", std::nullopt},  // no section of that id
        {204, "far", 6u},            // the name lies in another section
        {204, std::nullopt, std::nullopt},
        {204, "jump", std::nullopt},
    };
    DrmSection elsewhere;
    elsewhere.type = 7;
    elsewhere.id = 300;
    elsewhere.data = testkit::Bytes().str("far").data();
    const DrmFile file = objectFile(
        base, {testkit::eventSection(201, {fxEvent(0x2001, 3, 0, 6, 1, 0, 0)}, 4),
               testkit::eventSection(202, {fxEvent(0x2002, 1, 0, 95, 0, 0, 0), fxEvent(0x2005, 2, 0, 3, 0, 0, 0)}, 4),
               testkit::eventSection(203, {fxEvent(0x2001, 4, 0, 3, 2, 0, 0)}, 4),
               elsewhere,
               testkit::eventSection(204, {testkit::targetEvent(0, 9, 0, 1, FxTarget{6, 0})}, 4)});
    const vrx::Drm drm = test::parse(file);
    const ObjectFx fx = parseObjectFx(drm, -1, -1, 0, nullptr);
    ASSERT_EQ(fx.animEvents_.size(), 2u);
    ASSERT_EQ(fx.animEvents_.count("walk"), 1u);
    ASSERT_EQ(fx.animEvents_.at("walk").size(), 1u);
    EXPECT_EQ(fx.animEvents_.at("walk")[0].time, 3);
    EXPECT_EQ(fx.animEvents_.at("walk")[0].command.index, 1);
    ASSERT_EQ(fx.animEvents_.count("jump"), 1u);
    EXPECT_EQ(fx.animEvents_.at("jump")[0].command.placement, 0);
    EXPECT_EQ(fx.animEvents_.at("jump")[0].command.targetSection, 6u);
}

TEST(ParseObjectFx, AnimationListsThatAreNotRead) {
    struct Case {
        const char* what;
        std::optional<uint32_t> count;
        std::optional<uint32_t> elsewhere;
        size_t headerBytes;
    } cases[] = {{"a count of 4096", 4096u, std::nullopt, 204},
                 {"a count of 0", 0u, std::nullopt, 204},
                 {"a list in another section", std::nullopt, 3u, 204},
                 {"a section of 87 bytes", std::nullopt, std::nullopt, 87}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FxObjectBase base;
        base.animations = {{201, "walk", std::nullopt}};
        base.animationCount = c.count;
        base.animationsElsewhere = c.elsewhere;
        base.headerBytes = c.headerBytes;
        DrmSection base0 = testkit::objectBaseSection(base);
        if (c.headerBytes < 88) base0.data.resize(c.headerBytes); // the records go too
        DrmFile file = objectFile(FxObjectBase{}, {testkit::eventSection(201, {fxEvent(0x2001, 3, 0, 6, 1, 0, 0)}, 4)});
        file.sections[0] = base0;
        const vrx::Drm drm = test::parse(file);
        EXPECT_TRUE(parseObjectFx(drm, -1, -1, 0, nullptr).animEvents_.empty());
    }
}

TEST(ParseObjectFx, SoundSlots) {
    FxObjectBase base;
    base.soundSlots = {{FxTarget{3, 8}, 2}, {std::nullopt, -1}, {FxTarget{3, 0}, 7}};
    struct Case {
        std::optional<uint32_t> count;
        size_t slots;
    } cases[] = {{std::nullopt, 3}, {2u, 2}, {5u, 3}, {0u, 0}, {256u, 0}, {255u, 3}};
    DrmSection sound;
    sound.type = 7;
    sound.id = 400;
    sound.data = std::vector<uint8_t>(16, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count.value_or(3));
        base.soundSlotCount = c.count;
        const vrx::Drm drm = test::parse(objectFile(base, {sound}));
        const ObjectFx fx = parseObjectFx(drm, -1, -1, 0, nullptr);
        ASSERT_EQ(fx.soundSlots_.size(), c.slots);
        if (c.slots < 3) continue;
        EXPECT_EQ(fx.soundSlots_[0].section, 3);
        EXPECT_EQ(fx.soundSlots_[0].offset, 8u);
        EXPECT_EQ(fx.soundSlots_[0].segment, 2);
        EXPECT_EQ(fx.soundSlots_[1].section, -1);
        EXPECT_EQ(fx.soundSlots_[1].offset, 0u);
        EXPECT_EQ(fx.soundSlots_[1].segment, -1);
        EXPECT_EQ(fx.soundSlots_[2].segment, 7);
    }
    FxObjectBase small = base;
    small.soundSlotCount.reset();
    small.headerBytes = 171; // the count at 168 is there, the section is too short for the list
    DrmSection cut = testkit::objectBaseSection(small);
    cut.data.resize(171);
    DrmFile file = objectFile(FxObjectBase{}, {sound});
    file.sections[0] = cut;
    EXPECT_TRUE(parseObjectFx(test::parse(file), -1, -1, 0, nullptr).soundSlots_.empty());
}

physics::ObjectPhysics::Marker marker(int32_t segment, uint16_t id, glm::vec3 position, glm::vec3 angles) {
    return {segment, id, position, angles};
}

TEST(ParseObjectFx, SegmentsAndMarkersComeFromPhysicsModelZero) {
    physics::ObjectPhysics model;
    model.segments = {glm::translate(glm::mat4(1.0f), glm::vec3(1, 2, 3)),
                      glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, 5))};
    model.markers = {marker(1, 5, {1, 2, 3}, {0.3f, -1.2f, 2.5f}), marker(0, 5, {9, 9, 9}, {0, 0, 0}),
                     marker(-1, 100, {0, 0, 1}, {3.0f, 0.5f, -0.25f})};
    std::vector<int> models;
    const vrx::Drm* seen = nullptr;
    const ObjectPhysicsLoader loader = [&](const vrx::Drm& drm, int index) {
        seen = &drm;
        models.push_back(index);
        return model;
    };
    const vrx::Drm drm = test::parse(objectFile(FxObjectBase{}));
    std::vector<std::string> warnings;
    const ObjectFx fx = parseObjectFx(drm, 1, 2, 0, &warnings, loader);
    EXPECT_EQ(models, std::vector<int>{0});
    EXPECT_EQ(seen, &drm);
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(fx.segmentMatrices_, model.segments);
    ASSERT_EQ(fx.markers_.size(), 2u);
    EXPECT_EQ(fx.markers_.at(5).segment, 1); // the first marker of an id stays
    EXPECT_EQ(fx.markers_.at(100).segment, -1);
    for (const auto& m : {model.markers[0], model.markers[2]}) {
        const glm::mat4 want =
            glm::translate(glm::mat4(1.0f), m.position) * glm::eulerAngleXYZ(m.angles.x, m.angles.y, m.angles.z);
        const glm::mat4& got = fx.markers_.at(m.id).local;
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r) EXPECT_NEAR(got[c][r], want[c][r], 1e-6f) << m.id << " " << c << r;
    }

    // Without an ObjectBase section the model is not asked for.
    models.clear();
    EXPECT_TRUE(parseObjectFx(drm, 1, 2, -1, &warnings, loader).segmentMatrices_.empty());
    EXPECT_TRUE(models.empty());
    // An empty model (an object without a model list) is no warning.
    const ObjectFx bare = parseObjectFx(drm, 1, 2, 0, &warnings, [](const vrx::Drm&, int) {
        return physics::ObjectPhysics{};
    });
    EXPECT_TRUE(bare.segmentMatrices_.empty());
    EXPECT_TRUE(bare.markers_.empty());
    EXPECT_TRUE(warnings.empty());
}

TEST(ParseObjectFx, PhysicsErrorsBecomeAWarning) {
    FxObjectBase base;
    base.animations = {{201, "walk", std::nullopt}};
    const vrx::Drm drm =
        test::parse(objectFile(base, {testkit::eventSection(201, {fxEvent(0x2001, 3, 0, 6, 1, 0, 0)}, 4)}));
    struct Case {
        const char* what;
        ObjectPhysicsLoader loader;
        std::string warning;
    } cases[] = {
        {"a missing model DTP",
         [](const vrx::Drm&, int) -> physics::ObjectPhysics { throw vrx::FormatError("physics: model DTP 123 missing"); },
         "effect segments: physics: model DTP 123 missing"},
        {"any standard exception",
         [](const vrx::Drm&, int) -> physics::ObjectPhysics { throw std::out_of_range("segment 9"); },
         "effect segments: segment 9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> warnings;
        const ObjectFx fx = parseObjectFx(drm, 1, 2, 0, &warnings, c.loader);
        EXPECT_EQ(warnings, std::vector<std::string>{c.warning});
        // What was read before stays.
        EXPECT_EQ(fx.events_.size(), 1u);
        EXPECT_EQ(fx.particles_.size(), 1u);
        EXPECT_EQ(fx.animEvents_.size(), 1u);
        EXPECT_TRUE(fx.segmentMatrices_.empty());
        EXPECT_TRUE(fx.markers_.empty());
        EXPECT_NO_THROW(parseObjectFx(drm, 1, 2, 0, nullptr, c.loader));
    }
}

TEST(ObjectFx, TextureIdsAndTheDefaultTexture) {
    ParticleDef byMaterial;
    byMaterial.materials = {{1, 40, 0, false, false}, {2, 0, 41, false, false}};
    byMaterial.frames = {99};
    byMaterial.texture = 98;
    ParticleDef byFrames;
    byFrames.frames = {30, 31, 30, 0};
    byFrames.texture = 97;
    ParticleDef byTexture;
    byTexture.texture = 20;
    ParticleDef untextured;
    untextured.flags = 0x80;
    untextured.texture = 96;
    GlowDef glow;
    glow.frames = {50, 12};
    glow.texture = 51;
    TrailDef trail;
    trail.hasMaterial = true;
    trail.material = {3, 60, 61, false, false};
    trail.texture = 62;
    TrailDef trailNoMaterial;
    trailNoMaterial.material = {4, 95, 94, false, false}; // not flagged: not looked at
    trailNoMaterial.texture = 63;
    BoltDef bolt;
    bolt.textureA = 70;
    bolt.textureB = 71;

    ObjectFx fx;
    fx.particles_ = {byMaterial, byFrames, byTexture, untextured};
    fx.glows_ = {glow};
    fx.trails_ = {trail, trailNoMaterial};
    fx.bolts_ = {bolt};
    EXPECT_EQ(fx.textureIds(), (std::vector<uint32_t>{0, 12, 20, 30, 31, 40, 41, 50, 51, 60, 61, 62, 63, 70, 71}));
    EXPECT_FALSE(fx.usesDefaultTexture());

    struct Case {
        const char* what;
        ObjectFx fx;
        bool uses;
    };
    std::vector<Case> cases(5);
    cases[0] = {"a glow with neither texture nor frames", {}, true};
    cases[0].fx.glows_ = {GlowDef{}};
    cases[1] = {"a trail with neither texture nor material", {}, true};
    cases[1].fx.trails_ = {TrailDef{}};
    cases[2] = {"a bolt lacking one texture", {}, true};
    cases[2].fx.bolts_ = {bolt};
    cases[2].fx.bolts_[0].textureB = 0;
    cases[3] = {"a trail with a material and no texture", {}, false};
    cases[3].fx.trails_ = {trail};
    cases[3].fx.trails_[0].texture = 0;
    cases[4] = {"particles and lights never do", {}, false};
    cases[4].fx.particles_ = {ParticleDef{}};
    cases[4].fx.lights_ = {LightDef{}};
    for (const Case& c : cases) EXPECT_EQ(c.fx.usesDefaultTexture(), c.uses) << c.what;
}

} // namespace
} // namespace qz::fx
