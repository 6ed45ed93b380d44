#include "input/ActionNames.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace qz::app {
namespace {

using game::Actions;

TEST(ActionNames, FixedIndexOrder) {
    ASSERT_EQ(actionNames.size(), 35u);
    EXPECT_EQ(std::set<std::string_view>(actionNames.begin(), actionNames.end()).size(), 35u);
    EXPECT_EQ(actionNames[0], "forward");
    EXPECT_EQ(actionNames[3], "right");
    EXPECT_EQ(actionNames[12], "switch");
    EXPECT_EQ(actionNames[24], "camera");
    EXPECT_EQ(actionNames[kActionPause], "pause");
    const char* menu[] = {"menu_up",     "menu_down", "menu_left",   "menu_right",
                          "menu_accept", "menu_back", "menu_delete", "menu_alt"};
    for (unsigned i = 0; i < kMenuInputCount; ++i) EXPECT_EQ(actionNames[kActionMenuFirst + i], menu[i]);
    EXPECT_EQ(actionNames[kActionManualAim], "manual_aim");
    EXPECT_EQ(kActionManualAim, 34u);
}

TEST(Actions, ValueInitialisedMeansNoInput) {
    const Actions none{};
    EXPECT_EQ(none.right, 0.0f);
    EXPECT_EQ(none.forward, 0.0f);
    EXPECT_EQ(none.lookX, 0.0f);
    EXPECT_EQ(none.lookY, 0.0f);
    for (const ScriptWord& w : kScriptWords) {
        if (w.button) {
            EXPECT_FALSE(none.*w.button) << w.word;
        }
    }
}

// Every member of Actions is named by exactly one script word: setting each
// word's member on a fresh record gives 27 distinct records, none equal to
// the empty one, and the four axes plus 23 buttons are all reached.
TEST(ScriptWords, OneWordPerMember) {
    std::vector<Actions> records;
    int axes = 0;
    for (const ScriptWord& w : kScriptWords) {
        ASSERT_NE(w.axis == nullptr, w.button == nullptr) << w.word;
        Actions a{};
        if (w.axis) {
            a.*w.axis = 1.0f;
            ++axes;
        } else {
            a.*w.button = true;
        }
        EXPECT_NE(a, Actions{}) << w.word;
        for (const Actions& other : records) EXPECT_NE(a, other) << w.word;
        records.push_back(a);
    }
    EXPECT_EQ(records.size(), 27u);
    EXPECT_EQ(axes, 4);
}

TEST(ScriptWords, LookupAndSpecialNames) {
    EXPECT_EQ(kScriptWords.front().word, "forward");
    EXPECT_EQ(kScriptWords.back().word, "manual");
    ASSERT_NE(findScriptWord("switch"), nullptr);
    EXPECT_EQ(findScriptWord("switch")->button, &Actions::switchTarget);
    ASSERT_NE(findScriptWord("manual"), nullptr);
    EXPECT_EQ(findScriptWord("manual")->button, &Actions::manualAim);
    EXPECT_EQ(findScriptWord("lookx")->axis, &Actions::lookX);
    EXPECT_EQ(findScriptWord("looky")->axis, &Actions::lookY);
    EXPECT_EQ(findScriptWord("pause")->button, &Actions::pause);
    for (const char* missing : {"back", "left", "manual_aim", "Forward", "lookX", ""})
        EXPECT_EQ(findScriptWord(missing), nullptr) << missing;
}

} // namespace
} // namespace qz::app
