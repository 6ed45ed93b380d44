// Seeds of the audio fuzz targets: FSB4 banks, section files of wave
// sections, .mul streams and .mus scripts from the test kit.
#include "Seeds.h"

#include "support/archive/Archive.h"
#include "support/audio/AudioBank.h"
#include "support/audio/AudioIma.h"
#include "support/audio/AudioMul.h"
#include "support/audio/AudioMus.h"
#include "support/audio/AudioPlex.h"
#include "support/archive/Drm.h"
#include "support/sample/SampleAudio.h"

namespace qz::fuzzseeds {
namespace {

testkit::FsbSampleSpec pcmSample(size_t frames, uint16_t channels) {
    testkit::FsbSampleSpec s;
    s.name = "pcm";
    s.lengthSamples = uint32_t(frames);
    s.data = testkit::pcm16Bytes(testkit::sineSamples(frames * channels, 440, 22050, 8000));
    s.channels = channels;
    s.mode = testkit::kFsbPcm16 | (channels == 2 ? testkit::kFsbStereo : 0);
    return s;
}

testkit::FsbSampleSpec imaSample(size_t frames) {
    testkit::FsbSampleSpec s;
    s.name = "ima";
    s.lengthSamples = uint32_t(frames);
    s.data = testkit::imaEncode(testkit::ImaCoding::Fsb4, testkit::sineSamples(frames, 300, 22050, 9000));
    s.mode = testkit::kFsbImaAdpcm | testkit::kFsbLooped;
    s.loopStart = 10;
    return s;
}

} // namespace

void writeFsb4Seeds(const std::filesystem::path& dir) {
    testkit::writeFile(dir / "pcm.fsb", testkit::writeFsb4({.samples = {pcmSample(50, 1)}}));
    testkit::writeFile(dir / "basic.fsb",
                       testkit::writeFsb4({.samples = {pcmSample(40, 2), pcmSample(20, 2), imaSample(100)},
                                           .bankMode = 2}));
    testkit::FsbSampleSpec wide = imaSample(64);
    wide.headerSize = 96;
    testkit::writeFile(dir / "wide-header.fsb", testkit::writeFsb4({.samples = {wide, pcmSample(8, 1)}}));
}

void writeLoadBankSeeds(const std::filesystem::path& dir) {
    testkit::DrmFile file;
    file.sections.push_back(testkit::waveDrmSection(1, testkit::pcmWave(22050, testkit::sineSamples(200, 440, 22050, 9000))));
    file.sections.push_back(
        testkit::waveDrmSection(2, testkit::writeWaveSection(11025, 20, 90, 0, testkit::writeFsb4({.samples = {imaSample(100)}}))));
    testkit::writeFile(dir / "waves.drm", testkit::writeDrm(file));
    testkit::writeFile(dir / "waves.cdrm", testkit::packCdrm(testkit::writeDrm(file), 512));
}

void writeMulSeeds(const std::filesystem::path& dir) {
    const std::vector<uint8_t> blocks = testkit::imaEncode(testkit::ImaCoding::Mul, testkit::sineSamples(256, 200, 22050, 7000));
    testkit::MulHeaderSpec h;
    h.sampleRate = 22050;
    h.channels = 2;
    h.numSamples = 256;
    std::vector<testkit::MulPacketSpec> packets = testkit::mulSoundPackets({blocks, blocks}, 2);
    const std::string text = testkit::mulSubtitleText({{0, "Hello"}, {1, "Hallo"}});
    packets.insert(packets.begin() + 1, testkit::mulCinematicHeaderPacket(testkit::mulSubtitleFrame(15, text)));
    packets.push_back(testkit::mulCinematicPacket(testkit::mulSubtitleFrame(40, text)));
    packets.push_back({7, 0, {1, 2, 3, 4}, std::nullopt});
    testkit::writeFile(dir / "stream.mul", testkit::writeMul(h, packets));
    testkit::writeFile(dir / "scene.mul", testkit::writeMul(h, {testkit::mulCinematicHeaderPacket({}, 40)}));
}

void writeMusSeeds(const std::filesystem::path& dir) {
    using testkit::musMeta;
    const std::vector<uint8_t> track = testkit::encodeMusTrack({
        musMeta(0, '`', {0, 127}), musMeta(0, '.', {2}), musMeta(120, 'b', {1, 2, 100}), musMeta(0, '/'),
        musMeta(0, 'A'), musMeta(0, '3', {0x10, 0x7B}), musMeta(60, '9', {0x7B, 1, 1}), musMeta(0, 'h', {0}),
        {30, 0x90, 0, {60, 100}}, {0, 0x90, 0, {62, 90}, true}, {10, 0xF0, 0, {1, 2, 0xF7}},
        musMeta(0, '2', {0}), musMeta(0, 0x44)});
    testkit::MusFileSpec f;
    f.sequences = {{.id = 1, .tracks = {track}}, {.id = 2, .tempo = 600000, .tracks = {track}}};
    f.stems = {{}, {}};
    f.labels = {0, 5};
    f.records = {{"rec", 1, 2}};
    f.lists = {{"list", {{1, 2}}}};
    f.groups = {{"group", 3, 4, {{5, 6}}}};
    testkit::writeFile(dir / "script.mus", testkit::writeMus(f));
}

void writePlexSeeds(const std::filesystem::path& dir) {
    testkit::writeFile(dir / "sfx.drm", testkit::writeDrm(testkit::sampleSfxFile()));
    testkit::writeFile(dir / "categories.drm",
                       testkit::writeGlobalSoundInfo({{.parent = -1},
                                                      {.parent = 0, .effect = {.type = 7, .area = testkit::plexFloats({300, 1})}},
                                                      {.parent = 1, .effect = {.type = 5, .area = testkit::plexFloats({900, 1, 2})}}}));
    // Every node kind in one tree, with a reference back to itself.
    testkit::PlexBuilder b;
    const uint32_t envelope = b.envelope(b.wave(1), {{.parameterWord = 0, .loopStart = 1, .loopEnd = 2,
                                                      .keys = {{0, 0}, {0.01f, 1}, {0.02f, 0.5f}, {0.05f, 0}}}});
    const uint32_t reaction = b.reaction(b.oscillator(300, 0.05f, 5),
                                         {{.flags = 0x0102, .low = 0, .high = 1, .randomLow = -12, .randomHigh = 12,
                                           .keys = std::vector<std::array<float, 2>>{{0, 0}, {1, 1}}}});
    const uint32_t root = b.layers(
        {b.assignment(envelope, {.seconds = 0.01f, .secondsVariation = 0.01f, .volume = 0.5f, .volumeVariation = 0.2f,
                                 .maxDistance = 100, .category = 1}),
         reaction, b.choice({b.silence(0.01f), b.wave(1), b.reference(9)}, 2), b.switch16({{{9, 0}}, {{8, 3}}}),
         b.switch32({{{8, 0xFFFFFFFF}}}), b.sequence({b.silence(0.01f), b.oscillator(200, 0.02f, 1)}),
         b.effect(b.stream("line"), {.type = 8, .area = testkit::plexFloats({1000, 0.7f})}), b.reference(8)},
        {{0, 0}, {0.01f, 0.005f}});
    testkit::DrmFile file;
    file.sections.push_back(testkit::waveDrmSection(1, testkit::pcmWave(48000, testkit::sineSamples(480, 440, 48000, 9000))));
    file.sections.push_back(b.section(8, root));
    testkit::PlexBuilder leaf;
    file.sections.push_back(leaf.section(9, leaf.oscillator(100, 0.03f, 3)));
    testkit::writeFile(dir / "kinds.drm", testkit::writeDrm(file));
}

} // namespace qz::fuzzseeds
