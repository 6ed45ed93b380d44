#include "app/cine/CinematicHook.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace qz::app {
namespace {

/// Records what the hook asks of the game program.
struct HookRecord {
    std::vector<std::string> played;
    std::vector<uint32_t> finished;
    std::vector<int> loading;
    int stale = 0;
    int views = 0;
    bool running = true;
    CinematicResult result;
    bool fail = false;

    CinematicHookCalls calls() {
        CinematicHookCalls c;
        c.play = [this](const std::string& name, CinematicView&) {
            if (fail) throw std::runtime_error("pc-w\\cinstream\\" + name + ".mul not in bigfile");
            played.push_back(name);
            return result;
        };
        c.stopGame = [this] { running = false; };
        c.running = [this] { return running; };
        c.chapter = [] { return 2; };
        c.finishChapter = [this](uint32_t bits) { finished.push_back(bits); };
        c.showLoadingScreen = [this](int chapter) { loading.push_back(chapter); };
        c.markSceneStale = [this] { ++stale; };
        return c;
    }
    std::function<CinematicView()> makeView() {
        return [this] {
            ++views;
            return CinematicView{};
        };
    }
};

TEST(CinematicHookTest, PlaysANameOnceAndMarksTheSceneStale) {
    HookRecord record;
    CinematicHook hook(record.calls(), false);
    hook("sample_scene", true, record.makeView());
    hook("sample_scene", true, record.makeView());
    EXPECT_EQ(record.played, std::vector<std::string>{"sample_scene"});
    EXPECT_EQ(record.views, 1);
    EXPECT_EQ(record.finished, std::vector<uint32_t>{1u << 2}); // no second chapter step
    EXPECT_EQ(record.loading, std::vector<int>{3});
    EXPECT_EQ(record.stale, 1);
    EXPECT_TRUE(record.running);
}

TEST(CinematicHookTest, NotShownStillFinishesTheChapter) {
    HookRecord record;
    CinematicHook hook(record.calls(), true);
    testing::internal::CaptureStderr();
    hook("ending", true, record.makeView());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "qz-game: cinematic ending not shown (--no-cinematics)\n");
    EXPECT_TRUE(record.played.empty());
    EXPECT_EQ(record.views, 0);
    EXPECT_EQ(record.finished, std::vector<uint32_t>{1u << 2});
    EXPECT_EQ(record.loading, std::vector<int>{3});
    EXPECT_EQ(record.stale, 1);
}

TEST(CinematicHookTest, ClosedWindowEndsTheGameWithoutALoadingScreen) {
    HookRecord record;
    record.result.closed = true;
    CinematicHook hook(record.calls(), false);
    hook("ending", true, record.makeView());
    EXPECT_FALSE(record.running);
    EXPECT_EQ(record.finished, std::vector<uint32_t>{1u << 2});
    EXPECT_TRUE(record.loading.empty());
}

TEST(CinematicHookTest, AFailedCinematicPrintsOneLineAndGoesOn) {
    HookRecord record;
    record.fail = true;
    CinematicHook hook(record.calls(), false);
    testing::internal::CaptureStderr();
    EXPECT_NO_THROW(hook("missing", false, record.makeView()));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "qz-game: cinematic missing: pc-w\\cinstream\\missing.mul not in bigfile\n");
    EXPECT_TRUE(record.finished.empty());
    EXPECT_EQ(record.stale, 1);
    EXPECT_EQ(hook.shown().count("missing"), 1u);
}

} // namespace
} // namespace qz::app
