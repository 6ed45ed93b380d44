// The scan over an install of failing and featured entries: per-kind
// counts, the feature histogram, the 20-line cap on failures, entries it
// skips, and the exit code.
#include "tools/audio/AudioTool.h"

#include "support/archive/Archive.h"
#include "support/audio/AudioBank.h"
#include "support/audio/AudioPlex.h"
#include "support/archive/Drm.h"
#include "support/process/InstallProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace qz::tools::audio::test {
namespace {

using namespace testkit;

std::vector<uint8_t> wavesFile() {
    DrmFile file;
    file.sections.push_back(waveDrmSection(10, pcmWave(44100, std::vector<int16_t>(4410, 5))));
    FsbSampleSpec s{.name = "w", .lengthSamples = 8820, .data = pcm16Bytes(std::vector<int16_t>(8820, 7))};
    file.sections.push_back(waveDrmSection(11, writeWaveSection(44100, 100, 100, 3, writeFsb4({.samples = {s}}))));
    file.sections.push_back(waveDrmSection(12, writeWaveSection(44100, 0, 0, 0, writeFsb4({.samples = {s, s}}))));
    PlexBuilder tree;
    const uint32_t osc = tree.oscillator(440, 0.5f, 2);
    file.sections.push_back(tree.section(20, tree.layers({tree.assignment(osc, {.category = 7})})));
    PlexBuilder damaged;
    file.sections.push_back(damaged.section(21, damaged.node(14)));
    return writeDrm(file);
}

/// A stream header that passes the check, then a packet running past the end.
std::vector<uint8_t> junkStream() {
    std::vector<uint8_t> b(2048 + 16 + 10, 0);
    b[0] = 0x22, b[1] = 0x56; // 22050 Hz
    b[12] = 1;                // one channel
    b[2048 + 4] = 0xE8, b[2048 + 5] = 0x03; // a payload of 1000 bytes
    return b;
}

TEST(AudioScan, CountsFeaturesAndFailures) {
    TempDir game;
    struct Entry {
        std::string name;
        std::vector<uint8_t> data;
        std::vector<std::string> failures;
    };
    std::vector<Entry> entries;
    for (int i = 0; i < 25; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "pc-w\\bad_%02d.sam", i);
        std::vector<uint8_t> bank(24, 0); // a header of empty areas, short of its 48 bytes
        std::copy_n("FSB4", 4, bank.begin());
        entries.push_back({name, bank, {"FSB4 %08X: fsb4: truncated bank"}});
    }
    entries.push_back({"pc-w\\waves.drm", wavesFile(), {"wave 12: wave: expected one FSB4 sample"}});
    entries.push_back({"pc-w\\broken.drm", {19, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {"DRM %08X: "}});
    entries.push_back({"pc-w\\junk.bin", junkStream(), {"MUL %08X: mul: truncated packet"}});
    entries.push_back({"pc-w\\theme.mus", {'M', 'u', 's', '!', 1, 2, 3}, {}});
    entries.push_back({"pc-w\\tiny.bin", {1, 2, 3}, {}});
    std::vector<uint8_t> offsets(4096, 0);
    offsets[0] = 0x22, offsets[1] = 0x56, offsets[12] = 1, offsets[20] = 1; // a word at 20 is set: not a stream
    entries.push_back({"pc-w\\other.bin", offsets, {}});

    std::vector<ArchiveRecord> records;
    for (const Entry& e : entries) records.push_back({e.name, e.data});
    writeArchive(game / "bigfile.000", records);
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return archiveNameHash(a.name) < archiveNameHash(b.name);
    });
    std::vector<std::string> failures;
    for (const Entry& e : entries)
        for (const std::string& f : e.failures) {
            char line[128];
            std::snprintf(line, sizeof line, f.c_str(), archiveNameHash(e.name));
            failures.push_back(line);
        }
    ASSERT_EQ(failures.size(), 28u);

    const ProcessResult r = runProcess({QZ_AUDIO_EXE, "scan", game.path().string()});
    EXPECT_EQ(r.exitCode, 1);
    std::string expected = "DRM   ok 1 fail 1  0.0 s decoded\n"
                           "FSB4  ok 0 fail 25  0.0 s decoded\n"
                           "MUL   ok 0 fail 1  0.0 s decoded\n"
                           "Mus!  ok 1 fail 0  0.0 s decoded\n"
                           "Wave  ok 2 fail 1  0.3 s decoded\n"
                           "       1  Plex Assignment category 7\n"
                           "       1  Plex Oscillator wave 2 440.0 Hz 0.50 s\n"
                           "       1  Plex node type 11\n"
                           "       1  Plex node type 13\n"
                           "       1  Plex node type 4\n"
                           "       1  SoundPlex DTP\n"
                           "       1  Wave loop points INVALID\n"
                           "       1  Wave mode 0x10 ch 1 fsbRate 44100 unk 0\n"
                           "       1  Wave mode 0x10 ch 1 fsbRate 44100 unk 3\n";
    // The section file's own error text follows "DRM <hash>: ".
    const std::string drmPrefix = *std::find_if(failures.begin(), failures.end(),
                                                [](const std::string& f) { return f.rfind("DRM ", 0) == 0; });
    const size_t drmAt = r.out.find(drmPrefix);
    ASSERT_NE(drmAt, std::string::npos) << r.out;
    const std::string drmLine = r.out.substr(drmAt, r.out.find('\n', drmAt) - drmAt);
    for (size_t i = 0; i < 20; ++i)
        expected += "FAIL " + (failures[i] == drmPrefix ? drmLine : failures[i]) + "\n";
    EXPECT_EQ(r.out, expected);
}

TEST(AudioScan, ArchiveErrorsEndTheScan) {
    TempDir game;
    std::ostringstream out, err;
    EXPECT_EQ(runAudioTool({"scan", game.path().string()}, out, err), 1);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), "error: cannot open " + (game.path() / "bigfile.000").string() + "\n");

    // patch.000 is scanned after bigfile.000, every language variant included.
    writeArchive(game / "bigfile.000", {{"pc-w\\a.mus", {'M', 'u', 's', '!'}, 1}});
    writeArchive(game / "patch.000", {{"pc-w\\a.mus", {'M', 'u', 's', '!'}, 2}});
    std::ostringstream again, errors;
    EXPECT_EQ(runAudioTool({"scan", game.path().string(), "--lang", "pt"}, again, errors), 0);
    EXPECT_EQ(again.str(), "Mus!  ok 2 fail 0  0.0 s decoded\n");
}

} // namespace
} // namespace qz::tools::audio::test
