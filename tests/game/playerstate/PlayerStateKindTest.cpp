// The movement state numbers and the names that saves and the game's log write.
#include "game/playerstate/PlayerStateKind.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace qz::game {
namespace {

TEST(PlayerStateName, NamesAndNumbersAreInverse) {
    using namespace player_state;
    const struct {
        Kind kind;
        int number;
        const char* name;
    } known[] = {
        {kIdle, 0, "idle"},          {kJump, 6, "jump"},       {kFall, 7, "fall"},           {kHang, 9, "hang"},
        {kShimmy, 10, "shimmy"},     {kClimbUp, 11, "climbup"}, {kSwimClimbOut, 18, "swimclimbout"},
        {kDead, 19, "dead"},         {kPoleHang, 26, "polehang"}, {kHit, 33, "hit"},      {kGrapplePull, 35, "grapplepull"},
        {kVehicle, 36, "vehicle"},   {kUse, 38, "use"},         {kSwimDodge, 42, "swimdodge"}, {kKnocked, 44, "knocked"},
    };
    for (const auto& k : known) {
        EXPECT_EQ(int(k.kind), k.number) << k.name;
        EXPECT_EQ(playerStateName(k.kind), k.name);
        EXPECT_EQ(playerStateNumber(k.name), k.number);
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
