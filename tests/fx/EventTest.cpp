#include "fx/Event.h"
#include "support/archive/Bytes.h"
#include "support/archive/ErrorText.h"
#include "support/fx/FxObject.h"

#include "FxFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qz::fx {
namespace {

using testkit::Bytes;
using testkit::DrmFile;
using testkit::DrmSection;
using testkit::FxEvent;
using testkit::FxTarget;

/// A plain dtpdata section holding `data`, no relocations.
DrmSection rawSection(uint32_t id, std::vector<uint8_t> data) {
    DrmSection s;
    s.type = 7;
    s.id = id;
    s.data = std::move(data);
    return s;
}

std::vector<Event> eventsOf(const std::vector<DrmSection>& sections, uint32_t offset = 0) {
    DrmFile file;
    file.sections = sections;
    return readEvents(test::parse(file), 0, offset);
}

/// Every member of two commands, named in the failure.
void expectCommand(const Command& a, const Command& e) {
    EXPECT_EQ(a.type, e.type);
    EXPECT_EQ(a.index, e.index);
    EXPECT_EQ(a.segment, e.segment);
    EXPECT_EQ(a.count, e.count);
    EXPECT_EQ(a.name, e.name);
    EXPECT_EQ(a.values[0], e.values[0]);
    EXPECT_EQ(a.values[1], e.values[1]);
    EXPECT_EQ(a.placement, e.placement);
    EXPECT_EQ(a.placementFlag, e.placementFlag);
    EXPECT_EQ(a.placementSegment, e.placementSegment);
    EXPECT_EQ(a.targetSection, e.targetSection);
    EXPECT_EQ(a.targetOffset, e.targetOffset);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(a.params[k], e.params[k]) << "params " << k;
    EXPECT_EQ(a.paramWord, e.paramWord);
    EXPECT_EQ(a.paramByte, e.paramByte);
    EXPECT_FLOAT_EQ(a.scales[0], e.scales[0]);
    EXPECT_FLOAT_EQ(a.scales[1], e.scales[1]);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(a.extra[k], e.extra[k]) << "extra " << k;
}

/// A record's bytes with `code` changed (and, when given, cut or padded to
/// the length that code gives).
FxEvent withCode(FxEvent e, uint16_t code) {
    e.bytes[0] = uint8_t(code);
    e.bytes[1] = uint8_t(code >> 8);
    e.bytes.resize(4 * (2 + size_t(code >> 12)), 0);
    return e;
}

TEST(Events, DecodesTheFieldsOfEachKind) {
    const std::vector<FxEvent> records = {
        testkit::namedCommandEvent(5, "shake_big", 0.5f, 2.0f),
        testkit::namedCommandEvent(6, std::nullopt, 3.0f, 4.0f),
        testkit::targetEvent(0x0010, 7, 0x03, -2, FxTarget{1, 12}),
        testkit::targetEvent(0, 8, 0x02, 5, std::nullopt),
        testkit::pointEvent(9, -3, 127, 254, 77, std::nullopt),
        testkit::pointEvent(10, 4, 0, 63, -5, std::array<int32_t, 4>{1, -2, 3, -4}),
        testkit::ownerEvent(11, 30, 0x1234, 0x56, {7, -8, 9}),
        testkit::fxEvent(0x2002, 12, 'x', 96, 0x0003, 0x0201, 9),
        testkit::fxEvent(0x2001, 13, 0, 13, 1, 2, 3),                     // type 13 in 16 bytes: no name read
        withCode(testkit::pointEvent(14, 4, 1, 2, 3, std::nullopt), 0x2000), // sub-kind 1 in 16 bytes
        withCode(testkit::ownerEvent(15, 30, 1, 2, {1, 2, 3}), 0x5003),     // kind 3 in 28 bytes
    };
    const std::vector<Event> events = eventsOf({testkit::eventSection(1, records), rawSection(2, std::vector<uint8_t>(64))});
    ASSERT_EQ(events.size(), records.size());

    std::vector<Command> want(records.size());
    want[0].type = 13;
    want[0].name = "shake_big";
    want[0].values[0] = 0.5f;
    want[0].values[1] = 2.0f;
    want[1].type = 13;
    want[1].values[0] = 3.0f;
    want[1].values[1] = 4.0f;
    want[2].type = 0x0300; // sub-kind 0 and the flags byte
    want[2].index = uint16_t(-2);
    want[2].placement = 0;
    want[2].placementFlag = 1;
    want[2].placementSegment = -2;
    want[2].targetSection = 1;
    want[2].targetOffset = 12;
    want[3].type = 0x0200;
    want[3].index = 5;
    want[3].placementSegment = 5;
    want[4].type = int16_t(0xFD01);
    want[4].count = 0xFE7F; // the two scale bytes
    want[4].placement = 1;
    want[4].placementSegment = -3;
    want[4].scales[0] = 1.0f;
    want[4].scales[1] = 2.0f;
    want[4].params[0] = 77;
    want[5].type = 0x0401;
    want[5].count = 0x3F00;
    want[5].placement = 1;
    want[5].placementSegment = 4;
    want[5].scales[0] = 0.0f;
    want[5].scales[1] = 63.0f / 127.0f;
    want[5].params[0] = -5;
    want[5].extra[0] = 1;
    want[5].extra[1] = -2;
    want[5].extra[2] = 3;
    want[5].extra[3] = -4;
    want[6].type = 30;
    want[6].index = 0x1234;
    want[6].segment = 0x56;
    want[6].placement = 3;
    want[6].paramWord = 0x1234;
    want[6].paramByte = 0x56;
    want[6].params[0] = 7;
    want[6].params[1] = -8;
    want[6].params[2] = 9;
    want[7].type = 96;
    want[7].index = 3;
    want[7].segment = 0x0201;
    want[7].count = 9;
    want[8].type = 13;
    want[8].index = 1;
    want[8].segment = 2;
    want[8].count = 3;
    want[9].type = 0x0401;
    want[9].count = 0x0201;
    want[10].type = 30;
    want[10].index = 1;
    want[10].segment = 2;
    for (size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE("record " + std::to_string(i));
        EXPECT_EQ(events[i].code, uint16_t(records[i].bytes[0] | records[i].bytes[1] << 8));
        expectCommand(events[i].command, want[i]);
    }
    EXPECT_EQ(events[2].time, 7);
    EXPECT_EQ(events[7].mark, 'x');
    EXPECT_EQ(events[10].time, 15);
}

TEST(Events, WhereAListEnds) {
    const std::vector<uint8_t> two = Bytes().u16(0x0001).u16(4).zeros(4).u16(0x0002).u16(5).zeros(4).data();
    struct Case {
        const char* what;
        std::vector<uint8_t> data;
        uint32_t offset;
        std::vector<uint16_t> times;
    } cases[] = {
        {"a start within 1 byte of the end", Bytes().zeros(9).data(), 9, {}},
        {"a start at the end", Bytes().zeros(8).data(), 8, {}},
        {"a start past the end", Bytes().zeros(8).data(), 4000, {}},
        {"a first code of 0xFFFF", Bytes().u16(0xFFFF).u16(3).zeros(4).data(), 0, {}},
        {"no end code: the section's end", two, 0, {4, 5}},
        {"0xFFFF after two records", Bytes(two).u16(0xFFFF).data(), 0, {4, 5}},
        {"a start at 4", Bytes().u32(0xFFFFFFFF).raw(two).data(), 4, {4, 5}},
        {"15 extra words make a 68-byte record",
         Bytes().u16(0xF001).u16(1).zeros(64).u16(0x0001).u16(2).zeros(4).data(), 0, {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint16_t> times;
        for (const Event& e : eventsOf({rawSection(1, c.data)}, c.offset)) times.push_back(e.time);
        EXPECT_EQ(times, c.times);
    }
}

TEST(Events, ARecordPastTheEndKeepsItsHeaderFields) {
    // A 24-byte named command of which 13 bytes are in the section: code,
    // time, mark, type and index are there, a byte of the segment too.
    std::vector<uint8_t> data = Bytes().u16(0x4001).u16(3).u8('.').zeros(3).u16(13).u16(0x0102).u8(0x34).data();
    const std::vector<Event> events = eventsOf({rawSection(1, data)});
    ASSERT_EQ(events.size(), 1u);
    const Event& e = events[0];
    EXPECT_EQ(e.code, 0x4001);
    EXPECT_EQ(e.time, 3);
    EXPECT_EQ(e.mark, '.');
    Command want;
    want.type = 13;
    want.index = 0x0102;
    want.segment = 0x34;
    expectCommand(e.command, want); // no name and the default values: the record is not decoded
}

TEST(Events, TheRelocationBlockIsReadOnlyForAPointerSlot) {
    // A block that claims two local relocations and holds none.
    const std::vector<uint8_t> broken = Bytes().u32(2).u32(0).u32(0).u32(0).u32(0).data();
    DrmSection plain = testkit::eventSection(1, {testkit::fxEvent(0x2001, 1, 0, 3, 0, 0, 0)});
    plain.relocationOverride = broken;
    EXPECT_EQ(eventsOf({plain}).size(), 1u);

    DrmSection named = testkit::eventSection(1, {testkit::namedCommandEvent(1, std::nullopt, 1, 2)});
    named.relocationOverride = broken;
    EXPECT_EQ(testkit::formatErrorOf([&] { eventsOf({named}); }), "truncated read at offset 20");
}

TEST(Events, Activity) {
    const auto event = [](uint16_t code, int16_t type, uint16_t index, uint16_t segment, uint8_t placement) {
        Event e;
        e.code = code;
        e.command.type = type;
        e.command.index = index;
        e.command.segment = segment;
        e.command.placement = placement;
        return e;
    };
    struct Case {
        const char* what;
        Event event;
        bool active;
    } cases[] = {
        {"a command", event(0x2001, 3, 0, 0, 255), true},
        {"a command with bit 2: code & 7 is 5", event(0x2005, 3, 0, 0, 255), false},
        {"a placement", event(0x2000, 0, 0, 0, 0), true},
        {"a placement with bit 2", event(0x2004, 0, 0, 0, 0), false},
        {"kind 3 placed by the owner", event(0x6003, 0, 0, 0, 3), true},
        {"kind 0 without a placement", event(0x2000, 0, 0, 0, 255), false},
        {"a slot sound", event(0x2002, 96, 0x0100, 0x0203, 255), true},
        {"a slot sound whose index has 0xFF low", event(0x2002, 96, 0x01FF, 0x0203, 255), false},
        {"a slot sound whose segment has 0xFF low", event(0x2002, 96, 0x0100, 0x02FF, 255), false},
        {"kind 2 of another type", event(0x2002, 95, 0, 0, 255), false},
        {"a slot sound with bit 2", event(0x2006, 96, 0, 0, 255), false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.event.isActive(), c.active) << c.what;
}

} // namespace
} // namespace qz::fx
