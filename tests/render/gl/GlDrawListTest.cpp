// The draw list and the other GL-free choices of the OpenGL scene passes,
// on small synthetic mesh sets (no GL context: the records hold no names).

#include "render/gl/GlDrawList.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <random>
#include <tuple>
#include <vector>

namespace qz::render {
namespace {

// Sky submeshes of these tests are marked by layer 7.
bool testSky(const scene::SubMesh& s) { return s.layer == 7; }

scene::SubMesh sub(uint8_t blend, bool sky = false, bool hidden = false) {
    scene::SubMesh s;
    s.indexCount = 3;
    s.blendClass = blend;
    s.layer = sky ? 7 : 0;
    s.shadowOnly = hidden ? 1 : 0;
    return s;
}

GlMesh mesh(glm::vec3 centre, std::vector<scene::SubMesh> subs, float radius = 1.0f) {
    GlMesh m;
    m.sphere = glm::vec4(centre, radius);
    m.model[3] = glm::vec4(centre, 1.0f);
    m.submeshes = std::move(subs);
    return m;
}

std::vector<DrawItem> items(std::initializer_list<std::pair<uint32_t, uint32_t>> list) {
    std::vector<DrawItem> out;
    for (auto [m, s] : list) out.push_back({m, s});
    return out;
}

TEST(GlDrawList, OrdersSkyThenWorldOpaqueThenBlendedFarthestFirst) {
    std::vector<GlMesh> meshes;
    // Mesh 0 near, mesh 1 far, mesh 2 middle; each has an opaque and a
    // blended submesh. Mesh 3 is sky: a near blended and an opaque part.
    meshes.push_back(mesh({10, 0, 0}, {sub(0), sub(1)}));
    meshes.push_back(mesh({1000, 0, 0}, {sub(2), sub(0)}));
    meshes.push_back(mesh({100, 0, 0}, {sub(3), sub(0), sub(1)}));
    meshes.push_back(mesh({1, 0, 0}, {sub(1, true), sub(0, true)}));
    std::vector<DrawItem> list;
    buildDrawList(meshes, {}, glm::vec3(0.0f), list, testSky);
    EXPECT_EQ(list, items({{3, 1}, {3, 0},                 // sky opaque, sky blended
                           {0, 0}, {1, 1}, {2, 1},         // world opaque, mesh order
                           {1, 0}, {2, 0}, {2, 2}, {0, 1}})); // world blended, far to near
    EXPECT_EQ(leadingSkyItems(meshes, list, testSky), 2u);
    // With the scene model's own sky flag nothing is sky.
    buildDrawList(meshes, {}, glm::vec3(0.0f), list);
    EXPECT_EQ(leadingSkyItems(meshes, list), 0u);
    EXPECT_EQ(list.front(), (DrawItem{0, 0}));
}

TEST(GlDrawList, BlendedSortIsStableAndMatchesAReference) {
    // Equal distances keep mesh-then-submesh order.
    std::vector<GlMesh> meshes;
    meshes.push_back(mesh({0, 50, 0}, {sub(1), sub(2)}));
    meshes.push_back(mesh({50, 0, 0}, {sub(1)}));
    meshes.push_back(mesh({0, 0, -50}, {sub(3)}));
    std::vector<DrawItem> list;
    buildDrawList(meshes, {}, glm::vec3(0.0f), list, testSky);
    EXPECT_EQ(list, items({{0, 0}, {0, 1}, {1, 0}, {2, 0}}));

    // A random scene against an independent reference order.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> coord(-20, 20), mode(0, 3), count(1, 4);
    meshes.clear();
    for (int i = 0; i < 60; ++i) {
        std::vector<scene::SubMesh> subs;
        for (int j = count(rng); j > 0; --j) subs.push_back(sub(uint8_t(mode(rng))));
        // Coarse integer positions make many exact ties.
        meshes.push_back(mesh({float(coord(rng) / 5), float(coord(rng) / 5), 0.0f}, std::move(subs)));
    }
    const glm::vec3 eye(0.5f, -0.25f, 3.0f);
    buildDrawList(meshes, {}, eye, list, testSky);
    std::vector<std::tuple<double, uint32_t, uint32_t>> blended;
    std::vector<DrawItem> expected;
    for (uint32_t i = 0; i < meshes.size(); ++i)
        for (uint32_t j = 0; j < meshes[i].submeshes.size(); ++j) {
            if (meshes[i].submeshes[j].blendClass == 0) {
                expected.push_back({i, j});
            } else {
                const glm::dvec3 d = glm::dvec3(glm::vec3(meshes[i].sphere)) - glm::dvec3(eye);
                blended.emplace_back(-(d.x * d.x + d.y * d.y + d.z * d.z), i, j);
            }
        }
    std::sort(blended.begin(), blended.end());
    for (auto [key, i, j] : blended) expected.push_back({i, j});
    EXPECT_EQ(list, expected);
}

TEST(GlDrawList, FadesMoveSubmeshesBetweenRuns) {
    struct Case {
        float fade;
        uint8_t blend;
        int expected; // 0 opaque run, 1 blended run, -1 absent
    };
    const Case cases[] = {
        {1.0f, 0, 0}, {0.5f, 0, 1}, {1.0f, 1, 1}, {0.5f, 2, 1}, {0.0f, 0, -1}, {0.0f, 3, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "fade " << c.fade << " blend " << int(c.blend));
        std::vector<GlMesh> meshes;
        meshes.push_back(mesh({5, 0, 0}, {sub(c.blend)}));  // the mesh under test
        meshes.push_back(mesh({1, 0, 0}, {sub(0), sub(1)})); // an unfaded neighbour
        std::vector<float> fades;
        fillMeshFades(meshes.size(), std::vector<MeshFade>{{0, c.fade}}, fades);
        std::vector<DrawItem> list;
        buildDrawList(meshes, fades, glm::vec3(0.0f), list, testSky);
        const auto at = std::find(list.begin(), list.end(), DrawItem{0, 0});
        if (c.expected < 0) {
            EXPECT_EQ(at, list.end());
            continue;
        }
        ASSERT_NE(at, list.end());
        // The neighbour's opaque submesh (1, 0) ends the opaque run.
        const auto opaqueEnd = std::find(list.begin(), list.end(), DrawItem{1, 0}) + 1;
        EXPECT_EQ(at < opaqueEnd, c.expected == 0);
    }
}

TEST(GlDrawList, MeshFadeRecords) {
    std::vector<float> fades{0.3f};
    fillMeshFades(3, {}, fades);
    EXPECT_TRUE(fades.empty()); // no records: no fades at all

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<MeshFade> records{{0, 0.2f}, {3, 0.5f}, {0, 0.7f}, {1, 1.7f}, {2, nan}};
    fillMeshFades(4, records, fades);
    EXPECT_EQ(fades, (std::vector<float>{0.7f, 1.0f, 0.0f, 0.5f}));
    fillMeshFades(3, std::vector<MeshFade>{{3, 0.5f}, {1, -0.2f}}, fades);
    EXPECT_EQ(fades, (std::vector<float>{1.0f, 0.0f, 1.0f})); // index 3 ignored
    EXPECT_EQ(meshFade(fades, 1), 0.0f);
    EXPECT_EQ(meshFade(fades, 9), 1.0f);
}

TEST(GlDrawList, HiddenAndOutOfRangeSubmeshesAreLeftOut) {
    std::vector<GlMesh> meshes;
    meshes.push_back(mesh({0, 0, 0}, {sub(0, false, true), sub(1, false, true), sub(0)}));
    // Draw range 100..200 measured at the reference point 150 beyond the centre.
    GlMesh ranged = mesh({0, 0, 0}, {sub(0), sub(2)});
    ranged.drawNear = 100.0f;
    ranged.drawFar = 200.0f;
    ranged.distanceOffset = glm::vec3(150.0f, 0.0f, 0.0f);
    meshes.push_back(std::move(ranged));
    std::vector<DrawItem> list;
    const struct {
        glm::vec3 eye;
        bool drawn;
    } cases[] = {{{0, 0, 0}, true},   // 150 from the reference point
                 {{120, 0, 0}, false}, // 30: nearer than drawNear
                 {{-60, 0, 0}, false}, // 210: beyond drawFar
                 {{-50, 0, 0}, true},  // exactly drawFar
                 {{50, 0, 0}, true}};  // exactly drawNear
    for (const auto& c : cases) {
        buildDrawList(meshes, {}, c.eye, list, testSky);
        const std::vector<DrawItem> expected =
            c.drawn ? items({{0, 2}, {1, 0}, {1, 1}}) : items({{0, 2}});
        EXPECT_EQ(list, expected) << "eye x " << c.eye.x;
    }
}

TEST(GlDrawList, CellsFilterTheListByRectangle) {
    std::vector<GlMesh> meshes;
    for (int i = 0; i < 5; ++i) {
        meshes.push_back(mesh({float(i), 0, 0}, {sub(0)}));
        meshes.back().meshIndex = uint64_t(10 + i); // scene indices 10..14
    }
    const std::vector<CellRect> cells{
        {10, 2, -1.0f, -1.0f, 1.0f, 1.0f}, // meshes 10, 11: visible
        {12, 1, 0.5f, -1.0f, 0.5f, 1.0f},  // mesh 12: x1 = x0, empty
        {11, 3, -0.5f, -0.5f, 0.5f, 0.5f}, // 11 (already taken), 12 (already taken), 13
        {14, 1, -1.0f, 0.2f, 1.0f, 0.1f},  // mesh 14: y1 < y0, empty
    };
    std::vector<int32_t> meshCells;
    assignMeshCells(meshes, cells, meshCells);
    EXPECT_EQ(meshCells, (std::vector<int32_t>{0, 0, 1, 2, 3}));

    std::vector<DrawItem> list;
    buildDrawList(meshes, {}, glm::vec3(0.0f), list, testSky);
    removeHiddenCells(list, meshCells, cells);
    EXPECT_EQ(list, items({{0, 0}, {1, 0}, {3, 0}}));

    // A mesh in no rectangle, and no rectangles at all, keep their items.
    meshes[4].meshIndex = 99;
    assignMeshCells(meshes, cells, meshCells);
    EXPECT_EQ(meshCells[4], -1);
    assignMeshCells(meshes, {}, meshCells);
    EXPECT_EQ(meshCells, (std::vector<int32_t>(5, -1)));
    buildDrawList(meshes, {}, glm::vec3(0.0f), list, testSky);
    removeHiddenCells(list, meshCells, cells);
    EXPECT_EQ(list.size(), 5u);

    // A range that reaches the top of the 32-bit index space does not wrap.
    meshes[0].meshIndex = 0xFFFFFFF8u;
    meshes[1].meshIndex = 4;
    assignMeshCells(meshes, std::vector<CellRect>{{0xFFFFFFF0u, 0x20u, -1, -1, 1, 1}}, meshCells);
    EXPECT_EQ(meshCells[0], 0);
    EXPECT_EQ(meshCells[1], -1);
}

TEST(GlDrawList, SkyFollowAccumulatesAndReturns) {
    std::vector<GlMesh> meshes;
    meshes.push_back(mesh({1, 2, 3}, {sub(0, true), sub(0)}));
    meshes.push_back(mesh({5, 5, 5}, {sub(0), sub(0, true)})); // first submesh not sky: stays
    followSky(meshes, {10, 0, 0}, testSky);
    followSky(meshes, {10, 20, 0}, testSky);
    EXPECT_EQ(glm::vec3(meshes[0].model[3]), glm::vec3(11, 22, 3));
    EXPECT_EQ(glm::vec3(meshes[0].sphere), glm::vec3(11, 22, 3));
    EXPECT_EQ(meshes[0].sphere.w, 1.0f);
    EXPECT_EQ(meshes[0].skyOffset, glm::vec3(10, 20, 0));
    EXPECT_EQ(glm::vec3(meshes[1].model[3]), glm::vec3(5, 5, 5));
    followSky(meshes, glm::vec3(0.0f), testSky); // following stops
    EXPECT_EQ(glm::vec3(meshes[0].model[3]), glm::vec3(1, 2, 3));
    EXPECT_EQ(glm::vec3(meshes[0].sphere), glm::vec3(1, 2, 3));
    EXPECT_EQ(meshes[0].model[3].w, 1.0f);
}

TEST(GlDrawList, InWaterMaskFollowsTheReflectionHeight) {
    const std::vector<WaterVolume> volumes{{{0, 0, -100}, {100, 100, 0}, {}}};
    std::vector<GlMesh> meshes;
    meshes.push_back(mesh({50, 50, 0}, {sub(0)}));
    meshes.back().reflectionHeight = 0.0f;
    meshes.push_back(mesh({500, 50, 0}, {sub(0)}));
    meshes.back().reflectionHeight = 0.0f;
    meshes.push_back(mesh({50, 50, 0}, {sub(0)})); // no reflection height
    meshes.back().reflectionHeight = std::numeric_limits<float>::quiet_NaN();
    std::vector<uint8_t> mask{9};
    fillInWater(meshes, volumes, true, mask);
    EXPECT_EQ(mask, (std::vector<uint8_t>{1, 0, 0}));
    fillInWater(meshes, volumes, false, mask);
    EXPECT_TRUE(mask.empty());
}

TEST(GlDrawList, BlendStates) {
    EXPECT_EQ(blendStateFor(0, false), (BlendState{true, false, false, 0, 0}));
    EXPECT_EQ(blendStateFor(1, true), (BlendState{true, true, true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}));
    EXPECT_EQ(blendStateFor(1, false), (BlendState{false, true, true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}));
    EXPECT_EQ(blendStateFor(2, true), (BlendState{false, true, true, GL_SRC_ALPHA, GL_ONE}));
    EXPECT_EQ(blendStateFor(3, true), (BlendState{false, true, true, GL_CONSTANT_COLOR, GL_CONSTANT_COLOR}));

    scene::SubMesh s = sub(0);
    EXPECT_EQ(effectiveBlendMode(s, 1.0f), 0);
    EXPECT_EQ(effectiveBlendMode(s, 0.99f), 1);
    s.blendClass = 2;
    EXPECT_EQ(effectiveBlendMode(s, 0.5f), 2);
    s.blendClass = 1;
    s.blendFlag = 1; // writes depth when blended
    EXPECT_TRUE(alphaDepthWrite(s, 1.0f));
    EXPECT_FALSE(alphaDepthWrite(s, 0.9f));
    s.blendFlag = 0;
    EXPECT_FALSE(alphaDepthWrite(s, 1.0f));
}

TEST(GlDrawList, PerDrawSlots) {
    EXPECT_EQ(objectSlotStride(256), 256u);
    EXPECT_EQ(objectSlotStride(16), 256u);
    EXPECT_EQ(objectSlotStride(384), 384u);
    EXPECT_EQ(objectSlotStride(0), 256u);

    GlMesh m = mesh({0, 0, 0}, {sub(0), sub(0), sub(0), sub(0)});
    m.submeshes[1].lightSet = 1;
    m.submeshes[2].lightSet = 3; // beyond the mesh's groups
    m.submeshes[3].lightSet = 2;
    m.boxGroups.resize(3);
    m.firstGroupSlot = 8;
    const size_t meshCount = 4; // mesh slots 0-3, mirrored 4-7, groups 8-10
    EXPECT_EQ(drawSlot(m, 2, 0, meshCount, 11, false), 2u);  // no group: the mesh's slot
    EXPECT_EQ(drawSlot(m, 2, 1, meshCount, 11, false), 9u);  // group 1
    EXPECT_EQ(drawSlot(m, 2, 2, meshCount, 11, false), 2u);  // no such group
    EXPECT_EQ(drawSlot(m, 2, 3, meshCount, 10, false), 2u);  // slot 10 does not exist
    EXPECT_EQ(drawSlot(m, 2, 1, meshCount, 11, true), 6u);   // mirrored wins over the group
}

TEST(GlDrawList, StageTextureSubstitution) {
    StageTextures names{};
    for (uint32_t b = 0; b < 16; ++b) names[b] = 100 + b;
    // Reflection on units 1 and 3, colour copy on 3 and 5, depth copy on 3 and 6.
    const uint32_t reflectionBits = (1u << 1) | (1u << 3);
    const uint32_t copyBits = (1u << 3) | (1u << 5) | (1u << 19) | (1u << 22);
    const StageTextures out = substituteStageTextures(names, reflectionBits, 7, copyBits, 8, 9);
    for (uint32_t b = 0; b < 16; ++b) {
        const uint32_t expected = b == 1 ? 7 : b == 3 ? 9 : b == 5 ? 8 : b == 6 ? 9 : 100 + b;
        EXPECT_EQ(out[b], expected) << "unit " << b;
    }
    // Without a valid reflection the names stay.
    EXPECT_EQ(substituteStageTextures(names, reflectionBits, 0, 0, 8, 9), names);
}

TEST(GlDrawList, ReflectionMeshIsTheNearestSurface) {
    std::vector<GlMesh> meshes;
    const auto reflective = [](glm::vec3 centre, float radius, int32_t program, uint32_t mask) {
        GlMesh m = mesh(centre, {sub(0)}, radius);
        m.programs = {program};
        m.reflectionMasks = {mask};
        return m;
    };
    meshes.push_back(reflective({100, 0, 0}, 10, 0, 1));  // 90
    meshes.push_back(reflective({50, 0, 0}, 0, -1, 1));   // 50, but generic
    meshes.push_back(reflective({60, 0, 0}, 0, 0, 0));    // 60, but no mask
    meshes.push_back(reflective({0, 200, 0}, 110, 2, 4)); // 90: a tie, listed later
    std::vector<DrawItem> list = items({{3, 0}, {0, 0}, {1, 0}, {2, 0}});
    EXPECT_EQ(reflectionMesh(meshes, list, glm::vec3(0.0f)), 3u); // first in list order wins
    list = items({{0, 0}, {3, 0}});
    EXPECT_EQ(reflectionMesh(meshes, list, glm::vec3(0.0f)), 0u);
    list = items({{1, 0}, {2, 0}});
    EXPECT_FALSE(reflectionMesh(meshes, list, glm::vec3(0.0f)).has_value());
}

} // namespace
} // namespace qz::render
