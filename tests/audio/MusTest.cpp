// Music scripts: the parser against Standard MIDI File tracks written by
// csvmidi, header tables, and every rejection.
#include "audio/MusFile.h"

#include "support/archive/Archive.h"
#include "support/audio/AudioMus.h"
#include "support/archive/ErrorText.h"
#include "support/process/InstallProcess.h"

#include <gtest/gtest.h>

#include <fstream>

namespace qz::audio::test {
namespace {

using testkit::MusEventSpec;
using testkit::MusFileSpec;
using testkit::formatErrorOf;
using testkit::musMeta;

MusFile parse(const std::vector<uint8_t>& bytes) { return parseMus(bytes.data(), bytes.size()); }

/// A file with one sequence of the given tracks, two stems and `labels`.
MusFileSpec fileWith(std::vector<std::vector<uint8_t>> tracks, std::vector<uint32_t> labels = {}) {
    MusFileSpec f;
    f.sequences = {{.id = 1, .tracks = std::move(tracks)}};
    f.stems = {{}, {}};
    f.labels = std::move(labels);
    return f;
}

std::vector<uint8_t> track(std::vector<MusEventSpec> events) {
    events.push_back(musMeta(0, 0x44));
    return testkit::encodeMusTrack(events);
}

std::string trackError(std::vector<MusEventSpec> events, std::vector<uint32_t> labels = {}, unsigned stems = 2) {
    MusFileSpec f = fileWith({track(std::move(events))}, std::move(labels));
    f.stems.resize(stems);
    return formatErrorOf([&] { (void)parse(testkit::writeMus(f)); });
}

std::string rawTrackError(std::vector<uint8_t> bytes) {
    return formatErrorOf([&] { (void)parse(testkit::writeMus(fileWith({std::move(bytes)}))); });
}

/// The first track chunk of a Standard MIDI File.
std::vector<uint8_t> smfTrack(const std::vector<uint8_t>& smf) {
    size_t at = 14;
    EXPECT_EQ(std::string(smf.begin() + long(at), smf.begin() + long(at) + 4), "MTrk");
    const uint32_t length = uint32_t(smf[at + 4]) << 24 | uint32_t(smf[at + 5]) << 16 | smf[at + 6] << 8 | smf[at + 7];
    return {smf.begin() + long(at) + 8, smf.begin() + long(at) + 8 + length};
}

TEST(Mus, TracksMatchCsvmidi) {
    testkit::TempDir dir;
    std::ofstream(dir / "t.csv") << "0, 0, Header, 0, 1, 480\n"
                                    "1, 0, Start_track\n"
                                    "1, 0, Note_on_c, 0, 60, 100\n"
                                    "1, 480, Note_on_c, 0, 62, 90\n"
                                    "1, 480, Note_off_c, 0, 60, 0\n"
                                    "1, 960, Marker_t, \"x\"\n"
                                    "1, 960, Unknown_meta_event, 96, 2, 1, 127\n"
                                    "1, 1000, Control_c, 0, 7, 100\n"
                                    "1, 1100, Program_c, 0, 5\n"
                                    "1, 1200, Pitch_bend_c, 0, 8192\n"
                                    "1, 1300, System_exclusive, 3, 1, 2, 247\n"
                                    "1, 200000, End_track\n"
                                    "0, 0, End_of_file\n";
    const testkit::ProcessResult r =
        testkit::runProcess({"csvmidi", (dir / "t.csv").string(), (dir / "t.mid").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<uint8_t> smf = smfTrack(testkit::readFile(dir / "t.mid"));
    ASSERT_GE(smf.size(), 3u);
    ASSERT_EQ(std::vector<uint8_t>(smf.end() - 3, smf.end()), (std::vector<uint8_t>{0xFF, 0x2F, 0x00}));
    smf[smf.size() - 2] = 0x44; // the script's track end

    const std::vector<MusEventSpec> events = {
        {0, 0x90, 0, {60, 100}},    {480, 0x90, 0, {62, 90}, true}, {0, 0x80, 0, {60, 0}},
        musMeta(480, 0x06, {'x'}),  musMeta(0, 0x60, {1, 127}),     {40, 0xB0, 0, {7, 100}},
        {100, 0xC0, 0, {5}},        {100, 0xE0, 0, {0x00, 0x40}},   {100, 0xF0, 0, {1, 2, 247}},
        musMeta(198700, 0x44)};
    EXPECT_EQ(testkit::encodeMusTrack(events), smf);

    const MusFile mus = parse(testkit::writeMus(fileWith({smf})));
    ASSERT_EQ(mus.sequences.size(), 1u);
    const std::vector<MusEvent>& e = mus.sequences[0].tracks.at(0);
    ASSERT_EQ(e.size(), events.size());
    uint32_t position = 0;
    for (size_t i = 0; i < e.size(); ++i) {
        EXPECT_EQ(e[i].position, position) << i;
        EXPECT_EQ(e[i].delta, events[i].delta) << i;
        EXPECT_EQ(e[i].status, events[i].status) << i;
        EXPECT_EQ(e[i].type, events[i].status == 0xFF ? events[i].type : 0) << i;
        EXPECT_EQ(e[i].payload, events[i].data) << i;
        position += uint32_t(testkit::encodeMusTrack({events[i]}).size());
    }
}

TEST(Mus, HeaderTables) {
    MusFileSpec f = fileWith({track({})}, {0});
    f.headerWord = 0xABCD;
    f.bpmClock = 96;
    f.sequences.push_back({.id = 9, .tempo = 1000, .ppqnWord = 0xFFFF0060, .tracks = {track({}), track({})}});
    f.sequences.push_back({.id = 10, .tracks = {track({})}, .trackCountWord = 0x00030000});
    f.stems = {{.w0 = 1, .w8 = 2, .w16 = 3, .w20 = 4, .beatMs = -5, .gain = 0.5f, .fader = 0.25f, .quick = 1, .w60 = 6}};
    f.records = {{"first", 11, 12}, {std::string(20, 'r'), 13, 14}};
    f.lists = {{"list", {{1, 2}, {3, 4}}}};
    f.groups = {{"group", 21, 22, {{5, 6}}}, {"empty", 0, 0, {}}};
    const MusFile mus = parse(testkit::writeMus(f));
    EXPECT_EQ(mus.headerWord, 0xABCDu);
    EXPECT_EQ(mus.bpmClock, 96u);
    ASSERT_EQ(mus.sequences.size(), 3u);
    EXPECT_EQ(mus.sequences[1].id, 9u);
    EXPECT_EQ(mus.sequences[1].ppqn(), 0x60);
    EXPECT_EQ(mus.sequences[1].tracks.size(), 2u);
    EXPECT_TRUE(mus.sequences[2].tracks.empty()); // track count in the low 16 bits only
    ASSERT_EQ(mus.stems.size(), 1u);
    EXPECT_EQ(mus.stems[0].w0, 1u);
    EXPECT_EQ(mus.stems[0].w20, 4u);
    EXPECT_EQ(int32_t(mus.stems[0].w24), -5);
    EXPECT_EQ(mus.stems[0].w28, 0x3F000000u);
    EXPECT_EQ(mus.stems[0].w32, 0x3E800000u);
    EXPECT_EQ(mus.stems[0].w52, 0x3F800000u);
    EXPECT_EQ(mus.stems[0].w60, 6u);
    EXPECT_EQ(mus.labels, std::vector<uint32_t>{0});
    ASSERT_EQ(mus.namedRecords.size(), 2u);
    EXPECT_EQ(mus.namedRecords[1].name, std::string(20, 'r'));
    EXPECT_EQ(mus.namedRecords[1].value28, 14u);
    ASSERT_EQ(mus.namedLists.size(), 1u);
    EXPECT_EQ(mus.namedLists[0].entries, (std::vector<std::pair<uint32_t, uint32_t>>{{1, 2}, {3, 4}}));
    ASSERT_EQ(mus.namedGroups.size(), 2u);
    EXPECT_EQ(mus.namedGroups[0].value24, 22u);
    EXPECT_EQ(mus.namedGroups[0].entries, (std::vector<std::pair<uint32_t, uint32_t>>{{5, 6}}));
    // A file without sequences is accepted.
    EXPECT_TRUE(parse(testkit::writeMus({})).sequences.empty());
}

TEST(Mus, FileRejections) {
    std::vector<uint8_t> magic = testkit::writeMus({});
    magic[3] = '?';
    MusFileSpec v275;
    v275.version = 275;
    std::vector<uint8_t> cut = testkit::writeMus(fileWith({track({})}));
    cut.resize(40);
    MusFileSpec badSeq = fileWith({track({})});
    badSeq.sequences[0].magic = 0x12345678;
    MusFileSpec tempo999 = fileWith({track({})});
    tempo999.sequences[0].tempo = 999;
    MusFileSpec ppqn0 = fileWith({track({})});
    ppqn0.sequences[0].ppqnWord = 0x00010000;
    MusFileSpec tempo1000 = fileWith({track({})});
    tempo1000.sequences[0].tempo = 1000;
    std::vector<uint8_t> trackOutside = testkit::writeMus(fileWith({track({})}));
    trackOutside.resize(trackOutside.size() - 5); // the whole track gone, the offset word still there
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* error;
    } cases[] = {
        {"three bytes", {'M', 'u', 's'}, "mus: bad magic"},
        {"wrong magic", magic, "mus: bad magic"},
        {"version 275", testkit::writeMus(v275), "mus: unsupported version"},
        {"header cut", cut, "mus: truncated"},
        {"sequence magic", testkit::writeMus(badSeq), "mus: bad sequence magic"},
        {"tempo 999", testkit::writeMus(tempo999), "mus: zero tempo"},
        {"ppqn low half 0", testkit::writeMus(ppqn0), "mus: zero tempo"},
        {"tempo 1000", testkit::writeMus(tempo1000), "no error"},
        {"track start at the end", trackOutside, "mus: truncated"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatErrorOf([&] { (void)parse(c.bytes); }), c.error) << c.what;
}

TEST(Mus, EventRejections) {
    EXPECT_EQ(rawTrackError({0x81, 0x80, 0x80, 0x80, 0x00, 0xFF, 0x44, 0x00}), "mus: VLQ longer than 4 bytes");
    EXPECT_EQ(rawTrackError({0x81, 0x80, 0x80, 0x00, 0xFF, 0x44, 0x00}), "no error");
    EXPECT_EQ(rawTrackError({0x00, 0x40, 0x40, 0xFF, 0x44, 0x00}), "mus: bad status byte");
    EXPECT_EQ(rawTrackError({0x00, 0xF5, 0xFF, 0x44, 0x00}), "mus: bad status byte");
    EXPECT_EQ(rawTrackError({0x00, 0xFF, 0x01, 200, 1, 2, 3}), "mus: truncated event");
    EXPECT_EQ(rawTrackError({0x00, 0x90, 60, 100}), "mus: truncated"); // no track end before the file's end
    EXPECT_EQ(rawTrackError({0x00, 0x90}), "mus: truncated event");
    // Running status after a meta event reads the byte as the next meta type.
    const MusFile running = parse(testkit::writeMus(fileWith({{0x00, 0xFF, 0x01, 0x00, 0x00, 0x44, 0x00}})));
    EXPECT_EQ(running.sequences[0].tracks[0].back().type, 0x44);

    EXPECT_EQ(trackError({musMeta(0, 0x64, {0, 1, 2})}), "mus: short meta event");
    EXPECT_EQ(trackError({musMeta(0, 0x30, {0, 0})}), "mus: short meta event");
    EXPECT_EQ(trackError({musMeta(0, 0x60, {5, 1})}, {}, 5), "mus: stem out of range");
    EXPECT_EQ(trackError({musMeta(0, 0x41), musMeta(0, 0x60, {5, 1})}, {}, 5), "no error");
    // The marker set is emptied by the next meta event that is not a marker.
    EXPECT_EQ(trackError({musMeta(0, 0x41), musMeta(0, 0x01), musMeta(0, 0x60, {5, 1})}, {}, 5),
              "mus: stem out of range");
    // Events at positions 0, 5 and 10; a label at 3 lies between two events.
    EXPECT_EQ(trackError({musMeta(0, 0x32, {0}), musMeta(0, 0x01, {})}, {5}), "no error");
    EXPECT_EQ(trackError({musMeta(0, 0x32, {0}), musMeta(0, 0x01, {})}, {3}), "mus: bad label");
    EXPECT_EQ(trackError({musMeta(0, 0x32, {1}), musMeta(0, 0x01, {})}, {5}), "mus: bad label");
    EXPECT_EQ(trackError({musMeta(0, 0x39, {0x7B, 1, 0})}, {9}), "mus: bad label");
    EXPECT_EQ(trackError({musMeta(0, 0x43), musMeta(0, 0x39, {0x7B, 1, 7})}), "no error");
    // Loop breaks: position 0 is the first event; 3 is inside it.
    EXPECT_EQ(trackError({musMeta(0, 0x30, {0, 0, 0})}), "no error");
    EXPECT_EQ(trackError({musMeta(0, 0x30, {3, 0, 0})}), "mus: bad loop break target");
    EXPECT_EQ(trackError({musMeta(0, 0x42), musMeta(0, 0x30, {3, 0, 0})}), "no error");
}

} // namespace
} // namespace qz::audio::test
