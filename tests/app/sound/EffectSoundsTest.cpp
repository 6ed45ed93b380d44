// The effect runtime's sound hooks: animation event sounds (a record, a
// varied DTP id, one of three ids), effect slot sounds (start, restart,
// move, stop), the end of an owner's slot sounds, and the sample door's
// clip events heard in the mix.
#include "SoundRig.h"

#include "app/sound/EffectSounds.h"
#include "fx/EffectLibrary.h"
#include "fx/Runtime.h"
#include "support/audio/AudioBank.h"
#include "support/audio/AudioPlex.h"
#include "support/level/UberDoor.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

namespace qz::app {
namespace {

using test::SoundRig;
using test::toneIn;
using testkit::PlexBuilder;

constexpr uint32_t kWave = 7001;
constexpr uint32_t kDtpA = 900, kDtpB = 901, kDtpC = 902, kDtpSilent = 903;

/// An effect set's file: a 0.1 s wave, DTP ids A, B, C over it, a silent
/// one, and at section 6 a sound record (an Assignment over a reference to
/// A), at section 7 a record that is no sound-plex data.
std::shared_ptr<const vrx::Drm> effectFile() {
    testkit::DrmFile file;
    file.sections.push_back(
        testkit::waveDrmSection(kWave, testkit::pcmWave(48000, testkit::sineSamples(4800, 440, 48000, 9000))));
    for (uint32_t id : {kDtpA, kDtpB, kDtpC}) {
        PlexBuilder b;
        file.sections.push_back(b.section(id, b.wave(kWave)));
    }
    PlexBuilder silent;
    file.sections.push_back(silent.section(kDtpSilent, silent.silence(0.0f)));
    PlexBuilder unused;
    file.sections.push_back(unused.section(904, unused.wave(kWave)));
    PlexBuilder record;
    file.sections.push_back(record.section(905, record.assignment(record.reference(kDtpA), {})));
    testkit::DrmSection junk;
    junk.type = 7;
    junk.id = 906;
    junk.data = {0xFF, 0xFF, 0xFF, 0xFF};
    file.sections.push_back(junk);
    return std::make_shared<const vrx::Drm>(vrx::parseDrm(testkit::writeDrm(file)));
}

fx::ObjectFx effects(std::shared_ptr<const vrx::Drm> drm, const char* name = "sample_fx") {
    fx::ObjectFx fx;
    fx.name_ = name;
    fx.drm_ = std::move(drm);
    fx.soundSlots_ = {{6, 0, 0}, {-1, 0, 0}, {6, 0, 1}};
    return fx;
}

struct Bridges {
    SoundRig rig{{}};
    EffectSounds sounds{*rig.sound, [this] { return static_cast<unsigned long long>(rig.world->ticks()); },
                        [this](const std::string& l) { rig.lines.push_back(l); }};
    fx::ObjectFx fx = effects(effectFile());

    audio::SoundPlayer& player() { return rig.sound->player(); }
    uint32_t slotHandle(int owner, uint8_t slot, const fx::ObjectFx& set) {
        const auto it = rig.sound->slotSounds().find({owner, set.drm_.get(), slot});
        return it == rig.sound->slotSounds().end() ? 0 : it->second;
    }
};

TEST(EffectSounds, EventSoundsFindTheirSoundAndLogIt) {
    Bridges b;
    b.rig.world->setTicks(12);
    fx::EventSound record;
    record.frame = 7;
    record.sound = {6, 0};
    b.sounds.eventSound(b.fx, record, {1, 2, 3}, 4);
    fx::EventSound plain;
    plain.kind = 2;
    plain.frame = 9;
    plain.dtp = {kDtpB, kDtpC, kDtpA};
    b.sounds.eventSound(b.fx, plain, {0, 0, 0}, 0);
    fx::EventSound silent = plain;
    silent.dtp[0] = kDtpSilent;
    b.sounds.eventSound(b.fx, silent, {0, 0, 0}, 0);
    EXPECT_EQ(b.rig.take(), (std::vector<std::string>{"anim sound sample_fx frame 7 DTP 900 material 4",
                                                      "anim sound sample_fx frame 9 DTP 901 material 0",
                                                      "anim sound sample_fx frame 9 DTP 903 material 0 (silent)"}));
    // The file's bank came with the first sound; the instances sit where the events were.
    EXPECT_TRUE(b.rig.mixer.sounds.contains(kWave));
    ASSERT_EQ(b.player().instances.size(), 2u);
    EXPECT_EQ(b.player().instances.begin()->second.position, glm::vec3(1, 2, 3));
    EXPECT_EQ(b.player().instances.begin()->second.flags, 4u) << "the material code";

    // No file, an id the table lacks, no choice: no sound and no line.
    b.sounds.eventSound(effects(nullptr), plain, {}, 0);
    fx::EventSound unknown = plain;
    unknown.dtp[0] = 4242;
    b.sounds.eventSound(b.fx, unknown, {}, 0);
    fx::EventSound none;
    none.kind = fx::EventSound::OneOfThree;
    none.dtp = {kDtpA, kDtpB, kDtpC};
    b.sounds.eventSound(b.fx, none, {}, 0);
    EXPECT_TRUE(b.rig.take().empty());

    // A record that does not parse is reported once and plays nothing.
    fx::EventSound broken;
    broken.sound = {7, 0};
    b.sounds.eventSound(b.fx, broken, {}, 0);
    b.sounds.eventSound(b.fx, broken, {}, 0);
    const std::vector<std::string> lines = b.rig.take();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].rfind("qz-game: sample_fx sound record: ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], "anim sound sample_fx frame 0 DTP 0 material 0 (silent)");
}

TEST(EffectSounds, OneOfThreeFollowsTheCounts) {
    Bridges b;
    std::mt19937 reference; // the bridges' own generator, default seed
    fx::EventSound choice;
    choice.kind = fx::EventSound::OneOfThree;
    choice.dtp = {kDtpA, kDtpB, kDtpC};
    choice.counts = {2, 1, 1};
    // Draws 0 and 1 pick A, 2 picks B, 3 picks C.
    const uint32_t byDraw[4] = {kDtpA, kDtpA, kDtpB, kDtpC};
    std::map<uint32_t, int> seen;
    for (int i = 0; i < 64; ++i) {
        const uint32_t draw = std::uniform_int_distribution<uint32_t>(0, 3)(reference);
        b.sounds.eventSound(b.fx, choice, {}, 0);
        const std::vector<std::string> lines = b.rig.take();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], "anim sound sample_fx frame 0 DTP " + std::to_string(byDraw[draw]) + " material 0");
        ++seen[byDraw[draw]];
    }
    EXPECT_EQ(seen.size(), 3u) << "64 draws reach all three ids";
}

TEST(EffectSounds, VariedSoundsStayInTheirLimits) {
    Bridges b;
    fx::EventSound varied;
    varied.kind = fx::EventSound::Varied;
    varied.dtp[0] = kDtpA;
    varied.volume = 0.8f;
    varied.volumeRange = 0.5f;
    varied.semitones = 50.0f;
    varied.semitoneRange = 30.0f;
    varied.delay = -1.0f;
    float lowest = 1, highest = 0, lowPitch = 60, highPitch = -60;
    for (int i = 0; i < 200; ++i) {
        b.sounds.eventSound(b.fx, varied, {}, 0);
        const std::vector<std::string> lines = b.rig.take();
        ASSERT_EQ(lines.size(), 1u);
        float volume = -1, semitones = 0, delay = -1;
        ASSERT_EQ(std::sscanf(lines[0].c_str(), "anim sound sample_fx frame 0 DTP 900 material 0 volume %f semitones %f delay %f",
                              &volume, &semitones, &delay),
                  3)
            << lines[0];
        lowest = std::min(lowest, volume);
        highest = std::max(highest, volume);
        lowPitch = std::min(lowPitch, semitones);
        highPitch = std::max(highPitch, semitones);
        EXPECT_EQ(delay, 0.0f) << "a delay below 0 plays at once";
    }
    EXPECT_GE(lowest, 0.3f);
    EXPECT_EQ(highest, 1.0f) << "draws above 1 are limited to 1";
    EXPECT_GE(lowPitch, 20.0f);
    EXPECT_EQ(highPitch, 60.0f);
    // Every start played at once: each instance has its voice.
    for (const auto& [handle, instance] : b.player().instances) EXPECT_EQ(instance.voices.size(), 1u);

    // A range that is not a number draws and ends at a limit.
    fx::EventSound odd = varied;
    odd.volumeRange = std::numeric_limits<float>::quiet_NaN();
    odd.semitoneRange = 0;
    odd.semitones = -2;
    b.sounds.eventSound(b.fx, odd, {}, 0);
    EXPECT_EQ(b.rig.take(), (std::vector<std::string>{
                                "anim sound sample_fx frame 0 DTP 900 material 0 volume 1.00 semitones -2.00 delay 0.00"}));
    EXPECT_EQ(b.player().instances.rbegin()->second.basePitch, -2.0f);
}

TEST(EffectSounds, DelayedSoundsStartLaterAndAreNeverSilent) {
    Bridges b;
    fx::EventSound later;
    later.kind = fx::EventSound::Varied;
    later.dtp[0] = kDtpSilent; // lasts no time at all
    later.delay = 0.5f;
    b.sounds.eventSound(b.fx, later, {}, 0);
    EXPECT_EQ(b.rig.take(), (std::vector<std::string>{
                                "anim sound sample_fx frame 0 DTP 903 material 0 volume 1.00 semitones 0.00 delay 0.50"}));
    later.dtp[0] = kDtpA;
    later.volume = 0.5f;
    b.sounds.eventSound(b.fx, later, {}, 0);
    b.rig.take();
    ASSERT_EQ(b.player().instances.size(), 2u);
    const uint32_t handle = b.player().instances.rbegin()->first;
    const audio::SoundPlayer::Instance& waiting = b.player().instances.at(handle);
    EXPECT_TRUE(waiting.voices.empty());
    ASSERT_EQ(waiting.scheduled.size(), 1u);
    EXPECT_DOUBLE_EQ(waiting.scheduled[0].time, 0.5);
    EXPECT_EQ(waiting.scheduled[0].volume, 0.5f);
    for (int i = 0; i < 29; ++i) b.player().update(1.0 / 60.0);
    EXPECT_TRUE(b.player().instances.at(handle).voices.empty()) << "not yet at 29 ticks";
    for (int i = 0; i < 2; ++i) b.player().update(1.0 / 60.0);
    EXPECT_EQ(b.player().instances.at(handle).voices.size(), 1u) << "started at 0.5 s";
}

TEST(EffectSounds, SlotSoundsStartMoveRestartAndStop) {
    Bridges b;
    b.rig.world->setTicks(3);
    b.sounds.slotSound(b.fx, 0, 2, 5, {10, 0, 0}, 1);
    const uint32_t first = b.slotHandle(5, 0, b.fx);
    ASSERT_NE(first, 0u);
    EXPECT_EQ(b.rig.take(), (std::vector<std::string>{"slot sound sample_fx owner 5 slot 0"}));

    // Moving a playing slot moves its instance and logs nothing.
    b.sounds.slotSound(b.fx, 0, 1, 5, {20, 0, 0}, 1);
    EXPECT_EQ(b.player().instances.at(first).position, glm::vec3(20, 0, 0));
    EXPECT_TRUE(b.rig.take().empty());

    // Starting it again ends the old instance at once.
    b.sounds.slotSound(b.fx, 0, 7, 5, {30, 0, 0}, 1);
    const uint32_t second = b.slotHandle(5, 0, b.fx);
    EXPECT_NE(second, first);
    EXPECT_FALSE(b.player().isActive(first));
    EXPECT_TRUE(b.player().isActive(second));
    EXPECT_EQ(b.rig.take(), (std::vector<std::string>{"slot sound sample_fx owner 5 slot 0"}));

    // Once the 0.1 s sound has ended, a move starts it again.
    for (int i = 0; i < 30; ++i) {
        b.rig.mixer.mix(b.rig.block.data(), b.rig.block.size() / 2);
        b.player().update(1.0 / 60.0);
    }
    ASSERT_FALSE(b.player().isActive(second));
    b.sounds.slotSound(b.fx, 0, 1, 5, {40, 0, 0}, 1);
    const uint32_t third = b.slotHandle(5, 0, b.fx);
    EXPECT_NE(third, second);
    EXPECT_EQ(b.player().instances.at(third).position, glm::vec3(40, 0, 0));
    EXPECT_EQ(b.rig.take(), (std::vector<std::string>{"slot sound sample_fx owner 5 slot 0"}));

    // Stop: the entry goes; a second stop and a stop of an unknown slot do nothing.
    b.sounds.slotSound(b.fx, 0, 0, 5, {}, 1);
    EXPECT_EQ(b.slotHandle(5, 0, b.fx), 0u);
    EXPECT_FALSE(b.player().isActive(third)) << "stopped";
    b.sounds.slotSound(b.fx, 0, 0, 5, {}, 1);
    b.sounds.slotSound(b.fx, 2, 0, 5, {}, 1);
    EXPECT_TRUE(b.rig.sound->slotSounds().empty());

    // A slot without sound, past the table, or a set without a file: nothing.
    b.sounds.slotSound(b.fx, 1, 2, 5, {}, 1);
    b.sounds.slotSound(b.fx, 3, 2, 5, {}, 1);
    b.sounds.slotSound(effects(nullptr), 0, 2, 5, {}, 1);
    EXPECT_TRUE(b.rig.sound->slotSounds().empty());
    EXPECT_TRUE(b.rig.take().empty());
}

TEST(EffectSounds, RemovingAnOwnerStopsItsSlotsOnEveryFile) {
    Bridges b;
    const fx::ObjectFx other = effects(effectFile(), "other_fx");
    for (int owner : {4, 5, 6}) {
        b.sounds.slotSound(b.fx, 0, 2, owner, {}, 0);
        b.sounds.slotSound(b.fx, 2, 2, owner, {}, 0);
        b.sounds.slotSound(other, 0, 2, owner, {}, 0);
    }
    ASSERT_EQ(b.rig.sound->slotSounds().size(), 9u);
    const uint32_t kept = b.slotHandle(6, 0, other);
    const uint32_t gone = b.slotHandle(5, 0, other);
    b.sounds.ownerRemoved(5);
    EXPECT_EQ(b.rig.sound->slotSounds().size(), 6u);
    for (const auto& [key, handle] : b.rig.sound->slotSounds()) EXPECT_NE(key.owner, 5);
    EXPECT_FALSE(b.player().isActive(gone));
    EXPECT_TRUE(b.player().isActive(kept));
    b.sounds.ownerRemoved(99);
    EXPECT_EQ(b.rig.sound->slotSounds().size(), 6u);
}

TEST(EffectSounds, BanksRegisterOncePerFile) {
    SoundRig rig({});
    const std::shared_ptr<const vrx::Drm> drm = effectFile();
    rig.sound->addBank(effects(nullptr));
    EXPECT_EQ(rig.sound->sounds().find(kDtpA), nullptr);
    rig.sound->addBank(effects(drm, "one"));
    ASSERT_NE(rig.sound->sounds().find(kDtpA), nullptr);
    EXPECT_TRUE(rig.mixer.sounds.contains(kWave));
    // A second set over the same file adds nothing: the wave dropped from
    // the mixer is not loaded again.
    rig.mixer.sounds.erase(kWave);
    rig.sound->addBank(effects(drm, "two"));
    EXPECT_FALSE(rig.mixer.sounds.contains(kWave));
    // Sound records are parsed once per place in a file.
    const fx::ObjectFx fx = effects(drm);
    EXPECT_EQ(rig.sound->soundAt(fx, {6, 0}), rig.sound->soundAt(effects(drm, "again"), {6, 0}));
    EXPECT_EQ(rig.sound->soundAt(fx, {6, 0})->kind, audio::SoundNode::Assignment);
}

bool silent(const std::vector<float>& block) {
    for (float v : block)
        if (v != 0.0f) return false;
    return true;
}

// The sample door's "open" clip, played from its start: each event with a
// sound is heard from the tick its frame is reached, as its own tone, and
// the event without a placement and the choice without counts add nothing.
TEST(EffectSounds, TheSampleDoorsClipEventsSoundWhereTheyFire) {
    SoundRig rig({{testkit::door::kFile, testkit::writeDrm(testkit::sampleDoorFile())}});
    EffectSounds sounds{*rig.sound, [&rig] { return static_cast<unsigned long long>(rig.world->ticks()); },
                        [&rig](const std::string& l) { rig.lines.push_back(l); }};
    fx::EffectLibrary library(rig.bigfiles.get());
    const std::shared_ptr<const fx::ObjectFx> door = library.loadObjectFx(testkit::door::kName, nullptr);
    ASSERT_TRUE(door);
    ASSERT_TRUE(door->animEvents_.contains("open"));
    fx::Runtime runtime;
    runtime.setEventHook([&sounds](const fx::ObjectFx& fx, const fx::Event& event, glm::vec3 at, unsigned char sub) {
        sounds.eventSound(fx, event, at, sub);
    });
    std::vector<std::vector<float>> mix; // one block a tick
    for (int tick = 0; tick < 70; ++tick) {
        // The clip's frames (30 a second) that this tick passes.
        runtime.runTimedEvents(door, door->animEvents_.at("open"), glm::mat4(1.0f), testkit::door::kObjectId, 0,
                               float(tick) / 2.0f, float(tick + 1) / 2.0f);
        rig.tick();
        mix.push_back(rig.block);
    }
    namespace d = testkit::door;
    EXPECT_EQ(rig.take(), (std::vector<std::string>{
                              "anim sound sample_door frame 6 DTP 7022 material 0",
                              "anim sound sample_door frame 12 DTP 7023 material 0 volume 0.79 semitones 0.00 delay 0.00",
                              "anim sound sample_door frame 18 DTP 7024 material 0"}));
    struct Heard {
        uint16_t frame;
        float hz;
    };
    const Heard heard[] = {{d::kRecordFrame, d::kRecordToneHz},
                           {d::kVariedFrame, d::kVariedToneHz},
                           {d::kChoiceFrame, d::kChoiceToneHz}};
    const float tones[] = {d::kRecordToneHz, d::kVariedToneHz, d::kChoiceToneHz};
    size_t quietFrom = 0;
    for (const Heard& h : heard) {
        const size_t at = size_t(2 * h.frame);
        for (size_t t = quietFrom; t < at; ++t) EXPECT_TRUE(silent(mix[t])) << "tick " << t << " before frame " << h.frame;
        for (size_t t = at; t < at + 6; ++t) {
            const float strength = toneIn(mix[t], h.hz);
            EXPECT_GT(strength, 0.05f) << "tick " << t << " of frame " << h.frame;
            for (float other : tones)
                if (other != h.hz) EXPECT_LT(toneIn(mix[t], other), strength / 4) << "tick " << t << ": " << other << " Hz";
        }
        quietFrom = at + 7; // 0.1 s is six ticks' mixing
    }
    for (size_t t = quietFrom; t < mix.size(); ++t) EXPECT_TRUE(silent(mix[t])) << "tick " << t << " after the last sound";
}

} // namespace
} // namespace qz::app
