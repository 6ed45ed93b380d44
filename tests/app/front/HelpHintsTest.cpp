// Spoken help: the voice line names, and the hint and answer lines played
// through game sound, each cutting off the one before.
#include "app/front/HelpHints.h"

#include "app/sound/SoundRig.h"
#include "support/audio/AudioPlex.h"

#include <gtest/gtest.h>

namespace qz::app {
namespace {

TEST(HelpHintLine, NamesFromTheUnitAndTheCondition) {
    const struct {
        const char* unit;
        const char* condition;
        int which;
        const char* line;
    } cases[] = {
        {"l4_pool", "hint_07", 0, "vo\\vessra\\sc_04_07_hint"},
        {"l4_pool", "hint_07", 1, "vo\\vessra\\sc_04_07_answer"},
        {"l3_main_bedroom", "hint_07xyz", 0, "vo\\vessra\\sc_03_07_hint"}, // the 6th and 7th characters only
        {"l4_pool", "", 0, ""},
        {"l4_pool", "hint_0", 0, ""},
        {"sample_unit", "hint_07", 0, ""},   // not "l" and a digit
        {"lx_pool", "hint_07", 0, ""},
        {"l4", "hint_07", 0, ""},            // shorter than 3 characters
        {"l4_", "hint_07", 0, "vo\\vessra\\sc_04_07_hint"},
    };
    for (const auto& c : cases) EXPECT_EQ(helpHintLine(c.unit, c.condition, c.which), c.line) << c.unit << " " << c.condition;
}

/// A general bank with the hint and answer of hint_07 in l4_pool as voice
/// lines (ids 200 and 201).
std::vector<uint8_t> hintBank() {
    testkit::DrmFile file;
    const char* names[] = {"vo\\vessra\\sc_04_07_hint", "vo\\vessra\\sc_04_07_answer"};
    for (uint32_t i = 0; i < 2; ++i) {
        testkit::PlexBuilder b;
        file.sections.push_back(b.section(200 + i, b.assignment(b.stream(names[i]), {})));
    }
    return testkit::writeDrm(file);
}

TEST(PlayHelpHint, TheAnswerCutsOffTheHintAndAMissingLineLeavesItPlaying) {
    test::SoundRig rig({{"pc-w\\generalbank.drm", hintBank()},
                        {"pc-w\\audio\\streams\\vo\\vessra\\sc_04_07_hint.mul", test::streamSaying("Look up.")},
                        {"pc-w\\audio\\streams\\vo\\vessra\\sc_04_07_answer.mul", test::streamSaying("The beam.")}});
    std::vector<std::string> lines;
    const auto log = [&lines](const std::string& l) { lines.push_back(l); };

    playHelpLine(*rig.sound, 7, "l4_pool", "hint_07", 0, log);
    const uint32_t hint = rig.sound->hintHandle();
    ASSERT_NE(hint, 0u);
    EXPECT_TRUE(rig.sound->player().isActive(hint));

    playHelpLine(*rig.sound, 8, "l4_pool", "hint_07", 1, log);
    const uint32_t answer = rig.sound->hintHandle();
    ASSERT_NE(answer, 0u);
    EXPECT_NE(answer, hint);
    const auto stopping = [&rig](uint32_t handle) {
        const auto it = rig.sound->player().instances.find(handle);
        return it == rig.sound->player().instances.end() || it->second.stopTime >= 0.0;
    };
    EXPECT_TRUE(stopping(hint)) << "the hint fades out";
    EXPECT_FALSE(stopping(answer));

    playHelpLine(*rig.sound, 9, "l5_pool", "hint_07", 0, log); // no such line
    EXPECT_EQ(rig.sound->hintHandle(), answer);
    EXPECT_FALSE(stopping(answer)) << "still playing";

    playHelpLine(*rig.sound, 10, "sample_unit", "hint_07", 0, log);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "qz-game: tick 7 help hint hint_07 -> vo\\vessra\\sc_04_07_hint",
                         "qz-game: tick 8 help answer hint_07 -> vo\\vessra\\sc_04_07_answer",
                         "qz-game: tick 9 help hint hint_07 -> no line",
                         "qz-game: tick 10 help: no hint condition",
                     }));
}

TEST(PlayHelpHint, AWorldWithoutAConditionHasNoHint) {
    test::SoundRig rig({{"pc-w\\generalbank.drm", hintBank()}});
    rig.world->units().loadedForTest().emplace_back().name = "l4_pool";
    std::vector<std::string> lines;
    playHelpHint(*rig.sound, *rig.world, 0, [&lines](const std::string& l) { lines.push_back(l); });
    EXPECT_EQ(lines, std::vector<std::string>{"qz-game: tick 0 help: no hint condition"});
    EXPECT_EQ(rig.sound->hintHandle(), 0u);
}

} // namespace
} // namespace qz::app
