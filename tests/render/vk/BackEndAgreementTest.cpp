// The two back ends side by side on one X display: the sample unit drawn by
// the Vulkan renderer (the kit's, on lavapipe) and by the OpenGL renderer
// (on llvmpipe, in a hidden window of its own), and the pictures compared.
#include "render/vk/GlOnDisplay.h"
#include "render/vk/VkRendererTestKit.h"
#include "render/vk/VkTestWindow.h"
#include "scene/UnitScene.h"
#include "support/sample/SampleInstall.h"
#include "support/sample/SampleUnit.h"
#include "vrx/BigfileSet.h"

#include <glm/trigonometric.hpp>
#include <glm/vec3.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace qz::render {
namespace {

using vk::test::GlOnDisplay;
using vk::test::glDriverMissing;
using vk::test::kTestViewport;

/// One frame of `scene` seen by `camera`, unlit, as a screenshot.
Image draw(Renderer& r, scene::SceneData const& scene, Camera const& camera) {
    r.uploadScene(scene);
    FrameOptions options;
    options.lighting = false;
    options.rtMode = 1;  // the game's default: Vulkan draws with its depth prepass where it can
    r.drawFrame(camera, kTestViewport, options);
    Image shot = r.screenshot(kTestViewport);
    r.present();
    return shot;
}

int largestChannelDifference(Image const& a, Image const& b, size_t pixel) {
    int d = 0;
    for (size_t c = 0; c < 3; ++c) d = std::max(d, std::abs(int(a.rgb[3 * pixel + c]) - int(b.rgb[3 * pixel + c])));
    return d;
}

/// The pixels of `with` that `without` does not show (a channel off by more
/// than 32), less those beside one that it does show: where an edge
/// crosses a pixel, either back end may cover it or not.
std::vector<size_t> innerPixels(Image const& with, Image const& without) {
    int const w = with.width, h = with.height;
    std::vector<uint8_t> drawn(size_t(w) * size_t(h));
    for (size_t i = 0; i < drawn.size(); ++i) drawn[i] = largestChannelDifference(with, without, i) > 32;
    std::vector<size_t> inner;
    for (int y = 1; y + 1 < h; ++y)
        for (int x = 1; x + 1 < w; ++x) {
            bool all = true;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) all = all && drawn[size_t(y + dy) * size_t(w) + size_t(x + dx)];
            if (all) inner.push_back(size_t(y) * size_t(w) + size_t(x));
        }
    return inner;
}

/// The share of pixels of `a` and `b` that differ by more than 32 in some
/// channel: the tour's frames check allows 3 % between the back ends.
double farShare(Image const& a, Image const& b) {
    size_t const n = a.rgb.size() / 3;
    size_t far = 0;
    for (size_t i = 0; i < n; ++i) far += largestChannelDifference(a, b, i) > 32;
    return double(far) / double(n);
}

struct Views {
    scene::SceneData groundFirst;  ///< the sample unit's ground and rock as the game loads them
    scene::SceneData rockFirst;    ///< the same with the rock drawn first
    scene::SceneData rockOnly;     ///< its rock alone
    scene::SceneData empty;        ///< no mesh at all, the same surroundings
};

Views sampleUnitViews() {
    vrx::BigfileSet const archives(testkit::processSampleInstall(), 1);
    Views v;
    v.groundFirst = scene::buildUnitScene(archives, testkit::sample::kUnit);
    // The unit's own meshes: its ground and the rock placed on it.
    std::string const own = std::string(testkit::sample::kUnit) + "#";
    std::erase_if(v.groundFirst.meshes, [&](scene::Mesh const& m) { return !m.name.starts_with(own); });
    auto const isRock = [](scene::Mesh const& m) {
        return m.name.ends_with(std::string("@imf ") + testkit::sample::kUnitRockName);
    };
    v.rockFirst = v.groundFirst;
    std::stable_partition(v.rockFirst.meshes.begin(), v.rockFirst.meshes.end(), isRock);
    v.rockOnly = v.groundFirst;
    std::erase_if(v.rockOnly.meshes, [&](scene::Mesh const& m) { return !isRock(m); });
    v.empty = v.groundFirst;
    v.empty.meshes.clear();
    return v;
}

// The sample's rock lies on the unit's ground, a little above it. Seen from
// all round, grazing and steep, drawn after the ground or before it, it
// shows whole over the ground on both back ends (no pixel of the ground
// through it), and the two pictures agree as closely as the tour's frames
// check asks. (A rock in the very plane of the ground z-fights on both,
// each in its own bands.)
TEST(BackEndAgreement, TheSampleRockShowsWholeOverTheGroundOnBoth) {
    QZ_VK_RENDERER_OR_SKIP(vulkan);
    GlOnDisplay gl;
    if (gl.renderer() == nullptr && glDriverMissing(gl.why())) GTEST_SKIP() << "no OpenGL 4.6 renderer: " << gl.why();
    ASSERT_NE(gl.renderer(), nullptr) << gl.why();
    Views const v = sampleUnitViews();
    ASSERT_EQ(v.rockOnly.meshes.size(), 1u);
    ASSERT_EQ(v.groundFirst.meshes.size(), 2u);
    glm::vec3 const rock(v.rockOnly.meshes[0].transform[3]);
    Renderer* const renderers[2] = {&vulkan, gl.renderer()};
    char const* const names[2] = {"vulkan", "opengl"};
    struct Order {
        char const* name;
        scene::SceneData const* scene;
    } const orders[] = {{"ground first", &v.groundFirst}, {"rock first", &v.rockFirst}};

    for (float height : {2.0f, 6.0f})
        for (int step = 0; step < 8; ++step) {
            Camera camera;
            camera.fovDeg = 60.0f;
            camera.zNear = 5.0f;  // the game's camera planes
            camera.zFar = 200000.0f;
            float const a = glm::radians(45.0f * float(step) + 10.0f);
            camera.position = rock + glm::vec3(9.0f * std::cos(a), 9.0f * std::sin(a), height);
            camera.lookAt(rock);
            std::string const view = "height " + std::to_string(int(height)) + ", step " + std::to_string(step);

            Image shots[2][2];  // [order][back end]
            for (int b = 0; b < 2; ++b) {
                Image const rockOnly = draw(*renderers[b], v.rockOnly, camera);
                std::vector<size_t> const inner = innerPixels(rockOnly, draw(*renderers[b], v.empty, camera));
                ASSERT_GT(inner.size(), 50u) << names[b] << ", " << view << ": the rock is in view";
                for (int o = 0; o < 2; ++o) {
                    shots[o][b] = draw(*renderers[b], *orders[o].scene, camera);
                    size_t const through = size_t(std::count_if(inner.begin(), inner.end(), [&](size_t i) {
                        return largestChannelDifference(shots[o][b], rockOnly, i) > 16;
                    }));
                    EXPECT_EQ(through, 0u) << names[b] << ", " << orders[o].name << ", " << view
                                           << ": ground through the rock at " << through << " of its "
                                           << inner.size() << " pixels";
                }
            }
            for (int o = 0; o < 2; ++o)
                EXPECT_LE(farShare(shots[o][0], shots[o][1]), 0.03) << orders[o].name << ", " << view;
        }
}

}  // namespace
}  // namespace qz::render
