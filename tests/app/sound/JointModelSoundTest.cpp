// A hinged object whose model names its joint's sound: the world swings it
// open, game sound plays the sound its data block links while it turns, and
// the mix holds that tone until the hinge halts.
#include "SoundRig.h"

#include "script/RuntimeFixture.h"
#include "support/archive/ObjectData.h"
#include "support/level/SampleGate.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qz::app {
namespace {

namespace st = script::test;
using test::SoundRig;
using test::toneIn;

constexpr uint16_t kGateId = 82;
constexpr int32_t kGateUid = 303;
constexpr float kToneHz = testkit::swing_gate::kToneHz;

TEST(JointModelSound, AHingedGateSoundsItsLinkedToneWhileItSwings) {
    // The sample install's swing gate, here under another name and id.
    const std::string list = testkit::writeObjectList({{kGateId, "sample_gate"}});
    SoundRig rig({{"\\cr8\\pc-w\\objectlist.txt", std::vector<uint8_t>(list.begin(), list.end())},
                  {"pc-w\\sample_gate.drm", testkit::writeDrm(testkit::sampleSwingGateFile())}});
    game::World& world = *rig.world;
    world.script().loadPlayerScript(rig.bigfiles.get());
    st::sa::ScriptUnit unit;
    unit.classes = {st::scriptClass(101, "thing")};
    unit.intros = {st::intro(kGateUid, kGateId, 101, {0, 0, 0})};
    world.script().syncUnits({st::unitRef("u1", unit, *world.script().archive())});
    world.script().findObject(kGateUid)->joint = script::JointState{.active = 1};

    // A gate (object kind 3) with a grapple model is hinged and driven open
    // to its upper limit at once.
    std::vector<std::vector<float>> mix;
    for (int tick = 0; tick < 240; ++tick) {
        world.tickObjects(1.0f / 60.0f);
        rig.tick();
        mix.push_back(rig.block);
    }
    ASSERT_GT(world.script().findObject(kGateUid)->joint->value, 45.0f) << "the gate swung open";
    const std::vector<std::string> lines = rig.take();
    size_t start = lines.size(), stop = lines.size();
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].starts_with("joint sound sample_gate uid 303 joint -1 start ")) start = i;
        if (lines[i] == "joint sound uid 303 joint -1 stop") stop = i;
    }
    ASSERT_LT(start, lines.size()) << ::testing::PrintToString(lines);
    ASSERT_LT(stop, lines.size()) << ::testing::PrintToString(lines);
    EXPECT_LT(start, stop);

    // The tone sounds through the swing and is gone once the hinge halted.
    size_t first = mix.size(), last = 0;
    for (size_t t = 0; t < mix.size(); ++t)
        if (toneIn(mix[t], kToneHz) > 0.02f) {
            first = std::min(first, t);
            last = t;
        }
    ASSERT_LT(first, mix.size()) << "the tone was never heard";
    EXPECT_LT(first, 10u) << "it starts with the swing";
    EXPECT_GT(last, first + 20) << "it lasts while the gate turns";
    EXPECT_LT(last, mix.size() - 10) << "and stops once it halts";
}

} // namespace
} // namespace qz::app
