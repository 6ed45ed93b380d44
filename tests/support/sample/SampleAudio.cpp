#include "support/sample/SampleAudio.h"

#include "support/audio/AudioBank.h"
#include "support/audio/AudioIma.h"
#include "support/audio/AudioMul.h"
#include "support/audio/AudioMus.h"
#include "support/audio/AudioPlex.h"
#include "support/archive/Drm.h"

namespace qz::testkit {
namespace {

std::vector<int16_t> interleave(const std::vector<std::vector<int16_t>>& channels) {
    std::vector<int16_t> out;
    for (size_t i = 0; i < channels[0].size(); ++i)
        for (const auto& c : channels) out.push_back(c[i]);
    return out;
}

std::vector<uint8_t> sampleStream() {
    const std::vector<uint8_t> blocks = imaEncode(ImaCoding::Mul, sineSamples(22050, 330, 22050, 9000));
    MulHeaderSpec h;
    h.sampleRate = 22050;
    h.numSamples = 22050;
    h.channels = 1;
    h.volL[0] = h.volR[0] = 1.0f;
    h.mediaLength = 22050;
    std::vector<MulPacketSpec> packets = mulSoundPackets({blocks}, 64);
    const std::string text = mulSubtitleText({{0, "Hello"}, {1, "Bonjour"}});
    packets.insert(packets.begin() + 1, mulCinematicHeaderPacket(mulSubtitleFrame(0, text)));
    return writeMul(h, packets);
}

std::vector<uint8_t> sampleBank() {
    FsbSampleSpec stereo;
    stereo.name = "sample_stereo";
    const std::vector<int16_t> left = sineSamples(4410, 440, 44100, 12000);
    const std::vector<int16_t> right = sineSamples(4410, 660, 44100, 8000);
    stereo.data = pcm16Bytes(interleave({left, right}));
    stereo.lengthSamples = 4410;
    stereo.mode = kFsbPcm16 | kFsbStereo;
    stereo.channels = 2;
    stereo.defaultRate = 44100;
    FsbSampleSpec ima;
    ima.name = "sample_ima";
    ima.data = imaEncode(ImaCoding::Fsb4, sineSamples(2205, 220, 22050, 10000));
    ima.lengthSamples = 2205;
    ima.mode = kFsbImaAdpcm;
    ima.defaultRate = 22050;
    return writeFsb4({.samples = {stereo, ima}});
}

std::vector<uint8_t> sampleSounds() {
    DrmFile file;
    file.sections.push_back(waveDrmSection(sample::kWavePcm, pcmWave(44100, sineSamples(22050, 880, 44100, 16000))));
    FsbSampleSpec ima;
    ima.name = "sample_loop";
    ima.data = imaEncode(ImaCoding::Fsb4, sineSamples(11025, 110, 22050, 12000));
    ima.lengthSamples = 11025;
    ima.mode = kFsbImaAdpcm;
    ima.defaultRate = 22050;
    file.sections.push_back(
        waveDrmSection(sample::kWaveIma, writeWaveSection(22050, 5512, 11025, 0, writeFsb4({.samples = {ima}}))));
    return writeDrm(file);
}

std::vector<uint8_t> sampleMusicStream() {
    constexpr uint32_t kRate = 22050, kFrames = 44100;
    const std::vector<std::vector<int16_t>> channels = {
        sineSamples(kFrames, 220, kRate, 8000), sineSamples(kFrames, 221, kRate, 8000),
        sineSamples(kFrames, 330, kRate, 6000), sineSamples(kFrames, 331, kRate, 6000)};
    std::vector<std::vector<uint8_t>> blocks;
    for (const auto& c : channels) blocks.push_back(imaEncode(ImaCoding::Mul, c));
    MulHeaderSpec h;
    h.sampleRate = kRate;
    h.numSamples = kFrames;
    h.channels = 4;
    h.loopStart = 0;
    h.mediaLength = float(kFrames);
    return writeMul(h, mulSoundPackets(blocks, 128));
}

std::vector<uint8_t> sampleMusicScript() {
    // Positions: each event below is 5 bytes (delta byte, FF, type, length,
    // and its operands) except the two-byte delta of 960.
    std::vector<MusEventSpec> events = {
        musMeta(0, '`', {0, 127}),      // label 0: stem 0 at full gain
        musMeta(0, '`', {1, 127}),      // stem 1 at full gain, behind its fader at 0
        musMeta(960, 'b', {1, 2, 127}), // after two beats stem 1 fades in over two beats
        musMeta(480, '9', {0x7B, 1, 1}), // variable 0x7B = 1: section 1
        musMeta(480, '2', {0}),         // else back to section 0
        musMeta(0, '`', {0, 64}),       // label 1: stem 0 at half gain
        musMeta(960, 'D'),
    };
    const std::vector<uint8_t> track = encodeMusTrack(events);
    uint32_t label1 = 0;
    for (size_t i = 0; i < 5; ++i) label1 += uint32_t(encodeMusTrack({events[i]}).size());
    MusFileSpec f;
    f.bpmClock = 120;
    f.sequences = {{.id = 1, .tempo = 500000, .ppqnWord = 480, .tracks = {track}}};
    f.stems = {MusStemSpec{}, MusStemSpec{.fader = 0.0f}}; // beats of 500 ms
    f.labels = {0, label1};
    f.records = {{"theme", 1, 2}};
    return writeMus(f);
}

testkit::DrmSection busyTree() {
    PlexBuilder b;
    const uint32_t enveloped = b.assignment(
        b.envelope(b.wave(sample::kSfxTone),
                   {{.parameterWord = 0, .keys = {{0, 0}, {0.05f, 1}, {0.2f, 1}, {0.25f, 0}}}}),
        {.volume = 0.5f});
    const uint32_t later = b.assignment(b.wave(sample::kSfxTone), {.seconds = 0.5f, .volume = 0.8f, .category = 2});
    const uint32_t buzz = b.reaction(b.oscillator(220, 0.3f, 1),
                                     {{.flags = 0xFF, .randomLow = 0.1f, .randomHigh = 0.2f}});
    return b.section(sample::kSfxBusy, b.layers({enveloped, later, buzz}, {{0, 0}, {0, 0}, {0.1f, 0}}));
}

testkit::DrmSection lowPassTree() {
    PlexBuilder b;
    return b.section(sample::kSfxLowPass,
                     b.effect(b.wave(sample::kSfxTone), {.type = 8, .area = plexFloats({2000, 0.7f})}));
}

testkit::DrmSection switchTree() {
    PlexBuilder b;
    return b.section(sample::kSfxSwitch, b.switch16({{{sample::kSfxLine, 0}}, {{sample::kSfxLowPass, 5}}}));
}

testkit::DrmSection lineTree() {
    PlexBuilder b;
    return b.section(sample::kSfxLine, b.sequence({b.stream(sample::kStreamName), b.silence(0.25f),
                                                   b.wave(sample::kSfxLoop)}));
}

testkit::DrmSection nestedTree() {
    PlexBuilder b;
    const uint32_t first = b.assignment(b.wave(sample::kSfxTone), {.volume = 0.5f});
    const uint32_t second = b.effect(b.wave(sample::kSfxTone), {.type = 5, .area = plexFloats({1000, 1, 2})});
    return b.section(sample::kSfxNested, b.sequence({first, second}));
}

} // namespace

DrmFile sampleSfxFile() {
    DrmFile file;
    file.sections.push_back(waveDrmSection(sample::kSfxTone, pcmWave(48000, sineSamples(12000, 440, 48000, 12000))));
    file.sections.push_back(waveDrmSection(
        sample::kSfxLoop,
        writeWaveSection(24000, 0, 2400, 0,
                         writeFsb4({.samples = {{.name = "sfx_loop",
                                                 .lengthSamples = 2400,
                                                 .data = pcm16Bytes(sineSamples(2400, 240, 24000, 8000)),
                                                 .defaultRate = 24000}}}))));
    file.sections.push_back(busyTree());
    file.sections.push_back(lowPassTree());
    file.sections.push_back(switchTree());
    file.sections.push_back(lineTree());
    PlexBuilder silent;
    file.sections.push_back(silent.section(sample::kSfxSilent, silent.wave(9999)));
    file.sections.push_back(nestedTree());
    PlexBuilder damaged;
    file.sections.push_back(damaged.section(sample::kSfxDamaged, damaged.node(14)));
    return file;
}

void addSampleAudio(SampleInstall& install) {
    install.bigfile.push_back({sample::kStream, sampleStream()});
    install.bigfile.push_back({sample::kSoundBank, sampleBank()});
    install.bigfile.push_back({sample::kSounds, sampleSounds()});
    install.bigfile.push_back({sample::kMusicMul, sampleMusicStream()});
    install.bigfile.push_back({sample::kMusicMus, sampleMusicScript()});
    install.bigfile.push_back({sample::kSfx, writeDrm(sampleSfxFile())});
    install.bigfile.push_back(
        {sample::kGlobalSoundInfo,
         writeGlobalSoundInfo({{.parent = -1}, {.parent = -1, .effect = {.type = 7, .area = plexFloats({200, 0.7f})}},
                               {.parent = 1}})});
}

} // namespace qz::testkit
