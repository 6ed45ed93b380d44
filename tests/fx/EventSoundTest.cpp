// The sound fields of effect events, read from event records of every
// kind: which sound they name, their counts and volume, and the events
// that carry none.
#include "fx/EventSound.h"
#include "support/fx/FxObject.h"

#include "FxFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>

namespace qz::fx {
namespace {

using testkit::FxEvent;
using testkit::FxTarget;

/// Each record alone in section 0 of a file whose section 1 is a target.
EventSound soundOf(const FxEvent& record) {
    testkit::DrmFile file;
    file.sections.push_back(testkit::eventSection(10, {record}));
    testkit::DrmSection target;
    target.type = 7;
    target.id = 11;
    target.data = std::vector<uint8_t>(64, 0);
    file.sections.push_back(target);
    const std::vector<Event> events = readEvents(test::parse(file), 0, 0);
    EXPECT_EQ(events.size(), 1u);
    return events.empty() ? EventSound{} : eventSound(events.front());
}

TEST(EventSound, EachKindNamesItsSoundFromItsRecord) {
    struct Case {
        std::string what;
        FxEvent record;
        uint8_t kind;
        vrx::Pointer sound;
        std::array<uint32_t, 3> dtp;
        std::array<uint8_t, 3> counts;
        float volume, volumeRange;
    };
    const Case cases[] = {
        {"a target: the record it points at", testkit::targetEvent(0, 12, 1, 2, FxTarget{1, 40}), 0, {1, 40}, {}, {}, 1, 0},
        {"a placed point: DTP A at +16, volume bytes at +14 and +15",
         testkit::pointEvent(7, -1, 100, 20, 6102, std::nullopt), 1, {0xFFFFFFFFu, 0}, {6102, 0, 0}, {}, 100 / 127.0f,
         20 / 127.0f},
        {"a placed point of 36 bytes: its extra words name no sound",
         testkit::pointEvent(7, 0, 127, 0, 6101, std::array<int32_t, 4>{1, 2, 3, 4}), 1, {0xFFFFFFFFu, 0}, {6101, 0, 0},
         {}, 1, 0},
        {"the owner's matrix: A, B, C at +20, +24, +28, counts at +10, +11, +12",
         testkit::ownerEvent(3, 0, 0x0502, 7, {6101, 6102, 200}), 3, {0xFFFFFFFFu, 0}, {6101, 6102, 200}, {2, 5, 7}, 1, 0},
        {"no choice at all", testkit::ownerEvent(3, 0, 0, 0, {6101, 6102, 200}), 3, {0xFFFFFFFFu, 0},
         {6101, 6102, 200}, {0, 0, 0}, 1, 0},
        {"a target slot without a relocation: no sound", testkit::targetEvent(0, 12, 1, 2, std::nullopt), kNoEventSound,
         {0xFFFFFFFFu, 0}, {}, {}, 1, 0},
        {"a command", testkit::fxEvent(0x2001, 4, 0, 3, 0, 0, 0), kNoEventSound, {0xFFFFFFFFu, 0}, {}, {}, 1, 0},
        {"a slot sound", testkit::fxEvent(0x2002, 4, 0, 96, 0, 0x0100, 0), kNoEventSound, {0xFFFFFFFFu, 0}, {}, {}, 1, 0},
    };
    for (const Case& c : cases) {
        const EventSound s = soundOf(c.record);
        EXPECT_EQ(s.kind, c.kind) << c.what;
        EXPECT_EQ(s.sound.section, c.sound.section) << c.what;
        EXPECT_EQ(s.sound.offset, c.sound.offset) << c.what;
        EXPECT_EQ(s.dtp, c.dtp) << c.what;
        EXPECT_EQ(s.counts, c.counts) << c.what;
        EXPECT_FLOAT_EQ(s.volume, c.volume) << c.what;
        EXPECT_FLOAT_EQ(s.volumeRange, c.volumeRange) << c.what;
        // The records hold no pitch or delay.
        EXPECT_EQ(s.semitones, 0.0f) << c.what;
        EXPECT_EQ(s.semitoneRange, 0.0f) << c.what;
        EXPECT_EQ(s.delay, 0.0f) << c.what;
        EXPECT_EQ(s.delayRange, 0.0f) << c.what;
    }
    EXPECT_EQ(soundOf(testkit::pointEvent(29, 0, 0, 0, 1, std::nullopt)).frame, 29u);
}

} // namespace
} // namespace qz::fx
