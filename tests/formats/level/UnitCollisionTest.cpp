#include "formats/level/UnitCollision.h"
#include "support/level/LevelUnitGeneral.h"
#include "support/sample/SampleUnit.h"
#include "support/level/UnitCollision.h"
#include "support/archive/ErrorText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <stdexcept>

namespace qz::formats {
namespace {

using testkit::CameraRecord;
using testkit::CollisionFaceRecord;
using testkit::CollisionMeshRecord;
using testkit::MarkupItemRecord;
using testkit::MarkupReferenceRecord;
using testkit::Place;
using testkit::TerrainGroupRecord;
using testkit::UnitCollisionRecord;
using testkit::formatErrorOf;

constexpr glm::vec3 kOrigin{100.0f, 200.0f, 0.0f};

/// A level unit file with `collision` added, and where everything went.
struct Unit {
    testkit::ComposedLevelUnit unit;
    testkit::UnitCollisionLayout layout;

    testkit::DrmFile& file() { return unit.file; }
    testkit::DrmSection& section(uint32_t index) { return unit.file.sections.at(index); }
    /// Points the slot at `slot` of its section at `target` instead.
    void repoint(Place slot, Place target) {
        testkit::removePointer(section(slot.section), slot.offset);
        testkit::pointTo(unit.file, slot.section, slot.offset, target);
    }
};

Unit unitWith(const UnitCollisionRecord& collision, testkit::LevelUnitRecord base = {}) {
    if (base.unitOrigin == glm::vec3(0.0f)) base.unitOrigin = kOrigin;
    Unit u{testkit::composeLevelUnit(base), {}};
    u.layout = testkit::addUnitCollision(u.unit, collision);
    return u;
}

struct Loaded {
    collision::CollisionMesh mesh;
    std::vector<std::string> warnings;
};

Loaded load(const testkit::DrmFile& file) {
    const vrx::Drm drm = vrx::parseDrm(testkit::writeDrm(file));
    Loaded out;
    out.mesh = loadUnitCollision(drm, out.warnings);
    return out;
}

std::string errorOf(const testkit::DrmFile& file) {
    return formatErrorOf([&] { load(file); });
}

/// Unit square at height z: corners (0,0) (1,0) (1,1) (0,1), two faces.
CollisionMeshRecord square(float z, uint8_t categories = 0x01) {
    CollisionMeshRecord m;
    m.vertices = {{0, 0, z}, {1, 0, z}, {1, 1, z}, {0, 1, z}};
    m.faces = {CollisionFaceRecord{{0, 1, 2}, 0, categories}, CollisionFaceRecord{{0, 2, 3}, 0, categories}};
    return m;
}

CollisionMeshRecord triangle(uint8_t categories = 0x01) {
    CollisionMeshRecord m;
    m.vertices = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}};
    m.faces = {CollisionFaceRecord{{0, 1, 2}, 0, categories}};
    return m;
}

TerrainGroupRecord groupOf(CollisionMeshRecord mesh, std::optional<uint32_t> model = std::nullopt) {
    TerrainGroupRecord g;
    g.mesh = std::move(mesh);
    g.model = model;
    return g;
}

std::array<uint32_t, 3> corners(const collision::CollisionFace& f) { return {f.a, f.b, f.c}; }

TEST(UnitCollisionTest, GathersTerrainGroupsIntoOneMesh) {
    UnitCollisionRecord c;
    c.modelFlags = {0, 0x4};
    CollisionMeshRecord first = square(0.0f);
    first.origin = {1, 2, 3};
    first.faces[0] = {{0, 1, 2}, 0x11, 0x02, 0x1234, 7};
    first.faces[1] = {{3, 2, 0}, 0x40, 0x00, 0xFFFF, 255};
    CollisionMeshRecord second = triangle(0x00);
    second.origin = {0, 0, 10};
    second.faces[0].vertex = {2, 1, 0};
    c.groups = {groupOf(first, 0), groupOf(second, 1)};

    const Loaded l = load(unitWith(c).file());
    EXPECT_TRUE(l.warnings.empty());
    const collision::CollisionMesh& m = l.mesh;
    ASSERT_EQ(m.vertices.size(), 7u);
    // Raw position + (group origin + unit origin).
    EXPECT_EQ(m.vertices[0], glm::vec3(101, 202, 3));
    EXPECT_EQ(m.vertices[2], glm::vec3(102, 203, 3));
    EXPECT_EQ(m.vertices[4], glm::vec3(100, 200, 10));
    EXPECT_EQ(m.vertices[6], glm::vec3(100, 202, 10));
    ASSERT_EQ(m.faces.size(), 3u);
    const collision::CollisionFace& a = m.faces[0];
    EXPECT_EQ(corners(a), (std::array<uint32_t, 3>{0, 1, 2}));
    EXPECT_EQ(a.flags, 0x11);
    EXPECT_EQ(a.categories, 0x02);
    EXPECT_EQ(a.attributes, 0x1234);
    EXPECT_EQ(a.surface, 7);
    EXPECT_EQ(a.group, 0);
    const collision::CollisionFace& b = m.faces[1];
    EXPECT_EQ(corners(b), (std::array<uint32_t, 3>{3, 2, 0}));
    EXPECT_EQ(b.flags, 0x40);
    EXPECT_EQ(b.attributes, 0xFFFF);
    EXPECT_EQ(b.surface, 255);
    // The second group's indices follow the first group's four vertices.
    const collision::CollisionFace& t = m.faces[2];
    EXPECT_EQ(corners(t), (std::array<uint32_t, 3>{6, 5, 4}));
    EXPECT_EQ(t.group, 1);
    EXPECT_EQ(m.groupTable, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(m.groupEnabled, (std::vector<bool>{true, true}));
    EXPECT_TRUE(m.markups.empty());
    EXPECT_TRUE(m.hierarchyCurrent());
    EXPECT_FALSE(m.nodes.empty());
}

TEST(UnitCollisionTest, RewritesCategoriesFromTheModelFlags) {
    struct Case {
        std::optional<uint32_t> flags; // none: the group has no model
        uint8_t in, out;
    };
    const Case cases[] = {
        {std::nullopt, 0x01, 0x05}, {0, 0x01, 0x05},        {0, 0x02, 0x02},        {0, 0x03, 0x07},
        {0, 0xF0, 0xF0},            {0, 0x00, 0x00},        {0x8, 0x03, 0x03},      {0x20000, 0x01, 0x01},
        {0x80000, 0x05, 0x05},      {0x200, 0x03, 0x05},    {0x200, 0x02, 0x00},    {0xC00, 0x03, 0x88},
        {0xC00, 0xFF, 0x88},        {0xC00, 0x04, 0x00},    {0xC00, 0x02, 0x80},    {0xC08, 0x03, 0x80},
        {0xC00 | 0x40000, 0x01, 0x00}, {0xE00, 0x03, 0x08}, {0x400, 0x01, 0x05},    {0x800, 0x03, 0x07},
        {0xC0C, 0x01, 0x00},        {0xC04, 0x01, 0x08},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << "flags " << (k.flags ? int64_t(*k.flags) : -1) << " in " << int(k.in));
        UnitCollisionRecord c;
        TerrainGroupRecord g = groupOf(triangle(k.in));
        if (k.flags) {
            c.modelFlags = {*k.flags};
            g.model = 0;
        }
        c.groups = {g};
        const Loaded l = load(unitWith(c).file());
        ASSERT_EQ(l.mesh.faces.size(), 1u);
        EXPECT_EQ(int(l.mesh.faces[0].categories), int(k.out));
    }
}

TEST(UnitCollisionTest, GroupModelIndexAndEnabledState) {
    UnitCollisionRecord c;
    c.modelFlags = {0x4, 0x8, 0xC, 0xFFFFFFFF};
    TerrainGroupRecord loose;
    loose.looseModelFlags = 0xC;
    c.groups = {TerrainGroupRecord{}, groupOf(triangle(), 2), groupOf(triangle(), 0), TerrainGroupRecord{.model = 1},
                loose, groupOf(triangle(), 3), groupOf(triangle(), 0)};
    Unit u = unitWith(c);
    // Group 6 names a place inside model record 0 whose word is 0: no index, enabled.
    const Place groups = *u.layout.groups;
    u.repoint({0, groups.offset + 80 * 6 + 48}, {0, u.layout.models->offset + 4});

    const Loaded l = load(u.file());
    EXPECT_EQ(l.mesh.groupTable, (std::vector<int32_t>{-1, 2, 0, 1, -1, 3, -1}));
    EXPECT_EQ(l.mesh.groupEnabled, (std::vector<bool>{true, false, true, true, false, false, true}));
    // A disabled group's faces are loaded all the same.
    ASSERT_EQ(l.mesh.faces.size(), 4u);
    EXPECT_EQ(l.mesh.faces[0].group, 1);
    EXPECT_EQ(l.mesh.faces[3].group, 6);
}

TEST(UnitCollisionTest, ModelFlagsAreReadZeroFilled) {
    // The model slot names the last byte (0x0C) of a section: the flags read
    // 0x0000000C (bits 2 and 3, disabled); at the section's end they read 0.
    for (const auto& [offset, enabled] : {std::pair{1u, false}, std::pair{2u, true}}) {
        testkit::LevelUnitRecord base;
        testkit::DrmSection tail;
        tail.type = 7;
        tail.data = {0xFF, 0x0C};
        base.sections = {tail};
        UnitCollisionRecord c;
        c.groups = {groupOf(triangle())};
        c.groups[0].looseModelFlags = 0;
        Unit u = unitWith(c, base);
        u.repoint({0, u.layout.groups->offset + 48}, {1, offset});
        const Loaded l = load(u.file());
        EXPECT_EQ(l.mesh.groupEnabled, std::vector<bool>{enabled}) << offset;
        EXPECT_EQ(l.mesh.groupTable, std::vector<int32_t>{-1});
    }
}

TEST(UnitCollisionTest, PeekU32ReadsZeroFilled) {
    testkit::DrmFile file;
    file.sections.resize(1);
    file.sections[0].data = {1, 2, 3, 4, 5, 6};
    const vrx::Drm drm = vrx::parseDrm(testkit::writeDrm(file));
    EXPECT_EQ(peekU32(drm, {0, 0}, 0), 0x04030201u);
    EXPECT_EQ(peekU32(drm, {0, 2}, 1), 0x00060504u);
    EXPECT_EQ(peekU32(drm, {0, 0}, 5), 0x00000006u);
    EXPECT_EQ(peekU32(drm, {0, 0}, 6), 0u);
    EXPECT_EQ(peekU32(drm, {0, 0xFFFFFFFF}, uint64_t(1) << 40), 0u);
    EXPECT_THROW(peekU32(drm, {1, 0}, 0), std::out_of_range);
}

TEST(UnitCollisionTest, GroupWarningsAndSkippedGroups) {
    struct Case {
        const char* name;
        std::function<void(UnitCollisionRecord&)> edit;
        size_t vertices, faces;
        std::vector<std::string> warnings;
    };
    const Case cases[] = {
        {"vertex type 2 adds nothing; later groups still rebase",
         [](UnitCollisionRecord& c) { c.groups[0].mesh->vertexType = 2; }, 3, 1,
         {"terrain group 0: unsupported collision vertex type 2"}},
        {"no BIH nodes", [](UnitCollisionRecord& c) { c.groups[0].mesh->nodes = std::vector<uint8_t>{}; }, 7, 3,
         {"terrain group 0: BIH leaves cover 0 of 2 faces"}},
        {"leaves that do not add up",
         [](UnitCollisionRecord& c) { c.groups[1].mesh->nodes = std::vector<uint8_t>{0, 0, 7}; }, 7, 3,
         {"terrain group 1: BIH leaves cover 7 of 1 faces"}},
        {"leaves of any shape that add up",
         [](UnitCollisionRecord& c) { c.groups[0].mesh->nodes = std::vector<uint8_t>{1, 0, 1}; }, 7, 3, {}},
        {"vertices without faces add nothing",
         [](UnitCollisionRecord& c) {
             c.groups[0].mesh->faces.clear();
             c.groups[0].mesh->slots = {false, false, false};
         },
         3, 1, {}},
        {"no mesh header", [](UnitCollisionRecord& c) { c.groups[0].mesh.reset(); }, 3, 1, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        UnitCollisionRecord c;
        c.groups = {groupOf(square(0.0f)), groupOf(triangle())};
        k.edit(c);
        const Loaded l = load(unitWith(c).file());
        EXPECT_EQ(l.warnings, k.warnings);
        ASSERT_EQ(l.mesh.vertices.size(), k.vertices);
        ASSERT_EQ(l.mesh.faces.size(), k.faces);
        const collision::CollisionFace& last = l.mesh.faces.back();
        EXPECT_EQ(last.a, k.vertices - 3);
        EXPECT_EQ(last.group, 1);
        EXPECT_EQ(l.mesh.groupEnabled.size(), 2u);
    }
}

TEST(UnitCollisionTest, UnitWithoutTerrainGroups) {
    UnitCollisionRecord c;
    c.items = {MarkupItemRecord{.kind = 4, .id = 9}};
    const Loaded l = load(unitWith(c).file());
    EXPECT_TRUE(l.mesh.vertices.empty());
    EXPECT_TRUE(l.mesh.faces.empty());
    EXPECT_TRUE(l.mesh.groupTable.empty());
    EXPECT_TRUE(l.mesh.groupEnabled.empty());
    EXPECT_TRUE(l.mesh.nodes.empty());
    EXPECT_TRUE(l.mesh.hierarchyCurrent());
    ASSERT_EQ(l.mesh.markups.size(), 1u);
    EXPECT_EQ(l.mesh.markups[0].kind, 4);
    EXPECT_FALSE(l.mesh.raycast(0xFF, {0, 0, 10}, {0, 0, -1}, 100.0f).hit);
}

TEST(UnitCollisionTest, FaceArrayMayEndBeforeTheLastFacesUnreadBytes) {
    for (const auto& [cut, error] : {std::pair{0u, "no error"}, std::pair{3u, "no error"},
                                     std::pair{4u, "collision faces past section end"}}) {
        SCOPED_TRACE(cut);
        testkit::LevelUnitRecord base;
        base.sections = {testkit::DrmSection{.type = 7, .id = 77}};
        UnitCollisionRecord c;
        CollisionMeshRecord m = square(0.0f);
        m.faces[1].attrByte = 9;
        m.section = 1;
        c.groups = {groupOf(m)};
        Unit u = unitWith(c, base);
        std::vector<uint8_t>& data = u.section(1).data;
        data.resize(data.size() - cut);
        EXPECT_EQ(errorOf(u.file()), error);
        if (cut == 3) {
            EXPECT_EQ(load(u.file()).mesh.faces[1].surface, 9);
        }
    }
}

TEST(UnitCollisionTest, FaceVertexOutOfRangeFailsTheLoad) {
    for (const std::array<uint32_t, 3>& face : {std::array<uint32_t, 3>{0, 1, 3}, std::array<uint32_t, 3>{3, 0, 0},
                                                std::array<uint32_t, 3>{0, 0xFFFFFFFF, 1}}) {
        UnitCollisionRecord c;
        c.groups = {groupOf(square(0.0f)), groupOf(triangle())};
        c.groups[1].mesh->faces[0].vertex = face;
        EXPECT_EQ(errorOf(unitWith(c).file()), "terrain group 1: face vertex out of range");
    }
}

/// A unit with one square group, one item with points and one camera.
UnitCollisionRecord fullUnit() {
    UnitCollisionRecord c;
    c.modelFlags = {0};
    c.groups = {groupOf(square(0.0f), 0)};
    c.cameras = {CameraRecord{.mode = 1}};
    c.items = {MarkupItemRecord{.kind = 1, .id = 5, .points = {{0, 0, 0}, {1, 0, 0}}, .references = {{}}}};
    return c;
}

TEST(UnitCollisionTest, MalformedUnitsFail) {
    struct Case {
        const char* name;
        std::function<testkit::DrmFile()> file;
        std::string message;
    };
    const auto edited = [](std::function<void(UnitCollisionRecord&)> edit) {
        return [edit] {
            UnitCollisionRecord c = fullUnit();
            edit(c);
            return unitWith(c).file();
        };
    };
    const auto mesh = [](UnitCollisionRecord& c) -> CollisionMeshRecord& { return *c.groups[0].mesh; };
    const Case cases[] = {
        {"no sections", [] { return testkit::DrmFile{}; }, "not a unit DRM (section 0 is not general)"},
        {"section 0 not general",
         [] {
             Unit u = unitWith(fullUnit());
             u.section(0).type = 7;
             return u.file();
         },
         "not a unit DRM (section 0 is not general)"},
        {"no terrain record",
         [] {
             testkit::LevelUnitRecord base;
             base.terrain = false;
             testkit::ComposedLevelUnit unit = testkit::composeLevelUnit(base);
             return unit.file;
         },
         "not a unit DRM (no Level::terrain)"},
        {"short level record",
         [] {
             testkit::DrmFile file;
             file.sections.resize(2);
             file.sections[0].data.resize(139);
             file.sections[1].type = 7;
             file.sections[1].data.resize(24);
             testkit::pointTo(file, 0, 0, {1, 0});
             return file;
         },
         "Level past section end"},
        {"short terrain record",
         [] {
             testkit::LevelUnitRecord base;
             base.sections = {testkit::DrmSection{.type = 7, .data = std::vector<uint8_t>(40)}};
             Unit u = unitWith(fullUnit(), base);
             u.repoint({0, 0}, {1, 17});
             return u.file();
         },
         "Terrain past section end"},
        {"groups without slot", edited([](UnitCollisionRecord& c) {
             c.groups.clear();
             c.groupCount = 1;
         }),
         "missing pointer: terrain groups"},
        {"group count past the section", edited([](UnitCollisionRecord& c) { c.groupCount = 0x10000000; }),
         "terrain groups past section end"},
        {"unit models without slot", edited([](UnitCollisionRecord& c) {
             c.modelFlags.clear();
             c.modelCount = 2;
             c.groups.clear();
         }),
         "missing pointer: unit model list"},
        {"short mesh header",
         [] {
             testkit::LevelUnitRecord base;
             base.sections = {testkit::DrmSection{.type = 7}};
             UnitCollisionRecord c = fullUnit();
             c.groups[0].mesh->section = 1;
             Unit u = unitWith(c, base);
             u.section(1).data.resize(87);
             return u.file();
         },
         "collision mesh header past section end"},
        {"no vertex slot", edited([&](UnitCollisionRecord& c) { mesh(c).slots = {false, false, false}; }),
         "missing pointer: collision vertices"},
        {"no face slot", edited([&](UnitCollisionRecord& c) { mesh(c).slots = {true, false, false}; }),
         "missing pointer: collision faces"},
        {"no BIH slot", edited([&](UnitCollisionRecord& c) { mesh(c).slots = {true, true, false}; }),
         "missing pointer: collision BIH"},
        {"no BIH slot without nodes", edited([&](UnitCollisionRecord& c) {
             mesh(c).slots = {true, true, false};
             mesh(c).nodes = std::vector<uint8_t>{};
         }),
         "missing pointer: collision BIH"},
        {"vertex count past the section", edited([&](UnitCollisionRecord& c) { mesh(c).vertexCount = 0xFFFFFFFF; }),
         "collision vertices past section end"},
        {"face count past the section", edited([&](UnitCollisionRecord& c) { mesh(c).faceCount = 0x0FFFFFFF; }),
         "collision faces past section end"},
        {"node count past the section", edited([&](UnitCollisionRecord& c) { mesh(c).nodeCount = 0xFFFFFFFF; }),
         "collision BIH past section end"},
        {"markup without list slot", edited([](UnitCollisionRecord& c) {
             c.items.clear();
             c.markupCount = 1;
         }),
         "missing pointer: markup list"},
        {"markup count past the section", edited([](UnitCollisionRecord& c) { c.markupCount = 0x40000000; }),
         "markup list past section end"},
        {"short markup item",
         [] {
             Unit u = unitWith(fullUnit());
             u.repoint(*u.layout.markupList, {0, uint32_t(u.section(0).data.size() - 163)});
             return u.file();
         },
         "markup item past section end"},
        {"points without slot", edited([](UnitCollisionRecord& c) {
             c.items[0].points.clear();
             c.items[0].pointCount = 2;
         }),
         "missing pointer: markup points"},
        {"point count past the section", edited([](UnitCollisionRecord& c) { c.items[0].pointCount = 0x80000000; }),
         "markup points past section end"},
        {"a mesh header named by every group",
         [] {
             UnitCollisionRecord c;
             CollisionMeshRecord big;
             for (uint32_t i = 0; i < 200; ++i) {
                 big.vertices.push_back({float(i), 0, 0});
                 big.faces.push_back({{i, i, i}});
             }
             c.groups.assign(64, TerrainGroupRecord{});
             c.groups[0].mesh = big;
             Unit u = unitWith(c);
             for (uint32_t i = 1; i < 64; ++i)
                 testkit::pointTo(u.file(), 0, u.layout.groups->offset + 80 * i + 56, *u.layout.meshHeaders[0]);
             return u.file();
         },
         "unit collision: records exceed the file"},
        {"a point list named by every item",
         [] {
             UnitCollisionRecord c;
             MarkupItemRecord item;
             item.points.assign(300, glm::vec3(1.0f));
             c.items = {item};
             c.markupList = std::vector<std::optional<uint32_t>>(200, 0u);
             return unitWith(c).file();
         },
         "unit collision: records exceed the file"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(errorOf(k.file()), k.message);
    }
}

TEST(UnitCollisionTest, ConvertsMarkupItems) {
    UnitCollisionRecord c;
    MarkupItemRecord ladder;
    ladder.kind = 9;
    ladder.id = 501;
    ladder.extra = 77;
    ladder.rows = {glm::vec3{0, 1, 0}, glm::vec3{-1, 0, 0}, glm::vec3{0, 0, 2}};
    ladder.translation = {10, 20, 30};
    ladder.points = {{1, 2, 3}, {0, 0, 0}, {0.5f, -4, 0.25f}};
    MarkupItemRecord pillar;
    pillar.kind = 15;
    pillar.id = 502;
    c.items = {ladder, pillar};
    c.markupList = std::vector<std::optional<uint32_t>>{0, std::nullopt, 1, 0};

    const Loaded l = load(unitWith(c).file());
    EXPECT_EQ(l.warnings, std::vector<std::string>{"markup 1: null"});
    const std::vector<MarkupItem>& m = l.mesh.markups;
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[0].kind, 9);
    EXPECT_EQ(m[0].id, 501);
    EXPECT_EQ(m[0].extra, 77);
    // r0 x + r1 y + r2 z + t, without the unit origin.
    EXPECT_EQ(m[0].points, (std::vector<glm::vec3>{{8, 21, 36}, {10, 20, 30}, {14, 20.5f, 30.5f}}));
    EXPECT_FALSE(m[0].camera);
    EXPECT_EQ(m[1].kind, 15);
    EXPECT_EQ(m[1].id, 502);
    EXPECT_TRUE(m[1].points.empty());
    // Two slots naming one item give two records.
    EXPECT_EQ(m[2].id, 501);
    EXPECT_EQ(m[2].points, m[0].points);
}

TEST(UnitCollisionTest, ReadsCameraRecordsOfMarkupItems) {
    UnitCollisionRecord c;
    CameraRecord plain{.mode = 1};
    CameraRecord full;
    full.mode = 3;
    full.path = {{{1, 2, 3}, {4, 5, 6}}, {{7, 8, 9}, {10, 11, 12}}};
    full.markupSlots = {1, std::nullopt, 99, 0};
    full.params = {0.5f, 1.5f, 2.5f};
    full.pairs = {{7, 0.25f}, {9, -1.0f}};
    full.firstFlag = 2;
    c.cameras = {plain, full};
    const auto refs = [](std::vector<MarkupReferenceRecord> r) { return r; };
    c.items = {
        // The later type-18 reference wins; other types are skipped.
        MarkupItemRecord{.id = 601, .references = refs({{18, 0}, {5, 1}, {18, 1}})},
        // Not at a record's start.
        MarkupItemRecord{.id = 602, .references = refs({{18, 1, 8}})},
        // A slot without pointer does not undo an earlier camera.
        MarkupItemRecord{.id = 603, .references = refs({{18, 0}, {18, std::nullopt}})},
        MarkupItemRecord{.id = 604},
    };

    const Loaded l = load(unitWith(c).file());
    EXPECT_EQ(l.warnings, (std::vector<std::string>{"camera record: markup 1 not a markup item",
                                                    "camera record: markup 2 not a markup item"}));
    const std::vector<MarkupItem>& m = l.mesh.markups;
    ASSERT_EQ(m.size(), 4u);
    ASSERT_TRUE(m[0].camera);
    const MarkupCamera& cam = *m[0].camera;
    EXPECT_EQ(cam.mode, 3u);
    EXPECT_EQ(cam.firstPoints, (std::vector<glm::vec3>{{1, 2, 3}, {7, 8, 9}}));
    EXPECT_EQ(cam.secondPoints, (std::vector<glm::vec3>{{4, 5, 6}, {10, 11, 12}}));
    EXPECT_EQ(cam.markupIds, (std::vector<int16_t>{602, -1, -1, 601}));
    EXPECT_EQ(cam.params, (std::array<float, 3>{0.5f, 1.5f, 2.5f}));
    EXPECT_EQ(cam.pairs, (std::vector<std::pair<uint32_t, float>>{{7, 0.25f}, {9, -1.0f}}));
    EXPECT_TRUE(cam.firstFlag);
    EXPECT_FALSE(cam.secondFlag);
    EXPECT_FALSE(m[1].camera);
    ASSERT_TRUE(m[2].camera);
    EXPECT_EQ(m[2].camera->mode, 1u);
    EXPECT_TRUE(m[2].camera->firstPoints.empty());
    EXPECT_TRUE(m[2].camera->markupIds.empty());
    EXPECT_FALSE(m[3].camera);
}

TEST(UnitCollisionTest, CameraReferencesOutsideTheArray) {
    struct Case {
        std::optional<uint32_t> cameraCount;
        uint32_t camera;
        bool found;
    };
    for (const Case& k : {Case{std::nullopt, 1, true}, Case{1, 1, false}, Case{1, 0, true}, Case{0, 0, false}}) {
        UnitCollisionRecord c;
        c.cameras = {CameraRecord{.mode = 1}, CameraRecord{.mode = 2}};
        c.cameraCount = k.cameraCount;
        c.items = {MarkupItemRecord{.references = {{18, k.camera}}}};
        const Loaded l = load(unitWith(c).file());
        ASSERT_EQ(l.mesh.markups.size(), 1u);
        EXPECT_EQ(bool(l.mesh.markups[0].camera), k.found) << k.camera;
        if (k.found) {
            EXPECT_EQ(l.mesh.markups[0].camera->mode, k.camera + 1);
        }
    }
}

TEST(UnitCollisionTest, CameraListsPastTheirSectionAreCut) {
    struct Case {
        const char* warning;
        std::function<void(CameraRecord&)> edit;
        std::function<size_t(const MarkupCamera&)> size;
    };
    const Case cases[] = {
        {"camera record: path entries past section end", [](CameraRecord& r) { r.pathCount = 0xFFFFFFFF; },
         [](const MarkupCamera& m) { return m.firstPoints.size(); }},
        {"camera record: markup slots past section end", [](CameraRecord& r) { r.markupSlotCount = 0xFFFFFFFF; },
         [](const MarkupCamera& m) { return m.markupIds.size(); }},
        {"camera record: pairs past section end", [](CameraRecord& r) { r.pairCount = 0xFFFFFFFF; },
         [](const MarkupCamera& m) { return m.pairs.size(); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.warning);
        UnitCollisionRecord c;
        CameraRecord r;
        r.path = {{{1, 2, 3}, {4, 5, 6}}};
        r.markupSlots = {0};
        r.pairs = {{3, 1.0f}};
        k.edit(r);
        c.cameras = {r};
        c.items = {MarkupItemRecord{.id = 42, .references = {{18, 0}}}};
        Unit u = unitWith(c);
        const size_t sectionBytes = u.section(0).data.size();
        const Loaded l = load(u.file());
        ASSERT_TRUE(l.mesh.markups.at(0).camera);
        const MarkupCamera& cam = *l.mesh.markups[0].camera;
        EXPECT_EQ(cam.firstPoints.at(0), glm::vec3(1, 2, 3));
        EXPECT_EQ(cam.markupIds.at(0), 42);
        EXPECT_EQ(cam.pairs.at(0), (std::pair<uint32_t, float>{3, 1.0f}));
        EXPECT_GE(k.size(cam), 1u);
        EXPECT_LE(k.size(cam), sectionBytes / 4);
        EXPECT_NE(std::find(l.warnings.begin(), l.warnings.end(), k.warning), l.warnings.end());
    }
}

TEST(UnitCollisionTest, RaysFindTheLoadedTerrain) {
    // Two squares over one another: the upper one (z = 6 in the unit) in a
    // disabled group, the lower one (z = 2) enabled, both moved by the unit
    // origin; the lower group's second face is ignored by every query.
    UnitCollisionRecord c;
    c.modelFlags = {0xC, 0};
    CollisionMeshRecord upper = square(5.0f);
    upper.origin = {0, 0, 1};
    CollisionMeshRecord lower = square(2.0f);
    lower.faces[1].flags = 0x40;
    c.groups = {groupOf(upper, 0), groupOf(lower, 1)};
    const collision::CollisionMesh mesh = load(unitWith(c).file()).mesh;

    const glm::vec3 down{0, 0, -1};
    const collision::CollisionHit hit = mesh.raycast(0xFF, kOrigin + glm::vec3(0.75f, 0.25f, 50), down, 100.0f);
    ASSERT_TRUE(hit.hit);
    EXPECT_EQ(hit.face, 2u);
    EXPECT_FLOAT_EQ(hit.distance, 48.0f);
    for (int k = 0; k < 3; ++k) {
        EXPECT_FLOAT_EQ(hit.point[k], (kOrigin + glm::vec3(0.75f, 0.25f, 2))[k]);
        EXPECT_FLOAT_EQ(hit.normal[k], glm::vec3(0, 0, 1)[k]);
    }
    // Over the ignored face the ray finds nothing; the rewritten categories
    // (0x01 gains 0x04) decide which masks see the faces.
    EXPECT_FALSE(mesh.raycast(0xFF, kOrigin + glm::vec3(0.25f, 0.75f, 50), down, 100.0f).hit);
    EXPECT_TRUE(mesh.raycast(0x04, kOrigin + glm::vec3(0.75f, 0.25f, 50), down, 100.0f).hit);
    EXPECT_FALSE(mesh.raycast(0x02, kOrigin + glm::vec3(0.75f, 0.25f, 50), down, 100.0f).hit);
}

TEST(UnitCollisionTest, SampleInstallUnitHasItsCollision) {
    const testkit::SampleInstall install = testkit::makeSampleInstall();
    const auto unit = std::find_if(install.bigfile.begin(), install.bigfile.end(),
                                   [](const testkit::ArchiveRecord& r) { return r.name == testkit::sample::kUnit; });
    ASSERT_NE(unit, install.bigfile.end());
    const vrx::Drm drm = vrx::parseDrm(unit->data);
    std::vector<std::string> warnings;
    const collision::CollisionMesh mesh = loadUnitCollision(drm, warnings);
    EXPECT_TRUE(warnings.empty());

    const glm::vec3 origin{testkit::sample::kUnitOrigin[0], testkit::sample::kUnitOrigin[1],
                           testkit::sample::kUnitOrigin[2]};
    // The ground, the floor under the player's spawn and the one the
    // sinking cinematic ends on.
    ASSERT_EQ(mesh.faces.size(), 6u);
    EXPECT_EQ(mesh.groupTable, (std::vector<int32_t>{0, 0, 0}));
    EXPECT_EQ(mesh.groupEnabled, (std::vector<bool>{true, true, true}));
    const collision::CollisionHit hit = mesh.raycastDefault(origin + glm::vec3(3, 4, 10), {0, 0, -1}, 20.0f);
    ASSERT_TRUE(hit.hit);
    EXPECT_FLOAT_EQ(hit.distance, 10.0f);
    const glm::vec3 spawn{testkit::sample::kPlayerSpawn[0], testkit::sample::kPlayerSpawn[1],
                          testkit::sample::kPlayerSpawn[2]};
    const collision::CollisionHit under = mesh.raycastDefault(spawn + glm::vec3(0, 0, 10), {0, 0, -1}, 20.0f);
    ASSERT_TRUE(under.hit);
    EXPECT_FLOAT_EQ(under.distance, 10.0f);

    ASSERT_EQ(mesh.markups.size(), 2u);
    const MarkupItem& ledge = mesh.markups[0];
    EXPECT_EQ(ledge.id, testkit::kSampleLedgeId);
    EXPECT_EQ(ledge.points, (std::vector<glm::vec3>{{10, -5, 2}, {10, 5, 2}}));
    ASSERT_TRUE(ledge.camera);
    EXPECT_EQ(ledge.camera->markupIds, (std::vector<int16_t>{testkit::kSampleLedgeId, testkit::kSampleLadderId}));
    EXPECT_EQ(mesh.markups[1].kind, 9);
    EXPECT_FALSE(mesh.markups[1].camera);
}

} // namespace
} // namespace qz::formats
