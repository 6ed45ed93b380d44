#include "app/cine/CinematicMath.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qz::app {
namespace {

TEST(CinematicMathTest, VerticalFieldOfViewFollowsTheAspect) {
    // 1.2 rad horizontal at 16:9, worked in double.
    const double expected = 2.0 * std::atan(std::tan(0.6) / (16.0 / 9.0)) * 57.29578;
    EXPECT_NEAR(cinematicVerticalFov(1.2f, 16.0f / 9.0f), expected, 1e-3);
    EXPECT_NEAR(cinematicVerticalFov(1.2f, 16.0f / 9.0f), 42.10, 0.01);
    // A square view keeps the horizontal angle.
    EXPECT_NEAR(cinematicVerticalFov(1.0f, 1.0f), 57.29578, 1e-3);
}

TEST(CinematicMathTest, DepthOfFieldLimitsAndTable) {
    const CinematicDepthOfField dof = cinematicDepthOfField(1000.0f, 2.0f, 50.0f);
    EXPECT_FLOAT_EQ(dof.blurScale, 2.0f);
    EXPECT_FLOAT_EQ(dof.circleLimit, 0.2f);
    // k = 2 x 0.2 x 950 / 2500 = 0.152.
    EXPECT_NEAR(dof.nearLimit, 1000.0 / 1.152, 0.01);
    EXPECT_NEAR(dof.farLimit, 1000.0 / 0.848, 0.01);
    EXPECT_NEAR(dof.nearLimit, 868.06, 0.01);
    EXPECT_NEAR(dof.farLimit, 1179.25, 0.01);
    EXPECT_NEAR(dof.nearLimit * kDofGameUnits, 2743.49, 0.05);
    EXPECT_NEAR(dof.farLimit * kDofGameUnits, 3727.00, 0.05);
    // The ends of the table blur fully, the focus plane not at all; the
    // entries are the double-precision formula truncated.
    for (int i : {0, 1, 120, 128, 200, 255}) {
        const double near = 1000.0 / 1.152, far = 1000.0 / 0.848;
        const double d = ((256 - i) * near + i * far) / 256.0;
        const double circle = std::fabs(d - 1000.0) * 2500.0 / (d * 2.0 * 950.0);
        const double value = 255.0 * circle / 0.2;
        const int byte = value >= 255.0 ? 255 : value > 0.0 ? int(value) : 0;
        EXPECT_NEAR(dof.table[size_t(i)], byte, 1) << i;
    }
    EXPECT_GE(dof.table[0], 250);
    EXPECT_GE(dof.table[255], 240);
    // Depth 1000 lies between entries 108 and 109.
    EXPECT_LE(dof.table[108], 5);
    EXPECT_LE(dof.table[109], 5);
}

TEST(CinematicMathTest, DepthOfFieldBlurScaleLimits) {
    struct Case {
        float aperture;
        float blur;
    };
    for (const Case& c : {Case{1.0f, 4.0f}, Case{0.5f, 4.0f}, Case{8.0f, 0.5f}, Case{-2.0f, 0.0f},
                          Case{NAN, 4.0f}}) {
        const CinematicDepthOfField dof = cinematicDepthOfField(1000.0f, c.aperture, 50.0f);
        EXPECT_FLOAT_EQ(dof.blurScale, c.blur) << c.aperture;
        EXPECT_FLOAT_EQ(dof.circleLimit, 0.1f * c.blur) << c.aperture;
    }
}

TEST(CinematicMathTest, DefaultLightRampAndFields) {
    const scene::Light light = defaultCinematicLight();
    EXPECT_EQ(light.kind, 0);
    EXPECT_FLOAT_EQ(light.radius, 5000.0f);
    ASSERT_EQ(light.ramp.size(), 256u);
    EXPECT_EQ(light.ramp[0], 255);
    EXPECT_EQ(light.ramp[128], 191); // 255 x (1 - (128/255)^2) = 190.75
    EXPECT_EQ(light.ramp[254], 2);   // 255 x (1 - (254/255)^2) = 1.996
    EXPECT_EQ(light.ramp[255], 0);
    EXPECT_EQ(light.position, glm::vec3(kParkedLight));
    EXPECT_EQ(light.colour, glm::vec3(0.0f));
}

TEST(CinematicMathTest, ShotScheduleSpreadsShotsOverTheStream) {
    // The frames at which each shot is first due for a 100-frame stream
    // drawn one frame at a time.
    auto schedule = [](int shots, int frames) {
        std::vector<int> taken;
        for (int f = 0; f < frames; ++f)
            if (cinematicShotDue(f, int(taken.size()), shots, frames, f == frames - 1)) taken.push_back(f);
        return taken;
    };
    EXPECT_EQ(schedule(1, 100), std::vector<int>{0});
    EXPECT_EQ(schedule(3, 100), (std::vector<int>{0, 49, 99}));
    EXPECT_EQ(schedule(5, 100), (std::vector<int>{0, 24, 49, 74, 99}));
    EXPECT_EQ(schedule(3, 45), (std::vector<int>{0, 22, 44}));
    EXPECT_EQ(schedule(0, 100), std::vector<int>{});
    // A shot still missing is taken on the final frame.
    EXPECT_TRUE(cinematicShotDue(10, 1, 3, 100, true));
    EXPECT_FALSE(cinematicShotDue(10, 3, 3, 100, true));
}

TEST(CinematicMathTest, TintSumsWeightedBoneColours) {
    scene::Mesh mesh;
    mesh.vertices.resize(3);
    mesh.skinWeights = {{{0, 1, 0, 0}, {128, 127, 0, 0}}, // weights sum to 255
                        {{0, 7, 0, 0}, {255, 255, 0, 0}}, // bone 7 is past the colours
                        {{1, 0, 0, 0}, {100, 0, 0, 0}}};
    const std::vector<glm::vec4> white{glm::vec4(1.0f), glm::vec4(1.0f)};
    const std::vector<uint32_t> all = cinematicTint(mesh, white);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0], 0xFFFFFFFFu);
    EXPECT_EQ(all[1], 0xFFFFFFFFu); // 255 from bone 0; bone 7 adds nothing
    EXPECT_EQ(all[2], 0x64646464u);
    const std::vector<glm::vec4> colours{glm::vec4(1.0f, 0.0f, 0.5f, 0.0f), glm::vec4(0.0f, 1.0f, 0.5f, 2.0f)};
    // 128 x (1, 0, .5, 0) + 127 x (0, 1, .5, 2) = (128, 127, 127.5, 254).
    EXPECT_EQ(cinematicTint(mesh, colours)[0], 128u | 127u << 8 | 128u << 16 | 254u << 24);
    // More vertices than records: only the recorded ones get a colour.
    mesh.skinWeights.pop_back();
    EXPECT_EQ(cinematicTint(mesh, white).size(), 2u);
}

TEST(CinematicMathTest, CollapsedVerticesMeetAtTheFirst) {
    std::vector<scene::Vertex> vertices(3);
    vertices[0].position = {1, 2, 3};
    vertices[1].position = {4, 5, 6};
    vertices[2].position = {7, 8, 9};
    vertices[2].uv = {0.5f, 0.25f};
    const std::vector<scene::Vertex> out = collapsedVertices(vertices);
    for (const scene::Vertex& v : out) EXPECT_EQ(v.position, glm::vec3(1, 2, 3));
    EXPECT_EQ(out[2].uv, glm::vec2(0.5f, 0.25f));
    EXPECT_TRUE(collapsedVertices({}).empty());
}

} // namespace
} // namespace qz::app
