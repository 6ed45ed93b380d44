// The effects view's events from a World's tick: the player's shots (one
// muzzle per slot, an impact per shot), the player's clips with and without
// an object prefix, the weapon-handling clips, the hammer's clip, the
// enemies' clips and the drawn objects' clips with their end events. Every
// event is a pad command (type 13) whose index names it; the command hook
// records which ran, for which owner.

#include "SceneFixtures.h"
#include "game/ai/Enemy.h"
#include "game/anim/AnimLibrary.h"
#include "game/combat/WeaponList.h"
#include "game/scene/EffectsView.h"
#include "support/archive/Bytes.h"
#include "support/fx/FxObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

namespace qz::app {
namespace {

constexpr uint16_t kCommand = 0x2001; // kind 1, 16 bytes
constexpr uint16_t kStart = 0x400;    // trigger 1
constexpr uint16_t kEnd = 0x800;      // trigger 2
constexpr uint16_t kProjectileId = 2, kImpactId = 3;

testkit::FxEvent pad(uint16_t id, uint16_t frame, uint16_t trigger = 0) {
    return testkit::fxEvent(uint16_t(kCommand | trigger), frame, 0, 13, id, 0, 0);
}

using ClipLists = std::vector<std::pair<std::string, std::vector<testkit::FxEvent>>>;

/// An object file with these animation event lists and base data.
testkit::ArchiveRecord object(const std::string& name, const ClipLists& clips, std::vector<uint8_t> baseData = {}) {
    testkit::DrmFile file;
    file.sections.push_back(testkit::objectSection({1, 100, std::nullopt, 102, 12}));
    testkit::FxObjectBase base;
    base.id = 100;
    uint32_t section = 103;
    for (const auto& [clip, events] : clips) base.animations.push_back({section++, clip, std::nullopt});
    if (!baseData.empty()) base.baseData = std::move(baseData);
    file.sections.push_back(testkit::objectBaseSection(base));
    testkit::FxEffectSection effects;
    effects.id = 102;
    file.sections.push_back(testkit::effectSection(effects));
    section = 103;
    for (const auto& [clip, events] : clips) file.sections.push_back(testkit::eventSection(section++, events, 4));
    return {"pc-w\\" + name + ".drm", testkit::writeDrm(file)};
}

/// Base data of `size` bytes holding `word` at `offset`.
std::vector<uint8_t> wordAt(size_t size, size_t offset, uint16_t word) {
    std::vector<uint8_t> b(size, 0);
    b[offset] = uint8_t(word & 0xFF);
    b[offset + 1] = uint8_t(word >> 8);
    return b;
}

const game::WeaponInfo& pistols() { return game::kWeaponList[0]; }

std::vector<testkit::ArchiveRecord> objects() {
    return {
        object(std::string(pistols().objectName), {{"fire", {pad(100, 0)}}}, wordAt(232, 230, kProjectileId)),
        object("proj", {}, wordAt(170, 60, kImpactId)),
        object("impact", {{"idle", {pad(200, 0)}}}),
        object("vessra", {{"walk", {pad(1, 0, kStart), pad(2, 0, kEnd), pad(3, 0)}},
                          {"run", {pad(4, 0, kEnd)}},
                          {std::string(pistols().drawClip), {pad(40, 3), pad(41, 0, kEnd)}}}),
        object("crate", {{"open", {pad(50, 0, kStart), pad(51, 0, kEnd)}}, {"shut", {pad(60, 0, kStart)}}}),
        object("wp_vuzovozivu", {{"smash", {pad(70, 2), pad(71, 4)}}}),
        object("brute", {{"swing", {pad(80, 0, kStart), pad(81, 3)}}, {"stand", {pad(82, 0, kEnd)}}}),
        object("mill", {{"turn", {pad(90, 0, kStart), pad(91, 0, kEnd), pad(92, 0), pad(93, 28)}}}),
    };
}

struct Fired {
    int id;
    int owner;
    bool weapon; ///< the player's weapon effects were running
    bool operator==(const Fired&) const = default;
};

struct EffectsWorldEventsTest : ::testing::Test {
    fixtures::Install install{objects()};
    game::AnimLibrary library;
    std::unique_ptr<game::World> world;
    EffectsView view;
    std::vector<Fired> fired;

    void SetUp() override {
        for (const char* clip : {"walk", "run", "crate:open", "crate:shut"}) {
            anim::Clip c;
            c.frameCount = 30;
            c.frameTicks = 100; // one second
            library.clips[clip] = c;
        }
        world =
            std::make_unique<game::World>(collision::CollisionMesh{}, &library, game::Spawn{}, game::PlayerTuning{});
        world->combat().state().drawT = 1.0f; // weapons out: no handling clip
        view.library_.emplace(&install.set());
        view.objectNames_ = {{kProjectileId, "proj"}, {kImpactId, "impact"}};
        view.installHooks({}, {}, {});
        view.commandHook = [this](const fx::Command& c, int32_t owner, glm::vec3) {
            fired.push_back({c.index, owner, view.playerWeaponEffects});
        };
    }
    void clips(const std::string& previous, double previousTime, const std::string& current, double time) {
        world->previousPlayerForTest().clip = previous;
        world->previousPlayerForTest().clipTime = previousTime;
        world->player().current.clip = current;
        world->player().current.clipTime = time;
    }
    std::vector<int> ids() const {
        std::vector<int> out;
        for (const Fired& f : fired) out.push_back(f.id);
        return out;
    }
};

TEST_F(EffectsWorldEventsTest, ThreeShotsFromOneSlotShowOneMuzzleAndThreeImpacts) {
    game::ShotRecord shot;
    shot.from = {0.0f, 0.0f, 100.0f};
    shot.to = {500.0f, 0.0f, 100.0f};
    shot.hit = true;
    world->combat().state().shots = {shot, shot, shot};
    view.events(*world);
    EXPECT_EQ(ids(), (std::vector<int>{100, 200, 200, 200}));
    EXPECT_TRUE(std::all_of(fired.begin(), fired.end(), [](const Fired& f) { return f.weapon; }));

    // Each hand's gun has its own muzzle; a shot that hit nothing has no
    // impact; a shot under 1 unit long shows nothing at all; a bolt fired
    // earlier that lands this tick has its impact alone and leaves the
    // muzzle to the trigger pull of its hand that follows it.
    game::ShotRecord left = shot, miss = shot, stub = shot, landed = shot;
    left.hand = 1;
    miss.hit = false;
    stub.to = stub.from + glm::vec3(0.5f, 0.0f, 0.0f);
    landed.fromProjectile = true;
    const struct {
        const char* what;
        std::vector<game::ShotRecord> shots;
        std::vector<int> fired;
    } ticks[] = {
        {"two hands", {left, shot}, {100, 200, 100, 200}},
        {"a miss", {miss}, {100}},
        {"a stub", {stub}, {}},
        {"a landed bolt, then a shot", {landed, shot}, {200, 100, 200}},
    };
    for (const auto& t : ticks) {
        fired.clear();
        world->combat().state().shots = t.shots;
        view.events(*world);
        EXPECT_EQ(ids(), t.fired) << t.what;
    }
}

TEST_F(EffectsWorldEventsTest, PlayerClipsKeepThePreviousClipOnlyUnderTheSamePrefix) {
    const struct {
        const char* what;
        const char* previous;
        const char* current;
        std::vector<int> fired;
    } cases[] = {
        {"the same clip: its frame window, wrapping past frame 0", "walk", "walk", {3}},
        {"plain names: no end events of the old clip", "run", "walk", {1, 3}},
        {"same prefix: end then start on the object", "crate:open", "crate:shut", {51, 60}},
        {"another prefix: start only", "walk", "crate:shut", {60}},
        {"a clip the library lacks: nothing", "walk", "swim", {}},
    };
    for (const auto& c : cases) {
        fired.clear();
        clips(c.previous, 0.95, c.current, 0.1);
        view.events(*world);
        EXPECT_EQ(ids(), c.fired) << c.what;
        for (const Fired& f : fired) EXPECT_EQ(f.owner, EffectsView::kPlayerOwner) << c.what;
    }
}

TEST_F(EffectsWorldEventsTest, HandlingClipsRunWhileDrawingAndEndOnce) {
    world->combat().state().drawn = true;
    world->combat().state().drawT = 0.25f; // 0.25 of the 0.2 s draw: frame 1.5
    view.events(*world);
    EXPECT_TRUE(fired.empty());
    world->combat().state().drawT = 0.75f; // frame 4.5: frame 3 fell due
    view.events(*world);
    ASSERT_EQ(ids(), std::vector<int>{40});
    EXPECT_EQ(fired[0].owner, EffectsView::kHandlingOwner);
    EXPECT_EQ(view.handlingClip_, pistols().drawClip);

    // Drawn: no clip, so the draw clip's end events run once, then nothing.
    fired.clear();
    world->combat().state().drawT = 1.0f;
    view.events(*world);
    EXPECT_EQ(ids(), std::vector<int>{41});
    EXPECT_TRUE(view.handlingClip_.empty());
    fired.clear();
    view.events(*world);
    EXPECT_TRUE(fired.empty());
}

TEST_F(EffectsWorldEventsTest, TheHammerRunsItsClipBetweenTwoTimes) {
    world->combat().state().hammer = {"smash", 0.1f, 0.0f}; // frames [0.001, 3.001)
    view.events(*world);
    ASSERT_EQ(ids(), std::vector<int>{70});
    EXPECT_EQ(fired[0].owner, EffectsView::kPlayerOwner);
    fired.clear();
    world->combat().state().hammer = {"smash", 0.2f, 0.1f}; // [3.001, 6.001)
    view.events(*world);
    EXPECT_EQ(ids(), std::vector<int>{71});
}

TEST_F(EffectsWorldEventsTest, EnemyClipsRunOnTheirTypesEffects) {
    auto type = std::make_shared<game::ai::EnemyType>();
    type->name = "brute";
    anim::Clip second;
    second.frameCount = 30;
    second.frameTicks = 100;
    type->clips["swing"] = second;
    type->clips["stand"] = second;
    auto enemy = std::make_unique<game::ai::Enemy>(type, 0x30000005);
    game::ai::Enemy& e = *enemy;
    world->enemies().enemies.push_back(std::move(enemy));
    const int owner = -(0x10000005);
    EXPECT_EQ(EffectsView::enemyOwner(0x30000005), owner);

    const struct {
        const char* what;
        const char* previous;
        double previousTime;
        const char* current;
        double time;
        std::vector<int> fired;
    } cases[] = {
        {"a clip change: the old clip's end, the new one's start, then frame 0", "stand", 0.5, "swing", 0.0, {82, 80}},
        {"the same clip: frames [0, 6) hold frame 3", "swing", 0.0, "swing", 0.2, {81}},
        {"a clip the type lacks: nothing", "swing", 0.0, "leap", 0.2, {}},
    };
    for (const auto& c : cases) {
        fired.clear();
        e.prev.clip = c.previous;
        e.prev.clipTime = c.previousTime;
        e.state.clip = c.current;
        e.state.clipTime = c.time;
        view.events(*world);
        EXPECT_EQ(ids(), c.fired) << c.what;
        for (const Fired& f : fired) EXPECT_EQ(f.owner, owner) << c.what;
    }
}

TEST_F(EffectsWorldEventsTest, ObjectClipsWrapAndEndWhenTheObjectLeavesTheList) {
    int posed = 0;
    const EffectsView::ObjectBones bones = [&posed](int, int) {
        ++posed;
        return std::vector<glm::mat4>(2, glm::mat4(1.0f));
    };
    game::ObjectClip mill{7, "mill", "turn", 0.05, 1.0, true, glm::mat4(1.0f), 2};
    game::ObjectClip plain = mill;
    plain.model = "crate"; // no list for "turn": nothing runs, but it is kept
    plain.uid = 8;

    // First listed: the start events, then frame 0 (window -1..1.5).
    view.objectClipEvents({mill, plain}, bones);
    EXPECT_EQ(ids(), (std::vector<int>{90, 92}));
    EXPECT_EQ(posed, 1); // one provider call for the whole clip step
    EXPECT_EQ(view.objectClips_.size(), 2u);

    // A looping 1 s clip: 0.05 s to 0.95 s holds frame 28; 0.95 s to 0.05 s
    // wraps into frames 28.5..1e9 and -1..1.5, which hold only frame 0.
    const struct {
        double time;
        std::vector<int> fired;
    } steps[] = {{0.95, {93}}, {0.05, {92}}, {1.95, {93}}};
    for (const auto& step : steps) {
        fired.clear();
        mill.time = step.time;
        view.objectClipEvents({mill}, bones);
        EXPECT_EQ(ids(), step.fired) << "to " << step.time;
    }

    // Gone from the list: its end events once, owner the uid.
    fired.clear();
    view.objectClipEvents({}, bones);
    ASSERT_EQ(ids(), std::vector<int>{91});
    EXPECT_EQ(fired[0].owner, 7);
    EXPECT_TRUE(view.objectClips_.empty());
    fired.clear();
    view.objectClipEvents({}, bones);
    EXPECT_TRUE(fired.empty());
}

TEST_F(EffectsWorldEventsTest, FrameZeroEventsRunOnceWhenATickEndsAtTheClipsStart) {
    const EffectsView::ObjectBones bones = [](int, int) { return std::vector<glm::mat4>(2, glm::mat4(1.0f)); };
    game::ObjectClip mill{7, "mill", "turn", 0.0, 1.0, true, glm::mat4(1.0f), 2};
    // Listed at time 0: the start events and frame 0; then on to 0.1 s, and
    // a loop that wraps to exactly 1 s (frame 0 again, once), then on.
    const struct {
        double time;
        std::vector<int> fired;
    } steps[] = {{0.0, {90, 92}}, {0.1, {}}, {0.95, {93}}, {1.0, {92}}, {1.1, {}}, {1.1, {}}};
    for (const auto& step : steps) {
        fired.clear();
        mill.time = step.time;
        view.objectClipEvents({mill}, bones);
        EXPECT_EQ(ids(), step.fired) << "to " << step.time;
    }
}

} // namespace
} // namespace qz::app
