#include "ToolInstall.h"

#include "support/audio/AudioBank.h"
#include "support/audio/AudioIma.h"
#include "support/audio/AudioMul.h"
#include "support/audio/AudioMus.h"
#include "support/audio/AudioPlex.h"
#include "support/sample/SampleAudio.h"
#include "support/sample/SampleInstall.h"

#include <algorithm>

namespace qz::tools::audio::test {
namespace {

using namespace testkit;

std::vector<uint8_t> levels() {
    DrmFile file;
    file.sections.push_back(waveDrmSection(kSilentWave, pcmWave(48000, std::vector<int16_t>(7200, 0))));
    std::vector<int16_t> square(4800);
    for (size_t i = 0; i < square.size(); ++i) square[i] = (i % 48) < 24 ? 32767 : -32767;
    file.sections.push_back(waveDrmSection(kSquareWave, pcmWave(48000, square)));
    file.sections.push_back(waveDrmSection(kMonoWave, pcmWave(22050, monoWaveSamples())));
    PlexBuilder b;
    file.sections.push_back(b.section(kLateDtp, b.assignment(b.wave(kSquareWave), {.seconds = 0.5f})));
    return writeDrm(file);
}

std::vector<uint8_t> twoChannels() {
    MulHeaderSpec h;
    h.sampleRate = 22050;
    h.numSamples = 2205;
    h.channels = 2;
    h.mediaLength = 2205;
    const std::vector<std::vector<uint8_t>> blocks = {imaEncode(ImaCoding::Mul, sineSamples(2205, 300, 22050, 5000)),
                                                      imaEncode(ImaCoding::Mul, sineSamples(2205, 400, 22050, 5000))};
    return writeMul(h, mulSoundPackets(blocks, 64));
}

} // namespace

std::vector<int16_t> monoWaveSamples() { return sineSamples(22050, 500, 22050, 20000); }

void writeToolInstall(const std::filesystem::path& dir) {
    SampleInstall install = makeSampleInstall();
    const auto sounds = std::find_if(install.bigfile.begin(), install.bigfile.end(),
                                     [](const ArchiveRecord& r) { return r.name == sample::kSounds; });
    install.bigfile.push_back({kSoundsCopy, sounds->data});
    install.bigfile.push_back({kLevels, levels()});
    install.bigfile.push_back({kTwoChannels, twoChannels()});
    install.bigfile.push_back({"pc-w\\music\\empty\\empty.mus", writeMus({})});
    writeInstall(dir, install);
}

} // namespace qz::tools::audio::test
