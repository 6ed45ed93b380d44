// Seeds of the animation clip fuzz target: every curve encoding, several
// bones with partial masks, and near-valid sections.
#include "Seeds.h"

#include "support/anim/Animation.h"
#include "support/archive/Archive.h"

#include <string>

namespace qz::fuzzseeds {
namespace {

using testkit::AnimChannel;
using testkit::AnimSection;

AnimSection threeBones() {
    AnimSection s;
    s.frameCount = 12;
    s.frameTicks = 100;
    s.bones.resize(3);
    s.bones[0].channels[0] = AnimChannel::raw({0, 0.5f, 1, 1.5f, 2, 2.5f, 3, -3, -2.5f, -2, -1.5f, -1});
    s.bones[0].channels[6] = AnimChannel::constant(2.0f);
    s.bones[1].channels[2] = AnimChannel::pieceWise(0.0f, {4, 7}, {1.0f, -2.0f});
    s.bones[1].channels[4] = AnimChannel::constant(1.5f);
    s.bones[2].channels[1] = AnimChannel::pieceWise(0.5f, {2, 0, 5, 4}, {1.0f, 3.0f, -1.0f, 0.25f});
    s.bones[2].channels[8] = AnimChannel::raw({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    return s;
}

} // namespace

void writeDecodeClipSeeds(const std::filesystem::path& dir) {
    int n = 0;
    const auto put = [&](const AnimSection& s) {
        testkit::writeFile(dir / ("clip" + std::to_string(n++)), testkit::writeAnimation(s));
    };
    put(AnimSection{});
    put(threeBones());

    AnimSection held = threeBones();
    held.bones[1].channels[2]->fill = 1; // the last key holds
    held.frameCount = 13;
    put(held);

    AnimSection single;
    single.frameCount = 3;
    single.bones.resize(1);
    single.bones[0].channels[3] = AnimChannel::pieceWise(1.0000004f, {}, {}); // one key, low byte 3
    put(single);

    AnimSection badEnd = threeBones();
    badEnd.endAdjust = 4;
    badEnd.trailing = 4;
    put(badEnd);

    AnimSection badMode = threeBones();
    badMode.bones[1].channels[4]->mode = 3;
    put(badMode);

    AnimSection noFlags = threeBones();
    noFlags.kindFlags = 0x02;
    put(noFlags);
}

} // namespace qz::fuzzseeds
