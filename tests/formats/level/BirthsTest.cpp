#include "formats/level/Births.h"
#include "support/archive/Archive.h"
#include "support/level/Births.h"
#include "support/archive/Bytes.h"
#include "support/archive/ObjectData.h"
#include "support/archive/ErrorText.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <numbers>
#include <set>

namespace qz::formats {
namespace {

using testkit::BirthBoneRecord;
using testkit::BirthSkeleton;
using testkit::UberIdValueRecord;
using testkit::formatErrorOf;

constexpr uint16_t kCrate = 10;
constexpr uint16_t kLamp = 11;
const char kCratePath[] = "pc-w\\crate_pt_weightbreak_reward.drm";

/// Bone 0 at (1, 0, 0) with marker 7 at +(0, 0, 1); bone 1, its child, at
/// +(0, 2, 0) with marker 8 at +(0, 0, 3) and a second marker 7.
BirthSkeleton twoBones() {
    BirthSkeleton s;
    s.bones = {
        BirthBoneRecord{{1, 0, 0}, -1, std::vector<testkit::BirthMarkerRecord>{{7, {0, 0, 1}}}, std::nullopt, true},
        BirthBoneRecord{
            {0, 2, 0}, 0, std::vector<testkit::BirthMarkerRecord>{{8, {0, 0, 3}}, {7, {9, 9, 9}}}, std::nullopt, true}};
    return s;
}

testkit::ObjectData oneModel() {
    testkit::ObjectData o;
    testkit::ObjectModel m;
    m.dtpId = 200;
    m.renderResourceId = 0x1234;
    o.models = {m};
    return o;
}

/// A breakable object's file: `object` with the uber points and the bones on
/// model DTP 200.
std::vector<uint8_t> breakable(const std::vector<UberIdValueRecord>& points, const BirthSkeleton& bones = twoBones(),
                               const testkit::ObjectData& object = oneModel()) {
    testkit::DrmFile file = testkit::objectDrm(object);
    testkit::addUberObject(file, testkit::birthPoints(points));
    if (object.models.at(0).withDtp) testkit::addBirthBones(file, 200, bones);
    return testkit::writeDrm(file);
}

Intro intro(uint16_t objectId, int32_t uid, glm::vec3 position = glm::vec3(0.0f)) {
    Intro i;
    i.objectId = objectId;
    i.uid = uid;
    i.position = position;
    return i;
}

/// An install holding the given files, and the births of `intros` in it.
struct Births {
    std::vector<Birth> births;
    std::vector<std::string> warnings;
};

Births births(const std::vector<testkit::ArchiveRecord>& files, const std::vector<Intro>& intros,
              std::map<uint16_t, std::string> names = {{kCrate, "crate_pt_weightbreak_reward"}, {kLamp, "lamp"}}) {
    testkit::TempDir dir;
    testkit::writeArchive(dir / "bigfile.000", files);
    const vrx::BigfileSet set(dir.path(), 1);
    Births out;
    out.births = loadBirths(set, intros, names, out.warnings);
    return out;
}

Births crateBirths(std::vector<uint8_t> crate, const std::vector<Intro>& intros) {
    return births({{kCratePath, std::move(crate)}}, intros);
}

std::vector<glm::vec3> positions(const Births& b) {
    std::vector<glm::vec3> out;
    for (const Birth& birth : b.births) out.push_back(birth.intro.position);
    return out;
}

void expectNear(const std::vector<glm::vec3>& got, const std::vector<glm::vec3>& expected) {
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i)
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[i][k], expected[i][k], 1e-5f) << "birth " << i << " axis " << k;
}

TEST(Births, PlaceEachPointOfEachBreakableIntro) {
    const std::vector<UberIdValueRecord> points = {
        {50, 0, 8},   // bone 1's marker 8: (1, 2, 3)
        {51, 255, 7}, // no model: the origin
        {52, 0, 999}, // no such marker: the origin
        {53, 0, 7},   // marker 7 of bone 0, the first in bone order: (1, 0, 1)
        {54, 0, -1},  // no marker: the origin
        {55, 1, 8},   // model 1 of one: the origin
    };
    Intro turned = intro(kCrate, 5, {10, 0, 0});
    turned.rotation = {0, 0, std::numbers::pi_v<float> / 2};
    turned.scale = {2, 2, 2};
    turned.flags[1] = 0x10;
    turned.flags[2] = 0x10; // not a bit that stops births
    const Births got = crateBirths(breakable(points), {turned, intro(kLamp, 8), intro(kCrate, 6, {0, 0, 5})});
    EXPECT_TRUE(got.warnings.empty());
    ASSERT_EQ(got.births.size(), 12u);

    // Scaled by 2, turned a quarter about z ((x, y) to (-y, x)), moved by (10, 0, 0).
    expectNear(positions(got), {{6, 2, 6}, {10, 0, 0}, {10, 0, 0}, {10, 2, 2}, {10, 0, 0}, {10, 0, 0},
                                {1, 2, 8}, {0, 0, 5}, {0, 0, 5}, {1, 0, 6}, {0, 0, 5}, {0, 0, 5}});
    for (size_t k = 0; k < 12; ++k) {
        const Birth& b = got.births[k];
        const int32_t source = k < 6 ? 5 : 6;
        EXPECT_EQ(b.sourceUid, source);
        EXPECT_EQ(b.intro.uid, int32_t((k % 6) << 24 | uint32_t(source) | 0x20000000u)) << k;
        EXPECT_EQ(b.intro.objectId, points[k % 6].id);
        EXPECT_EQ(b.intro.flags, (std::array<uint8_t, 4>{0, 0, 0x80, 0}));
        EXPECT_EQ(b.intro.scale, glm::vec3(1));
        EXPECT_EQ(b.intro.rotation, k < 6 ? turned.rotation : glm::vec3(0));
        EXPECT_FALSE(b.intro.dtp);
        EXPECT_FALSE(b.intro.path);
        EXPECT_EQ(b.intro.plannerIndex, -1);
    }
}

TEST(Births, ComeOnlyFromQualifyingIntrosWithReadableDescriptions) {
    struct Case {
        const char* what;
        std::vector<testkit::ArchiveRecord> files;
        std::map<uint16_t, std::string> names;
        uint8_t flags2;
        size_t births;
    };
    const std::vector<uint8_t> crate = breakable({{50, 255, 0}, {51, 255, 0}});
    const std::map<uint16_t, std::string> named = {{kCrate, "crate_pt_weightbreak_reward"}};
    const std::vector<testkit::ArchiveRecord> installed = {{kCratePath, crate}};
    testkit::DrmFile plain = testkit::objectDrm(oneModel());
    const Case cases[] = {
        {"qualifying", installed, named, 0, 2},
        {"flag 0x10", installed, named, 0x10, 2},
        {"flag 0x02", installed, named, 0x02, 0},
        {"flag 0x80, a birth itself", installed, named, 0x80, 0},
        {"name is only the suffix",
         {{"pc-w\\_pt_weightbreak_reward.drm", crate}},
         {{kCrate, "_pt_weightbreak_reward"}},
         0,
         2},
        {"name without the suffix", {{"pc-w\\crate.drm", crate}}, {{kCrate, "crate"}}, 0, 0},
        {"suffix not at the end",
         {{"pc-w\\crate_pt_weightbreak_rewards.drm", crate}},
         {{kCrate, "crate_pt_weightbreak_rewards"}},
         0,
         0},
        {"id not in the object list", installed, {}, 0, 0},
        {"file missing", {{"pc-w\\other.drm", crate}}, named, 0, 0},
        {"file not a section file", {{kCratePath, {1, 2, 3, 4}}}, named, 0, 0},
        {"no uber description", {{kCratePath, testkit::writeDrm(plain)}}, named, 0, 0},
    };
    for (const Case& c : cases) {
        Intro i = intro(kCrate, 3);
        i.flags[2] = c.flags2;
        const Births got = births(c.files, {i}, c.names);
        EXPECT_EQ(got.births.size(), c.births) << c.what;
        EXPECT_TRUE(got.warnings.empty()) << c.what;
    }
}

TEST(Births, FindMarkersByTheBoneWalk) {
    struct Case {
        const char* what;
        std::function<void(BirthSkeleton&, testkit::ObjectData&)> bend;
        glm::vec3 expected;
    };
    using S = BirthSkeleton;
    using O = testkit::ObjectData;
    const Case cases[] = {
        {"child of bone 0", [](S&, O&) {}, {1, 2, 3}},
        {"parent is itself", [](S& s, O&) { s.bones[1].parent = 1; }, {0, 2, 3}},
        {"parent comes later", [](S& s, O&) { s.bones[1].parent = 5; }, {0, 2, 3}},
        {"negative parent", [](S& s, O&) { s.bones[1].parent = -7; }, {0, 2, 3}},
        {"marker count 0 passed over",
         [](S& s, O&) {
             s.bones[0].markers = std::vector<testkit::BirthMarkerRecord>{{8, {5, 5, 5}}};
             s.bones[0].markerCount = 0;
         },
         {1, 2, 3}},
        {"marker count above 4096 passed over",
         [](S& s, O&) {
             s.bones[0].markers = std::vector<testkit::BirthMarkerRecord>{{8, {5, 5, 5}}};
             s.bones[0].markerCount = 4097;
         },
         {1, 2, 3}},
        {"markers without pointer passed over",
         [](S& s, O&) {
             s.bones[0].markers = std::vector<testkit::BirthMarkerRecord>{{8, {5, 5, 5}}};
             s.bones[0].markersPointer = false;
         },
         {1, 2, 3}},
        {"bone 0 holds it too",
         [](S& s, O&) { s.bones[0].markers = std::vector<testkit::BirthMarkerRecord>{{8, {5, 5, 5}}}; },
         {6, 5, 5}},
        {"bone count above 4096", [](S& s, O&) { s.boneCount = 4097; }, {0, 0, 0}},
        {"no bone pointer", [](S& s, O&) { s.bonesPointer = false; }, {0, 0, 0}},
        {"model list entry not a DTP reference", [](S&, O& o) { o.models[0].listReference = false; }, {0, 0, 0}},
        {"no model DTP", [](S&, O& o) { o.models[0].withDtp = false; }, {0, 0, 0}},
        {"model list elsewhere", [](S&, O& o) { o.modelListElsewhere = true; }, {1, 2, 3}},
        {"no model list pointer", [](S&, O& o) { o.modelListPointer = false; }, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        BirthSkeleton s = twoBones();
        testkit::ObjectData o = oneModel();
        c.bend(s, o);
        const Births got = crateBirths(breakable({{50, 0, 8}}, s, o), {intro(kCrate, 1)});
        ASSERT_EQ(got.births.size(), 1u) << c.what;
        for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(got.births[0].intro.position[k], c.expected[k]) << c.what;
    }
}

TEST(Births, KeepThePointsFoundBeforeAMalformedBone) {
    // 4096 bones claimed, two written: points found on the first two bones
    // stand; the first point whose walk runs past the data ends the object's
    // list, though a later point would have been found early.
    BirthSkeleton s = twoBones();
    s.boneCount = 4096;
    const std::vector<UberIdValueRecord> points = {{50, 0, 8}, {51, 255, 0}, {52, 0, 999}, {53, 0, 7}};
    const Births got = crateBirths(breakable(points, s), {intro(kCrate, 1), intro(kCrate, 2)});
    EXPECT_TRUE(got.warnings.empty());
    expectNear(positions(got), {{1, 2, 3}, {0, 0, 0}, {1, 2, 3}, {0, 0, 0}});
}

/// The ObjectBase data of a breakable whose description fits in 161 bytes:
/// header at 0, the section record at 32 over the header's unread bytes, its
/// state inside the section's unread bytes, two kind-19 entries at 116 and
/// their id-value records at 100 and 148. The model count at 160 cannot be
/// read.
testkit::DrmFile shortObjectBase() {
    testkit::Bytes b;
    b.padTo(161);
    b.putU16(2, 79).putU16(4, 0xB00B).putU32(8, 1);  // header: one section at 32
    b.putU32(36, 1);                                 // one state at 60
    b.putU32(60 + 20, 2);                            // two entries at 116
    b.putU32(116, 19).putU32(132, 19);               // kind 19, id-values at 100 and 148
    b.putU16(100, 61).putU8(102, 255).putU32(104, 0);  // no model: needs no model list
    b.putU16(148, 62).putU8(150, 0).putU32(152, 3);    // model 0: needs the model list
    testkit::DrmFile file = testkit::objectDrm(testkit::ObjectData{});
    testkit::DrmSection& base = file.sections[testkit::kObjectBaseIndex];
    base.data = std::move(b).data();
    base.localPointers = {{200, 0}, {12, 32}, {40, 60}, {84, 116}, {120, 100}, {136, 148}};
    return file;
}

TEST(Births, StopAtTheFirstPointThatNeedsAMissingModelCount) {
    const Births got = crateBirths(testkit::writeDrm(shortObjectBase()), {intro(kCrate, 1, {4, 4, 4})});
    ASSERT_EQ(got.births.size(), 1u);
    EXPECT_EQ(got.births[0].intro.objectId, 61);
    EXPECT_EQ(got.births[0].intro.position, glm::vec3(4, 4, 4));
}

TEST(Births, RefuseUidsThatWouldCollide) {
    std::vector<UberIdValueRecord> many(34, UberIdValueRecord{60, 255, 0});
    struct Case {
        int32_t uid;
        size_t points;
        size_t births;
        std::string warning;
    };
    const std::string path = kCratePath;
    const Case cases[] = {
        {0xFFFFFF, 2, 2, ""},
        {0, 32, 32, ""},
        {0x1000000, 2, 0, path + ": births dropped, intro uid does not fit 24 bits: 16777216"},
        {-1, 2, 0, path + ": births dropped, intro uid does not fit 24 bits: -1"},
        {7, 33, 32, path + ": births past point index 31 dropped for intro 7"},
        {7, 34, 32, path + ": births past point index 31 dropped for intro 7"},
    };
    for (const Case& c : cases) {
        const Births got =
            crateBirths(breakable(std::vector<UberIdValueRecord>(many.begin(), many.begin() + long(c.points))),
                        {intro(kCrate, c.uid)});
        ASSERT_EQ(got.births.size(), c.births) << c.uid;
        EXPECT_EQ(got.warnings, c.warning.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.warning})
            << c.uid;
        for (size_t k = 0; k < got.births.size(); ++k)
            EXPECT_EQ(uint32_t(got.births[k].intro.uid), uint32_t(k) << 24 | uint32_t(c.uid) | 0x20000000u) << c.uid;
    }

    // Every birth of many intros and points has its own uid.
    std::vector<Intro> intros;
    for (int32_t uid : {1, 2, 3, 0x10001, 0xFFFFFF}) intros.push_back(intro(kCrate, uid));
    const Births got = crateBirths(breakable(std::vector<UberIdValueRecord>(many.begin(), many.begin() + 32)), intros);
    std::set<int32_t> uids;
    for (const Birth& b : got.births) uids.insert(b.intro.uid);
    EXPECT_EQ(got.births.size(), 5u * 32u);
    EXPECT_EQ(uids.size(), got.births.size());
}

TEST(Births, PassOnArchiveReadErrors) {
    testkit::ArchiveRecord packed{kCratePath, breakable({{50, 255, 0}})};
    packed.compressedSize = 10;
    EXPECT_NE(formatErrorOf([&] { births({packed}, {intro(kCrate, 1)}); }), "no error");
}

} // namespace
} // namespace qz::formats
