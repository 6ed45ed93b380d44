#include "app/sound/SfxMarkers.h"

#include "support/audio/SfxMarkerFile.h"
#include "vrx/FormatError.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace qz::app {
namespace {

using Fired = std::vector<std::pair<size_t, size_t>>;

SfxMarker markerWith(SfxMarkerRef ref) {
    SfxMarker m;
    m.position = {100, 0, 0};
    m.refs = {ref};
    return m;
}

/// Scans one marker (radius 50 around x 100) from a run of listener x
/// positions; the ticks (0-based) on which it fired.
std::vector<int> firings(uint8_t mode, bool repeat, const std::vector<float>& xs) {
    std::vector<SfxMarker> markers = {markerWith({.mode = mode, .radius = 50, .repeat = repeat})};
    auto states = makeSfxRefStates(markers);
    std::vector<int> ticks;
    for (size_t t = 0; t < xs.size(); ++t)
        if (!scanSfxMarkers(states, markers, {xs[t], 0, 0}).empty()) ticks.push_back(int(t));
    return ticks;
}

TEST(SfxMarkers, TriggerScanByModeAndRepeat) {
    // Listener: inside, inside, outside, inside, outside, inside.
    const std::vector<float> path = {100, 120, 300, 140, 0, 150};
    struct Case {
        uint8_t mode;
        bool repeat;
        std::vector<int> fires;
    };
    const std::vector<Case> cases = {
        {0, false, {0}},         // once, at the first look, wherever the listener is
        {0, true, {0}},          // repeat does not bring mode 0 back
        {1, false, {0}},         // inside at the first look fires; no repeat: never again
        {1, true, {0, 3, 5}},    // and on every later entering
        {3, false, {3}},         // inside at the first look does not fire; the first entering does
        {3, true, {3, 5}},
        {2, false, {2}},         // the first leaving
        {2, true, {2, 4}},       // every leaving
    };
    for (const Case& c : cases)
        EXPECT_EQ(firings(c.mode, c.repeat, path), c.fires) << "mode " << int(c.mode) << " repeat " << c.repeat;
    // On the radius counts as inside.
    EXPECT_EQ(firings(1, false, {150}), std::vector<int>{0});
    EXPECT_EQ(firings(1, false, {150.01f}), std::vector<int>{});
}

TEST(SfxMarkers, FireCountRunsOneToSixtyThreeAndOrderIsMarkerThenRef) {
    std::vector<SfxMarker> markers = {markerWith({.mode = 1, .radius = 50, .repeat = true})};
    auto states = makeSfxRefStates(markers);
    std::vector<int> counts;
    for (int k = 0; k < 70; ++k) {
        scanSfxMarkers(states, markers, {100, 0, 0}); // in
        counts.push_back(states[0][0].fireCount);
        scanSfxMarkers(states, markers, {0, 0, 0}); // out
    }
    EXPECT_EQ(counts[0], 1);
    EXPECT_EQ(counts[62], 63);
    EXPECT_EQ(counts[63], 1) << "the count wraps to 1, never to 0";
    EXPECT_EQ(counts[69], 7);

    // A mode-0 firing at the first look does not count.
    std::vector<SfxMarker> once = {markerWith({.mode = 0})};
    auto onceStates = makeSfxRefStates(once);
    scanSfxMarkers(onceStates, once, {});
    EXPECT_EQ(onceStates[0][0].fireCount, 0);

    std::vector<SfxMarker> two = {markerWith({.mode = 0}), markerWith({.mode = 1, .radius = 50})};
    two[1].refs.push_back({.mode = 0});
    auto twoStates = makeSfxRefStates(two);
    EXPECT_EQ(scanSfxMarkers(twoStates, two, {100, 0, 0}), (Fired{{0, 0}, {1, 0}, {1, 1}}));
}

using testkit::PlexBuilder;
using testkit::SfxMarkerSpec;
using testkit::SfxRefSpec;

vrx::Drm parsed(const testkit::DrmFile& file) { return vrx::parseDrm(testkit::writeDrm(file)); }

std::string readError(const std::vector<SfxMarkerSpec>& markers) {
    try {
        readSfxMarkers(parsed(testkit::sfxMarkerFile(markers)));
    } catch (const vrx::FormatError& e) {
        return e.what();
    }
    return "";
}

TEST(SfxMarkers, ReadsMarkersSoundsAndRefs) {
    SfxMarkerSpec m;
    m.position = {1, 2, 3};
    m.id = 77;
    m.sounds = {[](PlexBuilder& b) { return b.wave(6001); }, std::nullopt};
    m.refs = {{.mode = 3, .action = 1, .radius = 25, .repeat = true, .indices = {1, -4}},
              {.mode = 2, .action = 4, .radius = 5, .musicVar = 0x7B, .musicValue = 9}};
    const std::vector<SfxMarker> read = readSfxMarkers(parsed(testkit::sfxMarkerFile({m})));
    ASSERT_EQ(read.size(), 1u);
    const SfxMarker& r = read[0];
    EXPECT_EQ(r.position, glm::vec3(1, 2, 3));
    EXPECT_EQ(r.id, 77u);
    ASSERT_EQ(r.sounds.size(), 2u);
    EXPECT_EQ(r.sounds[0].kind, audio::SoundNode::Wave);
    EXPECT_EQ(r.sounds[0].soundId, 6001u);
    EXPECT_EQ(r.sounds[1].kind, audio::SoundNode::Silence) << "an empty slot is an empty node";
    EXPECT_EQ(r.sounds[1].volume, 1.0f);
    ASSERT_EQ(r.refs.size(), 2u);
    EXPECT_EQ(std::tuple(r.refs[0].mode, r.refs[0].action, r.refs[0].radius, r.refs[0].repeat),
              std::tuple(uint8_t(3), uint8_t(1), 25.0f, true));
    EXPECT_EQ(r.refs[0].soundIndices, (std::vector<int32_t>{1, -4}));
    EXPECT_EQ(std::tuple(r.refs[1].musicVar, r.refs[1].musicValue, r.refs[1].repeat),
              std::tuple(uint8_t(0x7B), uint8_t(9), false));

    // No block pointer at 116 and a count of 0 both mean no markers.
    testkit::DrmFile none = testkit::sfxMarkerFile({});
    EXPECT_TRUE(readSfxMarkers(parsed(none)).empty());
    none.sections[0].localPointers.clear();
    EXPECT_TRUE(readSfxMarkers(parsed(none)).empty());
}

TEST(SfxMarkers, CountAndRefWordLimits) {
    const auto silent = [](PlexBuilder& b) { return b.silence(0); };
    SfxMarkerSpec full;
    full.sounds.assign(256, silent);
    full.refs.assign(256, SfxRefSpec{.mode = 1});
    EXPECT_EQ(readError({full}), "");
    SfxMarkerSpec sounds = full;
    sounds.sounds.push_back(silent);
    EXPECT_EQ(readError({sounds}), "sfxmarker: counts");
    SfxMarkerSpec refs = full;
    refs.refs.push_back(SfxRefSpec{});
    EXPECT_EQ(readError({refs}), "sfxmarker: counts");

    // Ref words: 0x01000000 carries 256 indices, 0x01010000 is refused,
    // 0x0000FFFF carries none (the low half is not used).
    SfxMarkerSpec words;
    words.refs = {{.indices = std::vector<int32_t>(256, 3), .word = 0x01000000u}, {.word = 0x0000FFFFu}};
    const std::vector<SfxMarker> read = readSfxMarkers(parsed(testkit::sfxMarkerFile({words})));
    ASSERT_EQ(read.at(0).refs.size(), 2u);
    EXPECT_EQ(read[0].refs[0].soundIndices.size(), 256u);
    EXPECT_TRUE(read[0].refs[1].soundIndices.empty());
    SfxMarkerSpec over;
    over.refs = {{.indices = std::vector<int32_t>(257, 3), .word = 0x01010000u}};
    EXPECT_EQ(readError({over}), "sfxmarker: sound refs");

    // A count whose records are not there: the sound-plex reader's errors.
    SfxMarkerSpec missing;
    missing.soundCount = 2;
    EXPECT_EQ(readError({missing}).rfind("soundplex: missing pointer at section 0 +", 0), 0u);
}

TEST(SfxMarkers, BarkNamesFromVoiceLineStreams) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"vo\\enemy\\ab_cd_attack_01", "ATTACK"},
        {"vo\\enemy\\grunt\\ab_cd_Ear_02", "EAR"},
        {"vo\\enemy\\ab_cd", ""},            // fewer than three underscores
        {"vo\\enemy\\ab_cd_attack", ""},
        {"vo\\enemies\\ab_cd_attack_01", ""}, // another prefix
        {"VO\\ENEMY\\ab_cd_attack_01", ""},   // the prefix is exact bytes
        {"vo\\enemy", ""},
    };
    for (const auto& [stream, bark] : cases) EXPECT_EQ(barkName(stream), bark) << stream;

    audio::SoundNode line;
    line.kind = audio::SoundNode::Sequence;
    line.children.resize(2);
    line.children[0].kind = audio::SoundNode::Assignment;
    line.children[0].children.resize(1);
    line.children[0].children[0].kind = audio::SoundNode::Stream; // empty name: passed over
    line.children[1].kind = audio::SoundNode::Stream;
    line.children[1].name = "second";
    EXPECT_EQ(streamNameOf(line), "second");
}

} // namespace
} // namespace qz::app
