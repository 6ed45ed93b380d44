// Screen-filter composition.

#include "RuntimeFixtures.h"
#include "fx/frame/FilterAccumulator.h"
#include "render/ScreenFilter.h"
#include "render/camera/Camera.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

namespace qz::fx::test {
namespace {

const uint8_t* texel(const render::ScreenFilter& f, size_t row, size_t i) { return &f.lut[(row * 256 + i) * 4]; }

render::ScreenFilter compose(Runtime& rt, std::span<const WeightedFilter> extras = {},
                             FilterAccumulator* acc = nullptr, const glm::mat4* vp = nullptr,
                             std::function<bool(glm::vec3)> visible = {}) {
    render::ScreenFilter out;
    out.alphaA = 7.0f; // cleared first
    rt.composeScreenFilter(glm::vec3(0.0f), glm::vec3(0.0f), out, vp, visible, extras, acc);
    return out;
}

std::shared_ptr<FilterResource> colourStage(uint32_t tint) {
    auto r = std::make_shared<FilterResource>();
    r->colourOn = 1;
    r->tint = tint;
    r->blurAmount = 0.5f;
    return r;
}

TEST(ComposeScreenFilter, NothingRunningGivesTheNeutralRecord) {
    Runtime rt;
    const render::ScreenFilter out = compose(rt);
    EXPECT_EQ(out.tintA, glm::vec3(1.0f));
    EXPECT_EQ(out.feedbackKeep, 1.0f);
    EXPECT_EQ(out.feedbackZoomX, 1.0f);
    EXPECT_EQ(out.feedbackColor, glm::vec3(1.0f));
    EXPECT_EQ(out.noiseColor, glm::vec3(1.0f));
    EXPECT_EQ(out.alphaA, 0.0f);
    EXPECT_FALSE(out.force || out.dof || out.finishMatrix);
    EXPECT_TRUE(std::all_of(out.lut.begin(), out.lut.end(), [](uint8_t b) { return b == 0; }));
    EXPECT_FALSE(out.active());
}

TEST(ComposeScreenFilter, ExtrasFillTheMatricesUpToIdentity) {
    Runtime rt;
    const auto one = colourStage(0x804020);
    const WeightedFilter full[] = {{one.get(), 1.0f}};
    const render::ScreenFilter out = compose(rt, full);
    EXPECT_FALSE(out.force);
    EXPECT_NEAR(out.tintA.r, 0x20 / 255.0, 1e-6);
    EXPECT_NEAR(out.tintA.b, 0x80 / 255.0, 1e-6);
    EXPECT_FLOAT_EQ(out.alphaA, 0.5f);
    for (size_t i : {0u, 77u, 255u}) {
        EXPECT_EQ(texel(out, 0, i)[0], i); // scene matrix: identity
        EXPECT_EQ(texel(out, 1, i)[1], i);
        EXPECT_EQ(texel(out, 0, i)[1], 0);
        EXPECT_EQ(texel(out, 4, i)[1], 0); // blur matrix: no identity fill at weight 1
        EXPECT_EQ(texel(out, 8, i)[2], i); // finish matrix: identity
        EXPECT_EQ(texel(out, 8, i)[3], 255);
    }

    const auto other = colourStage(0x000040);
    const WeightedFilter halves[] = {{one.get(), 0.5f}, {other.get(), 0.5f}, {nullptr, 1.0f}, {one.get(), 0.0f}};
    const render::ScreenFilter mixed = compose(rt, halves);
    EXPECT_NEAR(mixed.tintA.r, (0x20 + 0x40) * 0.5 / 255.0, 1e-6);
    EXPECT_EQ(texel(mixed, 3, 100)[0], 0);
}

TEST(ComposeScreenFilter, InstanceWeightsFollowFadeInAndFadeOut) {
    ObjectFx o;
    FilterDef def;
    def.colour = 0x800000FFu; // additive red, so the weight shows directly
    def.fadeInFrames = 3;
    def.holdFrames = 5; // life 6 + 10 = 16 ticks
    def.fadeOutFrames = 5;
    o.filters_ = {def};
    const auto fx = share(o);
    Runtime rt;
    ASSERT_TRUE(rt.runCommand(fx, command(11, 0), glm::mat4(1.0f), 1, false));
    std::map<int, double> weights;
    for (int age = 1; age <= 36; ++age) {
        rt.tick(glm::vec3(0.0f));
        if (rt.filters().empty()) break;
        weights[rt.filters()[0].age] = compose(rt).addTint.r;
    }
    EXPECT_NEAR(weights[3], 0.5, 1e-6);
    EXPECT_NEAR(weights[6], 1.0, 1e-6);
    EXPECT_NEAR(weights[16], 1.0, 1e-6);
    EXPECT_NEAR(weights[17], 0.9, 1e-6);
    EXPECT_NEAR(weights[25], 0.1, 1e-6);
    EXPECT_FALSE(weights.contains(26)); // removed at life + fade-out
}

TEST(ComposeScreenFilter, FlatTintsAddOrBlend) {
    ObjectFx o;
    FilterDef half;
    half.colour = 0x40FF0000u; // alpha 0x40, blue
    half.holdFrames = -1;
    o.filters_ = {half};
    Runtime rt;
    rt.runCommand(share(o), command(11, 0), glm::mat4(1.0f), 1, false);
    const render::ScreenFilter out = compose(rt);
    EXPECT_FLOAT_EQ(out.alphaTintAmount, 0.5f);
    EXPECT_FLOAT_EQ(out.alphaTint.b, 0.5f);
    EXPECT_TRUE(out.active());
}

TEST(ComposeScreenFilter, ScreenRadiusEntriesNeedTheMatrixAndFadeWhenHidden) {
    auto resource = colourStage(0xFFFFFF);
    resource->shadeOn = 1;
    resource->shadeCurve.fill(100);
    ObjectFx o;
    FilterDef def;
    def.resource = resource;
    def.intensity = 1.0f;
    def.screenRadius = 1.0f;
    def.holdFrames = -1;
    o.filters_ = {def};
    Runtime rt;
    rt.runCommand(share(o), command(11, 0), at(glm::vec3(100, 0, 0)), 1, false);

    EXPECT_FLOAT_EQ(compose(rt).alphaA, 0.0f); // no matrix: nothing

    render::Camera cam;
    cam.fovDeg = 60.0f;
    cam.zNear = 1.0f;
    cam.zFar = 1000.0f;
    const glm::mat4 vp = cam.projection(1.0f) * cam.view();
    FilterAccumulator acc;
    const render::ScreenFilter seen = compose(rt, {}, &acc, &vp);
    EXPECT_FLOAT_EQ(seen.alphaA, 0.5f); // at the screen centre
    EXPECT_FLOAT_EQ(acc.weight, 1.0f);
    EXPECT_EQ(acc.curve[0], 100);

    const auto hidden = [](glm::vec3) { return false; };
    compose(rt, {}, nullptr, &vp, hidden);
    const render::ScreenFilter fading = compose(rt, {}, nullptr, &vp, hidden);
    EXPECT_FLOAT_EQ(rt.filters()[0].occlusion, 0.25f);
    EXPECT_FLOAT_EQ(fading.alphaA, 0.5f * 0.75f);

    cam.yaw = 3.14159265f; // behind the camera: clip w below 16, occlusion unchanged
    const glm::mat4 behind = cam.projection(1.0f) * cam.view();
    EXPECT_FLOAT_EQ(compose(rt, {}, nullptr, &behind, hidden).alphaA, 0.0f);
    EXPECT_FLOAT_EQ(rt.filters()[0].occlusion, 0.25f);
}

} // namespace
} // namespace qz::fx::test
