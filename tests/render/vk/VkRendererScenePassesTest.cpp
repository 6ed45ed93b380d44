// The scene passes recorded on lavapipe and read back: the scene pass with
// its fades, unit views, depth copy and water meshes, the reflection pass,
// and the sun shadow atlas.
#include "render/vk/VkRenderer.h"
#include "render/vk/VkRendererTestKit.h"

#include "render/vk/device/Barriers.h"
#include "render/vk/frame/VkDrawList.h"
#include "render/vk/resources/Upload.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <span>
#include <vector>

namespace qz::render::vk {
namespace {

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
    fc.renderExtent = TestAccess::targets_(r).renderExtent;
    fc.displayExtent = TestAccess::swapchain_(r).extent;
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
    TestAccess::updateSceneVariant(r, options);
    TestAccess::recreateSwapchain(r, test::kTestViewport);
    PassResult result;
    VkExtent2D const extent = TestAccess::targets_(r).renderExtent;
    result.extent = extent;
    EXPECT_GT(extent.width, 0u);
    VkDeviceSize const bytes = VkDeviceSize(extent.width) * extent.height * 4;
    VkMemoryPropertyFlags const host = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
    GpuBuffer colour = createBuffer(TestAccess::memory_(r), bytes, VK_BUFFER_USAGE_TRANSFER_DST_BIT, host);
    GpuBuffer depth = createBuffer(TestAccess::memory_(r), bytes, VK_BUFFER_USAGE_TRANSFER_DST_BIT, host);
    bool const readDepth = TestAccess::dev_(r).depthFormat == VK_FORMAT_D32_SFLOAT;
    bool copied = false;
    // The renderer's depth copy cannot be a transfer source: a stand-in of
    // the same kind that can takes its place while the pass is recorded.
    GpuImage standIn;
    if (readDepth) {
        createImage(standIn, TestAccess::memory_(r), TestAccess::dev_(r).depthFormat, extent.width, extent.height, 1,
                    VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT | VK_IMAGE_USAGE_SAMPLED_BIT |
                        VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT,
                    VK_IMAGE_ASPECT_DEPTH_BIT, VK_SAMPLE_COUNT_1_BIT, 1);
        std::swap(standIn, TestAccess::targets_(r).depthCopy);
    }
    submitOnce(TestAccess::oneShot(r), [&](VkCommandBuffer cmd) {
        FrameContext fc = handContext(r, options, cmd);
        TestAccess::recordPending(r, cmd);  // the scene's staged buffers and images
        TestAccess::buildDrawList(r, fc);
        if (tweak) tweak(fc);
        result.drawn = fc.drawList.size();
        TestAccess::recordScenePass(r, fc);
        TestAccess::recordScreenCopies(r, fc);
        vkCmdEndRendering(cmd);
        toTransferSource(cmd, TestAccess::targets_(r).color.image, VK_IMAGE_ASPECT_COLOR_BIT,
                         VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
        copyOut(cmd, TestAccess::targets_(r).color.image, VK_IMAGE_ASPECT_COLOR_BIT, extent, colour.buffer);
        if (readDepth && fc.sceneCopyNeeded) {
            toTransferSource(cmd, TestAccess::targets_(r).depthCopy.image, VK_IMAGE_ASPECT_DEPTH_BIT,
                             VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
            copyOut(cmd, TestAccess::targets_(r).depthCopy.image, VK_IMAGE_ASPECT_DEPTH_BIT, extent, depth.buffer);
            copied = true;
        }
    });
    if (readDepth) {
        std::swap(standIn, TestAccess::targets_(r).depthCopy);
        destroyImage(TestAccess::dev_(r).device, standIn);
    }
    auto const* p = static_cast<uint8_t const*>(colour.mapped);
    for (uint32_t i = 0; i < extent.width * extent.height; ++i)
        result.rgb.push_back(uint32_t(p[4 * i]) << 16 | uint32_t(p[4 * i + 1]) << 8 | p[4 * i + 2]);
    if (copied) {
        result.depthCopy.resize(size_t(extent.width) * extent.height);
        std::memcpy(result.depthCopy.data(), depth.mapped, bytes);
    }
    vkDestroyBuffer(TestAccess::dev_(r).device, colour.buffer, nullptr);
    vkDestroyBuffer(TestAccess::dev_(r).device, depth.buffer, nullptr);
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
    if (TestAccess::dev_(renderer()).depthFormat != VK_FORMAT_D32_SFLOAT)
        GTEST_SKIP() << "depth copy read back needs D32";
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
    EXPECT_EQ(TestAccess::msaaSamples_(renderer()), VK_SAMPLE_COUNT_4_BIT);
}

TEST_F(ScenePassesDevice, EnhancedWaterLeavesWaterMeshesToTheWaterPass) {
    TestAccess::meshes_(renderer())[0].waterSurface = true;  // the right quad
    PassResult const enhanced =
        drawScenePass(renderer(), options_, [](FrameContext& fc) { fc.waterEnhanced = true; });
    EXPECT_EQ(count(enhanced, kQuad1), 0);
    EXPECT_GT(count(enhanced, kQuad2), 1000);
    PassResult const original = drawScenePass(renderer(), options_);
    EXPECT_GT(count(original, kQuad1), 1000);
}

TEST_F(ScenePassesDevice, ReflectionPassNeedsThePlaneBelowTheCamera) {
    VkRenderer& r = renderer();
    TestAccess::recreateSwapchain(r, test::kTestViewport);
    // Mesh 1 stands for a reflective water surface of the translated shaders
    // (the reflection pass never draws water meshes themselves).
    TestAccess::translatedPrograms_(r).resize(1);
    TestAccess::translatedBindings_(r).assign(TestAccess::meshes_(r).size(), {});
    for (size_t i = 0; i < TestAccess::meshes_(r).size(); ++i)
        TestAccess::translatedBindings_(r)[i].resize(TestAccess::meshes_(r)[i].subMeshes.size());
    TestAccess::translatedBindings_(r)[1][0].program = 0;
    TestAccess::translatedBindings_(r)[1][0].waterStageMask = 1;
    TestAccess::meshes_(r)[1].waterSurface = true;
    for (float plane : {0.5f, -0.5f, std::numeric_limits<float>::quiet_NaN()}) {
        TestAccess::meshes_(r)[1].waterHeight = plane;
        submitOnce(TestAccess::oneShot(r), [&](VkCommandBuffer cmd) {
            FrameContext fc = handContext(r, options_, cmd);
            fc.useOriginals = true;
            TestAccess::recordPending(r, cmd);
            TestAccess::buildDrawList(r, fc);
            TestAccess::recordReflectionPass(r, fc);
        });
        bool const drawn = plane < 0.0f;
        EXPECT_EQ(TestAccess::reflectionRan_(r), drawn) << plane;
        bool const zero = TestAccess::mirrorTexture_(r) == std::array<glm::vec4, 3>{};
        EXPECT_EQ(zero, !drawn) << plane;
    }
    TestAccess::translatedBindings_(r).clear();
    TestAccess::translatedPrograms_(r).clear();
}

TEST_F(ScenePassesDevice, SunShadowPassRecordsForEmptyAndFullScenes) {
    VkRenderer& r = renderer();
    std::array<glm::mat4, 3> cascades{};
    for (glm::mat4& m : cascades) m = glm::mat4(0.1f);
    glm::mat4 post(1.0f);
    submitOnce(TestAccess::oneShot(r), [&](VkCommandBuffer cmd) {
        TestAccess::recordPending(r, cmd);
        TestAccess::drawSunShadows(r, cmd, cascades, post, glm::vec3(0.0f));
    });
    r.uploadScene(scene::SceneData{});
    submitOnce(TestAccess::oneShot(r),
               [&](VkCommandBuffer cmd) { TestAccess::drawSunShadows(r, cmd, cascades, post, glm::vec3(0.0f)); });
    EXPECT_TRUE(TestAccess::meshes_(r).empty());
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
        ASSERT_TRUE(TestAccess::frameSubmitted_(r));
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
