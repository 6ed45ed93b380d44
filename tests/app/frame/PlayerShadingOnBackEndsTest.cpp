// The player's figure is lit alike by both back ends. Standing in the sun on
// the sample course, seen from all round, the whole scene drawn as the game
// draws it (sun lighting, the sun's shadow map, and on Vulkan the traced sun
// shadows where the device offers ray queries): over the pixels the figure
// covers on both back ends, its mean brightness is the same within a few
// levels. A figure whose normals do not face out of its surface is lit by
// each back end in its own way: the traced shadow rays start a little out
// along the normal, inside the figure, and find it in its own shadow.

#include "OnBackEnds.h"

#include <glm/trigonometric.hpp>

#include <cmath>

namespace qz::app::drawn {
namespace {

using PlayerShading = OnBackEnds<DrawnPlaces>;

/// The traced soft shadows and the shadow map's 3 x 3 compare disagree along
/// the shadows the limbs cast on each other: over the figure the two means
/// were measured up to 6.3 levels (of 255) apart, while a figure in its own
/// traced shadow was 15 to 87 levels darker on Vulkan.
constexpr double kMeanTolerance = 10.0;

/// Whether some channel of pixel `i` differs by more than 8.
bool differs(const render::Image& a, const render::Image& b, size_t i) {
    for (size_t c = 0; c < 3; ++c)
        if (std::abs(int(a.rgb[3 * i + c]) - int(b.rgb[3 * i + c])) > 8) return true;
    return false;
}

TEST_F(PlayerShading, ThePlayersFigureIsLitAlikeOnBothBackEnds) {
    for (int i = 0; i < 30; ++i) tick();
    const std::vector<size_t> figure = state.playerMeshes;
    ASSERT_FALSE(figure.empty());
    glm::vec3 lo(1e30f), hi(-1e30f);
    for (size_t m : figure)
        for (size_t v = 0; v < state.scene.meshes.at(m).vertices.size(); ++v) {
            lo = glm::min(lo, drawn(m, v));
            hi = glm::max(hi, drawn(m, v));
        }
    const glm::vec3 centre = 0.5f * (lo + hi);
    const float radius = 0.5f * glm::length(hi - lo);

    // The figure's pixels: those it changes drawn unlit (its shadow on the
    // ground is not among them).
    std::vector<render::MeshFade> hidden;
    for (size_t m : figure) hidden.push_back({uint32_t(m), 0.0f});
    render::FrameOptions lit;
    lit.sunShadows = true;
    lit.rtMode = 1;
    render::FrameOptions flat = lit;
    flat.lighting = false;
    render::FrameOptions flatWithout = flat;
    flatWithout.meshFades = hidden;

    for (int turn = 0; turn < 360; turn += 45) {
        render::Camera camera;
        camera.fovDeg = 60.0f;
        camera.zNear = 5.0f;
        camera.zFar = 200000.0f;
        const float a = glm::radians(float(turn)), rise = glm::radians(15.0f);
        camera.position =
            centre + 2.5f * radius * glm::vec3(std::cos(a) * std::cos(rise), std::sin(a) * std::cos(rise), std::sin(rise));
        camera.lookAt(centre);
        render::Image shaded[2], with[2], without[2];
        for (size_t b = 0; b < 2; ++b) {
            shaded[b] = shot(*renderer.backEnds[b], camera, lit);
            with[b] = shot(*renderer.backEnds[b], camera, flat);
            without[b] = shot(*renderer.backEnds[b], camera, flatWithout);
        }
        double sum[2] = {0.0, 0.0};
        size_t count = 0;
        for (size_t i = 0; i < shaded[0].rgb.size() / 3; ++i) {
            if (!differs(with[0], without[0], i) || !differs(with[1], without[1], i)) continue;
            ++count;
            for (size_t b = 0; b < 2; ++b)
                sum[b] += (shaded[b].rgb[3 * i] + shaded[b].rgb[3 * i + 1] + shaded[b].rgb[3 * i + 2]) / 3.0;
        }
        ASSERT_GT(count, 500u) << "from " << turn << " degrees: the figure is in view";
        EXPECT_NEAR(sum[0] / double(count), sum[1] / double(count), kMeanTolerance)
            << "the figure's mean brightness on Vulkan and on OpenGL, seen from " << turn << " degrees";
    }
}

} // namespace
} // namespace qz::app::drawn
