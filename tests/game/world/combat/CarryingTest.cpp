// Carried objects: the hosted types read from object files, the throw's
// ballistics, the carrying controls, letting go, the tracking of released
// objects with their impacts, and the dodges with empty hands.

#include "formats/level/UberObject.h"
#include "game/GameFiles.h"
#include "game/world/combat/MeleeStep.h"
#include "MeleeFixture.h"
#include "script/RuntimeFixture.h"
#include "support/anim/Animation.h"
#include "support/anim/GameObject.h"
#include "support/archive/ObjectData.h"
#include "support/collision/CollisionMeshes.h"
#include "support/level/SamplePortables.h"
#include "support/sample/SampleAnim.h"
#include "support/sample/SampleMelee.h"
#include "CombatCalls.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <map>

namespace qz::game {
namespace {

using testing::releaseHeld;
using testing::MeleeWorld;
using testing::RecordingTarget;
namespace ps = player_state;
namespace st = script::test;
using Files = std::vector<std::pair<std::string, std::vector<uint8_t>>>;

constexpr int kCrate = 201;

testkit::GameRecord hostedRecord(bool marked = true, uint8_t encumbering = 0) {
    testkit::GameRecord r;
    r.bytes.zeros(84).putU32(4, marked ? 0xB00B : 0xB00C).putU8(24, encumbering);
    return r;
}

/// An object with one "hosted_throw" clip of `frames` frames (animation
/// 1043, the crate's) and no event.
testkit::GameObjectFile throwOnly(uint16_t frames) {
    testkit::GameObjectFile o;
    o.animations = {{testkit::sample::kHxCrateThrowClip, 0, std::string("hosted_throw")}};
    o.sections = {testkit::animationDrmSection(testkit::sample::kHxCrateThrowClip, testkit::framesClip(frames))};
    o.record = hostedRecord();
    return o;
}

/// A hosted object whose strike roles are given as (role, animation index,
/// hit start, hit end, with its animation section); the animation indices
/// come from 1320 on, away from the crate's.
struct StrikeRole {
    const char* role;
    uint16_t clip;
    uint16_t start, end;
    bool decodable = true; ///< the file holds the clip's animation section
};

testkit::GameObjectFile striker(std::initializer_list<StrikeRole> roles) {
    testkit::GameObjectFile o;
    uint32_t eventSection = 1330;
    for (const StrikeRole& r : roles) {
        o.animations.push_back({r.clip, eventSection, std::string(r.role)});
        if (r.decodable) o.sections.push_back(testkit::animationDrmSection(r.clip, testkit::framesClip(20)));
        testkit::GameEvent start, end;
        start.frame = r.start, start.id = 14;
        end.frame = r.end, end.id = 13;
        o.sections.push_back(testkit::gameEventSection(eventSection++, {start, end}));
    }
    o.record = hostedRecord();
    return o;
}

/// Object ids of the striking objects in the object list below.
constexpr unsigned kFrontOnly = 1320, kBothRoles = 1321, kUndecodedMelee = 1322, kNoStrike = 1323;

Files hostedFiles() {
    testkit::GameObjectFile flat = throwOnly(5);
    flat.physics.models = {testkit::boxAt(7001, {8, 40, 40}, {0, 0, 20}, 0)};
    flat.record = hostedRecord(true, 1);
    testkit::GameObjectFile bare = throwOnly(5);
    testkit::GameObjectFile unmarked = throwOnly(5);
    unmarked.record = hostedRecord(false);
    testkit::GameObjectFile many = throwOnly(5), most = throwOnly(5);
    many.animationCount = 8193;
    most.animationCount = 8192;
    const std::string list = testkit::writeObjectList({{1040, "hx_crate"},
                                                       {kFrontOnly, "hx_front"},
                                                       {kBothRoles, "hx_both"},
                                                       {kUndecodedMelee, "hx_undecoded"},
                                                       {kNoStrike, "hx_bare"}});
    return {{"pc-w\\hx_crate.drm", testkit::gameObjectBytes(testkit::crateObject())},
            {"pc-w\\hx_flat.drm", testkit::gameObjectBytes(flat)},
            {"pc-w\\hx_bare.drm", testkit::gameObjectBytes(bare)},
            {"pc-w\\hx_unmarked.drm", testkit::gameObjectBytes(unmarked)},
            {"pc-w\\hx_many.drm", testkit::gameObjectBytes(many)},
            {"pc-w\\hx_most.drm", testkit::gameObjectBytes(most)},
            {"pc-w\\hx_broken.drm", std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}},
            {"pc-w\\hx_front.drm", testkit::gameObjectBytes(striker({{"hosted_melee_front", 1320, 2, 5}}))},
            {"pc-w\\hx_both.drm", testkit::gameObjectBytes(striker({{"hosted_melee", 1321, 8, 9},
                                                                     {"hosted_melee_front", 1322, 2, 5}}))},
            {"pc-w\\hx_undecoded.drm", testkit::gameObjectBytes(striker({{"hosted_melee", 1323, 8, 9, false},
                                                                          {"hosted_melee_front", 1324, 2, 5}}))},
            {"\\cr8\\pc-w\\objectlist.txt", std::vector<uint8_t>(list.begin(), list.end())}};
}

/// A melee World over the files above with crates placed as script objects.
struct CarryWorld : MeleeWorld {
    testkit::GameFiles files{hostedFiles()};
    explicit CarryWorld(std::vector<int> crates = {kCrate}, unsigned objectId = 1040) {
        world.script().loadPlayerScript(&files.set());
        st::sa::ScriptUnit unit;
        unit.classes = {st::scriptClass(101, "portablebase")};
        for (const int uid : crates) unit.intros.push_back(st::intro(uid, objectId, 101, {0, 0, 0}));
        world.script().syncUnits({st::unitRef("u1", unit, *world.script().archive())});
    }
    script::Object& object(int uid) { return *world.script().findObject(uid); }
    void hold(int uid = kCrate) {
        world.portables().hold(uid);
        object(uid).loose = false;
        ASSERT_NE(world.hostedType(object(uid).name), nullptr);
    }
};

TEST(HostedType, ReadOnceWithItsRolesEventsThrowValuesAndClips) {
    CarryWorld w;
    const HostedType* t = w.world.hostedType("hx_crate");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(w.world.hostedType("hx_crate"), t);
    using namespace testkit::sample;
    const std::array<float, 8> values{t->throwRange,         t->throwAimDistance,       t->throwNearSpeed,
                                      t->throwFarSpeed,      t->targetThrowRange,       t->targetThrowAimDistance,
                                      t->targetThrowNearSpeed, t->targetThrowFarSpeed};
    EXPECT_EQ(values, kHxCrateThrow);
    EXPECT_FALSE(t->encumbering);
    EXPECT_EQ(t->holdRadius, 20.0f); // the 40-unit box's half extent
    const std::map<std::string, std::string, std::less<>> roles{{"hosted_melee", "hosted:1044"},
                                                                {"hosted_pickup", "hosted:1041"},
                                                                {"hosted_putdown", "hosted:1042"},
                                                                {"hosted_throw", "hosted:1043"}};
    EXPECT_EQ(t->roles, roles);
    EXPECT_EQ(t->eventFrame("hosted_pickup", 78), 6);
    EXPECT_EQ(t->eventFrame("hosted_putdown", 79), 6);
    EXPECT_EQ(t->eventFrame("hosted_throw", 83), 8);
    EXPECT_EQ(t->eventFrame("hosted_melee", 14), 4);
    EXPECT_EQ(t->eventFrame("hosted_melee", 13), 10);
    EXPECT_EQ(t->eventFrame("hosted_pickup", 82), std::nullopt);
    EXPECT_EQ(t->eventFrame("hosted_front", 14), std::nullopt);
    for (const char* clip : {"hosted:1041", "hosted:1042", "hosted:1043", "hosted:1044"}) {
        const anim::Clip* c = w.library->findClip(clip);
        ASSERT_NE(c, nullptr) << clip;
        EXPECT_EQ(c->frameCount, kHxCrateClipFrames);
    }
}

TEST(HostedType, MarksCountsModelsSharedClipsAndBrokenFiles) {
    CarryWorld w;
    ASSERT_NE(w.world.hostedType("hx_crate"), nullptr);
    const HostedType* flat = w.world.hostedType("hx_flat");
    ASSERT_NE(flat, nullptr);
    EXPECT_EQ(flat->holdRadius, 10.0f); // 8 x 40 x 40: the half extent 4 raised to 10
    EXPECT_TRUE(flat->encumbering);
    EXPECT_EQ(flat->eventFrame("hosted_throw", 83), std::nullopt); // thrown at frame 0
    EXPECT_EQ(w.library->findClip("hosted:1043")->frameCount, 20); // the crate's clip stays
    const HostedType* bare = w.world.hostedType("hx_bare");
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->holdRadius, 20.0f);
    EXPECT_EQ(w.world.hostedType("hx_unmarked"), nullptr);
    ASSERT_NE(w.world.hostedType("hx_many"), nullptr);
    EXPECT_TRUE(w.world.hostedType("hx_many")->roles.empty()); // 8193 entries: none read
    ASSERT_NE(w.world.hostedType("hx_most"), nullptr);
    EXPECT_EQ(w.world.hostedType("hx_most")->roles.size(), 1u); // 8192 entries: read
    w.world.outbox().takeMessages();
    EXPECT_EQ(w.world.hostedType("hx_missing"), nullptr);
    EXPECT_TRUE(w.world.outbox().messages().empty());
    EXPECT_EQ(w.world.hostedType("hx_broken"), nullptr);
    EXPECT_EQ(w.world.hostedType("hx_broken"), nullptr);
    ASSERT_EQ(w.world.outbox().messages().size(), 1u);
    EXPECT_EQ(w.world.outbox().messages()[0].rfind("hx_broken: ", 0), 0u) << w.world.outbox().messages()[0];
    EXPECT_TRUE(w.world.combat().hostedTypes().contains("hx_broken")); // the null is kept
}

TEST(Throw, BallisticsAgainstADoublePrecisionReference) {
    struct Case {
        glm::vec3 d;
        float speed, cap;
    };
    for (const Case& c : {Case{{2528.45f, 0, -356}, 53.7295f, 53.7295f}, Case{{300, 400, 120}, 40, 53.7295f},
                          Case{{-90, 10, 0}, 30, 50}, Case{{0.5f, 0.5f, 200}, 40, 50}, Case{{500, 0, 0}, 0, 50},
                          Case{{100, 0, 9000}, 40, 50}}) {
        SCOPED_TRACE(::testing::PrintToString(std::vector<float>{c.d.x, c.d.y, c.d.z, c.speed}));
        const glm::vec3 v = throwVelocity(c.d, c.speed, c.cap);
        const double h = std::hypot(double(c.d.x), double(c.d.y));
        double x = 0, y = 0, z = 30.0 * c.cap;
        if (h >= 1 && c.speed > 0) {
            const double t = h / c.speed;
            double vz = c.d.z / t + 1.5 * t;
            if (std::fabs(vz) > c.cap) vz = c.speed;
            x = c.d.x / t * 30, y = c.d.y / t * 30, z = vz * 30;
        }
        EXPECT_NEAR(v.x, x, 1e-3 * std::max(1.0, std::fabs(x)));
        EXPECT_NEAR(v.y, y, 1e-3 * std::max(1.0, std::fabs(y)));
        EXPECT_NEAR(v.z, z, 1e-3 * std::max(1.0, std::fabs(z)));
    }
}

TEST(CarryingControls, GrenadeThrowsDropPutsDownAndBothTogetherPutDown) {
    struct Case {
        bool drop, grenade;
        MeleeMove move;
        const char* clip;
    };
    for (const Case& c : {Case{true, true, MeleeMove::putDown, "hosted:1042"},
                          Case{false, true, MeleeMove::throwHeld, "hosted:1043"},
                          Case{true, false, MeleeMove::putDown, "hosted:1042"}}) {
        SCOPED_TRACE(c.clip);
        CarryWorld w;
        w.hold();
        Actions a;
        a.drop = c.drop;
        a.grenade = c.grenade;
        a.sprint = true;
        w.world.handleCarried(a);
        EXPECT_EQ(w.world.combat().melee().move, c.move);
        EXPECT_EQ(w.world.combat().melee().target, kCrate);
        EXPECT_EQ(w.player().clip, c.clip);
        EXPECT_EQ(w.player().state, ps::kMelee);
        EXPECT_FALSE(a.grenade); // never a grenade while carrying
        EXPECT_FALSE(a.drop);
        EXPECT_TRUE(a.sprint); // the crate does not encumber
        EXPECT_EQ(w.world.portables().held(), kCrate); // released at the clip's event
    }
}

TEST(CarryingControls, TheInteractPressThatStartedAMoveIsSwallowedWhileHeld) {
    MeleeWorld w;
    w.world.combat().melee().swallow = true;
    Actions held;
    held.interact = true;
    w.world.handleCarried(held);
    EXPECT_FALSE(held.interact);
    EXPECT_TRUE(w.world.combat().melee().swallow);
    Actions up;
    w.world.handleCarried(up);
    EXPECT_FALSE(w.world.combat().melee().swallow);
}

TEST(CarryMoves, PickUpAttachesAtItsEventAndThrowReleasesAtItsFrame) {
    CarryWorld w;
    w.world.startHostedPickup(w.object(kCrate));
    EXPECT_EQ(w.world.combat().melee().move, MeleeMove::pickUp);
    EXPECT_EQ(w.player().clip, "hosted:1041");
    w.stepAt(5.5f);
    EXPECT_EQ(w.world.portables().held(), 0);
    w.stepAt(6.0f);
    EXPECT_EQ(w.world.portables().held(), kCrate);
    EXPECT_FALSE(w.object(kCrate).loose);

    // Thrown at frame 8, straight ahead (no target): the untargeted values.
    w.world.combat().melee() = MeleeState{};
    Actions throwIt;
    throwIt.grenade = true;
    w.player().state = ps::kIdle;
    w.world.handleCarried(throwIt);
    w.stepAt(7.5f);
    EXPECT_EQ(w.world.portables().held(), kCrate);
    w.stepAt(8.0f);
    EXPECT_EQ(w.world.portables().held(), 0);
    const auto& crate = testkit::sample::kHxCrateThrow;
    const glm::vec3 expected = throwVelocity(glm::vec3(crate[1], 0, 0), crate[3], crate[3]);
    EXPECT_EQ(w.world.combat().melee().launch.at(kCrate), expected);
    EXPECT_EQ(w.world.combat().melee().thrown.at(kCrate), 1.5f);
}

TEST(CarryMoves, AnObjectAmongTheInsertedIsNeverAttachedAndNoActingMeansAtOnce) {
    CarryWorld w;
    w.world.startHostedPickup(w.object(kCrate));
    w.world.portables().insertionsForTest()[kCrate] = Insertion{5, -1, -1};
    w.stepAt(6.0f);
    EXPECT_EQ(w.world.portables().held(), 0);

    CarryWorld looking; // the binoculars are up: held at once, no clip
    looking.world.cameras().setZoomForTest(true, 0.0f);
    looking.world.startHostedPickup(looking.object(kCrate));
    EXPECT_EQ(looking.world.portables().held(), kCrate);
    EXPECT_EQ(looking.world.combat().melee().move, MeleeMove::none);
}

TEST(ReleaseHeld, PushedOutInFrontOfThePlayerExceptInWater) {
    for (const bool inWater : {false, true}) {
        SCOPED_TRACE(inWater);
        CarryWorld w;
        w.hold();
        if (inWater) w.player().waterIndex = 0;
        releaseHeld(w.world, true, {100, 0}, 50);
        const script::Object& o = w.object(kCrate);
        const glm::vec3 at = o.position + o.offset;
        // The hold point 60 ahead; out of water moved to the crate's reach
        // (a 40-unit box: 20 sqrt 2) plus the player's radius plus 10.
        const float pushed = 20.0f * std::sqrt(2.0f) + w.world.player().tuning.capsuleRadius + 10.0f;
        EXPECT_NEAR(at.x, inWater ? 60.0f : pushed, 1e-3);
        EXPECT_NEAR(at.z, 80.0f, 1e-3);
        EXPECT_TRUE(o.loose);
        EXPECT_EQ(w.world.portables().held(), 0);
        EXPECT_EQ(w.world.combat().melee().launch.at(kCrate), glm::vec3(100, 0, 50));
        EXPECT_EQ(w.world.combat().melee().lastPos.at(kCrate), at);
        EXPECT_EQ(w.world.combat().melee().thrown.at(kCrate), 1.5f);
    }
    MeleeWorld gone; // a held uid without its object only clears the hand
    gone.world.portables().hold(999);
    releaseHeld(gone.world, false, {}, 0);
    EXPECT_EQ(gone.world.portables().held(), 0);
    EXPECT_TRUE(gone.world.combat().melee().lastPos.empty());
}

/// Body matrices of the fake physics scene, by uid.
struct FakeBodies {
    std::map<int, glm::vec3> at;
    BodyMatrix lookup() const {
        return [this](int uid) -> std::optional<glm::mat4> {
            const auto found = at.find(uid);
            if (found == at.end()) return std::nullopt;
            return glm::translate(glm::mat4(1.0f), found->second);
        };
    }
};

TEST(ReleasedObjects, AThrownObjectHurtsTheFirstTargetItReachesOnce) {
    CarryWorld w;
    w.object(kCrate).loose = true;
    RecordingTarget first({300, 0, 0}), second({400, 0, 0});
    w.add(first);
    w.add(second);
    MeleeState& m = w.world.combat().melee();
    m.lastPos[kCrate] = {0, 0, 100};
    m.thrown[kCrate] = 1.5f;
    FakeBodies bodies;
    const float dt = 1.0f / 60.0f;
    trackReleased(w.world.combat(), w.world.combatView(), w.world.combatHost(), dt, bodies.lookup()); // no body yet: waits
    EXPECT_EQ(m.lastPos.at(kCrate), glm::vec3(0, 0, 100));
    bodies.at[kCrate] = {100, 0, 100}; // 6000 units a second, out of reach
    trackReleased(w.world.combat(), w.world.combatView(), w.world.combatHost(), dt, bodies.lookup());
    EXPECT_TRUE(first.hits.empty());
    bodies.at[kCrate] = {200, 0, 100}; // within 100 + its reach (about 49) of the first
    trackReleased(w.world.combat(), w.world.combatView(), w.world.combatHost(), dt, bodies.lookup());
    ASSERT_EQ(first.hits.size(), 1u);
    EXPECT_EQ(first.hits[0].amount, 100.0f);
    EXPECT_TRUE(first.hits[0].knock);
    EXPECT_EQ(first.hits[0].direction, glm::vec3(1, 0, 0));
    EXPECT_EQ(first.hits[0].point, glm::vec3(300, 0, 100));
    EXPECT_TRUE(second.hits.empty());
    EXPECT_FALSE(m.thrown.contains(kCrate)); // hurts no more
    bodies.at[kCrate] = {360, 0, 100};
    trackReleased(w.world.combat(), w.world.combatView(), w.world.combatHost(), dt, bodies.lookup());
    EXPECT_TRUE(second.hits.empty());
    EXPECT_TRUE(m.lastPos.contains(kCrate)); // still fast: tracked
}

TEST(ReleasedObjects, ARestingOrTakenBackObjectLeavesTracking) {
    CarryWorld w({kCrate, 202});
    w.object(kCrate).loose = true;
    MeleeState& m = w.world.combat().melee();
    m.lastPos[kCrate] = {50, 0, 0};
    m.lastPos[202] = {0, 0, 0};
    m.thrown[202] = 1.0f;
    w.object(202).loose = false; // picked up again
    FakeBodies bodies;
    bodies.at[kCrate] = {50, 0, 0};
    trackReleased(w.world.combat(), w.world.combatView(), w.world.combatHost(), 1.0f / 60.0f, bodies.lookup());
    EXPECT_TRUE(m.lastPos.empty());
    EXPECT_TRUE(m.thrown.empty());
}

/// An uber object `uid` with one section in state 0 whose one transition
/// to state 1 has the trigger {kind, value}, on a box piece at (200, 0, 0).
void addImpactSection(World& w, int uid, uint32_t kind, int32_t value) {
    formats::UberObject block;
    formats::UberSection section;
    formats::UberTransition t;
    t.targetState = 1;
    t.triggerKind = kind;
    t.triggerValue = uint32_t(value);
    section.transitions = {t};
    section.stateTransitions = {{0}, {}};
    section.stateEntries = {{}, {}};
    block.sections = {section};
    w.uber().blocksForTest()[uid] = block;
    UberSectionState s;
    s.state = 0;
    w.uber().statesForTest()[uid].sections = {s};
    const glm::vec3 a(-20, -20, 0), b(20, -20, 0), c(20, 20, 0), d(-20, 20, 60);
    auto mesh = std::make_shared<collision::CollisionMesh>(testkit::meshOf({{a, b, c}, {a, c, d}}));
    w.units().collision().pieces.push_back({uint32_t(uid), mesh, glm::translate(glm::mat4(1.0f), {200, 0, 0})});
}

TEST(ReleasedObjects, FastObjectsTriggerTheImpactSectionsTheyPass) {
    struct Case {
        uint32_t kind;
        int32_t value;
        float speed; ///< units per second past the section
        bool broken;
    };
    for (const Case& c : {Case{7, 80, 100, true}, Case{7, 80, 60, false}, Case{8, 80, 100, true},
                          Case{6, -1, 31, true}, Case{6, 5, 100, false}, Case{7, 80, 0.5f, false}}) {
        SCOPED_TRACE(::testing::PrintToString(std::vector<float>{float(c.kind), float(c.value), c.speed}));
        CarryWorld w;
        addImpactSection(w.world, 500, c.kind, c.value);
        w.object(kCrate).loose = true;
        const glm::vec3 at(200, 60, 30); // 40 off the piece: within the reach
        w.world.combat().melee().lastPos[kCrate] = at - glm::vec3(c.speed / 60.0f, 0, 0);
        FakeBodies bodies;
        bodies.at[kCrate] = at;
        trackReleased(w.world.combat(), w.world.combatView(), w.world.combatHost(), 1.0f / 60.0f, bodies.lookup());
        EXPECT_EQ(w.world.uber().states().at(500).sections[0].state, c.broken ? 1 : 0);
    }
}

TEST(HostedStrike, TheCarriedObjectHitsOnceInItsWindowWithTheHeavyDamageAroundItsHoldPoint) {
    CarryWorld w;
    w.hold();
    RecordingTarget target({200, 0, 0}); // 21 units from the body: no approach
    w.add(target);
    const Actions a = w.press();
    RecordingTarget beside({60, 155, 0}, 700, 10);  // 155 from the hold point: inside 150 + 10
    RecordingTarget outside({60, 165, 0}, 700, 10); // 165: outside
    w.add(beside);
    w.add(outside);
    EXPECT_FALSE(a.interact);
    EXPECT_EQ(w.world.combat().melee().move, MeleeMove::hostedStrike);
    EXPECT_EQ(w.world.combat().melee().target, ~0);
    EXPECT_EQ(w.player().clip, "hosted:1044");
    EXPECT_EQ(w.player().state, ps::kMelee);
    w.stepAt(3.5f); // the window opens at frame 4
    EXPECT_TRUE(target.hits.empty());
    EXPECT_EQ(w.world.hostedHoldPosition(), glm::vec3(60, 0, 80));
    w.stepAt(4.0f);
    ASSERT_EQ(target.hits.size(), 1u);
    EXPECT_EQ(target.hits[0].amount, 100.0f); // the heavy damage, not the kick's 60
    EXPECT_EQ(target.hits[0].damageType, 2);
    EXPECT_TRUE(target.hits[0].knock);
    EXPECT_EQ(target.hits[0].point, glm::vec3(200, 0, 80)); // at the hold point's height
    EXPECT_EQ(beside.hits.size(), 1u);
    EXPECT_TRUE(outside.hits.empty());
    EXPECT_TRUE(w.world.combat().melee().landed);
    EXPECT_EQ(w.world.portables().held(), kCrate); // the object stays in hand
    w.stepAt(8.0f);
    EXPECT_EQ(target.hits.size(), 1u);
}

TEST(HostedStrike, TheFrontRoleStrikesWhenTheMeleeRoleHasNoClip) {
    struct Case {
        const char* what;
        unsigned object;
        const char* clip; ///< null: no strike
        float before, at; ///< a frame before the window and its first frame
    };
    for (const Case& c : {Case{"front only", kFrontOnly, "hosted:1320", 1.5f, 2.0f},
                          Case{"the melee role first", kBothRoles, "hosted:1321", 7.5f, 8.0f},
                          Case{"an undecoded melee clip", kUndecodedMelee, "hosted:1324", 1.5f, 2.0f},
                          Case{"no strike role", kNoStrike, nullptr, 0, 0}}) {
        SCOPED_TRACE(c.what);
        CarryWorld w({kCrate}, c.object);
        w.hold();
        RecordingTarget target({200, 0, 0});
        w.add(target);
        const Actions a = w.press();
        if (!c.clip) {
            EXPECT_EQ(w.world.combat().melee().move, MeleeMove::none);
            EXPECT_TRUE(a.interact); // left to the steps that follow
            continue;
        }
        EXPECT_EQ(w.world.combat().melee().move, MeleeMove::hostedStrike);
        EXPECT_EQ(w.player().clip, c.clip);
        w.stepAt(c.before);
        EXPECT_TRUE(target.hits.empty());
        w.stepAt(c.at);
        EXPECT_EQ(target.hits.size(), 1u);
    }
}

TEST(HostedStrike, WithNothingInReachTheCarriedObjectSwingsAtTheAir) {
    CarryWorld w;
    w.hold();
    w.press();
    EXPECT_EQ(w.world.combat().melee().move, MeleeMove::hostedStrike); // no target: a swing at the air
    EXPECT_EQ(w.world.combat().melee().target, 0);
    RecordingTarget late({60, 100, 0}, 700, 10); // steps into the swing inside the window
    w.add(late);
    w.stepAt(10.0f);
    EXPECT_EQ(late.hits.size(), 1u);
}

TEST(Dodges, TheStickAgainstTheFacingChoosesTheRollOrJump) {
    struct Case {
        const char* what;
        float right, forward;
        bool drop, jump;
        int state;
        const char* clip; ///< null: nothing
    };
    for (const Case& c : {Case{"left roll", -1, 0, true, false, ps::kIdle, "combat_rollleft"},
                          Case{"right roll", 1, 0, true, false, ps::kWalk, "combat_rollright"},
                          Case{"back roll", 0, -1, true, false, ps::kIdle, "combat_rollback"},
                          Case{"front roll", 0, 1, true, false, ps::kRun, "combat_rollfront"},
                          Case{"45 degrees counts as forward", -0.5f, 0.5f, true, false, ps::kIdle, "combat_rollfront"},
                          Case{"45 degrees back", -0.5f, -0.5f, true, false, ps::kIdle, "combat_rollback"},
                          Case{"the dead zone", 0, 0.3f, true, false, ps::kIdle, nullptr},
                          Case{"left jump", -1, 0, false, true, ps::kIdle, "combat_jumpl_takeoff"},
                          Case{"forward jump while walking", 0, 1, false, true, ps::kWalk, nullptr},
                          Case{"forward jump and drop while walking", 0, 1, true, true, ps::kWalk, "combat_rollfront"},
                          Case{"not while jumping", -1, 0, true, false, ps::kJump, nullptr}}) {
        SCOPED_TRACE(c.what);
        MeleeWorld w;
        RecordingTarget t({500, 0, 0});
        w.add(t);
        w.world.combat().state().locked = true;
        w.world.combat().state().target = &t;
        w.player().state = c.state;
        Actions a;
        a.right = c.right;
        a.forward = c.forward;
        a.drop = c.drop;
        a.jump = c.jump;
        w.world.handleCarried(a);
        if (!c.clip) {
            EXPECT_EQ(w.world.combat().melee().move, MeleeMove::none);
            EXPECT_EQ(a.drop, c.drop);
            continue;
        }
        EXPECT_EQ(w.player().clip, c.clip);
        EXPECT_EQ(w.player().state, ps::kMelee);
        EXPECT_EQ(w.world.combat().melee().move, MeleeMove::dodge);
        if (c.jump && !c.drop) {
            EXPECT_EQ(w.world.combat().melee().phase, 2);
            EXPECT_EQ(w.world.combat().melee().vel, glm::vec3(0, 1200, 900));
            EXPECT_FALSE(w.world.combat().melee().landed);
            EXPECT_FALSE(a.jump);
        } else {
            EXPECT_TRUE(w.world.combat().melee().landed);
            EXPECT_FALSE(a.drop);
        }
    }
    MeleeWorld unlocked; // no target locked: drop keeps its meaning
    Actions a;
    a.right = -1;
    a.drop = true;
    unlocked.world.handleCarried(a);
    EXPECT_TRUE(a.drop);
    EXPECT_EQ(unlocked.world.combat().melee().move, MeleeMove::none);
}

} // namespace
} // namespace qz::game
