#include "game/world/PlayerStateName.h"

#include <array>

namespace qz::game {
namespace {

constexpr std::array<std::string_view, kPlayerStateCount> kNames{
    "idle",        "walk",         "run",          "stop",       "turn",        "jumpprep",     "jump",
    "fall",        "land",         "hang",         "shimmy",     "climbup",     "swimsplash",   "swimtread",
    "swimsurface", "swimdive",     "swimunder",    "surfacing",  "swimclimbout", "dead",        "crouch",
    "roll",        "slide",        "beam",         "droptohang", "hangjump",    "polehang",     "climb",
    "ladder",      "perch",        "pillar",       "grapplethrow", "grappleswing", "hit",       "railslide",
    "grapplepull", "vehicle",      "grapplerappel", "use",       "block",       "wallhug",      "walljump",
    "swimdodge",   "melee",        "knocked",
};

} // namespace

std::string_view playerStateName(int state) {
    if (state < 0 || state >= kPlayerStateCount) return "unknown";
    return kNames[size_t(state)];
}

int playerStateNumber(std::string_view name) {
    for (int i = 0; i < kPlayerStateCount; ++i)
        if (kNames[size_t(i)] == name) return i;
    return -1;
}

} // namespace qz::game
