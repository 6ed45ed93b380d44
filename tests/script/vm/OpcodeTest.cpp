// The instruction set, one table per group; every expected value is written
// by hand from the instruction table.
#include "VmFixture.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <climits>
#include <cmath>

namespace qz::script::vm {
namespace {

using test::num;
using test::Vm;
namespace sa = testkit::script;

constexpr int kSelf = 7;
constexpr uint32_t kRecordClass = 300;

uint32_t bits(float f) { return std::bit_cast<uint32_t>(f); }
sa::Word imm(uint32_t w) { return sa::plain(w); }
/// Pushes the 32-bit `w` (opcode 2 with its immediate).
std::vector<sa::Word> push32(uint32_t w) { return {sa::op(2), imm(w)}; }

Value ref(ValueKind kind, int32_t object, uint32_t slot, uint32_t frame = 0) {
    Value v;
    v.kind = kind;
    v.object = object;
    v.slot = slot;
    v.frame = frame;
    return v;
}
Value objectValue(int32_t uid) { return Value::makeObject(uid); }

std::string show(const Value& v) {
    return "{kind " + std::to_string(int(v.kind)) + ", number " + std::to_string(v.number) + ", object " +
           std::to_string(v.object) + ", slot " + std::to_string(v.slot) + ", frame " + std::to_string(v.frame) +
           (v.text ? ", text \"" + *v.text + "\"" : "") + "}";
}

bool same(const Value& a, const Value& b) {
    const bool texts = (!a.text && !b.text) || (a.text && b.text && *a.text == *b.text);
    return a.kind == b.kind && a.number == b.number && a.object == b.object && a.slot == b.slot &&
           a.frame == b.frame && texts;
}

/// A program whose class 100 runs `code` as handler 1 (no parameters, so
/// local 0 is the self object), followed by a yield that keeps the frame.
struct Harness {
    explicit Harness(std::vector<sa::Word> code, std::map<uint32_t, uint32_t> fields = {{4, 0x11223344u}, {8, 77}}) {
        code.push_back(sa::op(0x7C));
        sa::ClassDef c;
        c.id = 100;
        c.name = "testclass";
        c.fields = {sa::member(4, 40)}; // a text field
        c.functions = {sa::handler(1, std::move(code))};
        sa::ClassDef record;
        record.id = kRecordClass;
        record.name = "cameraspline";
        sa::ClassDef plainClass;
        plainClass.id = 301;
        plainClass.name = "instance";
        vm = std::make_unique<Vm>(test::assembleProgram({c, record, plainClass}));
        vm->make(kSelf, 100).fields = std::move(fields);
        ok = vm->start(kSelf, 1);
    }
    std::unique_ptr<Vm> vm;
    bool ok = false;
};

struct StackCase {
    const char* name;
    std::vector<sa::Word> code;
    std::vector<Value> stack;
};

void runStackCases(const std::vector<StackCase>& cases) {
    for (const StackCase& c : cases) {
        Harness h(c.code);
        ASSERT_TRUE(h.ok) << c.name << ": " << h.vm->machine.error();
        ASSERT_TRUE(h.vm->machine.busy()) << c.name;
        const ValueStack& got = h.vm->stack();
        ASSERT_EQ(got.size(), c.stack.size()) << c.name;
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_TRUE(same(got[i], c.stack[i])) << c.name << " [" << i << "]: " << show(got[i]) << " vs " << show(c.stack[i]);
    }
}

std::vector<sa::Word> cat(std::vector<std::vector<sa::Word>> parts) {
    std::vector<sa::Word> out;
    for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(Opcodes, Pushes) {
    const Value fieldRef4 = ref(ValueKind::FieldRef, kSelf, 4);
    runStackCases({
        {"0x00 and 0x78-0x7A do nothing", {sa::op(0), sa::op(0x78), sa::op(0x79), sa::op(0x7A)}, {}},
        {"0x01 pops", {sa::op(3, 1), sa::op(3, 2), sa::op(1)}, {num(1)}},
        {"0x02 immediate", push32(0x87654321u), {num(int32_t(0x87654321u))}},
        {"0x03 operand all ones", {sa::op(3, 0xFFFFFF)}, {num(-1)}},
        {"0x04 low byte", {sa::op(4, 0xFFFFFF)}, {num(255)}},
        {"0x06/0x07 masked local", {sa::op(9, 4), sa::op(3, 0x1FF), sa::op(0x2F), sa::op(6, 4), sa::op(7, 4)},
         {num(0xFF), num(0x1FF)}},
        {"0x08 Object local gives its number", {sa::op(8, 0)}, {num(0)}},
        // A stored FieldRef is resolved by the store: local 4 holds the Number 77.
        {"0x08 local holding a number", {sa::op(9, 4), sa::op(0x0F, 8), sa::op(0x2F), sa::op(8, 4)}, {num(77)}},
        {"0x09 local ref", {sa::op(9, 8)}, {ref(ValueKind::LocalRef, 0, 8, 0)}},
        {"0x0A copy or null", {sa::op(0x0A, 0), sa::op(0x0A, 5)}, {objectValue(kSelf), Value{}}},
        {"0x0B-0x0D field ints", {sa::op(0x0B, 4), sa::op(0x0C, 4), sa::op(0x0D, 4)},
         {num(0x11223344), num(0x44), num(0x3344)}},
        {"0x0E plain field resolves to its number", {sa::op(0x0E, 4)}, {num(0x11223344)}},
        {"0x0F field ref", {sa::op(0x0F, 4)}, {fieldRef4}},
        {"0x10 object or null", {sa::op(0x10, 8), sa::op(0x10, 12)}, {objectValue(77), Value{}}},
        {"0x11/0x12/0x15 through self",
         {sa::op(0x0A, 0), sa::op(0x11, 4), sa::op(0x0A, 0), sa::op(0x12, 4), sa::op(0x0A, 0), sa::op(0x15, 4),
          sa::op(0x0A, 0), sa::op(0x15, 12), sa::op(0x0A, 0), sa::op(0x11, 12)},
         {num(0x44), num(0x3344), objectValue(0x11223344), Value{}, Value{}}},
        {"0x13/0x14 through a field ref", {sa::op(0x0F, 0), sa::op(0x13, 4), sa::op(0x0F, 0), sa::op(0x14, 8)},
         {num(0x11223344), ref(ValueKind::FieldRef, kSelf, 8)}},
        {"0x11 without instance", {sa::op(3, 99), sa::op(0x11, 4), sa::op(0x10, 12), sa::op(0x14, 4)},
         {Value{}, Value{}}},
    });
    // A text field: the store copies the text, 0x0E pushes it as a String.
    Harness text({sa::op(0x0F, 40), sa::op(5), sa::text("hi"), sa::op(0x2F), sa::op(0x0E, 40), sa::op(0x0B, 40)});
    ASSERT_TRUE(text.ok);
    ASSERT_EQ(text.vm->stack().size(), 2u);
    EXPECT_EQ(text.vm->stack()[0].kind, ValueKind::String);
    EXPECT_EQ(*text.vm->stack()[0].text, "hi");
    EXPECT_EQ(text.vm->stack()[1].number, 1) << "a non-empty text sets the field word to 1";
}

TEST(Opcodes, TextLiteralCarriesItsPlace) {
    Harness h({sa::op(5), sa::text("hello")});
    ASSERT_TRUE(h.ok);
    const Value v = h.vm->stack().at(0);
    EXPECT_EQ(v.kind, ValueKind::String);
    EXPECT_EQ(*v.text, "hello");
    EXPECT_EQ(v.section, 0u);
    EXPECT_NE(v.offset, 0u);
}

TEST(Opcodes, Stores) {
    struct Case {
        const char* name;
        std::vector<sa::Word> code;
        std::map<uint32_t, uint32_t> fields;
    };
    const Case cases[] = {
        {"0x2E stores the low byte", {sa::op(0x0F, 8), sa::op(3, 300), sa::op(0x2E)}, {{4, 0x11223344u}, {8, 44}}},
        {"0x2F stores the value", {sa::op(0x0F, 8), sa::op(3, 300), sa::op(0x2F)}, {{4, 0x11223344u}, {8, 300}}},
        {"0x30 field to field", {sa::op(0x0F, 12), sa::op(0x0F, 4), sa::op(0x30)},
         {{4, 0x11223344u}, {8, 77}, {12, 0x11223344u}}},
        {"0x31 into null is dropped", {sa::op(3, 0), sa::op(3, 1), sa::op(0x31)}, {{4, 0x11223344u}, {8, 77}}},
        {"0x34 copies a camera spline record (8 bytes)",
         {sa::op(9, 4), sa::op(3, 11), sa::op(0x2F), sa::op(9, 8), sa::op(3, 22), sa::op(0x2F), sa::op(0x0F, 20),
          sa::op(9, 4), sa::op(0x34), sa::idRef(kRecordClass)},
         {{4, 0x11223344u}, {8, 77}, {20, 11}, {24, 22}}},
    };
    for (const Case& c : cases) {
        Harness h(c.code);
        ASSERT_TRUE(h.ok) << c.name << ": " << h.vm->machine.error();
        EXPECT_EQ(h.vm->instances.at(kSelf)->fields, c.fields) << c.name;
        EXPECT_TRUE(h.vm->stack().empty()) << c.name;
    }
    Harness local({sa::op(9, 12), sa::op(3, 5), sa::op(0x2F)});
    ASSERT_TRUE(local.ok);
    ASSERT_EQ(local.vm->frame().locals.size(), 13u) << "locals grow to slot + 1";
    EXPECT_TRUE(same(local.vm->frame().locals[12], num(5)));
    Harness edge({sa::op(9, 0xFFFF), sa::op(3, 1), sa::op(0x2F)});
    ASSERT_TRUE(edge.ok);
    EXPECT_EQ(edge.vm->frame().locals.size(), 65536u);
}

TEST(Opcodes, ReferencesAndArrays) {
    const Value fieldRef4 = ref(ValueKind::FieldRef, kSelf, 4);
    runStackCases({
        {"0x1D indexes by 4 and reads", {sa::op(0x0F, 4), sa::op(3, 1), sa::op(0x1D)}, {num(77)}},
        {"0x1D on a number", {sa::op(3, 9), sa::op(3, 1), sa::op(0x1D)}, {num(9)}},
        {"0x1E scales by the operand", {sa::op(0x0F, 4), sa::op(3, 2), sa::op(0x1E, 12)},
         {ref(ValueKind::FieldRef, kSelf, 28)}},
        {"0x1E on a local ref", {sa::op(9, 4), sa::op(3, 3), sa::op(0x1E, 4)}, {ref(ValueKind::LocalRef, 0, 16)}},
        {"0x20 two nulls", {sa::op(3, 9), sa::op(0x20)}, {Value{}, Value{}}},
        {"0x21 index at the bound", {sa::op(0x0F, 4), sa::op(3, 4), sa::op(0x21, 4)}, {Value{}, num(4)}},
        {"0x21 index -1 unsigned", {sa::op(0x0F, 4), sa::op(3, -1), sa::op(0x21, 4)}, {Value{}, num(-1)}},
        {"0x21 index inside", {sa::op(0x0F, 4), sa::op(3, 3), sa::op(0x21, 4)}, {fieldRef4, num(3)}},
        {"0x22 inside", {sa::op(0x0F, 4), sa::op(3, 5), sa::op(3, 2), sa::op(0x22)}, {fieldRef4, num(2)}},
        {"0x22 outside", {sa::op(0x0F, 4), sa::op(3, 5), sa::op(3, 5), sa::op(0x22)}, {Value{}, Value{}}},
    });
}

struct Binary {
    uint8_t op;
    uint32_t a, b, result;
};

void runBinary(const std::vector<Binary>& cases) {
    for (const Binary& c : cases) {
        Harness h(cat({push32(c.a), push32(c.b), {sa::op(c.op)}}));
        ASSERT_TRUE(h.ok) << std::hex << int(c.op) << ": " << h.vm->machine.error();
        ASSERT_EQ(h.vm->stack().size(), 1u);
        EXPECT_EQ(uint32_t(h.vm->stack()[0].number), c.result)
            << std::hex << "op 0x" << int(c.op) << " a 0x" << c.a << " b 0x" << c.b;
    }
}

void runUnary(const std::vector<std::array<uint32_t, 3>>& cases) {
    for (const auto& [op, a, result] : cases) {
        Harness h(cat({push32(a), {sa::op(uint8_t(op))}}));
        ASSERT_TRUE(h.ok) << std::hex << op;
        ASSERT_EQ(h.vm->stack().size(), 1u);
        EXPECT_EQ(uint32_t(h.vm->stack()[0].number), result) << std::hex << "op 0x" << op << " a 0x" << a;
    }
}

constexpr uint32_t kIntMin = 0x80000000u, kIntMax = 0x7FFFFFFFu;
uint32_t u(int32_t v) { return uint32_t(v); }

TEST(Opcodes, IntegerArithmetic) {
    runBinary({
        {0x3E, kIntMax, 1, kIntMin},     {0x3F, kIntMin, 1, kIntMax},     {0x40, 0x10000, 0x10000, 0},
        {0x40, u(-3), 5, u(-15)},        {0x41, 7, 2, 3},                 {0x41, u(-7), 2, u(-3)},
        {0x41, 7, 0, kIntMax},           {0x41, u(-7), 0, kIntMin},       {0x41, 0, 0, 0},
        {0x41, kIntMin, u(-1), kIntMin}, {0x42, u(-7), 2, u(-1)},         {0x42, 7, u(-2), 1},
        {0x42, 7, 0, 0},                 {0x42, kIntMin, u(-1), 0},       {0x43, u(-1), 0, 1},
        {0x43, 0, u(-1), 0},             {0x44, 3, 3, 1},                 {0x44, 4, 3, 0},
        {0x45, 5, 5, 1},                 {0x45, 5, 6, 0},                 {0x46, 0x101, 0x201, 1},
        {0x46, 0x101, 0x102, 0},         {0x54, 0xF0F0, 0xFF00, 0xF000},  {0x55, 0xF0, 0x0F, 0xFF},
        {0x56, 0xFF, 0x0F, 0xF0},        {0x57, 1, 33, 2},                {0x57, 1, 31, kIntMin},
        {0x58, u(-8), 1, u(-4)},         {0x58, u(-8), 33, u(-4)},        {0x58, kIntMin, 31, u(-1)},
    });
    runUnary({{0x3D, 5, u(-5)}, {0x3D, kIntMin, kIntMin}, {0x59, 0, u(-1)}, {0x59, 0x0F0F0F0F, 0xF0F0F0F0}});
    // A two-operand instruction writes a's number and keeps a's kind.
    Harness kind({sa::op(0x0F, 4), sa::op(3, 3), sa::op(0x3E)});
    ASSERT_TRUE(kind.ok);
    EXPECT_TRUE(same(kind.vm->stack().at(0), [] {
        Value v = ref(ValueKind::FieldRef, kSelf, 4);
        v.number = 3;
        return v;
    }()));
}

TEST(Opcodes, FloatArithmetic) {
    const uint32_t nan = 0x7FC00000u, inf = bits(INFINITY);
    runBinary({
        {0x48, bits(1.5f), bits(2.25f), bits(3.75f)},
        {0x49, bits(1.5f), bits(2.25f), bits(-0.75f)},
        {0x4A, bits(1.5f), bits(-2.0f), bits(-3.0f)},
        {0x4A, bits(FLT_MAX), bits(2.0f), inf},
        {0x4B, bits(3.0f), bits(2.0f), bits(1.5f)},
        {0x4B, bits(1.0f), bits(0.0f), bits(FLT_MAX)},
        {0x4B, bits(1.0f), bits(-0.0f), bits(FLT_MAX)},
        {0x4B, bits(-1.0f), bits(-0.0f), bits(-FLT_MAX)},
        {0x4B, bits(-1.0f), bits(0.0f), bits(-FLT_MAX)},
        {0x4B, bits(0.0f), bits(0.0f), bits(0.0f)},
        {0x4B, nan, bits(0.0f), bits(0.0f)},
        {0x4C, bits(1.0f), bits(2.0f), 1},
        {0x4C, nan, bits(2.0f), 0},
        {0x4D, bits(2.0f), bits(2.0f), 1},
        {0x4D, bits(3.0f), bits(2.0f), 0},
        {0x4E, bits(0.0f), bits(-0.0f), 1},
        {0x4E, nan, nan, 0},
    });
    // A NaN divisor divides normally: the quotient is a NaN.
    Harness h(cat({push32(bits(1.0f)), push32(nan), {sa::op(0x4B)}}));
    ASSERT_TRUE(h.ok);
    EXPECT_TRUE(std::isnan(std::bit_cast<float>(h.vm->stack().at(0).number)));
    runUnary({{0x47, bits(0.0f), 0x80000000u}, {0x47, bits(-2.5f), bits(2.5f)}, {0x47, nan, 0xFFC00000u}});
}

TEST(Opcodes, LogicTextsAndConversions) {
    runBinary({
        {0x51, 0x100, 1, 0}, {0x51, 1, 2, 1},     {0x51, 0, 2, 0},   {0x52, 0x100, 0x200, 0},
        {0x52, 0x100, 1, 1}, {0x53, 0, 1, 1},     {0x53, 0, 0, 0},   {0x53, 0x300, 0x100, 0},
    });
    const uint32_t nan = 0x7FC00000u;
    runUnary({
        {0x50, 256, 1},
        {0x50, 1, 0},
        {0x5A, bits(3e9f), kIntMin},
        {0x5A, nan, kIntMin},
        {0x5A, bits(INFINITY), kIntMin},
        {0x5A, bits(-2.7f), u(-2)},
        {0x5A, bits(2.7f), 2},
        {0x5A, bits(2147483648.0f), kIntMin},
        {0x5A, bits(2147483520.0f), 2147483520u},
        {0x5A, bits(-2147483648.0f), kIntMin},
        {0x5A, bits(-3e9f), kIntMin},
        {0x5B, nan, 1},
        {0x5B, bits(-0.0f), 0},
        {0x5B, bits(0.25f), 1},
        {0x5C, u(-3), bits(-3.0f)},
        {0x5C, 16777217, bits(16777216.0f)},
        {0x5D, 0x100, 1},
        {0x5D, 0, 0},
        {0x5E, 0x1FF, 0xFF},
        {0x5F, 0x1FF, bits(255.0f)},
        {0x60, 5, 0},
        {0x62, 7, 1},
        {0x62, 0, 0},
    });
    runStackCases({
        {"0x4F equal texts", {sa::op(5), sa::text("abc"), sa::op(5), sa::text("abc"), sa::op(0x4F)}, {num(1)}},
        {"0x4F different texts", {sa::op(5), sa::text("abc"), sa::op(5), sa::text("abd"), sa::op(0x4F)}, {num(0)}},
        {"0x4F two numbers count as empty", {sa::op(3, 1), sa::op(3, 2), sa::op(0x4F)}, {num(1)}},
        {"0x4F empty text and a number", {sa::op(5), sa::text(""), sa::op(3, 2), sa::op(0x4F)}, {num(1)}},
        {"0x60 leading blanks and trailing letters", {sa::op(5), sa::text("  -42abc"), sa::op(0x60)}, {num(-42)}},
        {"0x60 keeps the low 32 bits", {sa::op(5), sa::text("4294967297"), sa::op(0x60)}, {num(1)}},
        {"0x61 float", {sa::op(5), sa::text(" 2.5x"), sa::op(0x61)}, {num(int32_t(bits(2.5f)))}},
        {"0x61 past FLT_MAX rounds to infinity", {sa::op(5), sa::text("1e40"), sa::op(0x61)},
         {num(int32_t(bits(INFINITY)))}},
        {"0x60 through a text field", {sa::op(0x0F, 40), sa::op(5), sa::text("17"), sa::op(0x2F), sa::op(0x0F, 40),
                                       sa::op(0x60)},
         {num(17)}},
    });
}

TEST(Opcodes, ControlFlow) {
    runStackCases({
        {"0x63 forward", {sa::op(0x63, 1), sa::op(3, 1), sa::op(3, 2)}, {num(2)}},
        {"0x63 onto a two-word instruction", {sa::op(0x63, 0), sa::op(2), imm(5)}, {num(5)}},
        {"0x64 low byte 0 jumps", {sa::op(3, 256), sa::op(0x64, 1), sa::op(3, 1), sa::op(3, 2)}, {num(2)}},
        {"0x64 true goes on", {sa::op(3, 1), sa::op(0x64, 1), sa::op(3, 1), sa::op(3, 2)}, {num(1), num(2)}},
        {"0x77 restarts the frame", {sa::op(9, 4), sa::op(3, 9), sa::op(0x2F), sa::op(3, 5), sa::op(0x77, 0),
                                      sa::op(3, 6)},
         {num(6)}},
    });
    Harness restarted({sa::op(9, 4), sa::op(3, 9), sa::op(0x2F), sa::op(3, 5), sa::op(0x77, 0), sa::op(3, 6)});
    ASSERT_EQ(restarted.vm->frame().locals.size(), 1u) << "a restart resets the locals";
    EXPECT_TRUE(same(restarted.vm->frame().locals[0], objectValue(kSelf)));

    const struct {
        const char* name;
        std::vector<sa::Word> code;
        int run;
        float wait;
    } ends[] = {
        {"0x7B returns", {sa::op(0x7B), sa::op(3, 1)}, 1, 0.0f},
        {"0x77 past the end returns", {sa::op(0x77, -10), sa::op(3, 1)}, 1, 0.0f},
        {"0x80 waits", cat({push32(bits(1.5f)), {sa::op(0x80)}}), 2, 1.5f},
        {"0x80 negative waits 0", cat({push32(bits(-1.0f)), {sa::op(0x80)}}), 2, 0.0f},
        {"0x80 NaN waits 0", cat({push32(0x7FC00000u), {sa::op(0x80)}}), 2, 0.0f},
    };
    for (const auto& e : ends) {
        Harness h(e.code);
        ASSERT_TRUE(h.ok) << e.name;
        EXPECT_EQ(h.vm->machine.busy(), e.run == 2) << e.name;
        EXPECT_EQ(h.vm->machine.wait(), e.wait) << e.name;
        if (e.run == 2) EXPECT_EQ(h.vm->frame().pc, h.vm->frame().function->code.size() - 1) << e.name;
    }
}

TEST(Opcodes, FaultsNameTheirOpcode) {
    std::vector<uint8_t> gaps;
    for (int op = 0x16; op <= 0x1C; ++op) gaps.push_back(uint8_t(op));
    gaps.push_back(0x1F);
    for (int op = 0x23; op <= 0x2D; ++op) gaps.push_back(uint8_t(op));
    gaps.insert(gaps.end(), {0x32, 0x33});
    for (int op = 0x35; op <= 0x3C; ++op) gaps.push_back(uint8_t(op));
    for (int op = 0x6D; op <= 0x76; ++op) gaps.push_back(uint8_t(op));
    gaps.push_back(0x7F);
    for (int op = 0x81; op <= 0x85; ++op) gaps.push_back(uint8_t(op));
    // Checks that fail: too few values, a missing pointer, a failed store.
    const std::vector<uint8_t> underflows = {0x01, 0x1D, 0x1E, 0x20, 0x21, 0x22, 0x2E, 0x2F, 0x3D, 0x3E, 0x41,
                                             0x47, 0x48, 0x4B, 0x4F, 0x50, 0x51, 0x5A, 0x60, 0x62, 0x64, 0x7D, 0x80};
    const std::vector<uint8_t> pointerless = {0x05, 0x65, 0x66, 0x68, 0x69, 0x6A, 0x6B, 0x6C};
    std::vector<std::pair<uint8_t, std::vector<sa::Word>>> cases;
    for (uint8_t op : gaps) cases.push_back({op, {sa::op(3, 1), sa::op(3, 1), sa::op(3, 1), sa::op(op)}});
    for (uint8_t op : underflows) cases.push_back({op, {sa::op(op)}});
    for (uint8_t op : pointerless) cases.push_back({op, {sa::op(3, 1), sa::op(op)}});
    cases.push_back({0x63, {sa::op(0x63, 1), sa::op(2), imm(5)}});       // into an immediate word
    cases.push_back({0x63, {sa::op(0x63, -5)}});                         // negative target
    cases.push_back({0x31, {sa::op(0x0A, 0), sa::op(3, 1), sa::op(0x31)}}); // into an Object value
    cases.push_back({0x2F, {sa::op(9, 0x10000), sa::op(3, 1), sa::op(0x2F)}}); // past the 65536 locals
    cases.push_back({0x34, {sa::op(0x0F, 20), sa::op(9, 4), sa::op(0x34), sa::idRef(301)}}); // no record size
    cases.push_back({0x34, {sa::op(0x0F, 20), sa::op(9, 4), sa::op(0x34), sa::idRef(999)}}); // no such class
    cases.push_back({0x34, {sa::op(3, 1), sa::op(9, 4), sa::op(0x34), sa::idRef(kRecordClass)}}); // not a ref
    for (const auto& [op, code] : cases) {
        Harness h(code);
        char expected[8];
        std::snprintf(expected, sizeof expected, "op 0x%02X", op);
        EXPECT_FALSE(h.ok) << expected;
        EXPECT_EQ(h.vm->machine.error(), expected);
        EXPECT_FALSE(h.vm->machine.busy()) << "a fault clears the frames";
    }
}

} // namespace
} // namespace qz::script::vm
