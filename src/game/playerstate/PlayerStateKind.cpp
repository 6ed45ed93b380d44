#include "game/playerstate/PlayerStateKind.h"

#include <array>
#include <cstddef>
#include <utility>

namespace qz::game {
namespace {

using namespace player_state;

/// Every state with its name, in number order (checked below).
constexpr std::array<std::pair<Kind, std::string_view>, kPlayerStateCount> kNames{{
    {kIdle, "idle"},
    {kWalk, "walk"},
    {kRun, "run"},
    {kStop, "stop"},
    {kTurn, "turn"},
    {kJumpPrep, "jumpprep"},
    {kJump, "jump"},
    {kFall, "fall"},
    {kLand, "land"},
    {kHang, "hang"},
    {kShimmy, "shimmy"},
    {kClimbUp, "climbup"},
    {kSwimSplash, "swimsplash"},
    {kSwimTread, "swimtread"},
    {kSwimSurface, "swimsurface"},
    {kSwimDive, "swimdive"},
    {kSwimUnder, "swimunder"},
    {kSurfacing, "surfacing"},
    {kSwimClimbOut, "swimclimbout"},
    {kDead, "dead"},
    {kCrouch, "crouch"},
    {kRoll, "roll"},
    {kSlide, "slide"},
    {kBeam, "beam"},
    {kDropToHang, "droptohang"},
    {kHangJump, "hangjump"},
    {kPoleHang, "polehang"},
    {kClimb, "climb"},
    {kLadder, "ladder"},
    {kPerch, "perch"},
    {kPillar, "pillar"},
    {kGrappleThrow, "grapplethrow"},
    {kGrappleSwing, "grappleswing"},
    {kHit, "hit"},
    {kRailSlide, "railslide"},
    {kGrapplePull, "grapplepull"},
    {kVehicle, "vehicle"},
    {kGrappleRappel, "grapplerappel"},
    {kUse, "use"},
    {kBlock, "block"},
    {kWallHug, "wallhug"},
    {kWallJump, "walljump"},
    {kSwimDodge, "swimdodge"},
    {kMelee, "melee"},
    {kKnocked, "knocked"},
}};

constexpr bool inNumberOrder() {
    for (std::size_t i = 0; i < kNames.size(); ++i)
        if (std::size_t(kNames[i].first) != i) return false;
    return true;
}
static_assert(inNumberOrder(), "kNames must list the states by number");

} // namespace

std::string_view playerStateName(int state) {
    if (state < 0 || state >= kPlayerStateCount) return "unknown";
    return kNames[std::size_t(state)].second;
}

int playerStateNumber(std::string_view name) {
    for (const auto& [kind, text] : kNames)
        if (text == name) return kind;
    return -1;
}

} // namespace qz::game
