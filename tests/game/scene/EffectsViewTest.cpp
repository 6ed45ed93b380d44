#include "game/scene/EffectsView.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

namespace qz::app {
namespace {

/// One running effect light of the fixture: its definition's template and
/// radius, whether it is endless, and where and whose it is.
struct Running {
    float x = 0.0f;       ///< position (x, 0, 0) and colour (x, x, x)
    int32_t owner = -1;
    bool persistent = false;
    const scene::Light* templ = nullptr; ///< copied into the definition
    float radius = 5.0f;
};

Running record(float x, int32_t owner, bool persistent, const scene::Light* templ = nullptr, float radius = 5.0f) {
    return {x, owner, persistent, templ, radius};
}

struct EffectsViewTest : ::testing::Test {
    std::vector<Running> running;
    EffectsView view;
    /// The definitions of the last restart, one per running light.
    std::shared_ptr<const fx::ObjectFx> fx;

    /// Restarts the view's runtime with `running`, one light definition each.
    void restart() {
        fx::ObjectFx o;
        for (const Running& r : running) {
            fx::LightDef d;
            d.lifeFrames = r.persistent ? 0 : 100;
            d.lifeFrames2 = r.persistent ? -1 : 0;
            d.startColour = glm::vec3(r.x);
            d.startRadius = r.radius;
            if (r.templ) d.sceneLight = *r.templ;
            o.lights_.push_back(d);
        }
        fx = std::make_shared<const fx::ObjectFx>(std::move(o));
        view.runtime_ = fx::Runtime{};
        for (size_t i = 0; i < running.size(); ++i) {
            fx::Command c;
            c.type = 17;
            c.index = uint16_t(i);
            const glm::mat4 at = glm::translate(glm::mat4(1.0f), glm::vec3(running[i].x, 0.0f, 0.0f));
            view.runtime_.runCommand(fx, c, at, running[i].owner, false);
        }
    }
    const scene::Light* templateOf(size_t i) const { return &*fx->lights_[i].sceneLight; }
};

TEST_F(EffectsViewTest, NoEffectLights) {
    EXPECT_EQ(view.refreshHash(), 0u);
    EXPECT_TRUE(view.sceneLights().empty());
    std::vector<scene::Light> base(2), frame;
    base[0].radius = 7.0f;
    view.updateSceneLights(base, frame);
    ASSERT_EQ(frame.size(), 6u);
    EXPECT_EQ(frame[0].radius, 7.0f);
    for (size_t i = 2; i < 6; ++i) {
        EXPECT_EQ(frame[i].position, glm::vec3(1e9f));
        EXPECT_EQ(frame[i].colour, glm::vec3(0.0f));
        EXPECT_EQ(frame[i].ramp.size(), 256u);
        EXPECT_EQ(frame[i].ramp[1], 254);
    }
    EffectsView none; // no runtime at all
    EXPECT_EQ(none.refreshHash(), 0u);
}

TEST_F(EffectsViewTest, HashFollowsTemplateOwnerAndOrderOnly) {
    scene::Light t1, t2;
    running = {record(1, 3, true, &t1), record(2, -1, true, &t2), record(3, 4, false, &t2), record(4, 5, true, &t2)};
    restart();
    const uint64_t p = 1099511628211ull;
    const uint64_t h1 = uint64_t(reinterpret_cast<uintptr_t>(templateOf(0))) ^ (uint64_t(3) << 20);
    const uint64_t expected = (h1 * p) ^ uint64_t(reinterpret_cast<uintptr_t>(templateOf(3))) ^ (uint64_t(5) << 20);
    EXPECT_EQ(view.refreshHash(), expected);

    // Same definitions, other places and owners of transient lights.
    view.runtime_ = fx::Runtime{};
    const std::vector<std::pair<float, int32_t>> moved = {{100, 3}, {2, -7}, {3, 4}, {4, 5}};
    for (size_t i = 0; i < moved.size(); ++i) {
        fx::Command c;
        c.type = 17;
        c.index = uint16_t(i);
        view.runtime_.runCommand(fx, c, glm::translate(glm::mat4(1.0f), glm::vec3(moved[i].first, 0, 0)),
                                 moved[i].second, false);
    }
    EXPECT_EQ(view.refreshHash(), expected);
    std::swap(running[0], running[3]);
    restart();
    EXPECT_NE(view.refreshHash(), expected);
}

TEST_F(EffectsViewTest, SceneLightsFromSceneBoundRecords) {
    scene::Light templ;
    templ.kind = 1;
    templ.params = {1.0f, 2.0f, 3.0f};
    templ.rampScale = 0.5f;
    templ.curve = std::vector<float>(256, 0.25f);
    templ.ramp = std::vector<uint8_t>(100, 9); // not 256 entries: the default ramp stays
    templ.shadow = 1;
    templ.groups = 4;
    running = {record(1, 2, true, &templ, 0.5f), record(2, -1, true), record(3, 0, true, nullptr, 8.0f)};
    restart();
    const std::vector<scene::Light> lights = view.sceneLights();
    ASSERT_EQ(lights.size(), 2u);
    EXPECT_EQ(lights[0].kind, 1);
    EXPECT_EQ(lights[0].params, templ.params);
    EXPECT_EQ(lights[0].rampScale, 0.5f);
    EXPECT_EQ(lights[0].curve, templ.curve);
    EXPECT_EQ(lights[0].ramp[0], 255);
    EXPECT_EQ(lights[0].shadow, 0);
    EXPECT_EQ(lights[0].groups, 0xFFFFFFFFu);
    EXPECT_EQ(lights[0].radius, 1.0f);
    EXPECT_EQ(lights[0].axisZ, glm::vec3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(lights[1].position, glm::vec3(3.0f, 0.0f, 0.0f));
    EXPECT_EQ(lights[1].radius, 8.0f);
    EXPECT_EQ(lights[1].kind, 0);
    EXPECT_EQ(lights[1].enabled, 1);

    templ.ramp = std::vector<uint8_t>(256, 9);
    restart();
    EXPECT_EQ(view.sceneLights()[0].ramp[0], 9);
}

TEST_F(EffectsViewTest, FourSpareSlotsForFlashAndTransientLights) {
    scene::Light templ;
    templ.rampScale = 0.75f;
    templ.curve = {1.0f};
    running = {record(1, 2, true), record(2, -1, false, &templ), record(3, -1, true), record(4, 1, false),
               record(5, -1, false), record(6, -1, false), record(7, -1, false)};
    restart();
    view.flash = {1, 2.0f, glm::vec3(9.0f), glm::vec3(0.5f), 300.0f};
    std::vector<scene::Light> base(1), frame;
    view.updateSceneLights(base, frame);
    ASSERT_EQ(frame.size(), 5u);
    EXPECT_EQ(frame[1].position, glm::vec3(9.0f)); // the flash first
    EXPECT_EQ(frame[1].colour, glm::vec3(1.0f));
    EXPECT_EQ(frame[1].radius, 300.0f);
    EXPECT_EQ(frame[2].position.x, 2.0f);
    EXPECT_EQ(frame[2].rampScale, 0.75f);
    EXPECT_EQ(frame[2].curve, templ.curve);
    EXPECT_EQ(frame[3].position.x, 3.0f);
    EXPECT_EQ(frame[4].position.x, 4.0f);

    // A flash of radius 0 adds nothing; lights without template zero the
    // ramp scale but keep the curve a slot held.
    view.flash.radius = 0.0f;
    view.updateSceneLights(base, frame);
    EXPECT_EQ(frame[1].position.x, 2.0f);
    EXPECT_EQ(frame[2].position.x, 3.0f);
    EXPECT_EQ(frame[2].rampScale, 0.0f);
    EXPECT_EQ(frame[2].curve, templ.curve);
    EXPECT_EQ(frame[4].position.x, 5.0f);
}

TEST_F(EffectsViewTest, SlotsShrinkWithTheBaseAndKeepUnwrittenMembers) {
    std::vector<scene::Light> base(3), frame;
    base[2].kind = 1;
    base[2].axisZ = glm::vec3(0.0f, 0.0f, 1.0f);
    base[2].colour = glm::vec3(4.0f);
    view.updateSceneLights(base, frame);
    ASSERT_EQ(frame.size(), 7u);
    base.pop_back();
    running = {record(5, -1, false, nullptr, 2.0f)};
    restart();
    view.updateSceneLights(base, frame);
    ASSERT_EQ(frame.size(), 6u);
    // The slot that held the last base light is the first spare slot now.
    EXPECT_EQ(frame[2].kind, 1);
    EXPECT_EQ(frame[2].axisZ, glm::vec3(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(frame[2].position.x, 5.0f);
    EXPECT_EQ(frame[2].colour, glm::vec3(5.0f));
    EXPECT_EQ(frame[3].position, glm::vec3(1e9f));
}

} // namespace
} // namespace qz::app
