// Game sound's tick: sfx markers with their music variables, unit records,
// enemy barks, joint sounds, drowning, the motorcycle engine, voice lines
// and subtitles; and script sounds with a reverb zone on the sample install.
#include "SoundRig.h"

#include "game/anim/AnimLibrary.h"
#include "game/world/unit/LoadUnit.h"
#include "support/audio/AudioBank.h"
#include "support/audio/AudioIma.h"
#include "support/audio/AudioMul.h"
#include "support/audio/AudioPlex.h"
#include "support/audio/SfxMarkerFile.h"
#include "support/sample/SampleInstall.h"
#include "support/sample/SampleSound.h"

#include <gtest/gtest.h>

#include <random>

namespace qz::app {
namespace {

using Lines = std::vector<std::string>;
using test::SoundRig;
using test::streamSaying;
using testkit::PlexBuilder;
using testkit::SfxMarkerSpec;
using testkit::SfxRefSpec;

constexpr uint32_t kTone = 6001; ///< 0.1 s
constexpr uint32_t kLoop = 6002; ///< looping

std::vector<uint8_t> waves() {
    testkit::DrmFile file;
    file.sections.push_back(testkit::waveDrmSection(kTone, testkit::pcmWave(48000, testkit::sineSamples(4800, 440, 48000, 9000))));
    file.sections.push_back(testkit::waveDrmSection(
        kLoop, testkit::writeWaveSection(48000, 0, 480, 0,
                                         testkit::writeFsb4({.samples = {{.name = "loop",
                                                                          .lengthSamples = 480,
                                                                          .data = testkit::pcm16Bytes(testkit::sineSamples(480, 200, 48000, 8000)),
                                                                          .defaultRate = 48000}}}))));
    return testkit::writeDrm(file);
}

std::function<uint32_t(PlexBuilder&)> wave(uint32_t id) {
    return [id](PlexBuilder& b) { return b.wave(id); };
}

TEST(SoundEvents, MarkersStartStopAndSetMusicVariables) {
    SoundRig rig({{"pc-w\\generalbank.drm", waves()}});
    // Marker 0 at the origin: starts the loop on entering (repeat), stops it
    // on leaving, adds 200 to variable 3 on every entering and subtracts 100
    // from variable 4 once. Marker 1 far away: a mode-0 start of a sound that
    // does not exist, and a start index outside its list.
    SfxMarkerSpec near{.position = {0, 0, 0},
                       .id = 9,
                       .sounds = {wave(kLoop)},
                       .refs = {{.mode = 1, .action = 0, .radius = 100, .repeat = true, .indices = {0, 5}},
                                {.mode = 2, .action = 1, .radius = 100, .repeat = true, .indices = {0}},
                                {.mode = 1, .action = 3, .radius = 100, .repeat = true, .musicVar = 3, .musicValue = 200},
                                {.mode = 1, .action = 4, .radius = 100, .musicVar = 4, .musicValue = 100}}};
    SfxMarkerSpec far{.position = {5000, 0, 0}, .id = 10, .sounds = {wave(4242)}, .refs = {{.mode = 0, .indices = {0}}}};
    rig.addUnit("u", testkit::sfxMarkerFile({near, far}), {1000, 0, 0});
    rig.world->player().current.position = {1000, 50, 0}; // inside marker 0, in world space

    rig.tick();
    EXPECT_EQ(rig.take(), (Lines{"sfxmarker u #0 (id 9) start sound 0", "sfxmarker u #1 (id 10) start sound 0 (silent)",
                                 "music var 0x03 0 -> 200", "music var 0x04 0 -> 156"}));
    ASSERT_EQ(rig.sound->units().at("u").playing.size(), 2u);
    const uint32_t loop = rig.sound->units().at("u").playing.at({0, 0});
    EXPECT_TRUE(rig.sound->player().isActive(loop));
    EXPECT_EQ(rig.sound->player().instances.at(loop).position, glm::vec3(1000, 0, 0)) << "placed in world space";

    rig.world->player().current.position = {0, 0, 0};
    rig.tick();
    EXPECT_TRUE(rig.take().empty());
    EXPECT_FALSE(rig.sound->units().at("u").playing.contains({0, 0})) << "leaving stopped the loop";

    rig.world->player().current.position = {1000, 0, 0};
    rig.tick();
    EXPECT_EQ(rig.take(), (Lines{"sfxmarker u #0 (id 9) start sound 0", "music var 0x03 200 -> 144"}))
        << "200 + 200 wraps to 144; the subtraction fired once only";

    // A start ref firing while its sound plays does not start a second copy.
    rig.world->player().current.position = {0, 0, 0};
    rig.tick();
    rig.take();

    // The audio reset clears the playing sounds and the ref states: mode-0
    // refs fire again and the music variables are reported afresh.
    rig.sound->reset();
    rig.tick();
    EXPECT_EQ(rig.take(), (Lines{"sfxmarker u #1 (id 10) start sound 0 (silent)", "music var 0x03 0 -> 144",
                                 "music var 0x04 0 -> 156"}));
}

TEST(SoundEvents, UnitsComeAndGo) {
    SoundRig rig({{"pc-w\\generalbank.drm", waves()}});
    const SfxMarkerSpec start{.sounds = {wave(kLoop)}, .refs = {{.mode = 0, .indices = {0}}}};
    rig.addUnit("b", testkit::sfxMarkerFile({start}));
    rig.addUnit("a", testkit::sfxMarkerFile({start}));
    testkit::DrmFile broken = testkit::sfxMarkerFile({SfxMarkerSpec{.soundCount = 300}});
    rig.addUnit("c", broken);
    rig.tick();
    EXPECT_EQ(rig.take(), (Lines{"qz-game: sfxmarkers of c: sfxmarker: counts", "sfxmarker b #0 (id 0) start sound 0",
                                 "sfxmarker a #0 (id 0) start sound 0"}))
        << "records are made in load order, markers run in load order";
    ASSERT_TRUE(rig.sound->units().contains("c"));
    EXPECT_TRUE(rig.sound->units().at("c").markers.empty()) << "kept without markers, not tried again";
    ASSERT_TRUE(rig.sound->units().at("a").playing.contains({0, 0}));
    ASSERT_TRUE(rig.sound->units().at("b").playing.contains({0, 0}));
    const uint32_t a = rig.sound->units().at("a").playing.at({0, 0});
    const uint32_t b = rig.sound->units().at("b").playing.at({0, 0});

    rig.removeUnit("b");
    rig.tick();
    EXPECT_TRUE(rig.take().empty());
    EXPECT_FALSE(rig.sound->units().contains("b"));
    const auto& instances = rig.sound->player().instances;
    EXPECT_TRUE(!instances.contains(b) || instances.at(b).stopTime >= 0) << "the leaving unit's sound is stopped";
    ASSERT_TRUE(instances.contains(a));
    EXPECT_LT(instances.at(a).stopTime, 0) << "the other unit's sound plays on";
}

// A unit that leaves while its ambience plays: the loop goes into its
// one-second release, which keeps reading the envelope the unit's marker
// holds, so that marker outlives the unit record until the release is over.
TEST(SoundEvents, AMarkerSoundReleasesAfterItsUnitLeft) {
    SoundRig rig({{"pc-w\\generalbank.drm", waves()}});
    const auto ambience = [](PlexBuilder& b) {
        return b.envelope(b.wave(kLoop), {{.loopStart = 0, .loopEnd = 1, .keys = {{0, 1}, {1, 1}, {2, 0}}}});
    };
    rig.addUnit("a", testkit::sfxMarkerFile({SfxMarkerSpec{.sounds = {ambience}, .refs = {{.mode = 0, .indices = {0}}}}}));
    rig.addUnit("b", testkit::sfxMarkerFile({}));
    rig.tick();
    ASSERT_EQ(rig.take(), Lines{"sfxmarker a #0 (id 0) start sound 0"});
    const uint32_t handle = rig.sound->units().at("a").playing.at({0, 0});
    for (int i = 0; i < 30; ++i) rig.tick(); // well into the loop

    rig.removeUnit("a");
    rig.tick();
    EXPECT_FALSE(rig.sound->units().contains("a"));
    ASSERT_TRUE(rig.sound->player().isActive(handle)) << "the loop releases";
    const float sustained = test::toneIn(rig.block, 200);
    EXPECT_GT(sustained, 0.01f);
    int ticks = 1;
    float half = 0;
    while (rig.sound->player().isActive(handle) && ticks < 120) {
        rig.tick();
        if (++ticks == 30) half = test::toneIn(rig.block, 200);
    }
    EXPECT_FALSE(rig.sound->player().isActive(handle));
    EXPECT_GE(ticks, 59) << "the release runs its second";
    EXPECT_LE(ticks, 62);
    EXPECT_LT(half, 0.75f * sustained) << "and fades";
    EXPECT_GT(half, 0.25f * sustained);
    rig.tick();
    EXPECT_LT(test::toneIn(rig.block, 200), 0.01f * sustained);
    EXPECT_TRUE(rig.take().empty());
}

TEST(SoundEvents, BarksChooseFromTheUnitsVoiceLines) {
    // Voice lines of two units: ATTACK has three candidates (ids in name
    // order of the units, then section order), EAR one.
    std::vector<testkit::ArchiveRecord> records = {{"pc-w\\generalbank.drm", waves()}};
    const auto line = [&](uint32_t id, const std::string& file) {
        records.push_back({"pc-w\\audio\\streams\\vo\\enemy\\" + file + ".mul", streamSaying(file)});
        PlexBuilder b;
        return b.section(id, b.assignment(b.stream("vo\\enemy\\" + file), {}));
    };
    testkit::DrmFile one = testkit::sfxMarkerFile({}, {line(801, "gr_a_attack_01"), line(802, "gr_a_attack_02"),
                                                        line(803, "gr_a_ear_01"), line(804, "gr_a")});
    testkit::DrmFile two = testkit::sfxMarkerFile({}, {line(901, "gr_b_attack_03")});
    SoundRig rig(records);
    rig.addUnit("one", one);
    rig.addUnit("two", two);
    rig.sound->syncUnits(*rig.world);
    EXPECT_EQ(rig.sound->units().at("one").barks,
              (std::map<std::string, std::vector<uint32_t>>{{"ATTACK", {801, 802}}, {"EAR", {803}}}));
    rig.sound->setUnitGeneration(rig.world->units().generation());

    const std::vector<uint32_t> attack = {801, 802, 901};
    const std::map<uint32_t, std::string> files = {{801, "gr_a_attack_01"}, {802, "gr_a_attack_02"}, {901, "gr_b_attack_03"}};
    std::mt19937 reference(23336);
    for (int t = 0; t < 6; ++t) {
        rig.world->enemies().voiceEvents = {{7, "ATTACK", {0, 0, 0}}, {8, "SWP", {0, 0, 0}}, {9, "ATTACK", {0, 0, 0}}};
        rig.tick();
        const std::string first = files.at(attack[reference() % 3]);
        const std::string second = files.at(attack[reference() % 3]);
        EXPECT_EQ(rig.take(), (Lines{"enemy 7 bark ATTACK", "enemy 9 bark ATTACK",
                                     "voice vo\\enemy\\" + first + " \"" + first + "\"",
                                     "voice vo\\enemy\\" + second + " \"" + second + "\""}))
            << "tick " << t << ": one draw per event with candidates, none for SWP";
    }
}

game::JointSound joint(int uid, int j, const std::string& object, glm::vec3 at = {}) {
    game::JointSound s;
    s.uid = uid;
    s.joint = j;
    s.object = object;
    s.sounds = {1, 0}; // the object file's section 1, offset 0
    s.position = at;
    s.angularSpeed = 34.4f;
    return s;
}

testkit::DrmFile jointObject() {
    testkit::DrmFile file;
    file.sections.push_back(testkit::waveDrmSection(7001, testkit::pcmWave(48000, testkit::sineSamples(4800, 300, 48000, 6000))));
    PlexBuilder b;
    file.sections.push_back(b.section(7100, b.wave(kLoop)));
    return file;
}

TEST(SoundEvents, JointSounds) {
    SoundRig rig({{"pc-w\\generalbank.drm", waves()},
                  {"pc-w\\hinge.drm", testkit::writeDrm(jointObject())},
                  {"pc-w\\bent.drm", {'b', 'a', 'd'}}});
    std::vector<game::JointSound>& events = rig.world->joints().jointSoundEventsForTest();
    events = {joint(101, 0, "hinge", {5, 0, 0}), joint(102, 0, "absent"), joint(103, 0, "bent")};
    rig.tick();
    Lines lines = rig.take();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "joint sound hinge uid 101 joint 0 start (0.0 units/s, 34.4 deg/s)");
    EXPECT_EQ(lines[1].rfind("qz-game: joint sound object bent: ", 0), 0u) << "a missing file says nothing";
    const uint32_t first = rig.sound->jointStates().at({101, 0}).loopHandle;
    EXPECT_EQ(rig.sound->player().instances.at(first).parameters[2], 34.4f);
    {
        const std::lock_guard lock(rig.mixer.mutex);
        EXPECT_TRUE(rig.mixer.sounds.contains(7001)) << "the object's bank is registered";
    }

    // Impacts: a first one plays the definition again; a weaker one only
    // clears the last strength, so any later one updates the running impact.
    events = {joint(101, 0, "hinge", {6, 0, 0}), joint(102, 0, "absent"), joint(103, 0, "bent")};
    events[0].impact = true;
    events[0].impactSpeed = 40;
    rig.tick();
    EXPECT_EQ(rig.take(), Lines{"joint sound hinge uid 101 joint 0 impact 40.0"}) << "each file is tried once";
    const uint32_t impact = rig.sound->jointStates().at({101, 0}).impactHandle;
    EXPECT_NE(impact, 0u);
    EXPECT_EQ(rig.sound->player().instances.at(impact).parameters[0], 40.0f);
    EXPECT_EQ(rig.sound->player().instances.at(first).position, glm::vec3(6, 0, 0)) << "the loop follows the joint";
    events[0].impactSpeed = -10;
    rig.tick();
    EXPECT_EQ(rig.sound->jointStates().at({101, 0}).lastImpact, 0.0f);
    EXPECT_EQ(rig.sound->player().instances.at(impact).parameters[0], 0.0f);
    events[0].impactSpeed = 3;
    rig.tick();
    EXPECT_EQ(rig.sound->jointStates().at({101, 0}).impactHandle, impact) << "not restarted";
    EXPECT_EQ(rig.sound->player().instances.at(impact).parameters[0], 3.0f);
    rig.take();

    // One tick without the joint: stop; then a new start and a new loop.
    events.clear();
    rig.tick();
    EXPECT_EQ(rig.take(), Lines{"joint sound uid 101 joint 0 stop"});
    events = {joint(101, 0, "hinge")};
    rig.tick();
    EXPECT_EQ(rig.take(), Lines{"joint sound hinge uid 101 joint 0 start (0.0 units/s, 34.4 deg/s)"});
    EXPECT_NE(rig.sound->jointStates().at({101, 0}).loopHandle, first);
}

TEST(SoundEvents, DrowningAndTheMotorcycleEngine) {
    testkit::DrmFile vessra;
    PlexBuilder drown;
    vessra.sections.push_back(drown.section(kDrowningSound, drown.wave(kTone)));
    testkit::DrmFile bike;
    PlexBuilder engine;
    bike.sections.push_back(engine.section(kBikeEngineSound, engine.wave(kLoop)));
    SoundRig rig({{"pc-w\\generalbank.drm", waves()},
                  {"pc-w\\vessra.drm", testkit::writeDrm(vessra)},
                  {"pc-w\\motorcycle.drm", testkit::writeDrm(bike)}});
    game::World& w = *rig.world;

    w.water().restoreBreath(-0.5f, w.water().submerged());
    w.combat().health().health = 0;
    rig.tick();
    EXPECT_TRUE(rig.take().empty()) << "a dead player does not drown";
    w.combat().health().health = 100;
    rig.tick();
    rig.tick(); // still playing: not started again
    EXPECT_EQ(rig.take(), Lines{"drowning: Vessra sound DTP 2315"});
    for (int k = 0; k < 10; ++k) rig.tick(); // the 0.1 s sound has ended
    EXPECT_EQ(rig.take(), Lines{"drowning: Vessra sound DTP 2315"});
    w.water().restoreBreath(1, w.water().submerged());
    for (int k = 0; k < 10; ++k) rig.tick();
    EXPECT_TRUE(rig.sound->player().instances.empty()) << "surfacing does not start it again";

    w.bikes().bikeForTest(5).uid = 5;
    w.bikes().bikeForTest(5).phase = game::BikePhase::Ride;
    w.bikes().bikeForTest(5).throttle = 0.5f;
    w.bikes().setRidingForTest(5);
    w.bikes().bikeForTest(5).speed = -6000;
    w.setTicks(119);
    rig.tick();
    EXPECT_EQ(rig.take(), (Lines{"bike engine start (DTP 13589)", "bike engine rpm 10000 throttle 350"}));
    const auto engineInstance = [&] {
        EXPECT_EQ(rig.sound->player().instances.size(), 1u);
        return rig.sound->player().instances.begin()->second;
    };
    EXPECT_EQ(engineInstance().parameters[2], 10000.0f);
    EXPECT_EQ(engineInstance().parameters[5], 350.0f);
    w.bikes().bikeForTest(5).speed = 0;
    rig.tick();
    EXPECT_EQ(engineInstance().parameters[2], 1500.0f);
    w.bikes().bikeForTest(5).phase = game::BikePhase::Dismount;
    rig.tick();
    rig.tick();
    EXPECT_EQ(rig.take(), Lines{"bike engine stop"});
    w.bikes().bikeForTest(5).phase = game::BikePhase::Ride;
    rig.tick();
    EXPECT_EQ(rig.take(), Lines{"bike engine start (DTP 13589)"});
}

TEST(SoundEvents, ABrokenMotorcycleFileIsReportedOnce) {
    SoundRig rig({{"pc-w\\motorcycle.drm", {'b', 'a', 'd'}}});
    rig.world->bikes().bikeForTest(5).uid = 5;
    rig.world->bikes().bikeForTest(5).phase = game::BikePhase::Ride;
    rig.world->bikes().setRidingForTest(5);
    ASSERT_NO_THROW(rig.tick());
    ASSERT_NO_THROW(rig.tick());
    const Lines lines = rig.take();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].rfind("qz-game: sound bank pc-w\\motorcycle.drm: ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], "bike engine missing (DTP 13589)");
    EXPECT_EQ(lines[2], "bike engine missing (DTP 13589)");
}

TEST(SoundEvents, VoiceLinesBecomeSubtitles) {
    SoundRig rig({{"pc-w\\audio\\streams\\two.mul", streamSaying("first\nsecond")},
                  {"pc-w\\audio\\streams\\one.mul", streamSaying("third")}});
    audio::SoundNode two;
    two.kind = audio::SoundNode::Stream;
    two.name = "two";
    rig.sound->player().play(&two, {}, 0);
    rig.tick();
    EXPECT_EQ(rig.take(), Lines{"voice two \"first\nsecond\""});
    EXPECT_EQ(rig.sound->previousSubtitle(), "first");
    EXPECT_EQ(rig.sound->currentSubtitle(), "second");
    // At the end of the 180th tick of the line it becomes the previous line.
    for (int k = 1; k < 179; ++k) rig.tick();
    EXPECT_EQ(rig.sound->currentSubtitle(), "second");
    rig.tick();
    EXPECT_EQ(rig.sound->currentSubtitle(), "");
    EXPECT_EQ(rig.sound->previousSubtitle(), "second");
}

const vrx::BigfileSet& sampleArchives() {
    static const vrx::BigfileSet set(testkit::processSampleInstall(), 1);
    return set;
}

TEST(SoundEvents, SampleSpeakerSetsItsReverbAndStartsItsVoiceLine) {
    const vrx::BigfileSet& bigfiles = sampleArchives();
    audio::Mixer mixer;
    Lines lines;
    GameSound sound(bigfiles, mixer, [&](const std::string& l) { lines.push_back(l); });
    const game::AnimLibrary anims;
    game::ObjectCaches caches;
    auto world = game::makeWorld([&](const std::string& n) { return game::loadUnit(caches, bigfiles, n); },
                                 "sample_sound", anims, game::Spawn{});
    world->script().loadPlayerScript(&bigfiles);
    sound.syncUnits(*world);
    sound.setUnitGeneration(world->units().generation());
    sound.attach(*world);
    for (int t = 0; t < 4; ++t) {
        world->tick({});
        sound.tick(*world);
    }
    std::vector<std::string> wanted = {"sfxmarker sample_sound #0 (id 41) start sound 0", "reverb sample_sound: room -1000 mB",
                                       "script sound 121 (sample_speaker) +20 3D DTP 200 at anchor",
                                       "voice sample_line \"Hello\""};
    size_t at = 0;
    for (const std::string& l : lines)
        if (at < wanted.size() && l.find(wanted[at]) != std::string::npos) ++at;
    EXPECT_EQ(at, wanted.size()) << testing::PrintToString(lines);
    {
        const std::lock_guard lock(mixer.mutex);
        EXPECT_EQ(mixer.reverb.properties.values, testkit::sample::kSoundReverb);
    }
    EXPECT_TRUE(sound.isScriptSoundPlaying(121, 20));
    EXPECT_FALSE(sound.isScriptSoundPlaying(121, 21));

    // Started again while it plays: moved, not restarted, nothing written.
    const script::Object* speaker = world->script().findObject(121);
    ASSERT_NE(speaker, nullptr);
    const vrx::Pointer none{0, 0};
    lines.clear();
    const size_t instances = sound.player().instances.size();
    EXPECT_TRUE(sound.scriptSound(*world, 121, 20, none, 3, 121));
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(sound.player().instances.size(), instances);
    // No such object: false. Mode 5 of a pair never started: true, nothing changes.
    EXPECT_FALSE(sound.scriptSound(*world, 999, 20, none, 1, 0));
    EXPECT_TRUE(sound.scriptSound(*world, 121, 77, none, 5, 0));
    EXPECT_TRUE(sound.isScriptSoundPlaying(121, 20));
    EXPECT_TRUE(sound.scriptSound(*world, 121, 20, none, 5, 0));
    EXPECT_FALSE(sound.isScriptSoundPlaying(121, 20));
    // A definition that does not parse: reported, false, parsed again next time.
    EXPECT_FALSE(sound.scriptSound(*world, 121, 30, {0, 0xFFFFF0}, 1, 0));
    EXPECT_FALSE(sound.scriptSound(*world, 121, 30, {0, 0xFFFFF0}, 1, 0));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("qz-game: script sound of 121: soundplex: ", 0), 0u) << lines[0];
}

} // namespace
} // namespace qz::app
