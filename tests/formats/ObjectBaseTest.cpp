#include "formats/ObjectBase.h"
#include "support/archive/Bytes.h"
#include "support/archive/ObjectData.h"
#include "support/archive/ErrorText.h"
#include "vrx/FormatError.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace qz::formats {
namespace {

using testkit::DrmFile;
using testkit::formatErrorOf;
using testkit::DrmSection;
using testkit::ObjectData;

vrx::Drm parse(const DrmFile& file) { return vrx::parseDrm(testkit::writeDrm(file)); }


using Anims = std::vector<std::pair<int, std::string>>;

/// The animation list as comparable pairs.
Anims anims(const vrx::Drm& drm) {
    Anims out;
    for (const AnimRef& a : objectAnimations(drm)) out.emplace_back(a.id, a.name);
    return out;
}

testkit::ObjectModel model(uint32_t dtpId, uint32_t renderResourceId) {
    testkit::ObjectModel m;
    m.dtpId = dtpId;
    m.renderResourceId = renderResourceId;
    return m;
}

DrmSection zeroSection(uint8_t type, uint32_t id, size_t size) {
    DrmSection s;
    s.type = type;
    s.id = id;
    s.data.resize(size);
    return s;
}

/// An object with flags, three animations and two models.
ObjectData sampleObject() {
    ObjectData o;
    o.flags = 0x80000101u;
    o.animations = {{3, "idle"}, {-2, "run_fast"}, {0x7FFF, std::nullopt}};
    o.models = {model(200, 0x1234), model(201, 0x5678)};
    return o;
}

const Anims kSampleAnims = {{3, "idle"}, {-2, "run_fast"}, {32767, ""}};

TEST(ObjectBase, ReadsTheBaseRecord) {
    for (bool listElsewhere : {false, true}) {
        ObjectData o = sampleObject();
        o.modelListElsewhere = listElsewhere;
        DrmFile file = testkit::objectDrm(o);
        // Later sections of the same ids lose to the first ones.
        file.sections.push_back(zeroSection(7, o.baseId, 200));
        file.sections.push_back(zeroSection(7, 200, 200));
        const vrx::Drm drm = parse(file);
        SCOPED_TRACE(listElsewhere ? "model list in its own section" : "model list in the DTP");
        EXPECT_EQ(objectBaseSection(drm), testkit::kObjectBaseIndex);
        EXPECT_EQ(objectBaseFlags(drm), 0x80000101u);
        EXPECT_EQ(objectModelIds(drm), (std::vector<uint32_t>{0x1234, 0x5678}));
        EXPECT_EQ(anims(drm), kSampleAnims);
    }
}

TEST(ObjectBase, FileWithoutObjectSection) {
    DrmFile file;
    file.sections.push_back(zeroSection(7, 100, 200));
    const vrx::Drm drm = parse(file);
    EXPECT_EQ(objectBaseSection(drm), std::nullopt);
    EXPECT_EQ(objectBaseFlags(drm), 0u);
    EXPECT_TRUE(objectModelIds(drm).empty());
    EXPECT_TRUE(objectAnimations(drm).empty());
}

TEST(ObjectBase, ObjectSectionThatDoesNotLeadToItsDtp) {
    struct Case {
        const char* what;
        std::function<void(DrmFile&)> spoil;
        bool animationsFound; // the animation search passes the reference check
    };
    const Case cases[] = {
        {"no id reference", [](DrmFile& f) { f.sections[0].fifthList.clear(); }, false},
        {"reference of another type", [](DrmFile& f) { f.sections[0].fifthList = {{0, 12}}; }, false},
        {"reference to another slot", [](DrmFile& f) { f.sections[0].fifthList = {{4, 7}}; }, false},
        {"id 0", [](DrmFile& f) { testkit::Bytes b(f.sections[0].data); f.sections[0].data = b.putU32(0, 0).data(); }, false},
        {"data shorter than 4 bytes", [](DrmFile& f) { f.sections[0].data.resize(3); }, false},
        {"no dtpdata section of that id", [](DrmFile& f) { f.sections[1].id = 101; }, false},
        {"section of that id is no dtpdata", [](DrmFile& f) { f.sections[1].type = 5; }, false},
    };
    for (const Case& c : cases) {
        DrmFile file = testkit::objectDrm(sampleObject());
        c.spoil(file);
        const vrx::Drm drm = parse(file);
        SCOPED_TRACE(c.what);
        const std::string expected = "object section without its ObjectBase DTP";
        EXPECT_EQ(formatErrorOf([&] { objectBaseSection(drm); }), expected);
        EXPECT_EQ(formatErrorOf([&] { objectBaseFlags(drm); }), expected);
        EXPECT_EQ(formatErrorOf([&] { objectModelIds(drm); }), expected);
        EXPECT_TRUE(objectAnimations(drm).empty());
    }
}

TEST(ObjectBase, TheTwoSearchesReadDifferentReferenceLists) {
    // Only the third list names the base DTP: the base search takes it, the
    // animation search (fifth list only) does not.
    DrmFile file = testkit::objectDrm(sampleObject());
    file.sections[0].thirdList = file.sections[0].fifthList;
    file.sections[0].fifthList.clear();
    const vrx::Drm drm = parse(file);
    EXPECT_EQ(objectBaseSection(drm), testkit::kObjectBaseIndex);
    EXPECT_EQ(objectBaseFlags(drm), 0x80000101u);
    EXPECT_TRUE(objectAnimations(drm).empty());
}

TEST(ObjectBase, OnlyTheSecondObjectSectionQualifies) {
    DrmFile file = testkit::objectDrm(sampleObject());
    DrmSection unreferenced = file.sections[0];
    unreferenced.fifthList.clear();
    file.sections.insert(file.sections.begin(), unreferenced);
    const vrx::Drm drm = parse(file);
    EXPECT_EQ(formatErrorOf([&] { objectBaseSection(drm); }), "object section without its ObjectBase DTP");
    EXPECT_EQ(anims(drm), kSampleAnims);
}

TEST(ObjectBase, FlagsOfAShortDtpNameTheSection) {
    DrmFile file = testkit::objectDrm(sampleObject());
    file.sections[1].data.resize(3);
    file.sections[1].localPointers.clear();
    const vrx::Drm drm = parse(file);
    EXPECT_EQ(formatErrorOf([&] { objectBaseFlags(drm); }), "section 1: read past end at 0");
}

TEST(ObjectBase, ModelIdsResolveEachModelOnItsOwn) {
    ObjectData o;
    o.models = {model(10, 111), model(11, 222), model(12, 333), model(0, 444),
                model(14, 555), model(15, 666), model(16, 777), model(10, 888)};
    o.models[1].withDtp = false;           // names no section
    o.models[2].listReference = false;     // list word not a reference
    o.models[4].resourceReference = false; // DTP word at 100 not a reference
    o.models[5].dtpSize = 103;             // too short for the id at 100
    o.models[6].dtpSize = 104;             // just long enough
    // model 3 has id 0; model 7 repeats id 10, whose first section wins
    const vrx::Drm drm = parse(testkit::objectDrm(o));
    EXPECT_EQ(objectModelIds(drm), (std::vector<uint32_t>{111, 0, 0, 0, 0, 0, 777, 111}));
}

TEST(ObjectBase, ModelCountBeyondTheListGivesZeros) {
    ObjectData o;
    o.models = {model(10, 111)};
    o.modelCount = 4;
    const vrx::Drm drm = parse(testkit::objectDrm(o));
    EXPECT_EQ(objectModelIds(drm), (std::vector<uint32_t>{111, 0, 0, 0}));

    o.modelListElsewhere = true; // the list section ends after the one entry
    EXPECT_EQ(objectModelIds(parse(testkit::objectDrm(o))), (std::vector<uint32_t>{111, 0, 0, 0}));
}

TEST(ObjectBase, ModelListPointer) {
    ObjectData o;
    o.models = {model(10, 111)};
    o.modelListPointer = false;
    EXPECT_EQ(formatErrorOf([&] { objectModelIds(parse(testkit::objectDrm(o))); }),
              "no relocated pointer for Object model list");

    o.modelCount = 0; // no models: the pointer is never looked up
    EXPECT_TRUE(objectModelIds(parse(testkit::objectDrm(o))).empty());
}

TEST(ObjectBase, UnusableAnimationListsAreEmpty) {
    struct Case {
        const char* what;
        std::function<void(ObjectData&)> change;
        size_t expected;
    };
    const Case cases[] = {
        {"count 65536", [](ObjectData& o) { o.animationCount = 65536; }, 0},
        {"count 0xFFFFFFFF", [](ObjectData& o) { o.animationCount = 0xFFFFFFFFu; }, 0},
        {"count 0", [](ObjectData& o) { o.animationCount = 0; }, 0},
        {"no list pointer", [](ObjectData& o) { o.animationPointer = false; }, 0},
        {"count below the records", [](ObjectData& o) { o.animationCount = 2; }, 2},
    };
    for (const Case& c : cases) {
        ObjectData o = sampleObject();
        c.change(o);
        EXPECT_EQ(objectAnimations(parse(testkit::objectDrm(o))).size(), c.expected) << c.what;
    }
}

TEST(ObjectBase, AnimationRecordPastTheEnd) {
    // A count above the records reads on until a record's id leaves the data.
    ObjectData o = sampleObject();
    o.models.clear();
    o.animationCount = 65535;
    DrmFile file = testkit::objectDrm(o);
    const size_t size = file.sections[1].data.size();
    size_t record = 168;
    while (record + 2 <= size) record += 12;
    EXPECT_EQ(formatErrorOf([&] { objectAnimations(parse(file)); }), "read past end at " + std::to_string(record));

    // A list that starts one byte before the end fails on its first record.
    o.animationCount = 1;
    file = testkit::objectDrm(o);
    file.sections[1].localPointers[0].second = uint32_t(file.sections[1].data.size() - 1);
    EXPECT_EQ(formatErrorOf([&] { objectAnimations(parse(file)); }),
              "read past end at " + std::to_string(file.sections[1].data.size() - 1));
}

TEST(ObjectBase, AnimationNames) {
    ObjectData o;
    o.animations = {{1, "a"}, {2, "b"}, {3, "c"}};
    DrmFile file = testkit::objectDrm(o);
    DrmSection& dtp = file.sections[1];
    // Name of record 1: an unterminated text at the very end of the data.
    const uint32_t tail = uint32_t(dtp.data.size());
    dtp.data.insert(dtp.data.end(), {'t', 'a', 'i', 'l'});
    // Name of record 2: a pointer past the end of the data.
    for (auto& [slot, target] : dtp.localPointers) {
        if (slot == 168 + 12 + 8) target = tail;
        if (slot == 168 + 24 + 8) target = tail + 100;
    }
    EXPECT_EQ(anims(parse(file)), (Anims{{1, "a"}, {2, "tail"}, {3, ""}}));
}

TEST(ObjectBase, AnimationCountThatCannotBeReadGivesNothing) {
    DrmFile file = testkit::objectDrm(sampleObject());
    file.sections[1].data.resize(86);
    file.sections[1].localPointers.clear();
    file.sections[1].fifthList.clear();
    EXPECT_TRUE(objectAnimations(parse(file)).empty());
}

} // namespace
} // namespace qz::formats
