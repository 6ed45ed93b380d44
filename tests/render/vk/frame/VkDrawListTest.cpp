// The frame's draw list and the per-draw rules of the scene passes, checked
// without a device: order and phases of the list, level-of-detail bands,
// unit views, the water-submesh test, blending, flags, alpha references,
// translated variants and the nearest reflective surface.
#include "render/vk/frame/VkDrawList.h"

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <gtest/gtest.h>

#include <cfloat>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace qz::render::vk {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

scene::SubMesh sub(uint8_t blend, uint8_t groupByte = 0) {
    scene::SubMesh s;
    s.indexCount = 3;
    s.blendClass = blend;
    s.groupByte = groupByte;
    return s;
}

/// A mesh with its sphere centre at `centre` and the given submeshes.
GpuMesh meshAt(glm::vec3 centre, std::vector<scene::SubMesh> subs) {
    GpuMesh m;
    m.sphere = glm::vec4(centre, 1.0f);
    m.subMeshes = std::move(subs);
    return m;
}

using Pairs = std::vector<std::pair<uint32_t, uint32_t>>;

Pairs pairs(std::vector<DrawEntry> const& list) {
    Pairs out;
    for (DrawEntry const& e : list) out.emplace_back(e.mesh, e.subMesh);
    return out;
}

Pairs listOf(std::vector<GpuMesh> const& meshes, std::vector<float> const& opacity, glm::vec3 eye = glm::vec3(0.0f),
             SubMeshTest isSky = skySubMesh) {
    std::vector<DrawEntry> list{{99, 99}};  // rebuilt, not appended to
    buildDrawList(meshes, opacity, eye, list, isSky);
    return pairs(list);
}

bool markedSky(scene::SubMesh const& s) { return s.groupByte == 1; }

// ---------------------------------------------------------------------------
// Draw list

TEST(ScenePassesDrawList, OpaqueInOrderThenBlendedFarToNear) {
    std::vector<GpuMesh> meshes{
        meshAt({10, 0, 0}, {sub(0), sub(1)}),  // 0: near, opaque + blended
        meshAt({50, 0, 0}, {sub(2)}),          // 1: far, additive
        meshAt({30, 0, 0}, {sub(0), sub(3)}),  // 2: middle
    };
    EXPECT_EQ(listOf(meshes, {}), (Pairs{{0, 0}, {2, 0}, {1, 0}, {2, 1}, {0, 1}}));
}

TEST(ScenePassesDrawList, SkyGroupComesFirstWithItsOwnRuns) {
    std::vector<GpuMesh> meshes{
        meshAt({10, 0, 0}, {sub(0), sub(1, 1)}),
        meshAt({40, 0, 0}, {sub(0, 1), sub(1, 1), sub(1)}),
    };
    EXPECT_EQ(listOf(meshes, {}, glm::vec3(0.0f), markedSky), (Pairs{{1, 0}, {1, 1}, {0, 1}, {0, 0}, {1, 2}}));
}

TEST(ScenePassesDrawList, FadeDecidesThePhase) {
    std::vector<GpuMesh> const meshes{meshAt({10, 0, 0}, {sub(0), sub(1)}), meshAt({20, 0, 0}, {sub(0)})};
    struct Case {
        float fade;
        Pairs expected;
    };
    std::vector<Case> const cases{
        {1.0f, {{0, 0}, {1, 0}, {0, 1}}},       // fully visible: solid run
        {0.999f, {{1, 0}, {0, 0}, {0, 1}}},     // every submesh sorted, farther mesh 1 first
        {0.0f, {{1, 0}}},                       // hidden in both phases
    };
    for (Case const& c : cases) {
        EXPECT_EQ(listOf(meshes, {c.fade, 1.0f}), c.expected) << "fade " << c.fade;
    }
    // Meshes beyond the opacity array count as fully visible.
    EXPECT_EQ(listOf(meshes, {0.0f}), (Pairs{{1, 0}}));
}

TEST(ScenePassesDrawList, OpacitiesAreClampedAndNaNHides) {
    std::vector<MeshFade> const fades{{0, 0.5f}, {1, 7.0f}, {2, -3.0f}, {3, kNaN}, {9, 0.2f}, {0, 0.25f}};
    std::vector<float> const o = meshOpacities(5, fades);
    ASSERT_EQ(o.size(), 5u);
    EXPECT_FLOAT_EQ(o[0], 0.25f);  // a later record wins
    EXPECT_FLOAT_EQ(o[1], 1.0f);
    EXPECT_FLOAT_EQ(o[2], 0.0f);
    EXPECT_FLOAT_EQ(o[3], 0.0f);
    EXPECT_FLOAT_EQ(o[4], 1.0f);   // no record; index 9 ignored
}

TEST(ScenePassesDrawList, BlendedSubmeshesOfOneMeshKeepTheirOrder) {
    std::vector<GpuMesh> const meshes{meshAt({5, 0, 0}, {sub(1), sub(2), sub(1), sub(3)})};
    EXPECT_EQ(listOf(meshes, {}), (Pairs{{0, 0}, {0, 1}, {0, 2}, {0, 3}}));
}

TEST(ScenePassesDrawList, ShadowOnlySubmeshesAreNeverListed) {
    scene::SubMesh hidden = sub(0);
    hidden.shadowOnly = 1;
    scene::SubMesh hiddenBlend = sub(1);
    hiddenBlend.shadowOnly = 1;
    std::vector<GpuMesh> const meshes{meshAt({5, 0, 0}, {hidden, sub(0), hiddenBlend})};
    EXPECT_EQ(listOf(meshes, {0.5f}), (Pairs{{0, 1}}));
}

TEST(ScenePassesDrawList, NaNDistanceSortsFarthestAndKeepsTheOrderStrict) {
    std::vector<GpuMesh> const meshes{
        meshAt({10, 0, 0}, {sub(1)}),
        meshAt({kNaN, 0, 0}, {sub(1)}),
        meshAt({90, 0, 0}, {sub(1)}),
        meshAt({kNaN, 0, 0}, {sub(1)}),
    };
    EXPECT_EQ(listOf(meshes, {}), (Pairs{{1, 0}, {3, 0}, {2, 0}, {0, 0}}));
}

TEST(ScenePassesDrawList, LodBandBoundsAndPivot) {
    GpuMesh m = meshAt({100, 0, 0}, {sub(0)});
    m.drawDistance = {50.0f, 80.0f};
    m.pivotOffset = {-40.0f, 0.0f, 0.0f};  // reference point at x = 60
    EXPECT_TRUE(inLodRange(m, {10, 0, 0}));            // exactly at the minimum
    EXPECT_FALSE(inLodRange(m, {10.01f, 0, 0}));       // just below it
    EXPECT_TRUE(inLodRange(m, {-20, 0, 0}));           // exactly at the maximum
    EXPECT_FALSE(inLodRange(m, {-20.01f, 0, 0}));
    EXPECT_FALSE(inLodRange(m, {kNaN, 0, 0}));         // no distance: outside the band
    m.drawDistance = {0.0f, FLT_MAX};
    EXPECT_TRUE(inLodRange(m, {kNaN, 0, 0}));          // no band at all
    m.drawDistance = {50.0f, 80.0f};
    EXPECT_EQ(listOf({m}, {}, {10.01f, 0, 0}), Pairs{});
    EXPECT_EQ(listOf({m}, {}, {10, 0, 0}), (Pairs{{0, 0}}));
}

// ---------------------------------------------------------------------------
// Unit views

TEST(ScenePassesUnitViews, MeshesTakeTheFirstViewHoldingTheirSceneIndex) {
    // Scene meshes 0..5 -> uploaded meshes (scene mesh 2 was not uploaded).
    std::vector<int64_t> const slots{0, 1, -1, 2, 3, 7};
    std::vector<CellRect> const views{
        {0, 2, -1, -1, 1, 1},
        {1, 3, -0.5f, -0.5f, 0.5f, 0.5f},                        // mesh 1 already taken by view 0
        {4, 4000000000u, 0, 0, 1, 1},                            // range past the end of the slots
    };
    EXPECT_EQ(meshUnitViews(5, slots, views), (std::vector<int32_t>{0, 0, 1, 2, -1}));
    EXPECT_EQ(meshUnitViews(3, slots, {}), (std::vector<int32_t>{-1, -1, -1}));
}

TEST(ScenePassesUnitViews, EmptyRectanglesRemoveTheirMeshesOnly) {
    std::vector<CellRect> const views{
        {0, 0, -1, -1, 1, 1},        // visible
        {0, 0, 0.5f, -1, 0.5f, 1},   // zero width
        {0, 0, -1, kNaN, 1, 1},      // not a number
        {0, 0, -1, 0.2f, 1, 0.1f},   // inverted
    };
    EXPECT_FALSE(emptyUnitView(views[0]));
    EXPECT_TRUE(emptyUnitView(views[1]));
    EXPECT_TRUE(emptyUnitView(views[2]));
    EXPECT_TRUE(emptyUnitView(views[3]));
    std::vector<int32_t> const units{0, 1, -1, 2, 3, 17};
    std::vector<DrawEntry> list;
    for (uint32_t m : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 0u, 1u}) list.push_back({m, 0});
    removeHiddenUnits(list, units, views);
    EXPECT_EQ(pairs(list), (Pairs{{0, 0}, {2, 0}, {5, 0}, {6, 0}, {0, 0}}));
}

// ---------------------------------------------------------------------------
// Per-draw rules

TEST(ScenePassesRules, WaterSubmeshTest) {
    GpuMesh m = meshAt({0, 0, 0}, {sub(0), sub(0)});
    m.waterFlags = {0, 1};
    std::vector<uint8_t> const marked{0, 1};
    EXPECT_FALSE(isWaterSubmesh(m, 0, 1, marked));  // flag set, mesh not in a volume
    EXPECT_TRUE(isWaterSubmesh(m, 1, 1, marked));
    EXPECT_FALSE(isWaterSubmesh(m, 1, 0, marked));  // in a volume, flag clear
    EXPECT_FALSE(isWaterSubmesh(m, 1, 5, marked));  // submesh beyond the flags
    EXPECT_FALSE(isWaterSubmesh(m, 9, 1, marked));  // mesh beyond the marks
    m.waterSurface = true;
    EXPECT_TRUE(isWaterSubmesh(m, 9, 5, {}));
}

TEST(ScenePassesRules, FadingOpaqueMeshBlendsWithoutDepthWrites) {
    scene::SubMesh s = sub(0);
    s.blendFlag = 1;
    EXPECT_EQ(effectiveBlend(s, 0.5f), 1);
    EXPECT_FALSE(blendedDepthWrite(s, 0.5f));
    EXPECT_EQ(effectiveBlend(s, 1.0f), 0);
    EXPECT_TRUE(blendedDepthWrite(s, 1.0f));
    EXPECT_EQ(effectiveBlend(sub(2), 0.5f), 2);
    EXPECT_EQ(blendMode(sub(9)), 1);  // unknown modes blend as alpha
    EXPECT_FLOAT_EQ(pushFade(0.5f, 1), 0.5f);
    EXPECT_FLOAT_EQ(pushFade(1.0f, 0), -1.0f);
}

TEST(ScenePassesRules, SceneFlags) {
    EXPECT_EQ(sceneFlags(false, false, 0, true, true), 0);
    EXPECT_EQ(sceneFlags(true, true, 0, true, true), 0);    // sky
    EXPECT_EQ(sceneFlags(true, false, 0, false, true), 1);
    EXPECT_EQ(sceneFlags(true, false, 0, true, true), 3);   // water with traced reflections
    EXPECT_EQ(sceneFlags(true, false, 1, true, false), 0);
    EXPECT_EQ(sceneFlags(true, false, 2, true, true), 2);
}

TEST(ScenePassesRules, ShadowAlphaReference) {
    scene::SubMesh tested = sub(1);
    tested.castsShadow = 1;
    tested.alphaTest = 40;
    scene::SubMesh opaque = sub(0);
    opaque.castsShadow = 1;
    opaque.alphaTest = 40;
    scene::SubMesh additive = sub(2);
    additive.castsShadow = 1;
    ASSERT_TRUE(shadowAlphaReference(tested).has_value());
    EXPECT_FLOAT_EQ(*shadowAlphaReference(tested), 128.0f / 255.0f);
    tested.alphaTest = 200;
    EXPECT_FLOAT_EQ(*shadowAlphaReference(tested), 200.0f / 255.0f);
    EXPECT_FLOAT_EQ(*shadowAlphaReference(opaque), 40.0f / 255.0f);
    EXPECT_FALSE(shadowAlphaReference(additive).has_value());
    opaque.castsShadow = 0;
    EXPECT_FALSE(shadowAlphaReference(opaque).has_value());
}

TEST(ScenePassesRules, TranslatedVariants) {
    EXPECT_EQ(shadingVariant(0, false), kVariantPlain);
    EXPECT_EQ(shadingVariant(0, true), kVariantSunShadows);
    EXPECT_EQ(shadingVariant(1, false), kVariantRayQuery);
    struct Case {
        uint8_t blend;
        float opacity;
        bool rt;
        bool sun;
        VariantBlend expected;
    };
    std::vector<Case> const cases{
        {1, 0.5f, true, true, {kVariantSunShadows, 1}},  // fading: sun variant, blended
        {0, 0.5f, false, false, {kVariantPlain, 1}},
        {2, 0.5f, true, false, {kVariantPlain, 2}},
        {0, 1.0f, true, true, {kVariantRayQuery, 0}},    // opaque with ray tracing
        {3, 1.0f, true, true, {kVariantSunShadows, 3}},
        {0, 1.0f, false, true, {kVariantSunShadows, 0}},
    };
    for (Case const& c : cases)
        EXPECT_EQ(screenVariant(c.blend, c.opacity, c.rt, c.sun), c.expected)
            << int(c.blend) << " " << c.opacity << " " << c.rt << " " << c.sun;
}

TEST(ScenePassesRules, NearestReflectiveSurface) {
    std::vector<GpuMesh> meshes{meshAt({30, 0, 0}, {sub(0)}), meshAt({20, 0, 0}, {sub(0)}),
                                meshAt({12, 0, 0}, {sub(0)}), meshAt({0, 25, 0}, {sub(0)})};
    meshes[0].sphere.w = 20.0f;  // surface at 10
    meshes[3].sphere.w = 15.0f;  // surface at 10 too, later: loses the tie
    std::vector<DrawEntry> const list{{1, 0}, {0, 0}, {2, 0}, {3, 0}};
    auto const notMesh2 = [](DrawEntry const& e) { return e.mesh != 2; };
    EXPECT_EQ(nearestReflective(meshes, list, glm::vec3(0.0f), notMesh2), std::optional<uint32_t>(0));
    auto const none = [](DrawEntry const&) { return false; };
    EXPECT_EQ(nearestReflective(meshes, list, glm::vec3(0.0f), none), std::nullopt);
}

}  // namespace
}  // namespace qz::render::vk
