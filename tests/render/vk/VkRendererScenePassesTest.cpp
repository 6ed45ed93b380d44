// The scene passes: the draw list and the per-draw rules (pure), then the
// sun shadow atlas and the scene pass recorded on lavapipe and read back.
#include "render/vk/VkDrawList.h"
#include "render/vk/VkRenderer.h"
#include "VkRendererTestKit.h"

#include "render/vk/Barriers.h"
#include "render/vk/Upload.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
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

// ---------------------------------------------------------------------------
// On the device

/// Host-visible read-back of one colour target.
struct ReadBack {
    GpuBuffer buffer;
    VkDeviceSize bytes = 0;
};

/// A frame context for recording the scene passes by hand into `cmd`.
FrameContext handContext(VkRenderer& r, FrameOptions const& options, VkCommandBuffer cmd) {
    FrameContext fc;
    fc.cmd = cmd;
    fc.options = &options;
    fc.renderExtent = r.targets_.renderExtent;
    fc.displayExtent = r.swapchain_.extent;
    fc.camera = test::testCamera();
    fc.eye = fc.camera.position;
    fc.aspect = float(fc.renderExtent.width) / float(fc.renderExtent.height);
    fc.clip = glm::mat4(1.0f);
    fc.clip[2][2] = 0.5f;
    fc.clip[3][2] = 0.5f;
    fc.view = fc.camera.view();
    fc.projection = fc.camera.projection(fc.aspect);
    fc.viewProj = fc.clip * fc.projection * fc.view;
    return fc;
}

/// What one hand-recorded scene pass left in the targets.
struct PassResult {
    VkExtent2D extent{};
    std::vector<uint32_t> rgb;     ///< scene colour, 0xRRGGBB per pixel, top row first
    std::vector<float> depthCopy;  ///< the depth copy (D32 only), empty when not read
    size_t drawn = 0;              ///< entries in the draw list

    uint32_t at(uint32_t x, uint32_t y) const { return rgb[size_t(y) * extent.width + x]; }
    float depthAt(uint32_t x, uint32_t y) const { return depthCopy[size_t(y) * extent.width + x]; }
};

void toTransferSource(VkCommandBuffer cmd, VkImage image, VkImageAspectFlags aspect, VkImageLayout from) {
    imageBarrier(cmd, imageBarrierInfo(image, aspect, from, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                                       VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT, VK_ACCESS_2_MEMORY_WRITE_BIT,
                                       VK_PIPELINE_STAGE_2_COPY_BIT, VK_ACCESS_2_TRANSFER_READ_BIT));
}

void copyOut(VkCommandBuffer cmd, VkImage image, VkImageAspectFlags aspect, VkExtent2D extent, VkBuffer out) {
    VkBufferImageCopy region{};
    region.imageSubresource = {aspect, 0, 0, 1};
    region.imageExtent = {extent.width, extent.height, 1};
    vkCmdCopyImageToBuffer(cmd, image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, out, 1, &region);
}

/// Records the scene pass and the screen copies of the uploaded scene with
/// `options` (after `tweak` adjusted the frame context), ends the rendering
/// and reads the scene colour (and the depth copy when the frame makes one).
PassResult drawScenePass(VkRenderer& r, FrameOptions const& options,
                         std::function<void(FrameContext&)> const& tweak = {}) {
    r.updateSceneVariant(options);
    r.recreateSwapchain(test::kTestViewport);
    PassResult result;
    VkExtent2D const extent = r.targets_.renderExtent;
    result.extent = extent;
    EXPECT_GT(extent.width, 0u);
    VkDeviceSize const bytes = VkDeviceSize(extent.width) * extent.height * 4;
    VkMemoryPropertyFlags const host = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
    GpuBuffer colour = createBuffer(r.memory_, bytes, VK_BUFFER_USAGE_TRANSFER_DST_BIT, host);
    GpuBuffer depth = createBuffer(r.memory_, bytes, VK_BUFFER_USAGE_TRANSFER_DST_BIT, host);
    bool const readDepth = r.dev_.depthFormat == VK_FORMAT_D32_SFLOAT;
    bool copied = false;
    // The renderer's depth copy cannot be a transfer source: a stand-in of
    // the same kind that can takes its place while the pass is recorded.
    GpuImage standIn;
    if (readDepth) {
        createImage(standIn, r.memory_, r.dev_.depthFormat, extent.width, extent.height, 1,
                    VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT | VK_IMAGE_USAGE_SAMPLED_BIT |
                        VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT,
                    VK_IMAGE_ASPECT_DEPTH_BIT, VK_SAMPLE_COUNT_1_BIT, 1);
        std::swap(standIn, r.targets_.depthCopy);
    }
    submitOnce(r.oneShot(), [&](VkCommandBuffer cmd) {
        FrameContext fc = handContext(r, options, cmd);
        r.recordPending(cmd);  // the scene's staged buffers and images
        r.buildDrawList(fc);
        if (tweak) tweak(fc);
        result.drawn = fc.drawList.size();
        r.recordScenePass(fc);
        r.recordScreenCopies(fc);
        vkCmdEndRendering(cmd);
        toTransferSource(cmd, r.targets_.color.image, VK_IMAGE_ASPECT_COLOR_BIT,
                         VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
        copyOut(cmd, r.targets_.color.image, VK_IMAGE_ASPECT_COLOR_BIT, extent, colour.buffer);
        if (readDepth && fc.sceneCopyNeeded) {
            toTransferSource(cmd, r.targets_.depthCopy.image, VK_IMAGE_ASPECT_DEPTH_BIT,
                             VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
            copyOut(cmd, r.targets_.depthCopy.image, VK_IMAGE_ASPECT_DEPTH_BIT, extent, depth.buffer);
            copied = true;
        }
    });
    if (readDepth) {
        std::swap(standIn, r.targets_.depthCopy);
        destroyImage(r.dev_.device, standIn);
    }
    auto const* p = static_cast<uint8_t const*>(colour.mapped);
    for (uint32_t i = 0; i < extent.width * extent.height; ++i)
        result.rgb.push_back(uint32_t(p[4 * i]) << 16 | uint32_t(p[4 * i + 1]) << 8 | p[4 * i + 2]);
    if (copied) {
        result.depthCopy.resize(size_t(extent.width) * extent.height);
        std::memcpy(result.depthCopy.data(), depth.mapped, bytes);
    }
    vkDestroyBuffer(r.dev_.device, colour.buffer, nullptr);
    vkDestroyBuffer(r.dev_.device, depth.buffer, nullptr);
    return result;
}

constexpr uint32_t kBackground = 0x14171C;  // (0.08, 0.09, 0.11) in 8 bits
constexpr uint32_t kQuad1 = 0xC04020;       // texture 1 of the kit's scene (right, y = -1.5)
constexpr uint32_t kQuad2 = 0x20C030;       // texture 2 (left, y = +1.5)

bool close(uint32_t a, uint32_t b, int tolerance = 2) {
    for (int s = 0; s < 24; s += 8)
        if (std::abs(int(a >> s & 0xFF) - int(b >> s & 0xFF)) > tolerance) return false;
    return true;
}

int count(PassResult const& r, uint32_t rgb, int tolerance = 2) {
    int n = 0;
    for (uint32_t c : r.rgb) n += close(c, rgb, tolerance) ? 1 : 0;
    return n;
}

/// Columns at the centre row of the two quads (camera looks along +X with
/// +Y to its left, so the y = -1.5 quad is on the right).
uint32_t leftX(PassResult const& r) { return r.extent.width * 3 / 10; }
uint32_t rightX(PassResult const& r) { return r.extent.width * 7 / 10; }

class ScenePassesDevice : public test::VkRendererFixture {
protected:
    void SetUp() override {
        test::VkRendererFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(test::uploadSmallScene(renderer()).empty());
        options_.lighting = false;  // the texture colours exactly
    }
    FrameOptions options_;
};

TEST_F(ScenePassesDevice, UnlitQuadsShowTheirTexturesOverTheBackground) {
    PassResult const p = drawScenePass(renderer(), options_);
    EXPECT_EQ(p.drawn, 2u);
    uint32_t const mid = p.extent.height / 2;
    EXPECT_TRUE(close(p.at(rightX(p), mid), kQuad1)) << std::hex << p.at(rightX(p), mid);
    EXPECT_TRUE(close(p.at(leftX(p), mid), kQuad2)) << std::hex << p.at(leftX(p), mid);
    EXPECT_TRUE(close(p.at(p.extent.width / 2, mid), kBackground));  // the gap between them
    EXPECT_TRUE(close(p.at(2, 2), kBackground));
    EXPECT_GT(count(p, kQuad1), 1000);
    EXPECT_GT(count(p, kQuad2), 1000);
}

TEST_F(ScenePassesDevice, HalfFadedMeshBlendsOverTheBackground) {
    MeshFade const fade{0, 0.5f};  // the right quad
    options_.meshFades = std::span<const MeshFade>(&fade, 1);
    PassResult const p = drawScenePass(renderer(), options_);
    uint32_t const mid = p.extent.height / 2;
    uint32_t expected = 0;
    for (int s = 0; s < 24; s += 8)
        expected |= uint32_t(((kQuad1 >> s & 0xFF) + (kBackground >> s & 0xFF) + 1) / 2) << s;
    EXPECT_TRUE(close(p.at(rightX(p), mid), expected, 3)) << std::hex << p.at(rightX(p), mid) << " vs " << expected;
    EXPECT_TRUE(close(p.at(leftX(p), mid), kQuad2));
}

TEST_F(ScenePassesDevice, UnitViewsHideAndClipTheirMeshes) {
    // Unit 0 holds scene mesh 1 (the left quad, NDC x about -0.65 to -0.13)
    // and is seen only through the left quarter of the screen; unit 1 holds
    // mesh 0 and shows nothing.
    std::vector<CellRect> const views{{1, 1, -1.0f, -1.0f, -0.5f, 1.0f}, {0, 1, 0.5f, 0.5f, 0.5f, 0.9f}};
    options_.cellRects = views;
    PassResult const p = drawScenePass(renderer(), options_);
    EXPECT_EQ(p.drawn, 1u);
    EXPECT_EQ(count(p, kQuad1), 0);
    uint32_t const mid = p.extent.height / 2;
    EXPECT_TRUE(close(p.at(leftX(p), mid), kBackground));  // clipped away
    // What remains of the left quad lies inside the rectangle grown by a pixel.
    int const limit = int(std::ceil(0.25 * p.extent.width)) + 1;
    int inside = 0;
    for (uint32_t y = 0; y < p.extent.height; ++y)
        for (uint32_t x = 0; x < p.extent.width; ++x)
            if (close(p.at(x, y), kQuad2)) {
                EXPECT_LT(int(x), limit);
                ++inside;
            }
    EXPECT_GT(inside, 0);
}

TEST_F(ScenePassesDevice, DepthCopyWithAndWithoutMsaa) {
    if (renderer().dev_.depthFormat != VK_FORMAT_D32_SFLOAT) GTEST_SKIP() << "depth copy read back needs D32";
    for (int32_t samples : {1, 4}) {
        options_.msaa = samples;
        PassResult const p =
            drawScenePass(renderer(), options_, [](FrameContext& fc) { fc.sceneCopyNeeded = true; });
        ASSERT_EQ(p.depthCopy.size(), size_t(p.extent.width) * p.extent.height) << samples;
        uint32_t const mid = p.extent.height / 2;
        EXPECT_LT(p.depthAt(rightX(p), mid), 1.0f) << samples;  // the quad's depth
        EXPECT_GT(p.depthAt(rightX(p), mid), 0.0f) << samples;
        EXPECT_EQ(p.depthAt(p.extent.width / 2, mid), 1.0f) << samples;  // cleared background
        EXPECT_TRUE(close(p.at(rightX(p), mid), kQuad1)) << samples;
        EXPECT_TRUE(close(p.at(leftX(p), mid), kQuad2)) << samples;
    }
    EXPECT_EQ(renderer().msaaSamples_, VK_SAMPLE_COUNT_4_BIT);
}

TEST_F(ScenePassesDevice, EnhancedWaterLeavesWaterMeshesToTheWaterPass) {
    renderer().meshes_[0].waterSurface = true;  // the right quad
    PassResult const enhanced =
        drawScenePass(renderer(), options_, [](FrameContext& fc) { fc.waterEnhanced = true; });
    EXPECT_EQ(count(enhanced, kQuad1), 0);
    EXPECT_GT(count(enhanced, kQuad2), 1000);
    PassResult const original = drawScenePass(renderer(), options_);
    EXPECT_GT(count(original, kQuad1), 1000);
}

TEST_F(ScenePassesDevice, ReflectionPassNeedsThePlaneBelowTheCamera) {
    VkRenderer& r = renderer();
    r.recreateSwapchain(test::kTestViewport);
    // Mesh 1 stands for a reflective water surface of the translated shaders
    // (the reflection pass never draws water meshes themselves).
    r.translatedPrograms_.resize(1);
    r.translatedBindings_.assign(r.meshes_.size(), {});
    for (size_t i = 0; i < r.meshes_.size(); ++i) r.translatedBindings_[i].resize(r.meshes_[i].subMeshes.size());
    r.translatedBindings_[1][0].program = 0;
    r.translatedBindings_[1][0].waterStageMask = 1;
    r.meshes_[1].waterSurface = true;
    for (float plane : {0.5f, -0.5f, std::numeric_limits<float>::quiet_NaN()}) {
        r.meshes_[1].waterHeight = plane;
        submitOnce(r.oneShot(), [&](VkCommandBuffer cmd) {
            FrameContext fc = handContext(r, options_, cmd);
            fc.useOriginals = true;
            r.recordPending(cmd);
            r.buildDrawList(fc);
            r.recordReflectionPass(fc);
        });
        bool const drawn = plane < 0.0f;
        EXPECT_EQ(r.reflectionRan_, drawn) << plane;
        bool const zero = r.mirrorTexture_ == std::array<glm::vec4, 3>{};
        EXPECT_EQ(zero, !drawn) << plane;
    }
    r.translatedBindings_.clear();
    r.translatedPrograms_.clear();
}

TEST_F(ScenePassesDevice, SunShadowPassRecordsForEmptyAndFullScenes) {
    VkRenderer& r = renderer();
    std::array<glm::mat4, 3> cascades{};
    for (glm::mat4& m : cascades) m = glm::mat4(0.1f);
    glm::mat4 post(1.0f);
    submitOnce(r.oneShot(), [&](VkCommandBuffer cmd) {
        r.recordPending(cmd);
        r.drawSunShadows(cmd, cascades, post, glm::vec3(0.0f));
    });
    r.uploadScene(scene::SceneData{});
    submitOnce(r.oneShot(), [&](VkCommandBuffer cmd) { r.drawSunShadows(cmd, cascades, post, glm::vec3(0.0f)); });
    EXPECT_TRUE(r.meshes_.empty());
}

/// Channel `c` (0 red, 1 green, 2 blue) of a screenshot pixel.
int channel(Image const& shot, int32_t x, int32_t y, int c) {
    return shot.rgb[(size_t(y) * size_t(shot.width) + size_t(x)) * 3 + size_t(c)];
}

TEST_F(ScenePassesDevice, WholeFrameShowsBothQuadsWithShadowsAndMsaa) {
    VkRenderer& r = renderer();
    FrameOptions options;  // lit, with the sun shadow atlas drawn
    options.sunShadows = true;
    for (int32_t samples : {1, 4}) {
        options.msaa = samples;
        r.drawFrame(test::testCamera(), test::kTestViewport, options);
        ASSERT_TRUE(r.frameSubmitted_);
        Image const shot = r.screenshot(test::kTestViewport);
        r.present();
        ASSERT_EQ(shot.width, test::kTestViewport.width);
        int32_t const mid = shot.height / 2;
        int32_t const left = shot.width * 3 / 10;
        int32_t const right = shot.width * 7 / 10;
        // Texture 2 (green) on the left, texture 1 (red) on the right, the
        // dark clear colour between them.
        EXPECT_GT(channel(shot, left, mid, 1), channel(shot, left, mid, 0) + 40) << samples;
        EXPECT_GT(channel(shot, right, mid, 0), channel(shot, right, mid, 1) + 40) << samples;
        for (int c = 0; c < 3; ++c) EXPECT_LT(channel(shot, shot.width / 2, mid, c), 60) << samples;
    }
}

TEST(ScenePassesShadows, CasterBetweenSunAndReceiverDarkensIt) {
    QZ_VK_RENDERER_OR_SKIP(r);
    // The receiver faces the camera at x = 5 around y = 0; a large caster
    // lies 200 units from it toward the default sun (-0.4, -0.5, 0.75),
    // behind the camera, so that it hides the sun from the receiver while
    // the camera sees the receiver.
    scene::SceneData s = test::smallScene();
    for (scene::Vertex& v : s.meshes[0].vertices) v.position.y += 1.5f;
    glm::vec3 const centre = glm::vec3(5.0f, 0.0f, 0.0f) + 200.0f * glm::normalize(glm::vec3(-0.4f, -0.5f, 0.75f));
    for (scene::Vertex& v : s.meshes[1].vertices) {
        glm::vec3 const corner = v.position - glm::vec3(5.0f, 1.5f, 0.0f);
        v.position = centre + 50.0f * glm::vec3(0.0f, corner.y, corner.z);
    }
    for (scene::Mesh& m : s.meshes) {
        m.subMeshes[0].castsShadow = 1;
        m.indices = {0, 2, 1, 0, 3, 2};  // counter-clockwise as the camera sees it: lit from the front
    }
    ASSERT_TRUE(r.uploadScene(s).empty());
    auto centreRed = [&](bool shadows) {
        FrameOptions options;
        options.sunShadows = shadows;
        r.drawFrame(test::testCamera(), test::kTestViewport, options);
        Image const shot = r.screenshot(test::kTestViewport);
        r.present();
        return channel(shot, shot.width / 2, shot.height / 2, 0);
    };
    int const lit = centreRed(false);
    int const shadowed = centreRed(true);
    EXPECT_GT(lit, shadowed + 20) << "lit " << lit << ", with shadows " << shadowed;
}

}  // namespace
}  // namespace qz::render::vk
