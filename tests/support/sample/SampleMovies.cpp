#include "support/sample/SampleMovies.h"

#include "support/audio/AudioBank.h"
#include "support/audio/AudioIma.h"
#include "support/audio/AudioMul.h"
#include "support/cine/Bink.h"
#include "support/game/WorldUnits.h"
#include "support/level/LevelUnitGeneral.h"
#include "support/level/UnitCollision.h"
#include "support/sample/SampleBedroom.h"

#include <string>

namespace qz::testkit {
namespace {

std::vector<uint8_t> titleTheme() {
    const std::vector<std::vector<uint8_t>> blocks = {
        imaEncode(ImaCoding::Mul, sineSamples(sample::kTitleThemeSamples, 262, 22050, 5000)),
        imaEncode(ImaCoding::Mul, sineSamples(sample::kTitleThemeSamples, 330, 22050, 5000))};
    MulHeaderSpec h;
    h.sampleRate = 22050;
    h.loopStart = 0;
    h.numSamples = sample::kTitleThemeSamples;
    h.channels = 2;
    h.mediaLength = float(sample::kTitleThemeSamples);
    return writeMul(h, mulSoundPackets(blocks, 16));
}

std::vector<uint8_t> movie(uint32_t frames) {
    BinkSpec spec;
    spec.frames = frames;
    spec.tracks = {BinkTrackSpec{.sampleRate = 22050, .stereo = true, .id = 0, .blocksPerFrame = 1}};
    return writeBink(spec);
}

} // namespace

void addSampleMovies(SampleInstall& install) {
    // The front end's world: the first chapter's start unit.
    addSampleBedroom(install);
    install.bigfile.push_back({sample::kTitleTheme, titleTheme()});
    install.files.emplace_back(sample::kMenuMovie, movie(sample::kMenuMovieFrames));
    install.files.emplace_back(sample::kExplodeMovie, movie(sample::kShortMovieFrames));
    install.files.emplace_back(sample::kIntroMovieFile, movie(sample::kShortMovieFrames));
}

} // namespace qz::testkit
