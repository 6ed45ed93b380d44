// The compiled class loader against classes written by the script assembler.
#include "script/vm/ReadProgram.h"

#include "script/vm/ScriptSection.h"
#include "support/archive/Bytes.h"
#include "support/archive/ErrorText.h"
#include "support/script/ScriptAssembler.h"
#include "vrx/Drm.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace qz::script::vm {
namespace {

namespace sa = testkit::script;
using testkit::formatErrorOf;

vrx::Drm parse(const sa::Assembly& a) { return vrx::parseDrm(testkit::writeDrm(a.file)); }

/// A class with every kind of member default, a class body, a handler with
/// parameters, locals and operand words, a native and a state table.
sa::ClassDef richClass() {
    sa::ClassDef c;
    c.id = 500;
    c.name = "instance";
    c.baseId = 400;
    c.fields = {
        sa::member(1, 8, sa::inPlace(42)),
        sa::member(3, 12, sa::pointed(7), 77),
        sa::member(11, 16, sa::named(0x1234, "rumble_a", {5, 6, 7, 8, 9, 10, 11}), 90),
        sa::member(4, 28, sa::Default{.kind = sa::Default::Kind::None, .word = 99}),
    };
    sa::MemberDef typed = sa::member(0x84, 20);
    typed.typeRecord = true;
    typed.recordTypeId = 60;
    typed.elementTypeId = 61;
    c.fields.push_back(typed);
    c.events = {-1, 3, 2};
    c.functions = {
        sa::body({sa::op(3, 5), sa::op(2), sa::plain(42)}),
        sa::handler(3,
                    {sa::op(3, 0xFFFFFF), sa::op(5), sa::text("hello"), sa::text("world"), sa::op(0x66),
                     sa::pointer(sa::function(0)), sa::idRef(3566, 3), sa::idRef(77, 5), sa::op(2), sa::idRef(5),
                     sa::plain(9)},
                    {4, 8}, 0x12),
        sa::nativeFunction(7),
    };
    c.functions[1].locals = {sa::member(1, 0, sa::inPlace(1)), sa::member(4, 6)};
    c.states = {sa::function(0), std::nullopt, sa::descriptor(1)};
    return c;
}

TEST(ReadProgram, DecodesHeaderMembersFunctionsAndStates) {
    const sa::Assembly a = sa::assemble({richClass()});
    const vrx::Drm drm = parse(a);
    const ScriptClass c = readProgram(drm, 0);
    const sa::ClassLayout& l = a.layouts[0];

    EXPECT_EQ(c.id, 500u);
    EXPECT_EQ(c.baseId, 400u);
    EXPECT_EQ(c.name, "instance");

    ASSERT_EQ(c.fields.size(), 5u);
    EXPECT_EQ(c.fields[0].slot, 8);
    EXPECT_TRUE(c.fields[0].hasValue && c.fields[0].inPlace);
    EXPECT_EQ(c.fields[0].value, 42u);
    EXPECT_EQ(c.fields[1].typeId, 77u);
    EXPECT_TRUE(c.fields[1].hasValue);
    EXPECT_FALSE(c.fields[1].inPlace);
    EXPECT_EQ(c.fields[1].value, 7u);
    const Member& named = c.fields[2];
    EXPECT_EQ(named.typeId, 90u);
    EXPECT_TRUE(named.hasValue && named.hasExtra && named.target.has_value());
    EXPECT_EQ(named.value, 0x1234u);
    EXPECT_EQ(named.extra, 5u);
    EXPECT_EQ(named.name, "rumble_a");
    EXPECT_EQ(named.words, (std::array<uint32_t, 6>{5, 6, 7, 8, 9, 10}));
    EXPECT_FALSE(c.fields[3].hasValue) << "a text member has no in-place default";
    EXPECT_EQ(c.fields[4].typeId, 60u);
    EXPECT_EQ(c.fields[4].elementTypeId, 61u);
    EXPECT_FALSE(c.fields[4].hasValue);

    EXPECT_EQ(c.events, (std::vector<int16_t>{-1, 3, 2}));

    ASSERT_EQ(c.functions.size(), 3u);
    const Function& bodyFn = c.functions[0];
    EXPECT_EQ(bodyFn.key, (vrx::Pointer{0, l.functionEntries[0]}));
    EXPECT_EQ(bodyFn.number, -1);
    EXPECT_EQ(bodyFn.descriptor, (vrx::Pointer{}));
    EXPECT_EQ(bodyFn.paramCount, 0);
    EXPECT_EQ(bodyFn.resultType, 0);
    EXPECT_EQ(bodyFn.wordCount, 3u);
    ASSERT_EQ(bodyFn.code.size(), 2u);
    EXPECT_EQ(bodyFn.code[0].op, 3);
    EXPECT_EQ(bodyFn.code[0].operand, 5);
    EXPECT_EQ(bodyFn.code[0].position, 0u);
    EXPECT_EQ(bodyFn.code[1].op, 2);
    EXPECT_EQ(bodyFn.code[1].position, 1u);
    EXPECT_EQ(bodyFn.code[1].immediate, 42);

    const Function& h = c.functions[1];
    EXPECT_EQ(h.number, 3);
    EXPECT_EQ(h.descriptor, (vrx::Pointer{0, l.descriptors[1]}));
    EXPECT_EQ(h.params, (std::vector<uint16_t>{4, 8}));
    EXPECT_EQ(h.paramCount, 2);
    EXPECT_EQ(h.resultType, 2) << "only the low four bits of the result byte";
    EXPECT_EQ(h.localCount, 2);
    EXPECT_EQ(h.locals[1].slot, 6);
    EXPECT_EQ(h.wordCount, 11u);
    ASSERT_EQ(h.code.size(), 4u);
    EXPECT_EQ(h.code[0].operand, -1);
    EXPECT_EQ(h.code[1].op, 5);
    EXPECT_EQ(h.code[1].pointers.size(), 2u);
    EXPECT_EQ(h.code[1].text, "world") << "a second text pointer replaces the text";
    EXPECT_EQ(h.code[2].op, 0x66);
    EXPECT_EQ(h.code[2].position, 4u);
    ASSERT_EQ(h.code[2].pointers.size(), 1u);
    EXPECT_EQ(h.code[2].pointers[0], bodyFn.key);
    EXPECT_EQ(h.code[2].resourceId, 77u) << "the last id-reference word, list 3 or 5";
    EXPECT_EQ(h.code[3].op, 2);
    EXPECT_EQ(h.code[3].resourceId, 5u);
    EXPECT_EQ(h.code[3].immediate, 9) << "an id-reference word keeps the immediate pending";

    EXPECT_TRUE(c.functions[2].native);
    EXPECT_EQ(c.functions[2].number, 7);
    EXPECT_EQ(c.functions[2].wordCount, 0u);

    EXPECT_EQ(c.states, (std::vector<vrx::Pointer>{bodyFn.key, {}, h.descriptor}));
}

TEST(ReadProgram, DefaultsAndNamesFollowTheMemberRules) {
    sa::ClassDef c;
    c.id = 1;
    sa::Default noTarget = sa::named(3, "x");
    noTarget.namedTarget = false;
    sa::Default nameAt4 = sa::named(4, std::nullopt);
    nameAt4.nameAt4 = "via_four";
    sa::Default longName = sa::named(5, std::string(300, 'n'));
    sa::Default controlChar = sa::named(6, std::string("ab\x01" "cd"));
    sa::Default atEnd = sa::named(8, "end", {21});
    atEnd.recordAtSectionEnd = true;
    c.fields = {sa::member(10, 0, noTarget), sa::member(11, 4, nameAt4), sa::member(10, 8, longName),
                sa::member(10, 12, controlChar), sa::member(0x81, 16, sa::inPlace(9)), sa::member(10, 20, atEnd)};
    c.word24 = 1234; // a plain word, no id reference: no base
    const vrx::Drm drm = parse(sa::assemble({c}));
    const ScriptClass r = readProgram(drm, 0);
    EXPECT_EQ(r.baseId, 0u);
    EXPECT_FALSE(r.fields[0].hasValue) << "a named default whose record holds no pointer";
    EXPECT_FALSE(r.fields[0].target.has_value());
    EXPECT_EQ(r.fields[1].name, "via_four");
    EXPECT_EQ(r.fields[1].value, 4u);
    EXPECT_EQ(r.fields[2].name, std::string(256, 'n'));
    EXPECT_EQ(r.fields[3].name, "ab");
    EXPECT_FALSE(r.fields[4].hasValue) << "bit-7 types take no in-place default";
    // The record at the section's end: its word, then one word before the end.
    EXPECT_EQ(r.fields[5].value, 8u);
    EXPECT_EQ(r.fields[5].name, "end");
}

TEST(ReadProgram, NamedRecordAtTheSectionEndKeepsZeroWords) {
    sa::ClassDef c;
    c.id = 1;
    sa::Default d = sa::named(8, std::nullopt, {21});
    d.recordAtSectionEnd = true;
    c.fields = {sa::member(10, 0, d)};
    sa::Assembly a = sa::assemble({c});
    const vrx::Drm drm = parse(a);
    const ScriptClass r = readProgram(drm, 0);
    EXPECT_TRUE(r.fields[0].hasExtra);
    EXPECT_EQ(r.fields[0].extra, 21u);
    EXPECT_EQ(r.fields[0].words, (std::array<uint32_t, 6>{21, 0, 0, 0, 0, 0}));

    // Only 4 bytes left from R: no second word at all.
    d.words.clear();
    c.fields = {sa::member(10, 0, d)};
    const vrx::Drm short4 = parse(sa::assemble({c}));
    const ScriptClass s = readProgram(short4, 0);
    EXPECT_TRUE(s.fields[0].hasValue);
    EXPECT_FALSE(s.fields[0].hasExtra);
}

TEST(ReadProgram, FailureTexts) {
    struct Case {
        const char* expected;
        std::function<void(sa::Assembly&)> craft;
        unsigned section = 0;
    };
    const auto withCode = [](std::vector<sa::Word> code) {
        sa::ClassDef c;
        c.id = 9;
        c.functions = {sa::body(std::move(code))};
        return sa::assemble({c});
    };
    const Case cases[] = {
        {"not a script section", [](sa::Assembly&) {}, 1},
        {"not a script section", [](sa::Assembly& a) { a.file.sections[0].type = vrx::section::kDtpData; }},
        {"script type version 3", [](sa::Assembly& a) { testkit::Bytes b(a.file.sections[0].data); b.putU32(0, 3); a.file.sections[0].data = b.data(); }},
        {"script section 0: read past end at 62", [](sa::Assembly& a) { a.file.sections[0].data.resize(40); }},
        {"script pointer to section 9",
         [](sa::Assembly& a) { a.file.sections[0].crossPointers.push_back({44, 9, 8}); }},
        {"resource relocation table truncated",
         [](sa::Assembly& a) {
             testkit::Bytes block;
             block.u32(0).u32(0).u32(0).u32(0).u32(3).u32(0);
             a.file.sections[0].relocationOverride = std::move(block).data();
         }},
        {"native script name out of section",
         [](sa::Assembly& a) { a.file.sections[0].localPointers.push_back({16, uint32_t(a.file.sections[0].data.size())}); }},
        {"script array without a count", [](sa::Assembly& a) { a.file.sections[0].localPointers.push_back({44, 2}); }},
    };
    for (const Case& c : cases) {
        sa::ClassDef def;
        def.id = 9;
        sa::Assembly a = sa::assemble({def});
        c.craft(a);
        const vrx::Drm drm = parse(a);
        EXPECT_EQ(formatErrorOf([&] { readProgram(drm, c.section); }), c.expected);
    }

    const auto codeError = [](sa::Assembly a) {
        const vrx::Drm drm = parse(a);
        return formatErrorOf([&] { readProgram(drm, 0); });
    };
    EXPECT_EQ(codeError(withCode({sa::pointer(sa::function(0)), sa::op(0)})), "script code starts with an operand");
    EXPECT_EQ(codeError(withCode({sa::idRef(7)})), "script code starts with an operand");
    EXPECT_EQ(codeError(withCode({sa::op(0x86)})), "unknown script opcode 134");
    EXPECT_EQ(codeError(withCode({sa::op(0xFF)})), "unknown script opcode 255");
    sa::Assembly past = withCode({sa::op(5), sa::pointer(sa::raw(0, 0))});
    past.file.sections[0].localPointers.back().second = uint32_t(past.file.sections[0].data.size());
    EXPECT_EQ(codeError(past), "script string past section end");
    // A code array whose count claims more words than the section holds.
    sa::Assembly counted = withCode({sa::op(0)});
    testkit::Bytes data(counted.file.sections[0].data);
    data.putU32(counted.layouts[0].codeWords[0] - 4, 0x40000000u);
    counted.file.sections[0].data = data.data();
    EXPECT_EQ(codeError(counted), vm::readPastEnd(0, data.size()));
}

TEST(ReadProgram, OpcodesUpTo0x85LoadAndPositionsCountWords) {
    std::vector<sa::Word> code;
    for (unsigned op = 0x81; op <= 0x85; ++op) code.push_back(sa::op(uint8_t(op)));
    sa::ClassDef c;
    c.id = 1;
    c.functions = {sa::body(code)};
    const vrx::Drm drm = parse(sa::assemble({c}));
    const ScriptClass r = readProgram(drm, 0);
    ASSERT_EQ(r.functions[0].code.size(), 5u);
    EXPECT_EQ(r.functions[0].code[4].op, 0x85);
    EXPECT_EQ(r.functions[0].code[4].position, 4u);
}

TEST(ScriptSection, IdReferencesOfTheThirdListAreReplacedByTheFifth) {
    testkit::DrmFile f;
    testkit::DrmSection s;
    s.type = vrx::section::kScript;
    s.data.resize(16);
    s.thirdList = {{4, 7}, {8, 7}};
    s.fifthList = {{8, 12}};
    f.sections = {s};
    const vrx::Drm drm = vrx::parseDrm(testkit::writeDrm(f));
    const ScriptSection r(drm, 0);
    EXPECT_EQ(r.idReferenceType(4), 7);
    EXPECT_EQ(r.idReferenceType(8), 12);
    EXPECT_FALSE(r.isIdReference(0));
    EXPECT_EQ(formatErrorOf([&] { r.readU32(13); }), "script section 0: read past end at 13");
    EXPECT_EQ(r.readU8(15), 0);
}

} // namespace
} // namespace qz::script::vm
