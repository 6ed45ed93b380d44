// The object physics reader over synthetic object files written from the
// format's tables by the test kit.
#include "physics/model/ObjectPhysics.h"

#include "support/archive/ErrorText.h"
#include "support/physics/PhysicsModel.h"

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

namespace qz::physics {
namespace {

using namespace testkit;

vrx::Drm parse(const PhysicsObjectRecord& object, std::vector<uint32_t>* spotOffsets = nullptr) {
    return vrx::parseDrm(writeDrm(objectPhysicsDrm(object, spotOffsets)));
}

ObjectPhysics load(const PhysicsObjectRecord& object, int model = 0) {
    return loadObjectPhysics(parse(object), model);
}

std::string errorOf(const PhysicsObjectRecord& object, int model = 0) {
    const vrx::Drm drm = parse(object);
    return formatErrorOf([&] { loadObjectPhysics(drm, model); });
}

PhysicsObjectRecord withModel(PhysicsModelRecord model) {
    PhysicsObjectRecord object;
    object.models.push_back(std::move(model));
    return object;
}

TEST(ObjectPhysicsReader, ReadsEveryRecordOfAModel) {
    PhysicsObjectRecord object = withModel(fullPhysicsModel());
    object.flags = 0x0A;
    const ObjectPhysics m = load(object);
    EXPECT_EQ(m.baseFlags, 0x0Au);
    EXPECT_EQ(m.dataKind, -1);
    EXPECT_EQ(m.dataValue, -1);
    ASSERT_EQ(m.segments.size(), 2u);
    EXPECT_EQ(m.segments[0], glm::translate(glm::mat4(1.0f), glm::vec3(10, 0, 0)));
    EXPECT_EQ(m.segments[1], glm::translate(glm::mat4(1.0f), glm::vec3(10, 20, 0)));
    EXPECT_EQ(m.boundsMin, glm::vec3(-1, -2, -3));
    EXPECT_EQ(m.boundsMax, glm::vec3(4, 5, 6));

    ASSERT_EQ(m.primitives.size(), 4u);
    const ObjectPhysics::Primitive& sphere = m.primitives[0];
    EXPECT_EQ(sphere.kind, 0);
    EXPECT_EQ(sphere.attributes, (std::array<uint8_t, 4>{0x40, 1, 2, 3}));
    EXPECT_EQ(sphere.param, 7);
    EXPECT_EQ(sphere.radius, 12.0f);
    EXPECT_EQ(sphere.position, glm::vec3(1, -2, 3));
    EXPECT_EQ(sphere.mass, 50);
    EXPECT_EQ(sphere.byteParam, -10);
    EXPECT_EQ(sphere.signedParam, -9);
    EXPECT_EQ(sphere.rotation, glm::quat(1, 0, 0, 0));
    const ObjectPhysics::Primitive& box = m.primitives[1];
    EXPECT_EQ(box.kind, 1);
    EXPECT_EQ(box.size, glm::vec3(2, 4, 6));
    EXPECT_EQ(box.position, glm::vec3(1, 1, 1));
    EXPECT_EQ(box.rotation, glm::quat(1, 0, 0, 0)); // (0, 0, 0, 2) divided by its length
    EXPECT_EQ(box.attributes, (std::array<uint8_t, 4>{4, 5, 6, 7}));
    EXPECT_EQ(box.param, 8);
    EXPECT_EQ(box.mass, 60);
    EXPECT_EQ(box.byteParam, 30);
    EXPECT_EQ(box.signedParam, -3);
    const ObjectPhysics::Primitive& capsule = m.primitives[2];
    EXPECT_EQ(capsule.kind, 2);
    EXPECT_EQ(capsule.position, glm::vec3(0, 0, 5));
    EXPECT_NEAR(capsule.rotation.y, 0.70710677f, 1e-6f);
    EXPECT_NEAR(capsule.rotation.w, 0.70710677f, 1e-6f);
    EXPECT_EQ(capsule.radius, 3.0f);
    EXPECT_EQ(capsule.length, 8.0f);
    EXPECT_EQ(capsule.mass, 70);
    EXPECT_EQ(capsule.byteParam, -128);
    EXPECT_EQ(capsule.signedParam, 11);
    EXPECT_EQ(m.primitives[3].segment, 1);
    EXPECT_EQ(capsule.segment, 0);

    ASSERT_EQ(m.markers.size(), 2u);
    EXPECT_EQ(m.markers[0].id, 7);
    EXPECT_EQ(m.markers[0].extra, 33);
    EXPECT_EQ(m.markers[0].position, glm::vec3(1, 2, 3));
    EXPECT_EQ(m.markers[0].angles, glm::vec3(0.1f, 0.2f, 0.3f));
    EXPECT_EQ(m.markers[1].segment, 1);

    ASSERT_EQ(m.jointFrames.size(), 1u);
    EXPECT_EQ(m.jointFrames[0].position, glm::vec3(1, 2, 3));
    EXPECT_EQ(m.jointFrames[0].angles, glm::vec3(0.5f, 0.25f, 0.125f));
    EXPECT_EQ(m.jointFrames[0].kind, 2u);
    EXPECT_EQ(m.jointFrames[0].value, -4);
    ASSERT_EQ(m.pieces.size(), 1u);
    EXPECT_EQ(m.pieces[0].kind, 3);
    EXPECT_EQ(m.pieces[0].attribute, 17);
    EXPECT_EQ(m.pieces[0].outline, (std::vector<glm::vec3>{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}));
    EXPECT_EQ(m.pieceSegments, std::vector<int16_t>{1});
    ASSERT_EQ(m.points.size(), 1u);
    EXPECT_EQ(m.points[0].id, 5u);
    EXPECT_EQ(m.points[0].flags, 4);
    EXPECT_EQ(m.points[0].position, glm::vec3(7, 8, 9));
}

TEST(ObjectPhysicsReader, ModelErrorsCarryTheirTexts) {
    struct Case {
        const char* name;
        std::function<void(PhysicsObjectRecord&)> edit;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"no model DTP", [](PhysicsObjectRecord& o) { o.models[0] = PhysicsModelRecord{.dtpId = 123, .withDtp = false}; },
         "physics: model DTP 123 missing"},
        {"4097 segments", [](PhysicsObjectRecord& o) { o.models[0].segmentCount = 4097; }, "physics: bad segment list"},
        {"segments without pointer", [](PhysicsObjectRecord& o) { o.models[0].segmentPointer = false; },
         "physics: bad segment list"},
        {"own parent", [](PhysicsObjectRecord& o) { o.models[0].segments[1].parent = 1; },
         "physics: segment parent out of order"},
        {"later parent", [](PhysicsObjectRecord& o) { o.models[0].segments[0].parent = 1; },
         "physics: segment parent out of order"},
        {"4097 spheres", [](PhysicsObjectRecord& o) { o.models[0].segments[0].sphereCount = 4097; },
         "physics: HInfo count 4097"},
        {"4097 boxes", [](PhysicsObjectRecord& o) { o.models[0].segments[0].boxCount = 4097; }, "physics: HInfo count 4097"},
        {"5000 capsules", [](PhysicsObjectRecord& o) { o.models[0].segments[0].capsuleCount = 5000; },
         "physics: HInfo count 5000"},
        {"spheres past the end", [](PhysicsObjectRecord& o) { o.models[0].segments[1].sphereCount = 400; },
         "physics: read past section end"},
        {"outline past the end", [](PhysicsObjectRecord& o) { o.models[0].pieces[0].outlineCount = 900; },
         "physics: read past section end"},
    };
    for (const Case& c : cases) {
        PhysicsObjectRecord object = withModel(fullPhysicsModel());
        c.edit(object);
        EXPECT_EQ(errorOf(object), c.error) << c.name;
    }
}

TEST(ObjectPhysicsReader, MissingPartsAreNoErrors) {
    // No ObjectBase at all: only the defaults, whatever model is asked for.
    const vrx::Drm empty = vrx::parseDrm(writeDrm(DrmFile{}));
    const ObjectPhysics none = loadObjectPhysics(empty, 0);
    EXPECT_EQ(none.dataKind, -1);
    EXPECT_EQ(none.dataValue, -1);
    EXPECT_TRUE(none.segments.empty());
    EXPECT_FALSE(readObjectSpots(empty, 0).has_value());

    const PhysicsObjectRecord object = withModel(fullPhysicsModel());
    EXPECT_TRUE(load(object, 1).segments.empty()) << "model index equal to the count";
    EXPECT_TRUE(load(object, -1).segments.empty()) << "negative model index";
    PhysicsObjectRecord unreferenced = object;
    unreferenced.models[0].listReference = false;
    EXPECT_TRUE(load(unreferenced).segments.empty());
    PhysicsObjectRecord noList = object;
    noList.modelListPointer = false;
    EXPECT_TRUE(load(noList).segments.empty());

    // A data block without the 0xB00B mark is ignored as a whole; the model is still read.
    PhysicsObjectRecord unmarked = object;
    unmarked.data = PhysicsDataBlock{.kind = 34, .magic = 0xB00C, .spotSets = {{.id = 1}}};
    const ObjectPhysics m = load(unmarked);
    EXPECT_EQ(m.dataKind, -1);
    EXPECT_TRUE(m.spotSets.empty());
    EXPECT_EQ(m.segments.size(), 2u);
}

TEST(ObjectPhysicsReader, CountsAtTheirLimits) {
    PhysicsModelRecord segments;
    segments.segments.assign(4096, PhysicsSegmentRecord{.hinfo = false});
    EXPECT_EQ(load(withModel(segments)).segments.size(), 4096u);

    PhysicsModelRecord spheres;
    spheres.segments.resize(1);
    spheres.segments[0].spheres.assign(4096, PhysicsSphereRecord{});
    EXPECT_EQ(load(withModel(spheres)).primitives.size(), 4096u);

    // Out-of-range counts of markers, joint frames, pieces and points skip the list.
    PhysicsModelRecord skipped = fullPhysicsModel();
    skipped.segments[0].markerCount = 4097;
    skipped.jointFrameCount = 4096;
    skipped.pieceCount = 256;
    skipped.pointCount = 256;
    const ObjectPhysics m = load(withModel(skipped));
    EXPECT_EQ(m.markers.size(), 1u) << "only the child segment's marker";
    EXPECT_TRUE(m.jointFrames.empty());
    EXPECT_TRUE(m.pieces.empty());
    EXPECT_TRUE(m.points.empty());

    // Pieces need a header over 91 bytes, points one over 99.
    PhysicsModelRecord shortHeader;
    shortHeader.headerSize = 88;
    shortHeader.pieceCount = 1;
    EXPECT_TRUE(load(withModel(shortHeader)).pieces.empty());
}

TEST(ObjectPhysicsReader, PiecesAreFilteredByKindFlagsAndOutline) {
    const std::vector<glm::vec3> square = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    struct Case {
        uint32_t flags;
        uint8_t kind;
        size_t points;
        bool withOutline;
        bool kept;
    };
    const Case cases[] = {
        {0, 21, 4, true, true},           {0, 22, 4, true, false},        {0x80000000u, 3, 4, true, false},
        {0x00000001u, 200, 4, true, true}, {0, 0, 4, true, false},         {0, 5, 1, true, false},
        {0, 5, 1025, true, false},        {0, 5, 1024, true, true},       {0, 5, 2, false, false},
    };
    for (const Case& c : cases) {
        PhysicsModelRecord model;
        std::vector<glm::vec3> outline(c.points, glm::vec3(1, 2, 3));
        std::copy_n(square.begin(), std::min<size_t>(4, c.points), outline.begin());
        model.pieces.push_back({c.flags, 9, 0, c.kind, c.withOutline, outline, std::nullopt});
        const ObjectPhysics m = load(withModel(model));
        EXPECT_EQ(m.pieces.size(), c.kept ? 1u : 0u) << "flags " << c.flags << " kind " << int(c.kind) << " points " << c.points;
        EXPECT_EQ(m.pieceSegments.size(), m.pieces.size());
    }
}

PhysicsSpotRecord spot(uint32_t id, size_t ids = 0) {
    PhysicsSpotRecord s{1, id, 3, {1, 2, 3}, 10, 20, 90, 180, {}, std::nullopt};
    for (size_t k = 0; k < ids; ++k) s.objectIds.push_back(uint16_t(100 + k));
    return s;
}

TEST(ObjectPhysicsReader, DataBlockAndSpotSets) {
    PhysicsObjectRecord object;
    PhysicsSpotSetRecord forty{.id = 5};
    for (uint32_t k = 0; k < 40; ++k) forty.spots.push_back(spot(k, k == 0 ? 20 : 1));
    object.data = PhysicsDataBlock{.kind = 12, .spotSets = {forty, {.id = 6, .withArray = false}}};
    const ObjectPhysics m = load(object);
    EXPECT_EQ(m.dataKind, 12);
    ASSERT_EQ(m.spotSets.size(), 2u);
    EXPECT_EQ(m.spotSets[0].id, 5u);
    ASSERT_EQ(m.spotSets[0].spots.size(), 32u);
    const Spot& first = m.spotSets[0].spots[0];
    EXPECT_EQ(first.kind, 1u);
    EXPECT_EQ(first.value, 3u);
    EXPECT_EQ(first.position, glm::vec3(1, 2, 3) * 3.1605f);
    EXPECT_EQ(first.sizeA, 10.0f * 3.1605f);
    EXPECT_EQ(first.sizeB, 20.0f * 3.1605f);
    EXPECT_EQ(first.angleA, 90.0f * 0.017453292f);
    EXPECT_EQ(first.angleB, 180.0f * 0.017453292f);
    ASSERT_EQ(first.objectIds.size(), 16u);
    EXPECT_EQ(first.objectIds[15], 115);
    EXPECT_EQ(m.spotSets[0].spots[31].id, 31u);
    EXPECT_TRUE(m.spotSets[1].spots.empty());

    PhysicsObjectRecord tooMany;
    tooMany.data = PhysicsDataBlock{.kind = 12, .spotSets = std::vector<PhysicsSpotSetRecord>(33)};
    EXPECT_TRUE(load(tooMany).spotSets.empty());

    // Kind 50 keeps its list 64 bytes further on.
    PhysicsObjectRecord kind50;
    kind50.data = PhysicsDataBlock{.kind = 50, .spotSets = {{.id = 9, .spots = {spot(1)}}}};
    ASSERT_EQ(load(kind50).spotSets.size(), 1u);
    EXPECT_EQ(load(kind50).spotSets[0].id, 9u);
}

TEST(ObjectPhysicsReader, DataKinds34And6) {
    PhysicsObjectRecord ring;
    ring.data = PhysicsDataBlock{.kind = 34};
    ring.data->kind34 = PhysicsDataBlock::Kind34{{0, 2.5f, 7.5f}, {30, 4}, 0x9, 0xAB, true, 104};
    const ObjectPhysics m = load(ring);
    EXPECT_EQ(m.dataKind, 34);
    ASSERT_TRUE(m.range.has_value());
    EXPECT_EQ(*m.range, glm::vec2(2.5f, 7.5f));
    EXPECT_TRUE(m.dataFlag0);
    EXPECT_TRUE(m.dataFlag3);
    EXPECT_EQ(m.rangeParams, (std::array<float, 2>{30, 4}));
    EXPECT_EQ(m.dataByte, 0xAB);
    ASSERT_TRUE(m.linkedData.has_value());
    EXPECT_EQ(*m.linkedData, (vrx::Pointer{kPhysicsListSection, 4}));
    // What no file holds: the joint sound at the placement, no end-stop sounds.
    EXPECT_EQ(m.soundMode, 0);
    EXPECT_FALSE(m.endStops);

    // A short kind-34 block gives the range only.
    PhysicsObjectRecord shortRing = ring;
    shortRing.data->kind34->size = 64;
    const ObjectPhysics s = load(shortRing);
    EXPECT_TRUE(s.range.has_value());
    EXPECT_FALSE(s.dataFlag0);
    EXPECT_FALSE(s.linkedData.has_value());

    PhysicsObjectRecord six;
    six.data = PhysicsDataBlock{.kind = 6};
    six.data->kind6Set = PhysicsSpotSetRecord{.id = 4, .spots = {spot(2), spot(3)}};
    six.data->kind6Value = 0xC8;
    const ObjectPhysics k = load(six);
    ASSERT_EQ(k.spotSets.size(), 1u);
    EXPECT_EQ(k.spotSets[0].id, 4u);
    EXPECT_EQ(k.spotSets[0].spots.size(), 2u);
    EXPECT_EQ(k.dataValue, 0xC8);

    // The kind-6 set is read only when the list gave none.
    six.data->spotSets = {{.id = 1, .spots = {spot(5)}}};
    EXPECT_EQ(load(six).spotSets.size(), 1u);
    EXPECT_EQ(load(six).spotSets[0].id, 1u);
}

TEST(ObjectPhysicsReader, ReadObjectSpotsReadsAHeaderAnywhereInTheBase) {
    PhysicsObjectRecord object;
    object.looseSpotSets = {{.id = 77, .spots = {spot(1, 2)}}};
    std::vector<uint32_t> offsets;
    const vrx::Drm drm = parse(object, &offsets);
    const std::optional<SpotSet> set = readObjectSpots(drm, offsets.at(0));
    ASSERT_TRUE(set.has_value());
    EXPECT_EQ(set->id, 77u);
    ASSERT_EQ(set->spots.size(), 1u);
    EXPECT_EQ(set->spots[0].objectIds, (std::vector<uint16_t>{100, 101}));
    const uint32_t size = uint32_t(drm.sections[kPhysicsBaseSection].data.size);
    EXPECT_FALSE(readObjectSpots(drm, size - 11).has_value());
    EXPECT_TRUE(readObjectSpots(drm, size - 12).has_value());
}

} // namespace
} // namespace qz::physics
