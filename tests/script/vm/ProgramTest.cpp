// Programs and instances: the class index, the chain walks, defaults.
#include "script/vm/Program.h"

#include "VmFixture.h"

#include <gtest/gtest.h>

namespace qz::script::vm {
namespace {

using test::assembleProgram;
namespace sa = testkit::script;

sa::ClassDef cls(uint32_t id, std::string name, std::optional<uint32_t> base = {}) {
    sa::ClassDef c;
    c.id = id;
    c.name = std::move(name);
    c.baseId = base;
    return c;
}

TEST(Fnv1a, PublishedVectors) {
    EXPECT_EQ(fnv1a32(""), 0x811c9dc5u);
    EXPECT_EQ(fnv1a32("a"), 0xe40c292cu);
    EXPECT_EQ(fnv1a32("foobar"), 0xbf9cf968u);
}

TEST(Program, IndexesClassesAndFunctionsLaterEntriesWin) {
    sa::ClassDef first = cls(10, "first");
    first.functions = {sa::handler(1, {sa::op(0)})};
    sa::ClassDef second = cls(10, "second");
    second.functions = {sa::body({sa::op(0)}), sa::body({sa::op(0)})};
    const auto p = assembleProgram({first, second});
    EXPECT_STREQ(p->className(10), "second");
    EXPECT_STREQ(p->className(11), "");
    EXPECT_EQ(p->findClass(11), nullptr);
    const ScriptClass& a = p->classes()[0];
    const ScriptClass& b = p->classes()[1];
    // A function of the class that lost its id is no longer reachable.
    EXPECT_EQ(p->findFunction(a.functions[0].key), &p->findClass(10)->functions[0]);
    EXPECT_EQ(p->findFunction(a.functions[0].descriptor), &p->findClass(10)->functions[0]);
    EXPECT_EQ(p->findFunction(b.functions[1].key), &b.functions[1]);
    // Functions without descriptors meet under the null pointer: the last wins.
    EXPECT_EQ(p->findFunction(vrx::Pointer{}), &b.functions[1]);
}

TEST(Program, ChainWalksFindFieldsHandlersStatesAndStopAtLoops) {
    sa::ClassDef base = cls(1, "base");
    base.fields = {sa::member(1, 4, sa::inPlace(1)), sa::member(1, 8, sa::inPlace(2))};
    base.functions = {sa::handler(5, {sa::op(0)}), sa::handler(-2, {sa::op(0)})};
    base.states = {sa::function(0)};
    sa::ClassDef mid = cls(2, "mid", 1);
    mid.fields = {sa::member(1, 8, sa::inPlace(20))};
    sa::ClassDef top = cls(3, "top", 2);
    top.functions = {sa::handler(5, {sa::op(0)})};
    sa::ClassDef loopA = cls(7, "a", 8);
    sa::ClassDef loopB = cls(8, "b", 7);
    const auto p = assembleProgram({base, mid, top, loopA, loopB});
    EXPECT_EQ(p->findField(3, 8)->value, 20u) << "the derived member comes first";
    EXPECT_EQ(p->findField(3, 4)->value, 1u);
    EXPECT_EQ(p->findField(3, 12), nullptr);
    EXPECT_EQ(p->findHandler(3, 5), &p->findClass(3)->functions[0]);
    EXPECT_EQ(p->findHandler(3, 0xFFFE), &p->findClass(1)->functions[1]) << "compared as 16 bits";
    EXPECT_EQ(p->stateFunction(3, 0), &p->findClass(1)->functions[0]) << "classes without a table are passed over";
    EXPECT_EQ(p->stateFunction(3, 1), nullptr);
    EXPECT_EQ(p->chain(7).size(), Program::kMaxChain);
    EXPECT_EQ(p->findField(7, 0), nullptr);
    EXPECT_EQ(p->findHandler(8, 1), nullptr);
}

/// findHandler as its contract reads, by brute force: along chain(), the
/// first function of each class in file order whose number matches.
const Function* handlerByWalk(const Program& p, int classId, int number) {
    for (const ScriptClass* c : p.chain(classId))
        for (const Function& f : c->functions)
            if (f.number == int16_t(number)) return &f;
    return nullptr;
}

TEST(Program, HandlerLookUpMatchesAWalkAlongTheChain) {
    // Overrides at every depth, two functions of one number in one class,
    // a base reached twice by a loop, a class id given twice.
    sa::ClassDef root = cls(1, "root");
    root.functions = {sa::handler(1, {sa::op(0)}), sa::handler(2, {sa::op(0)}), sa::handler(3, {sa::op(0)}),
                      sa::handler(-1, {sa::op(0)})};
    sa::ClassDef mid = cls(2, "mid", 1);
    mid.functions = {sa::handler(2, {sa::op(0)}), sa::handler(4, {sa::op(0)}), sa::handler(4, {sa::op(1)})};
    sa::ClassDef leaf = cls(3, "leaf", 2);
    leaf.functions = {sa::handler(3, {sa::op(0)}), sa::handler(-7, {sa::op(0)}), sa::handler(3, {sa::op(1)})};
    sa::ClassDef loopA = cls(7, "a", 8);
    loopA.functions = {sa::handler(1, {sa::op(0)})};
    sa::ClassDef loopB = cls(8, "b", 7);
    loopB.functions = {sa::handler(1, {sa::op(0)}), sa::handler(9, {sa::op(0)})};
    sa::ClassDef lostId = cls(3, "lost", 1);
    lostId.functions = {sa::handler(8, {sa::op(0)})};
    const auto p = assembleProgram({lostId, root, mid, leaf, loopA, loopB});
    for (const int classId : {1, 2, 3, 7, 8, 9})
        for (const int number : {-7, -1, 0, 1, 2, 3, 4, 8, 9, 0xFFFF, 0x10003})
            EXPECT_EQ(p->findHandler(classId, number), handlerByWalk(*p, classId, number))
                << "class " << classId << " handler " << number;
    EXPECT_EQ(p->findHandler(3, 3), &p->findClass(3)->functions[0]) << "the first of a number in its class";
    EXPECT_EQ(p->findHandler(3, 2), &p->findClass(2)->functions[0]) << "the nearest class";
    EXPECT_EQ(p->findHandler(8, 9), &p->findClass(8)->functions[1]);
    EXPECT_EQ(p->findHandler(7, 9), &p->findClass(8)->functions[1]) << "through the loop";
    EXPECT_EQ(p->findHandler(3, 8), nullptr) << "the class that lost its id is not in the chain";
}

TEST(Program, StartHandlerNeedsAWaitAndANativeOfClass3566) {
    sa::ClassDef natives = cls(3566, "corebase");
    natives.functions = {sa::nativeFunction(1)};
    sa::ClassDef good = cls(20, "good");
    good.functions = {sa::body({sa::op(0)}), sa::handler(1, {sa::op(0)}),
                      sa::handler(2, {sa::op(0x65), sa::pointer(sa::function(0, 0)), sa::op(0x80)})};
    sa::ClassDef noWait = good;
    noWait.id = 21;
    noWait.functions[2] = sa::handler(2, {sa::op(0x65), sa::pointer(sa::function(0, 0))});
    sa::ClassDef two = cls(22, "two", 20);
    two.functions = {sa::body({sa::op(0)}), sa::body({sa::op(0)})};
    sa::ClassDef inherits = cls(23, "inherits", 20);
    const auto p = assembleProgram({natives, good, noWait, two, inherits});
    EXPECT_EQ(p->findStartHandler(20), &p->findClass(20)->functions[2]);
    EXPECT_EQ(p->findStartHandler(21), nullptr);
    EXPECT_EQ(p->findStartHandler(22), nullptr) << "the first class with functions decides";
    EXPECT_EQ(p->findStartHandler(23), &p->findClass(20)->functions[2]);
}

TEST(Program, InstanceDefaultsByTypeClass) {
    sa::ClassDef channel = cls(60, "messagechannel");
    sa::ClassDef terrain = cls(61, "terraingroup");
    sa::ClassDef command = cls(62, "uberobjectcommand");
    sa::ClassDef other = cls(63, "somethingelse");
    sa::ClassDef base = cls(70, "base");
    base.fields = {sa::member(1, 0, sa::inPlace(5)), sa::member(1, 4, sa::inPlace(6))};
    sa::ClassDef derived = cls(71, "derived", 70);
    derived.fields = {
        sa::member(1, 4, sa::inPlace(66)),                         // replaces the base's default
        sa::member(11, 8, sa::named(9, "door_open"), 60),          // hashed name
        sa::member(11, 12, sa::named(9, std::nullopt), 60),        // no name: the word
        sa::member(11, 16, sa::named(3, std::nullopt, {4}), 61),   // terraingroup: the word
        sa::member(11, 20, sa::named(7, std::nullopt, {8}), 62),   // word and extra
        sa::member(11, 28, sa::named(1, std::nullopt), 63),        // not simple: nothing
        sa::member(11, 32, sa::named(2, std::nullopt), 51),        // type id 51 is simple
        sa::member(4, 36),                                         // no default
    };
    const auto p = assembleProgram({channel, terrain, command, other, base, derived});
    const auto inst = p->makeInstance(-4, 71);
    EXPECT_EQ(inst->uid, -4);
    EXPECT_EQ(inst->program.get(), p.get());
    const std::map<uint32_t, uint32_t> expected = {{0, 5},  {4, 66}, {8, fnv1a32("door_open")}, {12, 9}, {16, 3},
                                                   {20, 7}, {24, 8}, {32, 2}};
    EXPECT_EQ(inst->fields, expected);
    EXPECT_EQ(inst->initialFields, expected);
    EXPECT_TRUE(inst->strings.empty() && inst->properties.empty());
    EXPECT_TRUE(p->makeInstance(1, 999)->fields.empty()) << "an unknown class has empty maps";
}

TEST(Program, MakeInstanceNeedsASharedProgram) {
    const Program loose({});
    EXPECT_THROW(loose.makeInstance(1, 1), std::bad_weak_ptr);
}

} // namespace
} // namespace qz::script::vm
