// Game sound's set-up (banks, voice ids, categories, the distance curve),
// its streams, reverb zones and the audio reset.
#include "SoundRig.h"

#include "support/audio/AudioBank.h"
#include "support/audio/AudioIma.h"
#include "support/audio/AudioMul.h"
#include "support/audio/AudioPlex.h"
#include "support/audio/SfxMarkerFile.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>

namespace qz::app {
namespace {

using test::SoundRig;
using test::streamSaying;
using testkit::ArchiveRecord;
using testkit::PlexBuilder;

/// A bank file: a wave section and Assignments over the streams `names`
/// under ids 200, 201, ...
std::vector<uint8_t> bankWith(const std::vector<std::string>& names, uint32_t waveId = 6001) {
    testkit::DrmFile file;
    file.sections.push_back(testkit::waveDrmSection(waveId, testkit::pcmWave(48000, testkit::sineSamples(480, 440, 48000, 9000))));
    for (size_t i = 0; i < names.size(); ++i) {
        PlexBuilder b;
        file.sections.push_back(b.section(uint32_t(200 + i), b.assignment(b.stream(names[i]), {})));
    }
    return testkit::writeDrm(file);
}

TEST(GameSound, BanksVoiceIdsAndTheDistanceCurve) {
    testkit::DrmFile vessra;
    vessra.sections.push_back(testkit::waveDrmSection(6101, testkit::pcmWave(48000, testkit::sineSamples(480, 440, 48000, 9000))));
    PlexBuilder drown;
    vessra.sections.push_back(drown.section(2315, drown.wave(6001)));
    SoundRig rig({{"pc-w\\vessra.drm", testkit::writeDrm(vessra)},
                  {"pc-w\\generalbank.drm", bankWith({"b_line", "a_line", "b_line"})}});
    EXPECT_TRUE(rig.lines.empty());
    // The lowest id of a stream wins; Assignments over one Stream only.
    EXPECT_EQ(rig.sound->voiceIds(), (std::map<std::string, int>{{"a_line", 201}, {"b_line", 200}}));
    ASSERT_NE(rig.sound->sounds().find(2315), nullptr) << "the player model's definitions";
    const std::lock_guard lock(rig.mixer.mutex);
    EXPECT_TRUE(rig.mixer.sounds.contains(6001)) << "the general bank's waves";
    EXPECT_FALSE(rig.mixer.sounds.contains(6101)) << "only the general bank's waves are loaded";
    ASSERT_TRUE(rig.mixer.distanceGain);
    EXPECT_EQ(rig.mixer.distanceGain(5000, 1, 10000), audio::distanceRolloff(5000, 1, 10000));
    EXPECT_TRUE(rig.sound->player().categories.empty()) << "no global sound data: no categories";
}

TEST(GameSound, SoundCategoriesAndBrokenBanks) {
    const std::vector<testkit::SoundCategorySpec> full(1024, testkit::SoundCategorySpec{.parent = 0});
    SoundRig accepted({{"pc-w\\globalsoundinfo.drm", testkit::writeGlobalSoundInfo(full)}});
    EXPECT_EQ(accepted.sound->player().categories.size(), 1024u);
    EXPECT_TRUE(accepted.lines.empty());

    SoundRig refused({{"pc-w\\globalsoundinfo.drm", testkit::writeGlobalSoundInfo(full, 1025)},
                      {"pc-w\\generalbank.drm", {'n', 'o', 't', ' ', 'a', ' ', 'd', 'r', 'm'}}});
    EXPECT_TRUE(refused.sound->player().categories.empty());
    ASSERT_EQ(refused.lines.size(), 2u);
    EXPECT_EQ(refused.lines[0].rfind("qz-game: sound bank pc-w\\generalbank.drm: ", 0), 0u) << refused.lines[0];
    EXPECT_EQ(refused.lines[1], "qz-game: sound categories: globalsoundinfo: category count");
}

TEST(GameSound, StreamsMissingFoundAndMalformed) {
    SoundRig rig({{"pc-w\\audio\\streams\\good.mul", streamSaying("line")},
                  {"pc-w\\audio\\streams\\broken.mul", std::vector<uint8_t>(3000, 0xEE)}});
    EXPECT_EQ(rig.sound->loadStream("absent"), nullptr);
    EXPECT_EQ(rig.sound->loadStream("absent"), nullptr) << "looked for again, still absent";
    const std::shared_ptr<const audio::Mul> good = rig.sound->loadStream("good");
    ASSERT_NE(good, nullptr);
    EXPECT_EQ(rig.sound->loadStream("good"), good) << "decoded once";

    // A stream that does not parse is reported once and stays empty: its
    // nodes play nothing, and nothing reaches the tick's caller.
    const std::shared_ptr<const audio::Mul> broken = rig.sound->loadStream("broken");
    ASSERT_NE(broken, nullptr);
    EXPECT_EQ(broken->pcm.sampleRate, 0u);
    EXPECT_EQ(rig.sound->loadStream("broken"), broken);
    ASSERT_EQ(rig.lines.size(), 1u);
    EXPECT_EQ(rig.lines[0].rfind("qz-game: stream broken: mul: ", 0), 0u) << rig.lines[0];
}

TEST(GameSound, AMarkerStartingAMalformedStreamIsSilentAndTheTickGoesOn) {
    SoundRig rig({{"pc-w\\audio\\streams\\broken.mul", std::vector<uint8_t>(3000, 0xEE)}});
    testkit::SfxMarkerSpec a{.id = 1, .sounds = {[](PlexBuilder& b) { return b.stream("broken"); }},
                             .refs = {{.mode = 0, .indices = {0}}}};
    testkit::SfxMarkerSpec b = a;
    b.id = 2;
    rig.addUnit("u", testkit::sfxMarkerFile({a, b}));
    ASSERT_NO_THROW(rig.tick());
    ASSERT_NO_THROW(rig.tick());
    const std::vector<std::string> lines = rig.take();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].rfind("qz-game: stream broken: mul: ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], "sfxmarker u #0 (id 1) start sound 0 (silent)");
    EXPECT_EQ(lines[2], "sfxmarker u #1 (id 2) start sound 0 (silent)");
}

/// A unit file whose section 1 holds `bytes` (the reverb settings place).
testkit::DrmFile reverbUnit(const std::vector<uint8_t>& bytes) {
    testkit::DrmFile file = testkit::sfxMarkerFile({});
    testkit::DrmSection s;
    s.type = 7;
    s.id = 5000;
    s.data = bytes;
    file.sections.push_back(s);
    return file;
}

std::vector<uint8_t> settingsBytes(const audio::ReverbProperties& p, size_t lead = 0) {
    std::vector<uint8_t> out(lead, 0);
    for (float v : p.values) {
        const auto w = std::bit_cast<uint32_t>(v);
        for (int k = 0; k < 4; ++k) out.push_back(uint8_t(w >> (8 * k)));
    }
    return out;
}

TEST(GameSound, ReverbZones) {
    audio::ReverbProperties hall = audio::ReverbProperties::off();
    hall[1] = -1200;
    hall[4] = 1.5f;
    hall[8] = -300;
    SoundRig rig({});
    rig.addUnit("a", reverbUnit(settingsBytes(hall, 8)));
    rig.addUnit("b", reverbUnit(settingsBytes(hall)));
    rig.sound->syncUnits(*rig.world);
    rig.world->setTicks(7);

    // The settings end exactly at the section's end; one byte further is refused.
    rig.sound->applyReverb(*rig.world, "a", {1, 9});
    EXPECT_EQ(rig.take(), std::vector<std::string>{"qz-game: reverb in a: no settings at section 1 +9"});
    rig.sound->applyReverb(*rig.world, "a", {4, 0});
    EXPECT_EQ(rig.take(), std::vector<std::string>{"qz-game: reverb in a: no settings at section 4 +0"});
    rig.sound->applyReverb(*rig.world, "nowhere", {1, 0});
    EXPECT_TRUE(rig.take().empty());
    rig.sound->applyReverb(*rig.world, "a", {1, 8});
    EXPECT_EQ(rig.take(), std::vector<std::string>{
                              "reverb a: room -1200 mB, decay 1.50 s, reverb -300 mB [-10000.000000,-1200.000000,"
                              "0.000000,10.000000,1.500000,0.500000,-10000.000000,0.020000,-300.000000,0.040000,"
                              "100.000000,100.000000,5000.000000]"});
    {
        const std::lock_guard lock(rig.mixer.mutex);
        EXPECT_EQ(rig.mixer.reverb.properties, hall);
        EXPECT_TRUE(rig.mixer.reverb.active());
    }
    // The same values from another unit change nothing and say nothing.
    rig.sound->applyReverb(*rig.world, "b", {1, 0});
    EXPECT_TRUE(rig.take().empty());

    // The audio reset turns the reverb off; with it off already it does
    // not touch it.
    rig.sound->reset();
    {
        const std::lock_guard lock(rig.mixer.mutex);
        EXPECT_EQ(rig.mixer.reverb.properties, audio::ReverbProperties::off());
        EXPECT_FALSE(rig.mixer.reverb.active());
        rig.mixer.reverb.lateGain = 0.25f; // a marker: any setProperties would recompute it
    }
    rig.sound->reset();
    {
        const std::lock_guard lock(rig.mixer.mutex);
        EXPECT_EQ(rig.mixer.reverb.lateGain, 0.25f);
    }
}

TEST(GameSound, RoomAtOffIsAppliedAndMarked) {
    audio::ReverbProperties quiet = audio::ReverbProperties::off();
    quiet[4] = 2.0f; // differs from the current reverb, the room stays at -10000
    SoundRig rig({});
    rig.addUnit("a", reverbUnit(settingsBytes(quiet)));
    rig.sound->syncUnits(*rig.world);
    rig.sound->applyReverb(*rig.world, "a", {1, 0});
    const std::vector<std::string> lines = rig.take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("room -10000 mB, decay 2.00 s, reverb 0 mB (off) ["), std::string::npos) << lines[0];
    const std::lock_guard lock(rig.mixer.mutex);
    EXPECT_EQ(rig.mixer.reverb.properties, quiet);
}

} // namespace
} // namespace qz::app
