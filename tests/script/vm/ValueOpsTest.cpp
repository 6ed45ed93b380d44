// intValue, resolve and store: what the value kinds mean.
#include "VmFixture.h"

#include <gtest/gtest.h>

namespace qz::script::vm {
namespace {

using test::num;
using test::Vm;
namespace sa = testkit::script;

struct ValueOps : ::testing::Test {
    ValueOps() : vm(program()) {
        Instance& self = vm.make(7, 100);
        EXPECT_TRUE(vm.machine.pushFrame(self, vm.program->findClass(100)->functions[0], nullptr, 0));
    }
    static std::shared_ptr<Program> program() {
        sa::ClassDef c;
        c.id = 100;
        c.fields = {sa::member(4, 40), sa::member(1, 44)};
        c.functions = {sa::handler(1, {sa::op(0)})};
        return test::assembleProgram({c});
    }
    Machine& m() { return vm.machine; }
    Vm vm;
};

TEST_F(ValueOps, LocalReferences) {
    const Value self = Value::makeLocalRef(0, 0); // local 0 holds the Object self
    EXPECT_EQ(m().intValue(self), 0) << "an Object local reads as its number";
    EXPECT_EQ(m().resolve(self).kind, ValueKind::Object);
    EXPECT_EQ(m().resolve(self).object, 7);

    const Value dangling = Value::makeLocalRef(1, 0);
    EXPECT_TRUE(m().resolve(dangling).isNull());
    EXPECT_FALSE(m().store(dangling, num(1)));
    EXPECT_TRUE(m().resolve(Value::makeLocalRef(0, 9)).isNull()) << "a slot past the locals";

    EXPECT_TRUE(m().store(Value::makeLocalRef(0, 6), num(3)));
    EXPECT_EQ(vm.frame().locals.size(), 7u);
    EXPECT_EQ(m().intValue(Value::makeLocalRef(0, 6)), 3);
    EXPECT_FALSE(m().store(Value::makeLocalRef(0, Machine::kMaxLocals), num(3)));
}

TEST_F(ValueOps, StoresIntoOtherKinds) {
    EXPECT_TRUE(m().store(Value{}, num(5))) << "the store into the null value is dropped";
    EXPECT_FALSE(m().store(Value::makeObject(7), num(5)));
    Value text;
    text.kind = ValueKind::String;
    EXPECT_FALSE(m().store(text, num(5)));
    EXPECT_TRUE(m().store(Value::makeFieldRef(999, 4), num(5))) << "no instance: nothing written, no fault";
}

TEST_F(ValueOps, TextFields) {
    Instance& self = *vm.instances[7];
    const Value field = Value::makeFieldRef(7, 40);
    const Value read = m().resolve(field);
    EXPECT_EQ(read.kind, ValueKind::String);
    ASSERT_NE(read.text, nullptr);
    EXPECT_EQ(*read.text, "");
    EXPECT_EQ(self.strings.count(40), 1u) << "resolving creates the empty entry";

    const std::string hello = "hello";
    Value s;
    s.kind = ValueKind::String;
    s.text = &hello;
    s.offset = 12;
    ASSERT_TRUE(m().store(field, s));
    EXPECT_EQ(self.strings.at(40), "hello");
    EXPECT_EQ(self.fields.at(40), 1u);
    const std::string empty;
    s.text = &empty;
    ASSERT_TRUE(m().store(field, s));
    EXPECT_EQ(self.fields.at(40), 0u);

    // A String without a text stores its offset; a non-text field resolves to
    // its number.
    s.text = nullptr;
    ASSERT_TRUE(m().store(Value::makeFieldRef(7, 44), s));
    EXPECT_EQ(self.fields.at(44), 12u);
    EXPECT_EQ(m().resolve(Value::makeFieldRef(7, 44)).kind, ValueKind::Number);
    EXPECT_EQ(m().intValue(s), 12);
}

} // namespace
} // namespace qz::script::vm
