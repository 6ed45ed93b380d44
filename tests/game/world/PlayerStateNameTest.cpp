// The movement state names that saves and the game's log write.
#include "game/world/PlayerStateName.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace qz::game {
namespace {

TEST(PlayerStateName, NamesAndNumbersAreInverse) {
    const std::pair<int, const char*> known[] = {
        {0, "idle"}, {6, "jump"}, {7, "fall"}, {9, "hang"}, {10, "shimmy"}, {11, "climbup"}, {19, "dead"},
        {26, "polehang"}, {36, "vehicle"}, {38, "use"}, {44, "knocked"},
    };
    for (const auto& [number, name] : known) {
        EXPECT_EQ(playerStateName(number), name);
        EXPECT_EQ(playerStateNumber(name), number);
    }
    std::set<std::string_view> names;
    for (int state = 0; state < kPlayerStateCount; ++state) {
        names.insert(playerStateName(state));
        EXPECT_EQ(playerStateNumber(playerStateName(state)), state);
    }
    EXPECT_EQ(names.size(), 45u); // no name twice
    for (int outside : {-1, 45, 1000}) EXPECT_EQ(playerStateName(outside), "unknown");
    for (const char* none : {"unknown", "", "Idle", "idle "}) EXPECT_EQ(playerStateNumber(none), -1) << none;
}

} // namespace
} // namespace qz::game
