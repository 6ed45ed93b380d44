#include "game/combat/ClipDuration.h"
#include "game/combat/ObjectRef.h"

#include "formats/ObjectBase.h"
#include "game/GameFiles.h"
#include "support/anim/Animation.h"
#include "support/archive/ErrorText.h"
#include "support/anim/GameObject.h"

#include <gtest/gtest.h>

namespace qz::game {
namespace {

using testkit::GameAnimationEntry;
using testkit::GameEvent;
using testkit::GameObjectFile;

GameObjectFile withRecord() {
    GameObjectFile object;
    object.record = testkit::GameRecord{};
    object.record->bytes.u32(0x11).u32(0xB00B).zeros(24);
    object.record->offset = 16;
    return object;
}

vrx::Drm parsed(const GameObjectFile& object) { return vrx::parseDrm(testkit::gameObjectBytes(object)); }

TEST(LoadObjectDrm, FindsTheRecordInTheArchive) {
    unsigned recordSection = 0;
    testkit::gameObjectDrm(withRecord(), &recordSection);
    const testkit::GameFiles files({{"pc-w\\crate.drm", testkit::gameObjectBytes(withRecord())}});

    const std::optional<ObjectRef> crate = loadObjectDrm(files.set(), "crate");
    ASSERT_TRUE(crate);
    EXPECT_EQ(crate->baseSection, testkit::kGameBaseSection);
    EXPECT_EQ(crate->record, (vrx::Pointer{recordSection, 16}));
    EXPECT_EQ(crate->recordSection().data.readU32(16 + 4), 0xB00Bu);
    EXPECT_FALSE(loadObjectDrm(files.set(), "barrel"));
}

TEST(LoadObjectDrm, TakesTheRawWordWhereTheIdReferenceRuleFindsNothing) {
    GameObjectFile object = withRecord();
    object.baseReference = false;
    const vrx::Drm drm = parsed(object);
    EXPECT_EQ(testkit::formatErrorOf([&] { formats::objectBaseSection(drm); }),
              "object section without its ObjectBase DTP");
    EXPECT_TRUE(objectRecordOf(parsed(object)));
}

TEST(LoadObjectDrm, EmptyForEachMissingLink) {
    GameObjectFile noRecord = withRecord();
    noRecord.record.reset();
    EXPECT_FALSE(objectRecordOf(parsed(noRecord)));

    GameObjectFile wrongId = withRecord();
    wrongId.objectWord = 101;
    EXPECT_FALSE(objectRecordOf(parsed(wrongId)));

    // A first object section of 3 bytes; the second, good one is not consulted.
    testkit::DrmFile file = testkit::gameObjectDrm(withRecord());
    testkit::DrmSection shortObject = file.sections[0];
    shortObject.data = {100, 0, 0};
    shortObject.fifthList.clear();
    file.sections.insert(file.sections.begin(), shortObject);
    EXPECT_FALSE(objectRecordOf(vrx::parseDrm(testkit::writeDrm(file))));

    vrx::Drm noObject;
    EXPECT_FALSE(objectRecordOf(std::move(noObject)));
}

/// An object with the given animation entries and event sections.
ObjectRef objectWith(std::vector<GameAnimationEntry> entries, std::vector<testkit::DrmSection> sections) {
    GameObjectFile object = withRecord();
    object.animations = std::move(entries);
    object.sections = std::move(sections);
    std::optional<ObjectRef> ref = objectRecordOf(parsed(object));
    EXPECT_TRUE(ref);
    return std::move(*ref);
}

TEST(ReadClipEvents, WalksEventRecordsAndKeepsFrameAndValueApart) {
    const std::vector<GameEvent> events = {
        {0x1002, 20, 13, 7},   // event: frame 20, id 13, value 7
        {0x2001, 99, 14, 8},   // kind 1: not an event, 16 bytes long
        {0x0002, 5, 0, 0},     // an 8-byte event: its id and value are the next record's first words
        {0x3002, 30, -2, 600}, // 20 bytes
    };
    const ObjectRef ref = objectWith({{7, 500, "melee_kick_high"}}, {testkit::gameEventSection(500, events)});
    const ObjectClipEventMap map = readClipEvents(ref);
    ASSERT_EQ(map.size(), 1u);
    const ObjectClipEvents& kick = map.at("melee_kick_high");
    EXPECT_EQ(kick.animation, 7);
    ASSERT_EQ(kick.events.size(), 3u);
    EXPECT_EQ(kick.events[0], (ObjectClipEvent{13, 7, 20}));
    EXPECT_EQ(kick.events[1], (ObjectClipEvent{int16_t(0x3002), 30, 5})); // head and frame of the next record
    EXPECT_EQ(kick.events[2], (ObjectClipEvent{-2, 600, 30}));
}

TEST(ReadClipEvents, EndsAtTheLastWholeRecordAndReadsPastTheEndAsZero) {
    // Unterminated: the last record is an 8-byte event whose id and value lie past the end.
    const ObjectRef ref = objectWith({{1, 501, "a"}}, {testkit::gameEventSection(501, {{0x1002, 1, 4, 5}, {0x0002, 9, 0, 0}}, false)});
    const std::vector<ObjectClipEvent> events = readClipEvents(ref).at("a").events;
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1], (ObjectClipEvent{0, 0, 9}));

    // A record claiming more words than the section has ends the list after it.
    testkit::DrmSection cut = testkit::gameEventSection(502, {{0xF002, 3, 1, 1}, {0x1002, 4, 2, 2}}, false);
    cut.data.resize(4 + 8 + 8); // the first record is cut short: it still counts, the next does not fit
    const ObjectRef cutRef = objectWith({{1, 502, "b"}}, {cut});
    EXPECT_EQ(readClipEvents(cutRef).at("b").events.size(), 1u);
}

TEST(ReadClipEvents, EntriesByName) {
    const ObjectRef ref = objectWith(
        {
            {1, 600, "hosted_throw"},
            {2, 601, std::nullopt},     // no name pointer: skipped
            {3, 602, "hosted_throw"},   // the first entry of a name wins
            {4, 999, "hosted_pickup"},  // no event section: present without events
            {5, 601, ""},               // an empty name is a name
        },
        {testkit::gameEventSection(600, {{0x1002, 11, 83, 0}}), testkit::gameEventSection(601, {{0x1002, 1, 1, 1}}),
         testkit::gameEventSection(602, {{0x1002, 12, 83, 0}})});
    const ObjectClipEventMap map = readClipEvents(ref);
    ASSERT_EQ(map.size(), 3u);
    EXPECT_EQ(map.at("hosted_throw").animation, 1);
    EXPECT_EQ(map.at("hosted_throw").events.at(0).frame, 11);
    EXPECT_EQ(map.at("hosted_pickup"), (ObjectClipEvents{4, {}}));
    EXPECT_EQ(map.at("").events.size(), 1u);
}

TEST(ReadClipEvents, ListLengthLimit) {
    for (const uint32_t count : {kMaxObjectAnimations, kMaxObjectAnimations + 1}) {
        GameObjectFile object = withRecord();
        for (uint32_t k = 0; k < count; ++k)
            object.animations.push_back({uint16_t(k), 0, k == count - 1 ? std::optional<std::string>("last") : std::nullopt});
        const std::optional<ObjectRef> ref = objectRecordOf(parsed(object));
        ASSERT_TRUE(ref);
        EXPECT_EQ(readClipEvents(*ref).size(), count == kMaxObjectAnimations ? 1u : 0u) << count;
    }
    // No table pointer, or a count that says more than the table holds.
    GameObjectFile noPointer = withRecord();
    noPointer.animations = {{1, 0, "a"}};
    noPointer.animationPointer = false;
    EXPECT_TRUE(readClipEvents(*objectRecordOf(parsed(noPointer))).empty());
}

TEST(DrmClipDuration, FirstEntryWithAnAnimationSection) {
    testkit::AnimSection clip;
    clip.frameCount = 13;
    clip.frameTicks = 100; // 13 x 100 / 3000 s
    GameObjectFile object;
    object.animations = {{40, 0, "combat_shotgun_pump"}, {41, 0, "combat_shotgun_pump"}, {42, 0, "other"}};
    object.sections = {testkit::animationDrmSection(41, clip)};
    const vrx::Drm drm = parsed(object);
    EXPECT_EQ(drmClipDuration(drm, "combat_shotgun_pump"), float(1300.0 / 3000.0));
    EXPECT_EQ(drmClipDuration(drm, "other"), std::nullopt);
    EXPECT_EQ(drmClipDuration(drm, "Combat_shotgun_pump"), std::nullopt);
}

} // namespace
} // namespace qz::game
