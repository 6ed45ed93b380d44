// The effect runtime as a whole: commands, events, sequences, fades,
// stopping and removing owners.

#include "RuntimeFixtures.h"

#include <gtest/gtest.h>

#include <vector>

namespace qz::fx::test {
namespace {

// Rest matrices that put segment i at (i, 0, 0).
std::vector<glm::mat4> lineOfSegments(int n) {
    std::vector<glm::mat4> m;
    for (int i = 0; i < n; ++i) m.push_back(at(glm::vec3(float(i), 0.0f, 0.0f)));
    return m;
}

GlowDef glowDef(int16_t segment) {
    GlowDef g;
    g.flags = 1;
    g.kind = 1;
    g.segment = segment;
    g.lifeFrames = 10;
    return g;
}

struct HookLog {
    std::vector<std::pair<int, int>> commands; ///< (type, owner)
};

TEST(EffectRuntimeCommands, SegmentZeroAnd255PickTheDefinitionsSegmentExceptForType22) {
    ObjectFx o;
    o.segmentMatrices_ = lineOfSegments(300);
    o.glows_ = {glowDef(2)};
    TrailDef t;
    t.autoStart = true;
    t.segmentA = 1;
    t.segmentB = 3;
    t.lifeFrames = 5;
    o.trails_ = {t};
    const auto fx = share(o);
    Runtime rt;
    ASSERT_TRUE(rt.runCommand(fx, command(6, 0, 255), glm::mat4(1.0f), 5, false));
    ASSERT_TRUE(rt.runCommand(fx, command(6, 0, 0), glm::mat4(1.0f), 5, false));
    ASSERT_TRUE(rt.runCommand(fx, command(6, 0, 9), glm::mat4(1.0f), 5, false));
    EXPECT_FLOAT_EQ(rt.glows()[0].position.x, 2.0f);
    EXPECT_FLOAT_EQ(rt.glows()[1].position.x, 2.0f);
    EXPECT_FLOAT_EQ(rt.glows()[2].position.x, 9.0f);

    ASSERT_TRUE(rt.runCommand(fx, command(22, 0, 255, 4), glm::mat4(1.0f), 5, false));
    ASSERT_TRUE(rt.runCommand(fx, command(5, 0, 255, 0), glm::mat4(1.0f), 5, false));
    EXPECT_EQ(rt.trails()[0].segmentA, 255);
    EXPECT_EQ(rt.trails()[0].segmentB, 4);
    EXPECT_EQ(rt.trails()[1].segmentA, 1); // both 0: the definition's two
    EXPECT_EQ(rt.trails()[1].segmentB, 3);
}

TEST(EffectRuntimeCommands, Type4StartsOneEmitterPerSegmentFromTheFirst) {
    ObjectFx o;
    o.segmentMatrices_ = lineOfSegments(6);
    ParticleDef d = particleDef(1.0f, -1);
    d.segment = 7;
    o.particles_ = {d};
    const auto fx = share(o);

    Runtime rt;
    ASSERT_TRUE(rt.runCommand(fx, command(4, 0, 2, 5), glm::mat4(1.0f), 1, false));
    ASSERT_EQ(rt.emitters().size(), 3u);
    EXPECT_EQ(rt.emitters()[0].segment, 2);
    EXPECT_EQ(rt.emitters()[2].segment, 4);

    Runtime fromZero;
    ASSERT_TRUE(fromZero.runCommand(fx, command(4, 0, 0, 0), glm::mat4(1.0f), 1, false));
    ASSERT_EQ(fromZero.emitters().size(), 6u); // count 0: the number of rest matrices
    EXPECT_EQ(fromZero.emitters()[0].segment, 7);
    EXPECT_EQ(fromZero.emitters()[1].segment, 1);

    Runtime past;
    EXPECT_FALSE(past.runCommand(fx, command(4, 0, 5, 5), glm::mat4(1.0f), 1, false));
    EXPECT_FALSE(past.runCommand(fx, command(3, 1), glm::mat4(1.0f), 1, false)); // index out of range
    EXPECT_TRUE(past.emitters().empty());
}

TEST(EffectRuntimeCommands, FadeCommandsEaseTheOwnersFade) {
    ObjectFx o;
    FadeDef f;
    f.from = 0.25f;
    f.to = 0.75f;
    f.frames = 0x10004; // only the low 16 bits count: 4 frames
    FadeDef unusable = f;
    unusable.flags = 0x80;
    o.fades_ = {f, unusable};
    const auto fx = share(o);

    Runtime rt;
    EXPECT_TRUE(rt.runCommand(fx, command(33, 255, 30), glm::mat4(1.0f), 8, false));
    for (int i = 0; i < 59; ++i) rt.tick(glm::vec3(0.0f));
    EXPECT_LT(rt.fades().at(8).current, 1.0f);
    EXPECT_NEAR(rt.fades().at(8).current, 59.0 / 60.0, 1e-5);
    rt.tick(glm::vec3(0.0f));
    EXPECT_NEAR(rt.fades().at(8).current, 1.0, 1e-5);
    rt.tick(glm::vec3(0.0f));
    EXPECT_EQ(rt.fades().at(8).current, 1.0f); // never past the target

    EXPECT_TRUE(rt.runCommand(fx, command(33, 51, 0), glm::mat4(1.0f), 9, false));
    EXPECT_FLOAT_EQ(rt.fades().at(9).current, 0.2f);
    EXPECT_FALSE(rt.runCommand(fx, command(33, 255, 0, 1), glm::mat4(1.0f), 10, false));
    EXPECT_FALSE(rt.fades().contains(10));

    EXPECT_TRUE(rt.runCommand(fx, command(34, 0), glm::mat4(1.0f), 11, false));
    EXPECT_FLOAT_EQ(rt.fades().at(11).current, 0.25f);
    EXPECT_FLOAT_EQ(rt.fades().at(11).step, 0.125f);
    EXPECT_FALSE(rt.runCommand(fx, command(34, 1), glm::mat4(1.0f), 12, false));
    EXPECT_FALSE(rt.runCommand(fx, command(34, 0, 1), glm::mat4(1.0f), 12, false));

    // A negative start keeps the current value; a new entry starts at 0.
    rt.setFade(13, 2, -1.0f, 1.0f);
    EXPECT_FLOAT_EQ(rt.fades().at(13).current, 0.0f);
    EXPECT_FLOAT_EQ(rt.fades().at(13).step, 0.5f);
}

TEST(EffectRuntimeCommands, DisabledRuntimeStillFadesAndHooks) {
    ObjectFx o;
    o.particles_ = {particleDef(1.0f, -1)};
    const auto fx = share(o);
    Runtime rt;
    HookLog log;
    rt.setCommandHook([&](const Command& c, int owner, glm::vec3) { log.commands.push_back({c.type, owner}); });
    rt.setEnabled(false);
    EXPECT_FALSE(rt.runCommand(fx, command(3), glm::mat4(1.0f), 1, false));
    EXPECT_TRUE(rt.runCommand(fx, command(33, 255), glm::mat4(1.0f), 1, false));
    EXPECT_FALSE(rt.runCommand(fx, command(14), glm::mat4(1.0f), 4, false));
    ASSERT_EQ(log.commands.size(), 1u);
    EXPECT_EQ(log.commands[0], std::make_pair(14, 4));
}

TEST(EffectRuntimeCommands, AliasesNameADefinitionOfAKind) {
    ObjectFx o;
    o.particles_ = {particleDef(1.0f, -1)};
    o.glows_ = {glowDef(0)};
    o.aliases_ = {{7, 2, 0}, {7, 0, 0}, {9, 0, 0}, {10, 4, 0}};
    const auto fx = share(o);
    Runtime rt;
    EXPECT_TRUE(rt.runCommand(fx, command(28, 7), glm::mat4(1.0f), 1, false)); // the first alias of id 7
    EXPECT_EQ(rt.glows().size(), 1u);
    EXPECT_TRUE(rt.emitters().empty());
    EXPECT_TRUE(rt.runCommand(fx, command(47, 9), glm::mat4(1.0f), 1, false));
    EXPECT_EQ(rt.emitters().size(), 1u);
    EXPECT_FALSE(rt.runCommand(fx, command(28, 10), glm::mat4(1.0f), 1, false)); // kind 4: nothing
    EXPECT_FALSE(rt.runCommand(fx, command(28, 3), glm::mat4(1.0f), 1, false));
    EXPECT_FALSE(rt.runCommand(fx, command(28, 7 + 256), glm::mat4(1.0f), 1, false));
}

TEST(EffectRuntimeCommands, AnchorSegmentOutsideASequenceResolvesThroughMarker100) {
    ObjectFx o;
    GlowDef g = glowDef(0);
    o.glows_ = {g};
    ObjectFx withMarker = o;
    withMarker.markers_[100] = {-1, at(glm::vec3(0.0f, 5.0f, 0.0f))};
    Runtime rt;
    ASSERT_TRUE(rt.runCommand(share(withMarker), command(6, 0, uint16_t(-100)), at(glm::vec3(10, 0, 0)), 1, false));
    ASSERT_TRUE(rt.runCommand(share(o), command(6, 0, uint16_t(-100)), at(glm::vec3(10, 0, 0)), 1, false));
    EXPECT_EQ(rt.glows()[0].position, glm::vec3(10.0f, 5.0f, 0.0f));
    EXPECT_EQ(rt.glows()[1].position, glm::vec3(10.0f, 0.0f, 0.0f));
}

TEST(EffectRuntimeEvents, TimedListRunsFrameByFrameAndEnds) {
    ObjectFx o;
    o.animEvents_["fire"] = {event(1, 0, command(14, 0)), event(1, 1, command(14, 1)), event(1, 3, command(14, 3))};
    const auto fx = share(o);
    Runtime rt;
    std::vector<std::pair<int, int>> runs; // (tick, frame)
    int tickNo = 0;
    rt.setCommandHook([&](const Command& c, int owner, glm::vec3) {
        EXPECT_EQ(owner, -1);
        runs.push_back({tickNo, c.index});
    });
    rt.startSequence(fx, fx->animEvents_.at("fire"), glm::mat4(1.0f), 0, glm::vec3(0.0f), false);
    EXPECT_EQ(runs, (std::vector<std::pair<int, int>>{{0, 0}}));
    for (tickNo = 1; tickNo <= 6; ++tickNo) {
        rt.tick(glm::vec3(0.0f));
        EXPECT_EQ(rt.sequences().size(), tickNo < 6 ? 1u : 0u) << tickNo;
    }
    EXPECT_EQ(runs, (std::vector<std::pair<int, int>>{{0, 0}, {2, 1}, {6, 3}}));
}

TEST(EffectRuntimeEvents, MarksTriggersAndSubChannelsChooseWhatRuns) {
    ObjectFx o;
    const uint16_t sub5 = 5 << 4;
    const uint16_t trigger1 = 1 << 10;
    o.animEvents_["walk"] = {event(1 | trigger1, 0, command(14, 1), '-'), event(1 | trigger1, 0, command(14, 2), ','),
                             event(1 | trigger1 | sub5, 0, command(14, 3)), event(1, 0, command(14, 4))};
    const auto fx = share(o);
    for (unsigned sub : {0u, 1u, 2u, 3u, 5u}) {
        Runtime rt;
        std::vector<int> ran;
        rt.setCommandHook([&](const Command& c, int, glm::vec3) { ran.push_back(c.index); });
        rt.runObjectEvents(fx, fx->animEvents_.at("walk"), glm::mat4(1.0f), 3, 1, sub);
        std::vector<int> expected;
        if (sub != 2 && sub != 3) expected.push_back(1);
        if (sub == 5) expected.push_back(3);
        EXPECT_EQ(ran, expected) << "sub " << sub;
    }
}

TEST(EffectRuntimeEvents, StartObjectCountsAutomaticStartsAndEmitsSlotSounds) {
    ObjectFx o;
    o.glows_ = {glowDef(0)};
    GlowDef manual = glowDef(0);
    manual.flags = 0;
    o.glows_.push_back(manual);
    o.soundSlots_ = {SoundSlot{}, SoundSlot{-1, 0, 1}};
    o.segmentMatrices_ = lineOfSegments(2);
    o.events_ = {event(1, 0, command(6, 0)), event(1, 0, command(6, 1)), event(1, 0, command(6, 0), '.'),
                 event(1 | (2 << 4), 0, command(6, 0)), event(2, 0, command(96, 0, 0x0301)),
                 event(2, 0, command(96, 255, 0x0001))};
    const auto fx = share(o);

    std::vector<std::tuple<int, int, int, glm::vec3>> sounds; // slot, high byte, owner, position
    Runtime rt;
    rt.setSlotSoundHook([&](const ObjectFx&, unsigned char slot, unsigned char high, int owner, glm::vec3 p,
                            unsigned char) { sounds.emplace_back(slot, high, owner, p); });
    EXPECT_EQ(rt.startObject(fx, at(glm::vec3(0, 0, 7)), 42, true), 1);
    EXPECT_EQ(rt.glows().size(), 1u);
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0], std::make_tuple(1, 3, 42, glm::vec3(1.0f, 0.0f, 7.0f)));

    EXPECT_EQ(rt.startObject(fx, glm::mat4(1.0f), 43, false), 0); // sounds only
    EXPECT_EQ(rt.glows().size(), 1u);
    EXPECT_EQ(sounds.size(), 2u);
}

TEST(EffectRuntimeEvents, PlacedEventsGoToTheEventHook) {
    ObjectFx o;
    o.segmentMatrices_ = lineOfSegments(4);
    Event placed = event(0, 0, command(0));
    placed.command.placement = 1;
    placed.command.placementSegment = 3;
    Event onOwner = placed;
    onOwner.command.placement = 3;
    Event noPlacement = placed;
    noPlacement.code = 4;
    o.animEvents_["a"] = {placed, onOwner, noPlacement};
    const auto fx = share(o);
    Runtime rt;
    std::vector<glm::vec3> at_;
    rt.setEventHook([&](const ObjectFx&, const Event&, glm::vec3 p, unsigned char sub) {
        EXPECT_EQ(sub, 6);
        at_.push_back(p);
    });
    rt.runObjectEvents(fx, fx->animEvents_.at("a"), at(glm::vec3(0, 10, 0)), 1, 0, 6);
    EXPECT_EQ(at_, (std::vector<glm::vec3>{{3, 10, 0}, {0, 10, 0}}));
}

TEST(EffectRuntimeOwners, StoppingAndRemovingOwners) {
    ObjectFx o;
    LightDef light;
    light.lifeFrames = 100;
    light.fadeOutFrames = 4;
    o.lights_ = {light};
    FilterDef endless;
    endless.colour = 0x400000FFu;
    endless.fadeInFrames = 3;
    endless.fadeOutFrames = 5;
    endless.holdFrames = -1;
    FilterDef finite = endless;
    finite.holdFrames = 10;
    o.filters_ = {endless, finite};
    o.particles_ = {particleDef(2.0f, -1, 100)};
    const auto fx = share(o);

    Runtime rt;
    ASSERT_TRUE(rt.runCommand(fx, command(17, 0), glm::mat4(1.0f), 1, false));
    ASSERT_TRUE(rt.runCommand(fx, command(11, 0), glm::mat4(1.0f), 1, false));
    ASSERT_TRUE(rt.runCommand(fx, command(11, 1), glm::mat4(1.0f), 1, false));
    rt.stopEffects(1, 7, false); // lights match on the owner alone
    EXPECT_EQ(rt.lights()[0].fadeOutCountdown, 8);
    EXPECT_EQ(rt.filters()[0].life, -1);
    rt.stopEffects(1, 0, false);
    EXPECT_EQ(rt.filters()[0].age, 6);
    EXPECT_EQ(rt.filters()[0].life, 6);
    EXPECT_EQ(rt.filters()[1].age, 0);
    EXPECT_EQ(rt.filters()[1].life, 26);
    for (int i = 0; i < 9; ++i) rt.tick(glm::vec3(0.0f));
    EXPECT_EQ(rt.filters().size(), 2u);
    rt.tick(glm::vec3(0.0f)); // age 16 = 6 + 5 x 2
    EXPECT_EQ(rt.filters().size(), 1u);
    EXPECT_TRUE(rt.lights().empty());

    ASSERT_TRUE(rt.runCommand(fx, command(3, 0), glm::mat4(1.0f), 2, false));
    rt.setFade(2, 0, 0.5f, 0.5f);
    rt.tick(glm::vec3(0.0f));
    EXPECT_TRUE(rt.hasLiveEffects(2));
    int removed = 0;
    rt.setOwnerRemovedHook([&](int owner) { removed = owner; });
    rt.removeOwner(2);
    EXPECT_EQ(removed, 2);
    EXPECT_FALSE(rt.hasLiveEffects(2));
    EXPECT_FALSE(rt.fades().contains(2));
    EXPECT_FALSE(rt.particles().empty()); // still drawn until they end
    EXPECT_EQ(rt.emitters().size(), 1u);
}

} // namespace
} // namespace qz::fx::test
