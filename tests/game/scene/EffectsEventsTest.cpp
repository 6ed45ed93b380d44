// The effects view's clip-keyed events: frame windows, wrapping, clip
// changes, sub-channels and the bones provider; the impact matrix.

#include "fx/RuntimeFixtures.h"
#include "game/scene/EffectsView.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

namespace qz::app {
namespace {

using fx::test::command;
using fx::test::event;

constexpr uint16_t kCommandKind = 1;
constexpr uint16_t kStart = 0x400; // trigger 1
constexpr uint16_t kEnd = 0x800;   // trigger 2

// Each event hands a pad command (type 13) whose index names the event.
fx::Event marked(uint16_t id, uint16_t time, uint16_t extraCode = 0) {
    return event(uint16_t(kCommandKind | extraCode), time, command(13, id));
}

struct EffectsEventsTest : ::testing::Test {
    EffectsView view;
    std::vector<int> fired;
    int bonesAsked = 0;
    EffectsView::BonesProvider bones = [this] {
        ++bonesAsked;
        return std::vector<glm::mat4>(1, glm::mat4(1.0f));
    };
    std::shared_ptr<const fx::ObjectFx> fx;

    void SetUp() override {
        view.installHooks({}, {}, {});
        view.commandHook = [this](const fx::Command& c, int32_t, glm::vec3) { fired.push_back(c.index); };
        fx::ObjectFx o;
        o.animEvents_["loop"] = {marked(1, 0), marked(2, 1), marked(3, 10), marked(4, 29)};
        o.animEvents_["a"] = {marked(10, 0, kStart), marked(11, 0, kEnd)};
        o.animEvents_["b"] = {marked(20, 0, kStart), marked(21, 0, kEnd), marked(22, 0), marked(23, 5)};
        o.animEvents_["wet"] = {marked(30, 0, 0x50), marked(31, 0)};
        fx = fx::test::share(std::move(o));
    }
    void run(const std::string& clip, const std::string& previous, double from, double to, double duration,
             unsigned sub = 0) {
        view.runClipEvents(fx, clip, previous, sub, glm::mat4(1.0f), from, to, duration, bones, 7);
    }
};

TEST_F(EffectsEventsTest, FrameWindowsFollowTheClipTime) {
    struct Case {
        const char* name;
        double from, to, duration;
        std::vector<int> fired;
    };
    const Case cases[] = {
        {"plain step", 0.2, 0.4, 1.0, {3}},          // frames [6, 12)
        {"wrap", 0.95, 0.05, 1.0, {4, 1, 2}},         // [28.5, 1e9) then [-1, 1.5)
        {"time past the duration", 1.2, 1.4, 1.0, {3}}, // taken modulo the duration
        {"no duration", 0.2, 0.4, 0.0, {}},
    };
    for (const Case& c : cases) {
        fired.clear();
        run("loop", "loop", c.from, c.to, c.duration);
        EXPECT_EQ(fired, c.fired) << c.name;
    }
}

TEST_F(EffectsEventsTest, AClipChangeRunsEndThenStartThenFrameZero) {
    run("b", "a", 0.0, 0.0, 1.0);
    // The old clip's end event, the new clip's start event, then its frame-0
    // event in the widened first window [-1, 0.5).
    EXPECT_EQ(fired, (std::vector<int>{11, 20, 22}));
    EXPECT_EQ(bonesAsked, 1); // one pose for the whole step

    fired.clear();
    run("b", "", 0.0, 0.2, 1.0); // [-1, 6): frames 0 and 5
    EXPECT_EQ(fired, (std::vector<int>{20, 22, 23}));
}

TEST_F(EffectsEventsTest, SubChannelsAndTheBonesProviderGateEvents) {
    run("wet", "wet", 0.99, 0.01, 1.0, 5); // wraps: [29.7, 1e9) and [-1, 0.3)
    EXPECT_EQ(fired, (std::vector<int>{30, 31}));
    fired.clear();
    run("wet", "wet", 0.99, 0.01, 1.0, 2);
    EXPECT_EQ(fired, std::vector<int>{31});
    EXPECT_EQ(bonesAsked, 2);

    fired.clear();
    run("loop", "loop", 0.4, 0.5, 1.0); // [12, 15): nothing due, no pose
    EXPECT_TRUE(fired.empty());
    EXPECT_EQ(bonesAsked, 2);
    run("missing", "missing", 0.0, 0.5, 1.0);
    EXPECT_TRUE(fired.empty());
}

TEST(EffectsImpactMatrix, FacesAlongTheNormal) {
    const glm::mat4 wall = EffectsView::impactMatrix(glm::vec3(1, 2, 3), glm::vec3(1, 0, 0));
    EXPECT_EQ(glm::vec3(wall[0]), glm::vec3(0, 1, 0));
    EXPECT_EQ(glm::vec3(wall[1]), glm::vec3(0, 0, 1));
    EXPECT_EQ(glm::vec3(wall[2]), glm::vec3(1, 0, 0));
    EXPECT_EQ(wall[3], glm::vec4(1, 2, 3, 1));
    // A floor: the world's X replaces its Z for the cross product.
    const glm::mat4 floor = EffectsView::impactMatrix(glm::vec3(0), glm::vec3(0, 0, 1));
    EXPECT_EQ(glm::vec3(floor[0]), glm::vec3(0, -1, 0));
    EXPECT_EQ(glm::vec3(floor[1]), glm::vec3(1, 0, 0));
}

} // namespace
} // namespace qz::app
