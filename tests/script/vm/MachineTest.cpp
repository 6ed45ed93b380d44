// The machine: starts, runs, frames, the call protocols and the budget.
#include "VmFixture.h"

#include <gtest/gtest.h>

namespace qz::script::vm {
namespace {

using test::num;
using test::Vm;
namespace sa = testkit::script;

constexpr int kNatives = 0; ///< class index of the natives class in every program below

sa::ClassDef nativesClass() {
    sa::ClassDef c;
    c.id = 200;
    c.name = "corebase";
    c.functions = {sa::nativeFunction(5, {4, 8}, 1), sa::nativeFunction(6, {}, 1), sa::nativeFunction(7, {4}, 1)};
    return c;
}

sa::ClassDef classWith(uint32_t id, std::vector<sa::FunctionDef> functions, std::optional<uint32_t> base = {}) {
    sa::ClassDef c;
    c.id = id;
    c.name = "class" + std::to_string(id);
    c.baseId = base;
    c.functions = std::move(functions);
    return c;
}

bool isNumber(const Value& v, int32_t n) { return v.kind == ValueKind::Number && v.number == n && v.object == 0; }

TEST(Machine, BudgetFaultsOnThe100001stInstruction) {
    Vm vm(test::assembleProgram({classWith(100, {sa::handler(1, {sa::op(0x63, -1)})})}));
    vm.make(7, 100);
    EXPECT_FALSE(vm.start(7, 1));
    EXPECT_EQ(vm.machine.error(), "budget");
    EXPECT_EQ(vm.machine.steps(), Machine::kBudget + 1);
    EXPECT_FALSE(vm.machine.busy());
}

TEST(Machine, CountingLoopIsDeterministic) {
    const std::vector<sa::Word> loop = {
        sa::op(0x0F, 4), sa::op(0x0B, 4), sa::op(3, 1),  sa::op(0x3E), sa::op(0x2F),
        sa::op(0x0B, 4), sa::op(3, 1000), sa::op(0x43), sa::op(0x64, 1), sa::op(0x63, -10), sa::op(0x7C)};
    for (int run = 0; run < 2; ++run) {
        Vm vm(test::assembleProgram({classWith(100, {sa::handler(1, loop)})}));
        vm.make(7, 100);
        ASSERT_TRUE(vm.start(7, 1));
        EXPECT_EQ(vm.machine.steps(), 10000u);
        EXPECT_EQ(vm.instances[7]->fields.at(4), 1000u);
        vm.machine.setSteps(0);
        EXPECT_EQ(vm.machine.run(), Machine::kFinished);
        EXPECT_EQ(vm.machine.steps(), 0u) << "resuming at the end returns without an instruction";
    }
}

TEST(Machine, RecursionFaultsOnTheCallPastOneHundredFrames) {
    Vm vm(test::assembleProgram({classWith(100, {sa::handler(1, {sa::op(0x66), sa::pointer(sa::function(0))})})}));
    vm.make(7, 100);
    EXPECT_FALSE(vm.start(7, 1));
    EXPECT_EQ(vm.machine.error(), "op 0x66");
    EXPECT_FALSE(vm.machine.busy());
    EXPECT_EQ(vm.machine.steps(), Machine::kMaxFrames) << "one call instruction per frame, the last one faults";

    Instance& self = *vm.instances[7];
    const Function& f = vm.program->findClass(100)->functions[0];
    for (size_t i = 0; i < Machine::kMaxFrames; ++i) ASSERT_TRUE(vm.machine.pushFrame(self, f, nullptr, 0));
    EXPECT_FALSE(vm.machine.pushFrame(self, f, nullptr, 0));
}

TEST(Machine, NativeCallFillsTheContextAndStoresTheResult) {
    const std::vector<sa::Word> code = {
        sa::op(9, 16), sa::op(3, 33), sa::op(0x2F),                                  // local 16 = 33
        sa::op(9, 12), sa::op(3, 5), sa::op(9, 16),                                  // destination, arguments
        sa::op(0x66), sa::pointer(sa::function(0, kNatives)), sa::op(0x7C)};
    Vm vm(test::assembleProgram({nativesClass(), classWith(100, {sa::handler(1, code)})}));
    vm.make(7, 100);
    vm.answer = [](NativeContext& c) {
        c.result = num(99);
        return true;
    };
    ASSERT_TRUE(vm.start(7, 1));
    ASSERT_EQ(vm.calls.size(), 1u);
    const NativeContext& c = vm.calls[0];
    EXPECT_EQ(c.classId, 200);
    EXPECT_EQ(c.method, 0u);
    EXPECT_STREQ(c.className, "corebase");
    EXPECT_EQ(c.self.kind, ValueKind::Object);
    EXPECT_EQ(c.self.object, 7);
    ASSERT_EQ(vm.callArgs[0].size(), 2u);
    EXPECT_TRUE(isNumber(vm.callArgs[0][0], 5));
    EXPECT_TRUE(isNumber(vm.callArgs[0][1], 33)) << "native arguments follow local references";
    EXPECT_TRUE(isNumber(vm.frame().locals.at(12), 99));
    EXPECT_TRUE(vm.stack().empty());

    Vm failing(test::assembleProgram({nativesClass(), classWith(100, {sa::handler(1, code)})}));
    failing.make(7, 100);
    failing.answer = [](NativeContext&) { return false; };
    EXPECT_FALSE(failing.start(7, 1));
    EXPECT_EQ(failing.machine.error(), "native corebase fn 0");
}

TEST(Machine, DeepStackAcrossItsGrowthAndANativeCall) {
    // 40 numbers pushed (the stack grows several times while the frame
    // runs), a native called on the top two, then everything added up.
    std::vector<sa::Word> code = {sa::op(9, 12)};
    for (int k = 1; k <= 40; ++k) code.push_back(sa::op(3, uint32_t(k)));
    code.insert(code.end(), {sa::op(9, 16), sa::op(0x0A, 0), sa::op(3, 100), sa::op(0x66),
                             sa::pointer(sa::function(0, kNatives))});
    for (int k = 1; k < 40; ++k) code.push_back(sa::op(0x3E));
    code.insert(code.end(), {sa::op(0x2F), sa::op(0x7C)});
    Vm vm(test::assembleProgram({nativesClass(), classWith(100, {sa::handler(1, code)})}));
    vm.make(7, 100);
    vm.answer = [](NativeContext& c) {
        c.result = num(c.args[0].object * 1000 + c.args[1].number);
        return true;
    };
    ASSERT_TRUE(vm.start(7, 1));
    ASSERT_EQ(vm.callArgs.size(), 1u);
    EXPECT_EQ(vm.callArgs[0][0].kind, ValueKind::Object);
    EXPECT_TRUE(isNumber(vm.callArgs[0][1], 100));
    EXPECT_TRUE(isNumber(vm.frame().locals.at(16), 7100)) << "the result goes below the arguments";
    EXPECT_TRUE(isNumber(vm.frame().locals.at(12), 820));
    EXPECT_TRUE(vm.stack().empty());
}

TEST(Machine, CallOnSelfNamesTheInstancesUidAtTheCall) {
    // A frame suspends, its instance is given another uid, and a call on
    // the frame's own object then names the new uid.
    const std::vector<sa::Word> code = {sa::op(0x7C), sa::op(0x66), sa::pointer(sa::function(1, kNatives)), sa::op(0x7C)};
    Vm vm(test::assembleProgram({nativesClass(), classWith(100, {sa::handler(1, code)})}));
    vm.make(7, 100);
    ASSERT_TRUE(vm.start(7, 1));
    ASSERT_TRUE(vm.machine.busy());
    vm.instances[7]->uid = 9;
    vm.machine.setSteps(0);
    EXPECT_EQ(vm.machine.run(), Machine::kSuspended);
    ASSERT_EQ(vm.calls.size(), 1u);
    EXPECT_EQ(vm.calls[0].self.kind, ValueKind::Object);
    EXPECT_EQ(vm.calls[0].self.object, 9);
}

TEST(Machine, BlockedNativeLeavesPcStackAndTargetAsTheyWere) {
    const std::vector<sa::Word> code = {sa::op(9, 12), sa::op(3, 5), sa::op(3, 6), sa::op(0x0A, 0),
                                        sa::op(0x69),  sa::pointer(sa::function(0, kNatives)), sa::op(0x7C)};
    Vm vm(test::assembleProgram({nativesClass(), classWith(100, {sa::handler(1, code)})}));
    vm.make(7, 100);
    vm.answer = [&vm](NativeContext& c) {
        c.block = vm.calls.size() == 1;
        c.result = num(4);
        return true;
    };
    ASSERT_TRUE(vm.start(7, 1));
    ASSERT_TRUE(vm.machine.busy());
    EXPECT_EQ(vm.machine.wait(), 0.0f);
    EXPECT_EQ(vm.frame().pc, 4u) << "still at the call";
    ASSERT_EQ(vm.stack().size(), 4u);
    EXPECT_EQ(vm.stack()[0].kind, ValueKind::LocalRef);
    EXPECT_TRUE(isNumber(vm.stack()[1], 5));
    EXPECT_TRUE(isNumber(vm.stack()[2], 6));
    EXPECT_EQ(vm.stack()[3].kind, ValueKind::Object) << "the popped target is pushed back";

    vm.machine.setSteps(0);
    EXPECT_EQ(vm.machine.run(), Machine::kSuspended);
    EXPECT_EQ(vm.calls.size(), 2u) << "resuming repeats the call";
    EXPECT_TRUE(vm.stack().empty());
    EXPECT_TRUE(isNumber(vm.frame().locals.at(12), 4));
}

TEST(Machine, CallsOnNothing) {
    // A native on the null value, a script function on a uid without instance
    // and a call the hook swallows: arguments and destination are popped, the
    // destination holds null (or, for the hook, is left alone).
    sa::ClassDef callee = classWith(101, {sa::handler(9, {sa::op(0x0F, 4), sa::op(3, 1), sa::op(0x2F)}, {4}, 1)});
    const auto preset = std::vector<sa::Word>{sa::op(9, 12), sa::op(3, 5), sa::op(0x2F)};
    auto withCall = [&](std::vector<sa::Word> target, sa::Ref fn) {
        std::vector<sa::Word> code = preset;
        code.insert(code.end(), {sa::op(9, 12), sa::op(3, 1)});
        code.insert(code.end(), target.begin(), target.end());
        code.insert(code.end(), {sa::op(0x69), sa::pointer(fn), sa::op(0x7C)});
        return code;
    };
    sa::ClassDef caller = classWith(100, {sa::handler(1, withCall({sa::op(3, 0)}, sa::function(2, kNatives))),
                                          sa::handler(2, withCall({sa::op(0x10, 20)}, sa::function(0, 2))),
                                          sa::handler(3, withCall({sa::op(0x10, 24)}, sa::function(0, 2)))});
    Vm vm(test::assembleProgram({nativesClass(), caller, callee}));
    vm.make(7, 100).fields = {{20, 999}, {24, 8}};
    vm.make(8, 101);
    vm.answer = [](NativeContext&) { return false; };
    std::vector<std::pair<int, short>> hooked;
    vm.machine.setCallHook([&](Instance& i, short h) {
        hooked.emplace_back(i.uid, h);
        return true;
    });
    for (int handler : {1, 2, 3}) {
        ASSERT_TRUE(vm.start(7, handler)) << handler << ": " << vm.machine.error();
        EXPECT_TRUE(vm.stack().empty()) << handler;
        if (handler == 3) {
            EXPECT_TRUE(isNumber(vm.frame().locals.at(12), 5)) << "a swallowed call writes nothing";
        } else {
            EXPECT_TRUE(vm.frame().locals.at(12).isNull()) << handler;
        }
    }
    EXPECT_TRUE(vm.calls.empty()) << "a native on the null value is not dispatched";
    EXPECT_EQ(hooked, (std::vector<std::pair<int, short>>{{8, 9}}));
    EXPECT_TRUE(vm.instances[8]->fields.empty()) << "the queued state function has not run";
}

TEST(Machine, ResultComesBackThroughTheDestinationInLocalZero) {
    sa::ClassDef c = classWith(
        100, {sa::handler(1, {sa::op(9, 8), sa::op(3, 10), sa::op(3, 20), sa::op(0x66), sa::pointer(sa::function(1)),
                              sa::op(0x7C)}),
              sa::handler(2, {sa::op(0x7C), sa::op(0x0A, 0), sa::op(0x0A, 4), sa::op(0x0A, 8), sa::op(0x3E),
                              sa::op(0x2F), sa::op(0x7B)},
                          {4, 8}, 1)});
    Vm vm(test::assembleProgram({c}));
    vm.make(7, 100);
    ASSERT_TRUE(vm.start(7, 1));
    ASSERT_EQ(vm.machine.frames().size(), 2u);
    const Frame& callee = vm.frame();
    EXPECT_EQ(callee.locals[0].kind, ValueKind::LocalRef);
    EXPECT_EQ(callee.locals[0].frame, 0u);
    EXPECT_EQ(callee.locals[0].slot, 8u);
    EXPECT_TRUE(isNumber(callee.locals[4], 10));
    EXPECT_TRUE(isNumber(callee.locals[8], 20));
    EXPECT_TRUE(vm.machine.frames()[0].stack.empty()) << "the caller's three values are gone";

    vm.machine.setSteps(0);
    EXPECT_EQ(vm.machine.run(), Machine::kSuspended);
    ASSERT_EQ(vm.machine.frames().size(), 1u);
    EXPECT_TRUE(isNumber(vm.frame().locals.at(8), 30));
    EXPECT_EQ(vm.frame().pc, 5u) << "past the call and the yield";
}

TEST(Machine, StartPlacesSelfArgumentsAndTypedLocals) {
    sa::ClassDef symbol = classWith(41, {});
    symbol.name = "symbol";
    sa::ClassDef marker = classWith(42, {});
    marker.name = "marker";
    sa::ClassDef music = classWith(43, {});
    music.name = "music";
    sa::ClassDef query = classWith(44, {});
    query.name = "uberobjectquery";
    sa::FunctionDef typed = sa::handler(2, {sa::op(0x7C)});
    typed.locals = {sa::member(1, 4, sa::inPlace(5), 41), sa::member(1, 8, sa::inPlace(6), 42),
                    sa::member(11, 12, sa::named(1, "theme", {3}), 43), sa::member(11, 16, sa::named(1, std::nullopt, {9}), 44),
                    sa::member(1, 20, sa::inPlace(8))};
    sa::ClassDef c = classWith(100, {sa::handler(1, {sa::op(0x7C)}), typed});
    Vm vm(test::assembleProgram({symbol, marker, music, query, c}));
    Instance& self = vm.make(7, 100);

    ASSERT_TRUE(vm.start(7, 1));
    ASSERT_EQ(vm.frame().locals.size(), 1u);
    EXPECT_EQ(vm.frame().locals[0].kind, ValueKind::Object);
    EXPECT_EQ(vm.frame().locals[0].object, 7);

    const Value args[] = {num(3), num(4)};
    ASSERT_TRUE(vm.machine.start(self, 1, args, 2));
    ASSERT_EQ(vm.frame().locals.size(), 5u);
    EXPECT_TRUE(isNumber(vm.frame().locals[0], 3)) << "arguments without parameters go to 4 i";
    EXPECT_TRUE(isNumber(vm.frame().locals[4], 4));

    ASSERT_TRUE(vm.start(7, 2));
    const ValueStack& l = vm.frame().locals;
    ASSERT_EQ(l.size(), 21u);
    EXPECT_TRUE(isNumber(l[4], 5));
    EXPECT_EQ(l[8].kind, ValueKind::Object);
    EXPECT_EQ(l[8].object, 6);
    EXPECT_TRUE(l[12].number == 3 && l[12].text && *l[12].text == "theme");
    EXPECT_TRUE(isNumber(l[16], 9));
    EXPECT_TRUE(l[20].isNull());

    vm.machine.frames().clear();
    EXPECT_TRUE(vm.start(7, 77)) << "a handler the chain lacks runs nothing";
    EXPECT_FALSE(vm.machine.busy());
    Instance orphan;
    EXPECT_FALSE(vm.machine.start(orphan, 1, nullptr, 0)) << "an instance without a program";
}

TEST(Machine, VirtualDispatchTailCallsAndTypeTests) {
    const sa::FunctionDef setTo66 = sa::handler(5, {sa::op(0x0F, 4), sa::op(3, 66), sa::op(0x2F)});
    sa::ClassDef a = classWith(100, {sa::handler(1, {sa::op(0x10, 12), sa::op(0x6A), sa::pointer(sa::function(1)),
                                                      sa::op(0x10, 12), sa::op(0x69), sa::pointer(sa::function(1)),
                                                      sa::op(0x7C)}),
                                     setTo66});
    sa::ClassDef b = classWith(101, {sa::handler(5, {sa::op(0x0F, 4), sa::op(0x0B, 4), sa::op(3, 55), sa::op(0x3E),
                                                      sa::op(0x2F)})},
                               102);
    sa::ClassDef bBase = classWith(102, {}, 103);
    sa::ClassDef loopA = classWith(110, {}, 111);
    sa::ClassDef loopB = classWith(111, {}, 110);
    Vm vm(test::assembleProgram({a, b, bBase, loopA, loopB}));
    vm.make(7, 100).fields = {{12, 8}};
    vm.make(8, 101);
    ASSERT_TRUE(vm.start(7, 1));
    EXPECT_EQ(vm.instances[8]->fields.at(4), 66u) << "0x6A ran class 101's handler 5 (55), then 0x69 class 100's (66)";

    // 0x7E: class 101 derives from 102 (then the missing 103); 110 and 111 loop.
    sa::ClassDef t = classWith(100, {sa::handler(1, {sa::op(0x10, 12), sa::op(0x7E), sa::idRef(102), sa::op(0x10, 12),
                                                      sa::op(0x7E), sa::idRef(999), sa::op(0x10, 16), sa::op(0x7E),
                                                      sa::idRef(112), sa::op(0x10, 12), sa::op(0x7E), sa::op(0x7C)})});
    Vm typed(test::assembleProgram({t, b, bBase, loopA, loopB}));
    typed.make(7, 100).fields = {{12, 8}, {16, 9}};
    typed.make(8, 101);
    typed.make(9, 110);
    ASSERT_TRUE(typed.start(7, 1));
    ASSERT_EQ(typed.stack().size(), 4u);
    EXPECT_EQ(typed.stack()[0].kind, ValueKind::Object);
    EXPECT_EQ(typed.stack()[0].object, 8);
    EXPECT_TRUE(typed.stack()[1].isNull());
    EXPECT_TRUE(typed.stack()[2].isNull()) << "a looping chain stops after 64 classes";
    EXPECT_TRUE(typed.stack()[3].isNull()) << "resource id 0";

    // 0x6C: the tail-calling frame is removed; the callee returns to its caller.
    sa::ClassDef tail = classWith(100, {sa::handler(1, {sa::op(0x66), sa::pointer(sa::function(1)), sa::op(0x7C)}),
                                        sa::handler(2, {sa::op(0x6C), sa::pointer(sa::function(2)), sa::op(3, 1)}),
                                        sa::handler(3, {sa::op(0x7C), sa::op(3, 2)})});
    Vm tc(test::assembleProgram({tail}));
    tc.make(7, 100);
    ASSERT_TRUE(tc.start(7, 1));
    ASSERT_EQ(tc.machine.frames().size(), 2u);
    EXPECT_EQ(tc.machine.frames()[0].function->number, 1);
    EXPECT_EQ(tc.machine.frames()[1].function->number, 3);
    tc.machine.setSteps(0);
    EXPECT_EQ(tc.machine.run(), Machine::kSuspended);
    ASSERT_EQ(tc.machine.frames().size(), 1u);
    EXPECT_EQ(tc.frame().pc, 2u);
    EXPECT_TRUE(tc.stack().empty()) << "the tail call's own remaining code never ran";
}

TEST(Machine, StateChangeReplacesOrQueuesTheInstancesFrames) {
    // Class 101: state 1 is its function 2. Function 1 changes to the state
    // given as its argument.
    sa::ClassDef s = classWith(
        101, {sa::handler(1, {sa::op(0x0A, 4), sa::op(0x7D), sa::op(3, 1)}, {4}),
              sa::handler(2, {sa::op(3, 1), sa::op(0x7D)}),
              sa::handler(3, {sa::op(0x0F, 4), sa::op(3, 9), sa::op(0x2F), sa::op(0x7C)})});
    s.states = {std::nullopt, sa::function(2)};
    sa::ClassDef a = classWith(100, {sa::handler(1, {sa::op(3, 1), sa::op(0x10, 12), sa::op(0x69),
                                                      sa::pointer(sa::function(0, 1)), sa::op(0x7C)})});
    Vm vm(test::assembleProgram({a, s}));
    vm.make(7, 100).fields = {{12, 8}};
    vm.make(8, 101);

    ASSERT_TRUE(vm.start(8, 2));
    ASSERT_EQ(vm.machine.frames().size(), 1u);
    EXPECT_EQ(vm.frame().function->number, 3) << "the outermost frame is replaced by the state's function";
    EXPECT_EQ(vm.instances[8]->fields.at(4), 9u);
    EXPECT_EQ(vm.machine.stopOthers(), 8);

    vm.instances[8]->fields.clear();
    ASSERT_TRUE(vm.start(7, 1));
    ASSERT_EQ(vm.machine.frames().size(), 1u);
    EXPECT_EQ(vm.frame().instance->uid, 7);
    EXPECT_EQ(vm.frame().pc, 4u) << "the caller went past its call";
    ASSERT_EQ(vm.machine.queuedStarts().size(), 1u);
    EXPECT_EQ(vm.machine.queuedStarts()[0].uid, 8);
    EXPECT_EQ(vm.machine.queuedStarts()[0].function->number, 3);
    EXPECT_TRUE(vm.instances[8]->fields.empty()) << "the queued state function has not run";

    const Value zero = num(0);
    ASSERT_TRUE(vm.machine.start(*vm.instances[8], 1, &zero, 1));
    EXPECT_FALSE(vm.machine.busy()) << "state 0 from the outermost frame finishes the machine";
}

TEST(Machine, OneMachineStartsTheHandlerOfEachProgramClassAndNumber) {
    // Each handler writes its own mark into field 4. One machine starts them
    // in turn, also after the first program is gone and another is made
    // (which may take its place in memory).
    const auto marking = [](int handler, int32_t mark) {
        return sa::handler(handler, {sa::op(0x0F, 4), sa::op(3, mark), sa::op(0x2F), sa::op(0x7B)});
    };
    Machine machine;
    std::shared_ptr<Instance> current;
    machine.setInstanceLookup([&current](int uid) { return current && current->uid == uid ? current.get() : nullptr; });
    const auto markOf = [&](const std::shared_ptr<Program>& program, int classId, int handler) -> int64_t {
        current = program->makeInstance(7, classId);
        if (!machine.start(*current, handler, nullptr, 0) || machine.busy()) return -1;
        const auto it = current->fields.find(4);
        return it == current->fields.end() ? 0 : int64_t(it->second);
    };

    std::shared_ptr<Program> first = test::assembleProgram(
        {classWith(100, {marking(1, 11), marking(2, 12)}), classWith(101, {marking(1, 21)}, 100), classWith(102, {})});
    struct Case {
        int classId;
        int handler;
        int64_t mark;
    };
    const Case cases[] = {{100, 1, 11}, {100, 1, 11}, {100, 2, 12}, {101, 1, 21}, {101, 2, 12},
                          {102, 1, 0},  {100, 1, 11}, {101, 1, 21}};
    for (const Case& c : cases)
        EXPECT_EQ(markOf(first, c.classId, c.handler), c.mark) << "class " << c.classId << " handler " << c.handler;

    current.reset();
    first.reset();
    for (int round = 0; round < 3; ++round) {
        std::shared_ptr<Program> next = test::assembleProgram({classWith(100, {marking(1, 31 + round)})});
        EXPECT_EQ(markOf(next, 100, 1), 31 + round) << "a new program's own handler, round " << round;
        current.reset();
    }
}

} // namespace
} // namespace qz::script::vm
